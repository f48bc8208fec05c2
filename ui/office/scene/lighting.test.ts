// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { CanvasFactory } from "../art/surface";
import {
  LightingModel,
  ambientLight,
  isPureDaylight,
  parseHourOverride,
  readHourOverride,
  sunbeams,
  type LightArea,
  type LightCharacter,
  type LightScene,
  type LightWorld,
} from "./lighting";
import { FakeCanvas, FakeContext } from "../testing/fakeContext";

const at = (h: number, m = 0) => ({ getHours: () => h, getMinutes: () => m, getSeconds: () => 0 });

function fixture(options: { reduced?: boolean } = {}) {
  const canvases: FakeCanvas[] = [];
  const factory: CanvasFactory = (w, h) => {
    const c = new FakeCanvas(w, h);
    canvases.push(c);
    return c as never;
  };
  const chars = new Map<string, LightCharacter>();
  const cafe = { id: "core:copa", kind: "cafe" as const, rect: { x: 16, y: 0, w: 16, h: 12 } };
  const corridor = { id: "core:corredor", kind: "corridor" as const, rect: { x: 0, y: 12, w: 48, h: 5 } };
  const sim: LightWorld = { chars, building: { cols: 3, core: [cafe] } };
  const area = (layout: typeof cafe | typeof corridor, extra: Partial<LightArea> = {}): LightArea => ({
    id: layout.id,
    layout,
    room: null,
    px: { x: layout.rect.x * 16, y: layout.rect.y * 16, w: layout.rect.w * 16, h: layout.rect.h * 16 },
    furniture: [],
    wallItems: [],
    ...extra,
  });
  const areas = new Map<string, LightArea>([
    [cafe.id, area(cafe, { furniture: [{ kind: "vending_machine", seed: 1, ax: 300, ay: 100 }] })],
    [corridor.id, area(corridor)],
  ]);
  const scene: LightScene = {
    areas,
    exterior: {
      bounds: { x: -20, y: -16, w: 88, h: 69 },
      props: [
        { kind: "bush", x: -40, y: -10 },
        { kind: "lamp", x: 100, y: -20 },
      ],
    },
    shells: [],
    cars: [{ x: 200, y: 560, dir: 1 }],
    occupiedSlots: new Set(),
  };
  const art = {
    furnitureSprites: () => ({ base: { canvas: new FakeCanvas(20, 20) as never, ax: 10, ay: 20, bounds: null } }),
  };
  let reduced = options.reduced ?? false;
  const model = new LightingModel(art, sim, { canvasFactory: factory, reducedMotion: () => reduced });
  return { model, scene, areas, chars, canvases, setReduced: (v: boolean) => (reduced = v) };
}

const VIEW = { x: 0, y: 0, w: 768, h: 464 };

describe("the hora parameter", () => {
  it.each([
    ["18", 18],
    ["18:30", 18.5],
    ["18h30", 18.5],
    [" 7H ", 7],
    ["7h", 7],
    ["07", 7],
    ["24", 0],
    ["0:05", 5 / 60],
    ["25", null],
    ["7:60", null],
    ["24:30", null],
    ["7:5", null],
    ["123", null],
    ["-3", null],
    ["", null],
    ["dia", null],
  ])("%j gives %s", (value, hour) => {
    const got = parseHourOverride(value);
    if (hour === null) expect(got).toBeNull();
    else expect(got).toBeCloseTo(hour, 9);
  });

  it("is read from the page address's query", () => {
    expect(readHourOverride("?hora=22")).toBe(22);
    expect(readHourOverride("?x=1&hora=6h30")).toBe(6.5);
    expect(readHourOverride("?hora=99")).toBeNull();
    expect(readHourOverride("")).toBeNull();
  });
});

describe("ambient light", () => {
  it("gives a golden dusk at 18, midnight at 24, daylight at noon", () => {
    const dusk = ambientLight(18);
    expect(dusk.night).toBeCloseTo(0.24);
    expect(dusk.warm).toBe(1);
    expect(dusk.phase).toBe("entardecer");
    expect(ambientLight(24)).toEqual(ambientLight(0));
    expect(ambientLight(0).phase).toBe("madrugada");
    expect(isPureDaylight(ambientLight(12))).toBe(true);
    expect(isPureDaylight(ambientLight(7.5))).toBe(false);
    expect(ambientLight(Number.NaN)).toEqual(ambientLight(0));
  });

  it("interpolates between keyframes, colours rounded", () => {
    const mid = ambientLight(6.2);
    expect(mid.night).toBeCloseTo(0.38);
    expect(mid.warm).toBeCloseTo(0.9);
    [222.5, 177, 171].forEach((c, i) => expect(Math.abs(mid.outside[i] - c)).toBeLessThanOrEqual(0.5));
    expect(mid.outside.every(Number.isInteger)).toBe(true);
    expect(ambientLight(22).dim).toEqual([138, 144, 180]);
  });
});

describe("sunbeams", () => {
  it.each([
    [6, null],
    [18.5, null],
  ])("are off at %s h", (hour, want) => expect(sunbeams(hour)).toBe(want));

  it("are long and lean west in the morning, short at noon, lean east in the afternoon", () => {
    const morning = sunbeams(7.2)!;
    const noon = sunbeams(12)!;
    const evening = sunbeams(17.2)!;
    expect(morning.length).toBeGreaterThan(60);
    expect(morning.skew).toBeLessThan(-0.5);
    expect(noon.length).toBe(18);
    expect(Math.abs(noon.skew)).toBeLessThan(1e-9);
    expect(evening.skew).toBeGreaterThan(0.5);
    expect(morning.alpha).toBeCloseTo(0.32);
    expect(noon.alpha).toBeCloseTo(0.12);
    expect(sunbeams(6.1)!.alpha).toBe(0);
  });
});

describe("LightingModel", () => {
  it("draws no ambient pass at 12:00 and multiplies the scene at 22:00", () => {
    const { model, scene } = fixture();
    const ctx = new FakeContext();
    model.update(0, "m", 12, at(12));
    model.drawAmbient(ctx, scene, VIEW, 0, 1 / 60);
    expect(ctx.calls).toEqual([]);
    const night = fixture();
    night.model.update(0, "m", 22, at(3));
    night.model.drawAmbient(ctx, night.scene, VIEW, 0, 1 / 60);
    const blit = ctx.ops("drawImage");
    expect(blit).toHaveLength(1);
    expect(blit[0].composite).toBe("multiply");
  });

  it("follows the clock without an override, and the override when set", () => {
    const { model } = fixture();
    expect(model.update(0, "m", null, { getHours: () => 9, getMinutes: () => 30, getSeconds: () => 36 })).toBeCloseTo(
      9.51,
    );
    expect(model.update(10, "m", 22, at(9))).toBe(22);
  });

  it("eases towards a new hour and snaps once close; with reduced motion it jumps", () => {
    const { model } = fixture();
    model.update(0, "m", 12, at(12));
    model.update(16, "m", 22, at(12));
    let t = 16;
    const first = model.night;
    expect(first).toBeGreaterThanOrEqual(0);
    model.update((t += 16), "m", 22, at(12));
    expect(model.night).toBeGreaterThan(0);
    expect(model.night).toBeLessThan(0.1);
    while (model.ambient !== model.target && t < 20_000) model.update((t += 16), "m", 22, at(12));
    expect(model.ambient).toBe(model.target);
    expect(t).toBeLessThan(3000);

    const reduced = fixture({ reduced: true });
    reduced.model.update(0, "m", 12, at(12));
    reduced.model.update(16, "m", 22, at(12));
    expect(reduced.model.night).toBe(1);
  });

  it("brightens the café smoothly when someone comes in at night, and darkens it when they leave", () => {
    const { model, scene, chars } = fixture();
    const ctx = new FakeContext();
    model.update(0, "m", 22, at(22));
    let t = 0;
    const frames = (n: number) => {
      for (let i = 0; i < n; i++) model.drawAmbient(ctx, scene, VIEW, (t += 1000 / 60), 1 / 60);
    };
    frames(20);
    expect(model.coreLevel.get("core:copa")).toBe(0);
    chars.set("a", {
      tx: 20,
      ty: 5,
      gone: false,
      inside: false,
      leaving: false,
      mode: "idle",
      homeSpot: null,
      atSpot: null,
    });
    frames(16);
    const early = model.coreLevel.get("core:copa")!;
    expect(early).toBeGreaterThan(0);
    expect(early).toBeLessThan(0.5);
    frames(70);
    expect(model.coreLevel.get("core:copa")).toBe(1);
    chars.get("a")!.inside = true;
    frames(20);
    expect(model.coreLevel.get("core:copa")).toBeLessThan(1);
    frames(60);
    expect(model.coreLevel.get("core:copa")).toBe(0);
  });

  it("repaints the light map only when its rounded key changes", () => {
    const { model, scene, canvases } = fixture({ reduced: true });
    const ctx = new FakeContext();
    model.update(0, "m", 22, at(22));
    model.drawAmbient(ctx, scene, VIEW, 0, 0.016);
    const map = canvases.find((c) => c.width === 704 && c.height === 552)!;
    expect(map).toBeDefined();
    const painted = map.ctx.calls.length;
    expect(painted).toBeGreaterThan(0);
    model.drawAmbient(ctx, scene, VIEW, 16, 0.016);
    expect(map.ctx.calls.length).toBe(painted);
    model.update(5000, "other", 3, at(3));
    model.drawAmbient(ctx, scene, VIEW, 5000, 0.016);
    expect(map.ctx.calls.length).toBeGreaterThan(painted);
  });

  it("throws sunbeams from north windows, sheared by the hour and clipped below the wall", () => {
    const { model, scene, areas } = fixture();
    const cafe = areas.get("core:copa")!;
    areas.set("core:copa", { ...cafe, wallItems: [{ kind: "window", seed: 1, cx: 300, baseY: 30 }] });
    const ctx = new FakeContext();
    model.update(0, "m", 7.2, at(7, 12));
    model.drawGlows(ctx, scene, VIEW, 0);
    const shear = ctx.ops("transform");
    expect(shear).toHaveLength(1);
    const [a, , c, , e] = shear[0].args as number[];
    expect(a).toBe(1);
    expect(c).toBeCloseTo(sunbeams(7.2)!.skew);
    expect(e).toBeCloseTo(-c * 30);
    expect(ctx.ops("rect")[0].args).toEqual([256, 32, 256, 144]);
    const beam = ctx.ops("drawImage").find((call) => call.args[8] === sunbeams(7.2)!.length)!;
    expect(beam.composite).toBe("lighter");
    expect(beam.args.slice(5, 7)).toEqual([293, 30]);
    ctx.reset();
    model.update(10_000, "m", 5.5, at(5, 30));
    model.drawGlows(ctx, scene, VIEW, 10_000);
    expect(ctx.ops("transform")).toHaveLength(0);
  });

  it("gives cars headlights ahead and a tail light behind at night", () => {
    const { model, scene } = fixture({ reduced: true });
    const ctx = new FakeContext();
    model.update(0, "m", 22, at(22));
    model.drawGlows(ctx, scene, { x: 0, y: 400, w: 768, h: 300 }, 0);
    const sized = (w: number, h: number) =>
      ctx.ops("drawImage").filter((call) => call.args[7] === w && call.args[8] === h);
    expect(sized(46, 16).map((call) => call.args[5])).toEqual([216]);
    expect(sized(8, 8).map((call) => call.args[5])).toEqual([180]);
  });

  it("skips the ambient pass when no light map can be made", () => {
    const model = new LightingModel(
      {
        furnitureSprites: () => {
          throw new Error("x");
        },
      },
      { chars: new Map(), building: { cols: 3, core: [] } },
      {
        canvasFactory: () => {
          throw new Error("no canvas");
        },
        reducedMotion: () => false,
      },
    );
    const ctx = new FakeContext();
    model.update(0, "m", 22, at(22));
    model.drawAmbient(ctx, fixture().scene, VIEW, 0, 0.016);
    expect(ctx.calls).toEqual([]);
  });

  it("lights fireflies, lamps and headlights at night, and no fireflies with reduced motion", () => {
    const fireflies = (ctx: FakeContext) => ctx.ops("fillRect").filter((c) => c.fill === "#f4ffc8").length;
    const lit = fixture();
    const ctx = new FakeContext();
    lit.model.update(0, "m", 23, at(23));
    lit.model.drawAmbient(ctx, lit.scene, VIEW, 0, 0.016);
    let seen = 0;
    for (let t = 0; t < 20_000; t += 500) {
      ctx.reset();
      lit.model.drawGlows(ctx, lit.scene, { x: -300, y: -300, w: 1400, h: 1200 }, t);
      seen += fireflies(ctx);
    }
    expect(seen).toBeGreaterThan(0);
    expect(ctx.ops("drawImage").every((c) => c.composite === "lighter")).toBe(true);

    const calm = fixture({ reduced: true });
    calm.model.update(0, "m", 23, at(23));
    calm.model.drawAmbient(ctx, calm.scene, VIEW, 0, 0.016);
    seen = 0;
    for (let t = 0; t < 20_000; t += 500) {
      ctx.reset();
      calm.model.drawGlows(ctx, calm.scene, { x: -300, y: -300, w: 1400, h: 1200 }, t);
      seen += fireflies(ctx);
    }
    expect(seen).toBe(0);
    expect(ctx.ops("drawImage").length).toBeGreaterThan(0);
  });
});

describe("over the real world", () => {
  it("lights the real world's café by who is in it", async () => {
    const { WorldHarness } = await import("../testing/world");
    const h = new WorldHarness();
    const { scene } = fixture();
    const model = new LightingModel(
      { furnitureSprites: () => ({ base: { canvas: new FakeCanvas(1, 1) as never, ax: 0, ay: 0, bounds: null } }) },
      h.world,
      {
        canvasFactory: (w, hh) => new FakeCanvas(w, hh) as never,
        reducedMotion: () => true,
      },
    );
    model.update(h.now, "m", 22, at(22));
    model.drawAmbient(new FakeContext(), scene, VIEW, h.now, 0.016);
    expect(model.coreLevel.get("core:copa")).toBe(0);
    expect(model.coreBusy.get("core:lounge")).toBe(false);
  });
});
