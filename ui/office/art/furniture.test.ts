// @vitest-environment node
import { describe, expect, it } from "vitest";
import { hash32 } from "./core";
import { createArtEnv } from "./env";
import {
  FURNITURE,
  FURNITURE_KINDS,
  SEED_VARIANTS,
  furnitureFrame,
  furnitureSprites,
  paintFurniture,
  resolveFurniture,
} from "./furniture";
import { type BufferCanvas, bufferCanvasFactory } from "./surface";

const digest = (c: BufferCanvas) => hash32(Array.from(c.buffer.data, (v) => String.fromCharCode(v)).join("") + c.width);

describe("furniture resolution", () => {
  it.each([
    ["office_chair", "purple", 0, 0, { variant: "black", state: 0, seedVariant: 0 }],
    ["office_chair", "red", 0, 0, { variant: "red", state: 0, seedVariant: 0 }],
    ["elevator", null, 9, 0, { variant: "-", state: 4, seedVariant: 0 }],
    ["elevator", null, -3, 0, { variant: "-", state: 0, seedVariant: 0 }],
    ["elevator", null, 2.9, 0, { variant: "-", state: 2, seedVariant: 0 }],
    ["desk", "wood", 0, -1, { variant: "wood", state: 0, seedVariant: 5 }],
    ["desk", undefined, 0, 13, { variant: "wood", state: 0, seedVariant: 1 }],
    ["desk_back", "dark", 0, 4000000001, { variant: "dark", state: 0, seedVariant: 1 }],
    ["bookshelf", "oak", 0, 7, { variant: "-", state: 0, seedVariant: 3 }],
    ["coffee_machine", null, 1, 99, { variant: "-", state: 1, seedVariant: 0 }],
    ["sofa", "sideways", 0, 0, { variant: "down", state: 0, seedVariant: 0 }],
    ["plant_tall", "bonsai", 0, -4, { variant: "bonsai", state: 0, seedVariant: 2 }],
  ])("%s %s state %s seed %s", (kind, variant, state, seed, expected) => {
    expect(resolveFurniture(kind, variant as string | null | undefined, state, seed)).toEqual({ kind, ...expected });
  });

  it("refuses an unknown kind", () => {
    const env = createArtEnv(bufferCanvasFactory);
    expect(() => furnitureSprites(env, "jacuzzi")).toThrow();
    expect(() => furnitureSprites(env, "constructor")).toThrow();
  });

  it("shares one picture between seeds a multiple of six apart, and between unknown and default variants", () => {
    const env = createArtEnv(bufferCanvasFactory);
    expect(furnitureSprites(env, "desk", "wood", 0, { seed: 3 })).toBe(
      furnitureSprites(env, "desk", "wood", 0, { seed: 3 + 6 * 1000 }),
    );
    expect(furnitureSprites(env, "office_chair", "pink")).toBe(furnitureSprites(env, "office_chair", "black"));
    const a = furnitureSprites(env, "desk", "wood", 0, { seed: 0 }).base.canvas as BufferCanvas;
    const b = furnitureSprites(env, "desk", "wood", 0, { seed: 1 }).base.canvas as BufferCanvas;
    expect(digest(a)).not.toBe(digest(b));
  });

  it("keeps the catalogue's shape", () => {
    expect(FURNITURE_KINDS).toHaveLength(46);
    expect(FURNITURE.toilet_stall).toEqual({
      mount: "floor",
      footprint: { w: 2, h: 2 },
      blocks: true,
      seat: false,
      variants: [],
      states: 2,
    });
    expect(FURNITURE.whiteboard.footprint).toEqual({ w: 3, h: 0 });
    expect(FURNITURE.sofa.seat && !FURNITURE.sofa.blocks).toBe(true);
  });
});

describe("furniture sprites", () => {
  const all = FURNITURE_KINDS.flatMap((kind) => {
    const e = FURNITURE[kind];
    const variants = e.variants.length ? e.variants : ["-"];
    return variants.flatMap((variant) =>
      Array.from({ length: e.states }, (_, state) =>
        Array.from({ length: SEED_VARIANTS[kind] ?? 1 }, (_, sv) => ({ kind, variant, state, seedVariant: sv })),
      ).flat(),
    );
  });

  it("draws every kind × variant × state × seed variant inside its frame, with its rects inside the sprite", () => {
    for (const r of all) {
      const frame = furnitureFrame(r.kind);
      const painted = paintFurniture(r);
      const { buf, ax, ay, rects } = painted.base;
      expect(buf.countOpaque(), `${r.kind} ${r.variant}`).toBeGreaterThan(10);
      expect(buf.w).toBeLessThanOrEqual(frame.w);
      expect(buf.h).toBeLessThanOrEqual(frame.h);
      // The anchor moved with the crop: it still names the same frame pixel.
      expect(frame.ax - ax).toBeGreaterThanOrEqual(0);
      expect(frame.ay - ay).toBeGreaterThanOrEqual(0);
      for (const [name, q] of Object.entries(rects ?? {})) {
        expect(q.x >= 0 && q.y >= 0 && q.x + q.w <= buf.w && q.y + q.h <= buf.h, `${r.kind} ${name}`).toBe(true);
      }
      if (painted.front) expect(painted.front.buf.countOpaque()).toBeGreaterThan(10);
    }
  });

  it("anchors floor items on the bottom centre of their footprint after cropping", () => {
    const env = createArtEnv(bufferCanvasFactory);
    // A 2-tile desk at tile x 4 is centred on pixel 80: its top spans pixels 64-95 in the world.
    const desk = furnitureSprites(env, "desk", "white", 0, { seed: 0 }).base;
    const left = 80 - desk.ax;
    const c = desk.canvas as BufferCanvas;
    const row = desk.ay - 11;
    const xs = Array.from({ length: c.width }, (_, x) => x).filter((x) => c.buffer.alphaAt(x, row) > 0);
    expect([left + xs[0], left + xs[xs.length - 1]]).toEqual([63, 96]);
    expect(desk.rects!.screen).toMatchObject({ w: 14, h: 9 });
    expect(furnitureSprites(env, "desk", "white", 0, { seed: 1 }).base.rects!.screen).toMatchObject({ w: 13, h: 9 });
  });

  it.each([
    ["office_chair", "black", 0, true],
    ["office_chair_front", "black", 0, false],
    ["toilet_stall", "-", 1, true],
    ["cafe_chair", "up", 0, true],
    ["cafe_chair", "down", 0, false],
    ["sofa", "up", 0, true],
    ["sofa", "down", 0, false],
    ["armchair", "up", 0, true],
    ["armchair", "left", 0, false],
    ["desk", "wood", 0, false],
  ])("%s %s (state %d) has a front layer: %s", (kind, variant, state, front) => {
    const env = createArtEnv(bufferCanvasFactory);
    const pair = furnitureSprites(env, kind, variant, state);
    expect(!!pair.front).toBe(front);
  });

  it.each([
    ["tv", "tv", 28, 15],
    ["window", "glass", 24, 15],
    ["mirror", "glass", 10, 12],
    ["clock", "face", 10, 10],
    ["whiteboard", "board", 40, 15],
    ["painting", "art", 22, 13],
    ["sign", "sign", 34, 7],
    ["floor_lamp", "glow", 8, 6],
    ["vending_machine", "glow", 9, 22],
    ["arcade", "screen", 10, 7],
  ])("%s carries a %s rect of %d × %d", (kind, name, w, h) => {
    const rects = paintFurniture(resolveFurniture(kind)).base.rects!;
    expect(rects[name]).toMatchObject({ w, h });
  });

  it("keeps golden pictures", () => {
    const env = createArtEnv(bufferCanvasFactory);
    const kinds: Array<[string, string | null, number, number]> = [
      ["desk", "wood", 0, 2],
      ["bookshelf", null, 0, 1],
      ["plant_tall", "monstera", 0, 0],
      ["toilet_stall", null, 1, 0],
      ["window", null, 0, 0],
    ];
    // The desk's monitor is switched off: "#22324f" with a lighter top row "#2a3d5f".
    const desk = furnitureSprites(env, "desk", "wood", 0, { seed: 2 }).base;
    const screen = desk.rects!.screen;
    const pixels = (desk.canvas as BufferCanvas).buffer;
    const hex = (x: number, y: number) =>
      "#" +
      pixels
        .get(x, y)
        .slice(0, 3)
        .map((v) => v.toString(16).padStart(2, "0"))
        .join("");
    expect([hex(screen.x + 2, screen.y + 2), hex(screen.x + 2, screen.y)]).toEqual(["#22324f", "#2a3d5f"]);
    expect(
      kinds.map(([k, v, st, seed]) => digest(furnitureSprites(env, k, v, st, { seed }).base.canvas as BufferCanvas)),
    ).toMatchInlineSnapshot(`
      [
        1581437542,
        2772513884,
        13464582,
        2326924469,
        1891739113,
      ]
    `);
  });

  it("changes the elevator doors with its state and the coffee machine when busy", () => {
    const env = createArtEnv(bufferCanvasFactory);
    const doors = [0, 1, 2, 3, 4].map((s) =>
      digest(furnitureSprites(env, "elevator", null, s).base.canvas as BufferCanvas),
    );
    expect(new Set(doors).size).toBe(5);
    const idle = digest(furnitureSprites(env, "coffee_machine", null, 0).base.canvas as BufferCanvas);
    expect(digest(furnitureSprites(env, "coffee_machine", null, 1).base.canvas as BufferCanvas)).not.toBe(idle);
  });
});
