// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createArtEnv } from "../art/env";
import { bufferCanvasFactory } from "../art/surface";
import { carSprite, exteriorPlan, groundShadow, paintCar, paintProp, plotGarden, propSprite } from "./exterior";

describe("the grounds plan", () => {
  it("is the same for the same width and changes with it", () => {
    expect(exteriorPlan(3)).toEqual(exteriorPlan(3));
    const a = exteriorPlan(3).props.filter((p) => p.kind === "tree" || p.kind === "pine");
    const b = exteriorPlan(4).props.filter((p) => p.kind === "tree" || p.kind === "pine");
    expect(a.slice(0, 10)).not.toEqual(b.slice(0, 10));
    expect(exteriorPlan(3).bounds).toEqual({ x: -20, y: -16, w: 88, h: 69 });
    expect(exteriorPlan(3).lanes).toEqual([
      { y: 557, dir: 1 },
      { y: 597, dir: -1 },
    ]);
  });

  it("moves the east groves 16 tiles further east for one more column", () => {
    const eastmost = (cols: number) =>
      Math.min(
        ...exteriorPlan(cols)
          .props.filter((p) => p.y > 0 && p.y < 16 * 30 && p.x > 16 * 16 * cols && p.kind !== "bush")
          .map((p) => p.x),
      );
    const shift = eastmost(4) - eastmost(3);
    expect(shift).toBeGreaterThanOrEqual(256 - 64);
    expect(shift).toBeLessThanOrEqual(256 + 64);
  });

  it("keeps the west entrance path free of trees", () => {
    const plan = exteriorPlan(3);
    const onPath = plan.props.filter(
      (p) => (p.kind === "tree" || p.kind === "pine") && p.x >= -16 * 3 && p.x < 0 && p.y >= 16 * 12 && p.y <= 16 * 31,
    );
    expect(onPath).toEqual([]);
    expect(plan.props.filter((p) => p.kind === "bench" || p.kind === "totem")).toHaveLength(2);
  });

  it.each([
    [3, [1], [6, 8].map((t) => 16 * 2 + t)],
    [4, [1, 3], [6, 8, 22, 24].map((t) => 16 * 2 + t)],
  ])("binds the facade props at tiles 6 and 8 of %d columns to the south slots %j", (cols, slots, tiles) => {
    const bound = exteriorPlan(cols).props.filter((p) => p.whenRoom !== undefined);
    expect([...new Set(bound.map((p) => p.whenRoom))]).toEqual(slots);
    expect(bound.map((p) => (p.x - 16) / 16)).toEqual(tiles);
  });
});

describe("plot gardens", () => {
  it.each([
    [0, false, "face", 3],
    [1, false, "south", 0],
    [4, true, "face", 3],
  ])("slot %d (last column %s) has a %s wall and %d windows", (slot, last, kind, windows) => {
    const g = plotGarden(slot, last);
    expect(g.walls[0].kind).toBe(kind);
    expect(g.walls.some((w) => w.kind === "cap")).toBe(last);
    expect(g.windows).toHaveLength(windows);
    expect(g.props.every((p) => p.slot === slot)).toBe(true);
    expect(plotGarden(slot, last)).toEqual(g);
  });

  it("names its windows and lays a paving through the hedge on the south side", () => {
    expect(plotGarden(2, false).windows.map((w) => w.id)).toEqual([
      "shell:2:janela0",
      "shell:2:janela1",
      "shell:2:janela2",
    ]);
    expect(plotGarden(3, false).props.find((p) => p.kind === "paving")).toMatchObject({ x: 256 * 3 + 112, y: 464 });
  });
});

describe("outdoor pictures", () => {
  it.each(["tree", "pine", "bush", "flowers", "hedge", "lamp", "bench", "rock", "parasol", "totem"])(
    "paints a %s within its canvas",
    (kind) => {
      for (let seed = 0; seed < 7; seed++) {
        const { buf, ax, ay } = paintProp(kind, seed);
        expect(buf.countOpaque()).toBeGreaterThan(20);
        expect(ax > 0 && ax < buf.w && ay > 0 && ay < buf.h).toBe(true);
      }
    },
  );

  it("gives an unknown prop an empty 1 × 1 picture and caches by kind and seed mod 7", () => {
    const env = createArtEnv(bufferCanvasFactory);
    const none = propSprite(env, { kind: "statue", seed: 1 });
    expect([none.canvas.width, none.canvas.height]).toEqual([1, 1]);
    expect(propSprite(env, { kind: "tree", seed: 3 })).toBe(propSprite(env, { kind: "tree", seed: 10 }));
    expect(propSprite(env, { kind: "tree", seed: -4 })).toBe(propSprite(env, { kind: "tree", seed: 3 }));
    expect(propSprite(env, { kind: "lamp", seed: 3 })).toBe(propSprite(env, { kind: "lamp", seed: 4 }));
    expect(groundShadow(env)).toMatchObject({ ax: 7, ay: 3 });
    expect(carSprite(env, 7, true)).toBe(carSprite(env, 1, true));
  });

  it("points a car's headlight east for the eastbound lane and west for the westbound one", () => {
    const light = (westbound: boolean) => {
      const { buf } = paintCar(2, westbound);
      const xs: number[] = [];
      for (let x = 0; x < buf.w; x++) if (buf.get(x, 10).slice(0, 3).join() === "255,243,196") xs.push(x);
      return xs;
    };
    expect(light(false)).toEqual([32, 33]);
    expect(light(true)).toEqual([2, 3]);
  });
});
