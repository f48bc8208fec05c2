// @vitest-environment node
// Writes build/office-sheets/building.png (three columns, a project room of one seed on both sides, the
// grounds and their props, no people), building-gardens.png (four columns, the last one's plots empty, so
// their gardens show) and walkgrid.txt (the walk grid: "#" blocked, "." floor, "s" seat).
// Run with: OFFICE_SHEETS=1 npx vitest run office/sheets/building

import { writeFileSync } from "node:fs";
import { describe, it } from "vitest";
import { FURNITURE, type OfficeArt, type Sprite, bufferCanvasFactory, createOfficeArt } from "../art";
import type { BufferCanvas, BufferContext } from "../art/surface";
import { carSprite, exteriorPlan, plotGarden, propSprite } from "../map/exterior";
import {
  type AreaLayout,
  type Wall,
  type WallItem,
  buildingLayout,
  columnsFor,
  projectRoomLayout,
} from "../map/layout";
import { Sheet, sheetPath, sheetsWanted } from "./sheet";

const LIVE = ["window", "clock", "whiteboard", "tv", "elevator", "light_switch", "mirror"];
const date = { getHours: () => 10, getMinutes: () => 10, getSeconds: () => 0 };

function drawWall(art: OfficeArt, ctx: BufferContext, w: Wall) {
  if (w.kind === "face") art.drawWallFace(ctx, w.x, w.y, w.w, w.style, { doorways: w.doorways });
  else if (w.kind === "south") art.drawSouthWall(ctx, w.x, w.y, w.w, w.style, { doorways: w.doorways });
  else art.drawWallTop(ctx, w.x, w.y, w.w, w.h ?? 16, w.style);
}

function blit(ctx: BufferContext, s: Sprite, x: number, y: number) {
  const c = s.canvas as BufferCanvas;
  ctx.drawImage(c, 0, 0, c.width, c.height, Math.round(x), Math.round(y), c.width, c.height);
}

function drawWallItem(art: OfficeArt, ctx: BufferContext, item: WallItem, now: number) {
  const seed = art.hash32(item.id);
  const s = art.furnitureSprites(item.kind, item.variant, 0, { seed }).base;
  const c = s.canvas as BufferCanvas;
  let x: number;
  let y: number;
  if (item.on === "south") {
    x = item.cx - Math.floor(c.width / 2);
    y = item.baseY - 7 - Math.floor(c.height / 2);
  } else {
    x = item.cx - s.ax;
    y = item.baseY - s.ay;
  }
  const rect = (name: string) => {
    const r = s.rects?.[name];
    return r ? { x: x + r.x, y: y + r.y, w: r.w, h: r.h } : null;
  };
  if (item.kind === "window") {
    const g = rect("glass");
    if (g) art.drawWindowView(ctx, g, 11, now, seed);
  }
  blit(ctx, s, x, y);
  if (item.kind === "clock") art.drawClock(ctx, rect("face")!, date);
  if (item.kind === "tv") art.drawScreen(ctx, rect("tv")!, "show", now, seed);
  if (item.kind === "whiteboard") art.drawBoard(ctx, rect("board")!, [], now);
}

function render(cols: number, rooms: AreaLayout[], file: string) {
  const art = createOfficeArt({ canvasFactory: bufferCanvasFactory });
  const building = buildingLayout(cols, rooms, 1, FURNITURE);
  const plan = exteriorPlan(cols);
  const b = plan.bounds;
  const sheet = new Sheet(b.w * 16, b.h * 16);
  const ctx = sheet.ctx;
  ctx.translate(-b.x * 16, -b.y * 16);
  for (const f of plan.floors) art.drawFloor(ctx, f.kind, f.x, f.y, f.w, f.h, { seed: f.seed });
  ctx.fillStyle = "rgba(255,236,170,0.75)";
  const lineY = plan.streetY + Math.round(plan.streetH / 2) - 1;
  for (let x = b.x * 16 + 4; x < (b.x + b.w) * 16; x += 24) ctx.fillRect(x, lineY, 12, 2);

  const taken = new Set(rooms.map((r) => (r.rect.x / 16 - 2) * 2 + (r.side === "north" ? 0 : 1)));
  const entities: Array<{ y: number; k: number; draw: () => void }> = [];
  const now = 4200;
  for (let column = 2; column < cols; column++) {
    for (const side of [0, 1]) {
      const slot = (column - 2) * 2 + side;
      if (taken.has(slot)) continue;
      const g = plotGarden(slot, column === cols - 1);
      for (const f of g.floors) art.drawFloor(ctx, f.kind, f.x, f.y, f.w, f.h, { seed: f.seed });
      for (const w of g.walls) drawWall(art, ctx, w);
      for (const win of g.windows) drawWallItem(art, ctx, win, now);
      for (const p of g.props) {
        if (p.kind === "paving") {
          entities.push({ y: p.y, k: 3, draw: () => art.drawFloor(ctx, "sidewalk", p.x, p.y, 32, 32, { seed: 0 }) });
        } else
          entities.push({
            y: p.y,
            k: 3,
            draw: () => {
              const s = propSprite(art.env, p);
              blit(ctx, s, p.x - s.ax, p.y - s.ay);
            },
          });
      }
    }
  }
  for (const p of plan.props) {
    if (p.whenRoom !== undefined && !taken.has(p.whenRoom)) continue;
    entities.push({
      y: p.y,
      k: 3,
      draw: () => {
        const s = propSprite(art.env, p);
        blit(ctx, s, p.x - s.ax, p.y - s.ay);
      },
    });
  }
  plan.lanes.forEach((lane, i) => {
    const x = b.x * 16 + 300 + i * 420;
    entities.push({
      y: lane.y,
      k: 4,
      draw: () => {
        const s = carSprite(art.env, i * 3 + 1, lane.dir < 0);
        blit(ctx, s, x - s.ax, lane.y - s.ay);
      },
    });
  });

  for (const area of [...building.core, building.corridor, ...building.rooms]) {
    for (const f of area.floors) art.drawFloor(ctx, f.kind, f.x, f.y, f.w, f.h, { seed: f.seed });
    for (const r of area.rugs) art.drawRug(ctx, r.x, r.y, r.w, r.h, r.color, r.seed);
    const order = { face: 0, south: 1, cap: 2 };
    for (const w of [...area.walls].sort((p, q) => order[p.kind] - order[q.kind])) drawWall(art, ctx, w);
    for (const item of area.wallItems) {
      if (!LIVE.includes(item.kind) || item.kind === "light_switch") drawWallItem(art, ctx, item, now);
      else drawWallItem(art, ctx, item, now);
    }
    for (const f of area.furniture) {
      const e = art.FURNITURE[f.kind];
      const seed = art.hash32(f.id);
      const pair = art.furnitureSprites(f.kind, f.variant, 0, { seed });
      const ax = (f.tx + e.footprint.w / 2) * 16 + (f.dx ?? 0);
      const ay = (f.ty + e.footprint.h) * 16 + (f.dy ?? 0);
      entities.push({
        y: ay,
        k: 0,
        draw: () => {
          blit(ctx, pair.base, ax - pair.base.ax, ay - pair.base.ay);
          const r = pair.base.rects?.screen;
          if (f.kind === "desk" && r)
            art.drawScreen(
              ctx,
              { x: Math.round(ax - pair.base.ax) + r.x, y: Math.round(ay - pair.base.ay) + r.y, w: r.w, h: r.h },
              "code",
              now,
              seed,
            );
        },
      });
      if (pair.front)
        entities.push({
          y: ay + 0.5,
          k: 1,
          draw: () => blit(ctx, pair.front!, ax - pair.front!.ax, ay - pair.front!.ay),
        });
    }
  }
  entities.sort((p, q) => p.y - q.y || p.k - q.k).forEach((e) => e.draw());
  sheet.write(sheetPath(file));
  return building;
}

describe.skipIf(!sheetsWanted)("building sheet", () => {
  it("writes the sheets and the walk grid", () => {
    const seed = 4242;
    const theme = createOfficeArt({ canvasFactory: bufferCanvasFactory }).roomTheme(seed);
    const rooms = [0, 1].map((slot) => projectRoomLayout(`room:${slot}`, slot, seed, theme, FURNITURE));
    const building = render(columnsFor([0, 1]), rooms, "building.png");
    const g = building.grid;
    const rows = Array.from({ length: g.h }, (_, y) =>
      Array.from({ length: g.w }, (_, x) => ["#", ".", "s"][g.get(x, y)] ?? "?").join(""),
    );
    writeFileSync(sheetPath("walkgrid.txt"), rows.join("\n") + "\n");
    const other = [
      projectRoomLayout(
        "room:a",
        0,
        7,
        createOfficeArt({ canvasFactory: bufferCanvasFactory }).roomTheme(7),
        FURNITURE,
      ),
      projectRoomLayout(
        "room:b",
        3,
        8,
        createOfficeArt({ canvasFactory: bufferCanvasFactory }).roomTheme(8),
        FURNITURE,
      ),
    ];
    render(4, other, "building-gardens.png");
  });
});
