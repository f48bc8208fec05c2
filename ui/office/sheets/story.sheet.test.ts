// @vitest-environment node
// Writes build/office-sheets/story.png: frames of scripted office life drawn by the renderer. The first row follows
// a member from the elevator to its desk, through its delivery to the pilot, out again; the second shows an
// afternoon of gatherings (a match with its bet, a café chat) and the third a switch of project folder.
// Run with: OFFICE_SHEETS=1 npx vitest run office/sheets/story

import { describe, it } from "vitest";
import { bufferCanvasFactory, createOfficeArt } from "../art";
import { BufferCanvas } from "../art/surface";
import { OfficeCamera } from "../scene/camera";
import { OfficeRenderer } from "../scene/renderer";
import { WorldHarness } from "../testing/world";
import { Sheet, sheetPath, sheetsWanted } from "./sheet";

const W = 320;
const H = 200;

describe.skipIf(!sheetsWanted)("story sheet", () => {
  it("writes the story", () => {
    const art = createOfficeArt({ canvasFactory: bufferCanvasFactory });
    const sheet = new Sheet(16 + 4 * (W + 8), 3 * (H + 24) + 16);
    const shoot = (
      h: WorldHarness,
      row: number,
      column: number,
      caption: string,
      cx: number,
      cy: number,
      zoom = 1.5,
    ) => {
      const canvas = new BufferCanvas(W, H);
      const camera = new OfficeCamera();
      camera.setView(W, H, 1);
      camera.bounds = { x: -1000, y: -1000, w: 5000, h: 5000 };
      camera.zoom = zoom;
      camera.x = cx;
      camera.y = cy;
      let seed = 11;
      const random = () => (seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) / 4294967296;
      const renderer = new OfficeRenderer(canvas, art, h.world, camera, {
        clock: () => h.now,
        random,
        canvasFactory: bufferCanvasFactory,
      });
      renderer.sync();
      renderer.frame(h.now, 0.016, {}, {});
      const x = 8 + column * (W + 8);
      const y = 8 + row * (H + 24);
      sheet.blit(canvas, x, y + 12, 1);
      sheet.text(x, y + 2, caption);
    };
    const follow = (h: WorldHarness, id: string) => h.char(id) ?? { x: 300, y: 200 };

    // A member's day: the elevator, the desk, the delivery, the way out.
    const day = new WorldHarness(new Date(2026, 11, 30, 14, 0).getTime());
    day.snapshot([], { isDeploying: true });
    day.run(1000);
    day.snapshot([{ id: "t1", role: "Dev", status: "working" }], { isDeploying: true });
    day.run(1200);
    shoot(day, 0, 0, "chega pelo elevador", 120, 60);
    day.run(9000);
    let c = follow(day, "t1");
    shoot(day, 0, 1, "a caminho da mesa", c.x, c.y);
    day.run(40_000);
    c = follow(day, "t1");
    shoot(day, 0, 2, "trabalhando", c.x, c.y, 2.5);
    day.snapshot([{ id: "t1", role: "Dev", status: "done" }], { isDeploying: true });
    let delivered = false;
    day.run(60_000, () => {
      const t = day.char("t1");
      if (!delivered && t?.bubbleText && day.now < t.bubbleUntil) {
        delivered = true;
        shoot(day, 0, 3, "entrega ao piloto", t.x, t.y, 2.5);
      }
    });

    // An afternoon: everyone back at the desk, gatherings planned from there.
    const afternoon = new WorldHarness(new Date(2026, 11, 30, 15, 0).getTime());
    const agents = Array.from({ length: 8 }, (_, i) => ({ id: `a${i}`, role: `Papel ${i}`, status: "idle" }));
    afternoon.snapshot(agents);
    const seen = new Set<string>();
    for (let minute = 0; minute < 12 && seen.size < 3; minute++) {
      afternoon.snapshot(agents);
      for (const char of afternoon.world.chars.values()) {
        if (char.gathering !== null || char.mode !== "idle" || !char.homeSpot) continue;
        afternoon.world.clearPlan(char);
        afternoon.world.releaseTemp(char);
        char.occupy(afternoon.world.spots.get(char.homeSpot)!);
      }
      for (const char of afternoon.world.chars.values()) afternoon.world.social.tryInitiate(char, afternoon.now);
      afternoon.run(60_000, () => {
        for (const g of afternoon.world.social.gatherings) {
          if (g.phase !== "run" || seen.has(g.kind) || afternoon.now - g.startAt < 3000 || seen.size >= 3) continue;
          seen.add(g.kind);
          const member = afternoon.char(g.members[0].id);
          if (member)
            shoot(afternoon, 1, seen.size - 1, `${g.kind} ${g.bet ? `aposta ${g.bet}` : ""}`, member.x, member.y, 2);
        }
      });
    }

    // A folder switch: the new room builds in slot 1, the old one empties, then the new one moves to slot 0.
    const move = new WorldHarness(new Date(2026, 11, 30, 16, 0).getTime());
    move.snapshot([{ id: "m1", role: "Dev", status: "working" }], { folder: "/a" });
    move.run(2000);
    move.snapshot([{ id: "m1", role: "Dev", status: "working" }], { folder: "/b" });
    move.run(1500);
    shoot(move, 2, 0, "nova sala na vaga 1", 640, 232, 0.7);
    move.run(20_000);
    shoot(move, 2, 1, "sala antiga some", 640, 232, 0.7);
    move.run(40_000);
    shoot(move, 2, 2, "nova sala na vaga 0", 640, 232, 0.7);
    sheet.write(sheetPath("story.png"));
  });
});
