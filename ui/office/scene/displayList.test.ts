// @vitest-environment node
import { describe, expect, it } from "vitest";
import { BufferCanvas, type BufferContext } from "../art/surface";
import { DisplayList, repainted } from "./displayList";
import { FakeCanvas } from "../testing/fakeContext";

/** A picture of w × h with a pattern, its rim half transparent (so that painting it twice would show). */
function picture(w: number, h: number, hue: number): BufferCanvas {
  const canvas = new BufferCanvas(w, h);
  const ctx = canvas.getContext("2d")!;
  for (let y = 0; y < h; y++)
    for (let x = 0; x < w; x++) {
      const rim = x === 0 || y === 0 || x === w - 1 || y === h - 1;
      ctx.fillStyle = `rgba(${(hue + 13 * x) % 256},${(hue * 3 + 7 * y) % 256},${(x * y + hue) % 256},${rim ? 0.5 : 1})`;
      ctx.fillRect(x, y, 1, 1);
    }
  return canvas;
}

const GROUND = picture(120, 90, 40);
const SPRITES = [picture(9, 12, 90), picture(7, 10, 160), picture(11, 8, 220)];

interface Frame {
  /** Sprite index and position, in drawing order. */
  sprites: Array<[number, number, number]>;
  shade: number;
  clipped?: [number, number];
}

/** A frame as the office draws one: clear, the ground under the camera, sprites, a shade, a clipped sprite. */
function draw(ctx: BufferContext | DisplayList, f: Frame): void {
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.imageSmoothingEnabled = false;
  ctx.globalAlpha = 1;
  ctx.fillStyle = "#6f9a5a";
  ctx.fillRect(0, 0, 160, 120);
  ctx.setTransform(2, 0, 0, 2, -20, -10);
  ctx.drawImage(GROUND, 0, 0, 120, 90, 0, 0, 120, 90);
  for (const [i, x, y] of f.sprites) {
    ctx.globalAlpha = i === 2 ? 0.6 : 1;
    const s = SPRITES[i];
    ctx.drawImage(s, 0, 0, s.width, s.height, x, y, s.width, s.height);
  }
  ctx.globalAlpha = 1;
  ctx.fillStyle = `rgba(8,12,36,${f.shade})`;
  ctx.fillRect(0, 0, 120, 90);
  if (f.clipped) {
    ctx.save();
    ctx.beginPath();
    ctx.rect(50, 10, 12, 12);
    ctx.clip();
    ctx.drawImage(SPRITES[1], 0, 0, 7, 10, f.clipped[0], f.clipped[1], 7, 10);
    ctx.restore();
  }
}

const FRAMES: Frame[] = [
  {
    sprites: [
      [0, 20, 20],
      [1, 40, 30],
      [2, 60, 40],
    ],
    shade: 0.3,
    clipped: [52, 12],
  },
  // Nothing moves.
  {
    sprites: [
      [0, 20, 20],
      [1, 40, 30],
      [2, 60, 40],
    ],
    shade: 0.3,
    clipped: [52, 12],
  },
  // One sprite moves a pixel, the clipped one slides half out of its clip.
  {
    sprites: [
      [0, 21, 20],
      [1, 40, 30],
      [2, 60, 40],
    ],
    shade: 0.3,
    clipped: [58, 16],
  },
  // Two overlapping sprites change places in the drawing order without moving.
  {
    sprites: [
      [0, 21, 20],
      [2, 44, 33],
      [1, 40, 30],
    ],
    shade: 0.3,
  },
  {
    sprites: [
      [0, 21, 20],
      [1, 40, 30],
      [2, 44, 33],
    ],
    shade: 0.3,
  },
  // One goes away, one comes, and then the whole shade changes.
  {
    sprites: [
      [1, 40, 30],
      [0, 70, 50],
    ],
    shade: 0.3,
  },
  {
    sprites: [
      [1, 40, 30],
      [0, 70, 50],
    ],
    shade: 0.5,
  },
];

function pixels(canvas: BufferCanvas): Uint8ClampedArray {
  return canvas.buffer.data;
}

/** Counts the calls that reach the real context. */
function counted(list: DisplayList): { calls: string[]; images: number[][] } {
  const seen = { calls: [] as string[], images: [] as number[][] };
  const target = list.target as unknown as Record<string, unknown>;
  for (const name of ["fillRect", "drawImage", "clearRect"]) {
    const real = (target[name] as (...args: unknown[]) => void).bind(target);
    target[name] = (...args: unknown[]) => {
      seen.calls.push(name);
      if (name === "drawImage" && args[0] === GROUND) seen.images.push(args.slice(1) as number[]);
      real(...args);
    };
  }
  return seen;
}

describe("DisplayList", () => {
  it("paints, frame after frame, what drawing each frame whole paints", () => {
    const direct = new BufferCanvas(160, 120);
    const shown = new BufferCanvas(160, 120);
    const list = new DisplayList(shown);
    FRAMES.forEach((frame, n) => {
      draw(direct.getContext("2d")!, frame);
      draw(list, frame);
      list.present();
      expect(Buffer.from(pixels(shown)).equals(Buffer.from(pixels(direct))), `frame ${n}`).toBe(true);
    });
  });

  it("paints nothing for a frame that changes nothing, and only around what moved otherwise", () => {
    const list = new DisplayList(new BufferCanvas(160, 120));
    draw(list, FRAMES[0]);
    expect(list.present().full).toBe(true);
    const seen = counted(list);
    draw(list, FRAMES[1]);
    const still = list.present();
    expect(still.full).toBe(false);
    expect(still.regions).toEqual([]);
    expect(seen.calls).toEqual([]);

    draw(list, {
      ...FRAMES[1],
      sprites: [
        [0, 21, 20],
        [1, 40, 30],
        [2, 60, 40],
      ],
    });
    const moved = list.present();
    // Sprite 0 (9 × 12) at zoom 2, a pixel to the right: its old and new places and a pixel of margin.
    expect(moved.regions).toEqual([{ x: 19, y: 29, w: 22, h: 26 }]);
    // The ground, 240 × 180 on the canvas, is cut to the region (and a pixel around it).
    expect(seen.images).toHaveLength(1);
    const [, , , , , , dw, dh] = seen.images[0];
    expect(dw * 2).toBeLessThanOrEqual(22 + 2);
    expect(dh * 2).toBeLessThanOrEqual(26 + 2);
  });

  it("paints again a picture painted over in place, and everything after a resize or an invalidation", () => {
    const canvas = new BufferCanvas(160, 120);
    const list = new DisplayList(canvas);
    const frame = FRAMES[0];
    draw(list, frame);
    list.present();
    repainted(SPRITES[1]);
    draw(list, frame);
    const after = list.present();
    expect(after.full).toBe(false);
    // Sprite 1 twice: once at (40, 30), once under the clip.
    expect(after.regions).toHaveLength(2);
    draw(list, frame);
    list.invalidate();
    expect(list.present().full).toBe(true);
    canvas.width = 161;
    draw(list, frame);
    expect(list.present().full).toBe(true);
  });

  it("replays text and paths with the state they were recorded in", () => {
    const fake = new FakeCanvas(200, 100);
    const list = new DisplayList(fake);
    const label = (text: string) => {
      list.setTransform(1, 0, 0, 1, 0, 0);
      list.fillStyle = "#000";
      list.fillRect(0, 0, 200, 100);
      list.font = "bold 10px sans-serif";
      list.textAlign = "center";
      list.fillStyle = "#fff";
      list.fillText(text, 100, 50);
      list.beginPath();
      list.arc(20, 20, 5, 0, Math.PI * 2);
      list.strokeStyle = "#f00";
      list.lineWidth = 2;
      list.stroke();
    };
    label("Ana");
    list.present();
    const text = fake.ctx.ops("fillText")[0];
    expect(text.args).toEqual(["Ana", 100, 50]);
    expect(text.font).toBe("bold 10px sans-serif");
    expect(text.fill).toBe("#fff");
    expect(fake.ctx.ops("arc")[0].args.slice(0, 3)).toEqual([20, 20, 5]);

    fake.ctx.reset();
    label("Bia");
    const changed = list.present();
    expect(changed.regions).toHaveLength(1);
    const r = changed.regions[0];
    // Around the text at (100, 50), far from the ring at (20, 20), which is not drawn again.
    expect(r.x).toBeLessThan(100);
    expect(r.x + r.w).toBeGreaterThan(100);
    expect(r.x).toBeGreaterThan(40);
    expect(fake.ctx.ops("fillText").map((c) => c.args[0])).toEqual(["Bia"]);
    expect(fake.ctx.ops("arc")).toEqual([]);
  });
});
