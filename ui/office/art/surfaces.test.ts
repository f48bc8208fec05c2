// @vitest-environment node
import { describe, expect, it } from "vitest";
import { type PixelBuffer, hash32, parseColor, shade } from "./core";
import { createArtEnv } from "./env";
import { BufferCanvas, bufferCanvasFactory } from "./surface";
import {
  FLOOR_KINDS,
  WALL_PATTERNS,
  drawFloor,
  drawRug,
  drawSouthWall,
  drawWallFace,
  paintFloorChunk,
  paintWallSegment,
  resolveWallStyle,
  roomTheme,
  wallPieces,
} from "./surfaces";

const hexAt = (b: PixelBuffer, x: number, y: number) =>
  "#" +
  b
    .get(x, y)
    .slice(0, 3)
    .map((v) => v.toString(16).padStart(2, "0"))
    .join("");
const digest = (b: PixelBuffer) =>
  hash32(String.fromCharCode(...b.data.subarray(0, 60000)) + b.data.length).toString(16);

function canvas(w: number, h: number) {
  const c = new BufferCanvas(w, h);
  return { c, ctx: c.getContext("2d")! };
}

describe("floors", () => {
  it.each(FLOOR_KINDS.map((k) => [k]))("%s is seamless across two adjacent rectangles", (kind) => {
    const env = createArtEnv(bufferCanvasFactory);
    const whole = canvas(200, 60);
    whole.ctx.translate(40, 20);
    drawFloor(env, whole.ctx, kind, -40, -20, 200, 60, { seed: 4 });
    const split = canvas(200, 60);
    split.ctx.translate(40, 20);
    drawFloor(env, split.ctx, kind, -40, -20, 77, 60, { seed: 4 });
    drawFloor(env, split.ctx, kind, 37, -20, 123, 60, { seed: 4 });
    expect(split.c.buffer.data).toEqual(whole.c.buffer.data);
    expect(whole.c.buffer.countOpaque()).toBe(200 * 60);
  });

  it.each(["wood", "concrete", "marble", "sidewalk", "grass", "street", "tile_check"])(
    "%s changes with the seed",
    (kind) => {
      expect(digest(paintFloorChunk(kind, 1, 0, 0))).not.toBe(digest(paintFloorChunk(kind, 2, 0, 0)));
    },
  );

  it("reads chunk column -1 for a rectangle starting at x -20", () => {
    const env = createArtEnv(bufferCanvasFactory);
    const { ctx } = canvas(40, 16);
    ctx.translate(20, 0);
    drawFloor(env, ctx, "wood", -20, 0, 40, 16, { seed: 0 });
    expect([...env.caches.floors.map.keys()]).toEqual(["f|wood|0|||-1|0", "f|wood|0|||0|0"]);
  });

  it("paints an unknown kind flat", () => {
    const b = paintFloorChunk("lava", 0, 0, 0);
    expect([...b.get(5, 5)]).toEqual([220, 222, 223, 255]);
    expect(b.bounds()).toEqual({ x: 0, y: 0, w: 128, h: 128 });
  });

  it("keeps its pictures across a wipe of a small chunk cache", () => {
    const env = createArtEnv(bufferCanvasFactory, { floors: 2 });
    const a = canvas(400, 16);
    drawFloor(env, a.ctx, "concrete", 0, 0, 400, 16, { seed: 3 });
    const b = canvas(400, 16);
    drawFloor(env, b.ctx, "concrete", 0, 0, 400, 16, { seed: 3 });
    expect(env.caches.floors.size).toBeLessThanOrEqual(2);
    expect(b.c.buffer.data).toEqual(a.c.buffer.data);
  });

  it("keeps golden pictures", () => {
    // Concrete slabs are 32 pixels with a joint on their last row and column, wherever the chunk lies.
    const concrete = paintFloorChunk("concrete", 7, -1, 2);
    expect([hexAt(concrete, 31, 5), hexAt(concrete, 5, 31), hexAt(concrete, 63, 40)]).toEqual([
      "#c8cdd2",
      "#c8cdd2",
      "#c8cdd2",
    ]);
    expect(hexAt(concrete, 30, 5)).not.toBe("#c8cdd2");
    expect(FLOOR_KINDS.map((k) => digest(paintFloorChunk(k, 7, -1, 2)))).toMatchInlineSnapshot(`
      [
        "f0386c66",
        "87773b16",
        "c99169ef",
        "b4a045f1",
        "472883cb",
        "fd30a40e",
        "d316d460",
        "5bda7114",
      ]
    `);
  });
});

describe("rugs", () => {
  it("draws a rug at least 4 pixels wide, corners cut, one pattern per seed mod 3", () => {
    const env = createArtEnv(bufferCanvasFactory);
    const { c, ctx } = canvas(10, 10);
    drawRug(env, ctx, 1.4, 2.6, 3, 5, "#c0504d", 0);
    expect(c.buffer.bounds()).toMatchObject({ x: 1, w: 4 });
    expect(c.buffer.alphaAt(2, 4)).toBe(255);
    const big = (seed: number) => {
      const t = canvas(40, 30);
      drawRug(env, t.ctx, 0, 0, 40, 30, "#4f78b8", seed);
      return t.c.buffer;
    };
    expect(big(0).alphaAt(1, 0)).toBe(0);
    expect(big(0).alphaAt(2, 0)).toBe(255);
    expect(digest(big(3))).toBe(digest(big(0)));
    expect(digest(big(-1))).toBe(digest(big(1)));
    expect(new Set([0, 1, 2].map((s) => digest(big(s)))).size).toBe(3);
  });
});

describe("walls", () => {
  it("splits a face at its doorways with jambs on both sides", () => {
    expect(wallPieces(0, 256, [{ x: 112, w: 32 }])).toEqual([
      [0, 112],
      [144, 256],
    ]);
    const env = createArtEnv(bufferCanvasFactory);
    const style = { base: "#e8e4dc" };
    const { c, ctx } = canvas(256, 32);
    drawWallFace(env, ctx, 0, 0, 256, style, { doorways: [{ x: 112, w: 32 }] });
    const b = c.buffer;
    expect([b.alphaAt(111, 10), b.alphaAt(112, 10), b.alphaAt(143, 10), b.alphaAt(144, 10)]).toEqual([255, 0, 0, 255]);
    const s = resolveWallStyle(style);
    const at = (x: number, y: number) => [...b.get(x, y)];
    const dark = [...parseColor(shade(style.base, -0.14))];
    expect([at(110, 4), at(111, 31), at(145, 20)]).toEqual([dark, dark, dark]);
    expect(at(144, 20)).toEqual([...parseColor(shade(style.base, 0.04))]);
    expect(at(109, 20)).not.toEqual(dark);
    expect(at(111, 0)).toEqual([...parseColor(shade(s.top, -0.08))]);
    expect(s.key).toBe("#e8e4dc|" + s.trim + "|plain|0");
  });

  it("draws every pattern, with an unknown pattern as plain", () => {
    for (const pattern of WALL_PATTERNS) {
      const b = paintWallSegment({ base: "#d8d2c8", pattern }, 1, 0);
      expect(b.bounds()).toEqual({ x: 0, y: 0, w: 16, h: 32 });
    }
    expect(digest(paintWallSegment({ base: "#d8d2c8", pattern: "zigzag" }, 2, 1))).toBe(
      digest(paintWallSegment({ base: "#d8d2c8", pattern: "plain" }, 2, 1)),
    );
  });

  it("caches one picture per segment variant", () => {
    const env = createArtEnv(bufferCanvasFactory);
    const { ctx } = canvas(512, 48);
    drawWallFace(env, ctx, 0, 0, 512, { base: "#eee", pattern: "brick" });
    drawSouthWall(env, ctx, 0, 32, 512, { base: "#eee", pattern: "brick" });
    expect(env.caches.walls.size).toBeLessThanOrEqual(8 + 4);
  });
});

describe("room themes", () => {
  it.each([
    [-1, 9],
    [10, 0],
    [3.7, 3],
    [-10, 0],
    [Number.NaN, 0],
  ])("roomTheme(%d) is theme %d", (seed, n) => {
    expect(roomTheme(seed)).toEqual(roomTheme(n));
  });

  it("hands out copies", () => {
    const t = roomTheme(6);
    t.wall.base = "#000000";
    t.accent = "#000000";
    expect(roomTheme(6).wall.base).toBe("#e8eaee");
    expect(roomTheme(6).accent).toBe("#f2c14e");
    expect(roomTheme(9).wall).toEqual({ base: "#f4efe8", trim: "#8a6a52", pattern: "wood_panel" });
  });
});
