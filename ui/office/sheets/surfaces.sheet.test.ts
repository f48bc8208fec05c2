// @vitest-environment node
// Writes build/office-sheets/surfaces.png: icons, floors, rugs, walls, room themes, screens and window views.
// Run with: OFFICE_SHEETS=1 npx vitest run office/sheets/surfaces

import { describe, it } from "vitest";
import {
  FLOOR_KINDS,
  ICON_NAMES,
  ROOM_THEME_COUNT,
  SCREEN_MODES,
  WALL_PATTERNS,
  bufferCanvasFactory,
  createOfficeArt,
} from "../art";
import type { BufferCanvas } from "../art/surface";
import { Sheet, sheetPath, sheetsWanted } from "./sheet";

describe.skipIf(!sheetsWanted)("surfaces sheet", () => {
  it("writes the sheet", () => {
    const art = createOfficeArt({ canvasFactory: bufferCanvasFactory });
    const sheet = new Sheet(1400, 1500);
    let y = 8;
    sheet.text(8, y, "ICONS", "#ffd84d", 2);
    y += 16;
    ICON_NAMES.forEach((name, i) => {
      const s = art.iconSprite(name);
      const x = 8 + i * 88;
      sheet.blit(s.canvas as BufferCanvas, x, y, 5);
      sheet.text(x, y + 62, name);
    });
    y += 80;

    sheet.text(8, y, "FLOORS (2 SEEDS; LEFT STARTS AT X -20)", "#ffd84d", 2);
    y += 16;
    FLOOR_KINDS.forEach((kind, i) => {
      const x = 8 + (i % 4) * 340;
      const yy = y + Math.floor(i / 4) * 120;
      sheet.paint(x, yy, 80, 48, 2, (ctx) => art.drawFloor(ctx, kind, 0, 0, 80, 48, { seed: 3 }));
      sheet.paint(x + 168, yy, 80, 48, 2, (ctx) => {
        ctx.translate(20, 0);
        art.drawFloor(ctx, kind, -20, 0, 40, 48, { seed: 9 });
        art.drawFloor(ctx, kind, 20, 0, 40, 48, { seed: 9 });
      });
      sheet.text(x, yy + 100, kind);
    });
    y += 250;

    sheet.text(8, y, "RUGS", "#ffd84d", 2);
    y += 16;
    ["#c0504d", "#4f78b8", "#4cae6a", "#d9a441"].forEach((colour, i) => {
      for (let p = 0; p < 3; p++) {
        const x = 8 + (i * 3 + p) * 112;
        sheet.paint(x, y, 48, 32, 2, (ctx) => {
          art.drawFloor(ctx, "wood", 0, 0, 48, 32, { seed: 1 });
          art.drawRug(ctx, 2, 2, 44, 28, colour, p);
        });
      }
    });
    y += 80;

    sheet.text(8, y, "WALLS (FACE WITH A DOORWAY, SOUTH WALL, TOP)", "#ffd84d", 2);
    y += 16;
    WALL_PATTERNS.forEach((pattern, i) => {
      const x = 8 + (i % 4) * 340;
      const yy = y + Math.floor(i / 4) * 140;
      const style = { base: "#e8e4dc", pattern, exterior: pattern === "plain" };
      sheet.paint(x, yy, 112, 60, 2, (ctx) => {
        art.drawFloor(ctx, "wood", 0, 0, 112, 60, { seed: 2 });
        art.drawWallFace(ctx, 0, 0, 112, style, { doorways: [{ x: 48, w: 32 }] });
        art.drawSouthWall(ctx, 0, 40, 96, style, { doorways: [{ x: 32, w: 16 }] });
        art.drawWallTop(ctx, 100, 36, 12, 24, style);
      });
      sheet.text(x, yy + 124, pattern + (style.exterior ? " (exterior)" : ""));
    });
    y += 290;

    sheet.text(8, y, "ROOM THEMES", "#ffd84d", 2);
    y += 16;
    for (let n = 0; n < ROOM_THEME_COUNT; n++) {
      const t = art.roomTheme(n);
      const x = 8 + (n % 5) * 272;
      const yy = y + Math.floor(n / 5) * 150;
      sheet.paint(x, yy, 128, 64, 2, (ctx) => {
        art.drawFloor(ctx, "wood", 0, 0, 128, 64, { seed: n });
        art.drawRug(ctx, 20, 36, 88, 24, t.carpet, n);
        art.drawWallFace(ctx, 0, 0, 128, t.wall);
        ctx.fillStyle = t.accent;
        ctx.fillRect(4, 34, 8, 8);
        ctx.fillStyle = t.carpet2;
        ctx.fillRect(14, 34, 8, 8);
      });
      sheet.text(x, yy + 132, `${n} ${t.wall.pattern} ${t.deskVariant}/${t.chairVariant}`);
    }
    y += 310;

    sheet.text(8, y, "SCREENS AT 2 TIMES (14X9 DESK, 28X15 TV, 10X7 ARCADE)", "#ffd84d", 2);
    y += 16;
    const modes: Array<[string, number]> = [
      ...SCREEN_MODES.filter((m) => m !== "show" && m !== "game").map((m) => [m, 5] as [string, number]),
    ];
    modes.push(["show", 0], ["show", 1], ["show", 2], ["game", 2], ["game", 3]);
    modes.forEach(([mode, seed], i) => {
      const x = 8 + i * 122;
      [1000, 5700].forEach((now, k) => {
        const yy = y + k * 80;
        sheet.paint(x, yy, 28, 15, 4, (ctx) => art.drawScreen(ctx, { x: 0, y: 0, w: 28, h: 15 }, mode, now, seed));
        sheet.paint(x, yy + 62, 14, 9, 1, (ctx) => art.drawScreen(ctx, { x: 0, y: 0, w: 14, h: 9 }, mode, now, seed));
        sheet.paint(x + 20, yy + 62, 14, 9, 1, (ctx) =>
          art.drawScreen(ctx, { x: 0, y: 0, w: 14, h: 9 }, mode, now + 2000, seed + 1),
        );
      });
      sheet.paint(x, y + 160, 14, 9, 4, (ctx) => art.drawScreen(ctx, { x: 0, y: 0, w: 14, h: 9 }, mode, 3100, seed));
      sheet.paint(x + 60, y + 160, 10, 7, 4, (ctx) =>
        art.drawScreen(ctx, { x: 0, y: 0, w: 10, h: 7 }, mode, 8200, seed),
      );
      sheet.text(x, y + 200, `${mode} ${seed}`);
    });
    y += 216;

    sheet.text(8, y, "WINDOWS AT 0 6 12 18 22 H, BOARD, CLOCK 10:08:30", "#ffd84d", 2);
    y += 16;
    [0, 6, 12, 18, 19.5, 22].forEach((hour, i) => {
      const x = 8 + i * 112;
      sheet.paint(x, y, 24, 15, 4, (ctx) => art.drawWindowView(ctx, { x: 0, y: 0, w: 24, h: 15 }, hour, 4000, 77));
      sheet.text(x, y + 64, `${hour} h`);
    });
    sheet.paint(8 + 6 * 112, y, 40, 15, 4, (ctx) => art.drawBoard(ctx, { x: 0, y: 0, w: 40, h: 15 }, [], 0), "#f7f8fa");
    const date = { getHours: () => 10, getMinutes: () => 8, getSeconds: () => 30 };
    sheet.paint(
      8 + 6 * 112 + 180,
      y,
      10,
      10,
      6,
      (ctx) => art.drawClock(ctx, { x: 0, y: 0, w: 10, h: 10 }, date),
      "#f4f4f0",
    );
    sheet.write(sheetPath("surfaces.png"));
  });
});
