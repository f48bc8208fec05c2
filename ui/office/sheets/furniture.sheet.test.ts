// @vitest-environment node
// Writes build/office-sheets/furniture.png: every furniture kind × variant × state × seed variant, with the
// named rectangles outlined in cyan, the front layer beside the base and the anchor marked in red.
// Run with: OFFICE_SHEETS=1 npx vitest run office/sheets/furniture

import { describe, it } from "vitest";
import { FURNITURE, FURNITURE_KINDS, SEED_VARIANTS, bufferCanvasFactory, createOfficeArt } from "../art";
import type { BufferCanvas } from "../art/surface";
import { Sheet, sheetPath, sheetsWanted } from "./sheet";

describe.skipIf(!sheetsWanted)("furniture sheet", () => {
  it("writes the sheet", () => {
    const art = createOfficeArt({ canvasFactory: bufferCanvasFactory });
    const scale = 3;
    const sheet = new Sheet(1800, 3000, "#c9ccd2");
    let x = 8;
    let y = 8;
    let rowH = 0;
    for (const kind of FURNITURE_KINDS) {
      const e = FURNITURE[kind];
      const variants = e.variants.length ? e.variants : ["-"];
      for (const variant of variants) {
        for (let state = 0; state < e.states; state++) {
          for (let seed = 0; seed < (SEED_VARIANTS[kind] ?? 1); seed++) {
            const pair = art.furnitureSprites(kind, variant, state, { seed });
            const parts = [pair.base, ...(pair.front ? [pair.front] : [])];
            const w = parts.reduce((a, s) => a + s.canvas.width * scale + 6, 0);
            const h = Math.max(...parts.map((s) => s.canvas.height)) * scale + 14;
            if (x + w > 1790) {
              x = 8;
              y += rowH + 6;
              rowH = 0;
            }
            let px = x;
            for (const s of parts) {
              sheet.rect(px - 1, y - 1, s.canvas.width * scale + 2, s.canvas.height * scale + 2, "#e4e6ea");
              sheet.blit(s.canvas as BufferCanvas, px, y, scale);
              for (const r of Object.values(s.rects ?? {}))
                sheet.frame(px + r.x * scale, y + r.y * scale, r.w * scale, r.h * scale, "#00e5ff");
              sheet.rect(px + s.ax * scale - 1, y + s.ay * scale - 1, 3, 3, "#ff0033");
              px += s.canvas.width * scale + 6;
            }
            const label = `${kind}${variant !== "-" ? " " + variant : ""}${e.states > 1 ? " s" + state : ""}${(SEED_VARIANTS[kind] ?? 1) > 1 ? " #" + seed : ""}`;
            sheet.text(x, y + h - 10, label, "#1d2130");
            x += Math.max(w, label.length * 4) + 8;
            rowH = Math.max(rowH, h);
          }
        }
      }
    }
    sheet.write(sheetPath("furniture.png"));
  });
});
