// @vitest-environment node
// Writes build/office-sheets/frame.png: one frame of the whole office drawn by OfficeRenderer, with a fixed
// clock at 12 h, a seeded random source and three working agents, and frame-zoom.png, a close view at zoom 3.
// Run with: OFFICE_SHEETS=1 npx vitest run office/sheets/renderer

import { describe, it } from "vitest";
import { bufferCanvasFactory, createOfficeArt } from "../art";
import { BufferCanvas } from "../art/surface";
import { OfficeCamera } from "../scene/camera";
import { OfficeRenderer } from "../scene/renderer";
import { WorldHarness } from "../testing/world";
import { Sheet, sheetPath, sheetsWanted } from "./sheet";

describe.skipIf(!sheetsWanted)("renderer sheet", () => {
  it("writes a frame", () => {
    const h = new WorldHarness(new Date(2026, 11, 30, 12, 0).getTime());
    h.snapshot(
      ["Dev", "QA", "Designer"].map((role, i) => ({ id: `agent-${i}`, role, status: "working" })),
      { isDeploying: true },
    );
    h.run(20000);
    const art = createOfficeArt({ canvasFactory: bufferCanvasFactory });
    for (const [file, w, hgt, zoom, cx, cy] of [
      ["frame.png", 1000, 640, 1, 384, 250],
      ["frame-zoom.png", 1200, 800, 3, 560, 150],
    ] as const) {
      const canvas = new BufferCanvas(w, hgt);
      const camera = new OfficeCamera();
      camera.setView(w, hgt, 1);
      camera.zoom = zoom;
      camera.x = cx;
      camera.y = cy;
      let seed = 7;
      const random = () => (seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) / 4294967296;
      const renderer = new OfficeRenderer(canvas, art, h.world, camera, {
        clock: () => h.now,
        random,
        canvasFactory: bufferCanvasFactory,
      });
      renderer.sync();
      for (let i = 0; i < 3; i++) {
        renderer.frame(h.now + i * 16, 0.016, {}, { agent: "agent-0" });
        renderer.pruneHeads();
      }
      const sheet = new Sheet(w, hgt);
      sheet.blit(canvas, 0, 0, 1);
      sheet.write(sheetPath(file));
    }
  });
});
