// @vitest-environment node
// Writes build/office-sheets/characters.png: 16 seeds × 4 directions × every pose (each pose's frames side by
// side), with the pose's usual item, and a second page of every item carried while standing and walking.
// Run with: OFFICE_SHEETS=1 npx vitest run office/sheets/characters

import { describe, it } from "vitest";
import { ITEMS, POSE_NAMES, bufferCanvasFactory, createOfficeArt, hash32 } from "../art";
import type { BufferCanvas } from "../art/surface";
import { Sheet, sheetPath, sheetsWanted } from "./sheet";

const POSE_ITEM: Record<string, string> = {
  wait: "popcorn",
  rps: "scissors",
  groom: "comb",
  walk: "box",
  drink: "coffee",
};
const DIRS = ["down", "left", "right", "up"] as const;

describe.skipIf(!sheetsWanted)("characters sheet", () => {
  it("writes the sheet", () => {
    const art = createOfficeArt({ canvasFactory: bufferCanvasFactory });
    const scale = 2;
    const cell = 24 * scale;
    const framesPerRow = POSE_NAMES.reduce((n, p) => n + art.poseFrameCount(p), 0);
    const width = 40 + framesPerRow * cell + POSE_NAMES.length * 4;
    const seeds = Array.from({ length: 16 }, (_, i) => hash32(`agent-${i}`));
    const sheet = new Sheet(width, 30 + seeds.length * DIRS.length * 70 + 20, "#b9bfc9");
    let x = 40;
    for (const pose of POSE_NAMES) {
      sheet.text(x, 6, pose, "#1d2130");
      x += art.poseFrameCount(pose) * cell + 4;
    }
    let y = 20;
    seeds.forEach((seed, i) => {
      const appearance = art.appearanceFromSeed(seed, { sub: i % 5 === 4 });
      for (const dir of DIRS) {
        sheet.text(4, y + 20, `${i} ${dir[0]}`, "#1d2130");
        x = 40;
        for (const pose of POSE_NAMES) {
          for (let frame = 0; frame < art.poseFrameCount(pose); frame++) {
            const s = art.characterSprite({
              appearance,
              dir,
              pose,
              frame,
              held: POSE_ITEM[pose] ?? "none",
              seated: false,
            });
            sheet.blit(s.canvas as BufferCanvas, x, y, scale);
            x += cell;
          }
          x += 4;
        }
        y += 70;
      }
    });
    sheet.write(sheetPath("characters.png"));

    const items = new Sheet(40 + ITEMS.length * 2 * 4 * cell, 6 * 80 + 30, "#b9bfc9");
    x = 40;
    for (const item of ITEMS) {
      items.text(x, 6, item, "#1d2130");
      x += 8 * cell;
    }
    for (let r = 0; r < 6; r++) {
      const appearance = art.appearanceFromSeed(seeds[r]);
      x = 40;
      for (const item of ITEMS) {
        for (const pose of ["stand", "walk"]) {
          for (const dir of DIRS) {
            const s = art.characterSprite({ appearance, dir, pose, frame: 1, held: item, seated: false });
            items.blit(s.canvas as BufferCanvas, x, 20 + r * 80, scale);
            x += cell;
          }
        }
      }
    }
    items.write(sheetPath("character-items.png"));

    // Every hair style and accessory on one look, in the four directions.
    const styles = [
      "short",
      "buzz",
      "spiky",
      "side_part",
      "curly",
      "afro",
      "bob",
      "long",
      "ponytail",
      "bun",
      "pigtails",
      "mohawk",
      "bald",
      "wavy",
    ];
    const accessories = ["none", "glasses", "sunglasses", "headphones", "cap", "beanie", "earrings", "bow"];
    const hair = new Sheet(40 + Math.max(styles.length, accessories.length) * 4 * cell + 200, 2 * 80 + 40, "#b9bfc9");
    const base = art.appearanceFromSeed(seeds[3], { look: "f" });
    styles.forEach((hairStyle, i) => {
      hair.text(40 + i * (4 * cell + 12), 6, hairStyle, "#1d2130");
      DIRS.forEach((dir, d) => {
        const s = art.characterSprite({
          appearance: { ...base, hairStyle, accessory: "none" },
          dir,
          pose: "stand",
          frame: 0,
          held: "none",
          seated: false,
        });
        hair.blit(s.canvas as BufferCanvas, 40 + i * (4 * cell + 12) + d * cell, 16, scale);
      });
    });
    accessories.forEach((accessory, i) => {
      hair.text(40 + i * (4 * cell + 12), 96, accessory, "#1d2130");
      DIRS.forEach((dir, d) => {
        const look = {
          ...base,
          hairStyle: "short",
          accessory,
          accessoryColor: "#e2604f",
          facialHair: i % 2 ? "beard" : "mustache",
        };
        const s = art.characterSprite({ appearance: look, dir, pose: "talk", frame: 0, held: "none", seated: false });
        hair.blit(s.canvas as BufferCanvas, 40 + i * (4 * cell + 12) + d * cell, 106, scale);
      });
    });
    hair.write(sheetPath("character-hair.png"));
  });
});
