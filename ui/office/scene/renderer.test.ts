// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { type OfficeArt, bufferCanvasFactory, createOfficeArt } from "../art";
import { BufferCanvas, BufferContext } from "../art/surface";
import { OfficeCamera } from "./camera";
import type { OfficeCharacter } from "../sim/character";
import { MAX_ICONS, OfficeRenderer } from "./renderer";
import { BUILD_MS } from "../sim/rooms";
import { WorldHarness } from "../testing/world";

// Each renderer paints the whole grounds once in Node, which takes a few hundred milliseconds on a busy machine.
vi.setConfig({ testTimeout: 30000 });

/** A 2-D context over a pixel buffer that records what it is asked to draw. */
class RecordingContext extends BufferContext {
  readonly images: unknown[] = [];
  readonly blits: Array<{ image: unknown; args: number[]; alpha: number; op: string }> = [];
  readonly fills: Array<{ style: unknown; rect: number[]; op: string }> = [];
  getImageData(): never {
    throw new Error("pixels are never read back");
  }
  drawImage(image: unknown, ...args: number[]): void {
    this.images.push(image);
    this.blits.push({ image, args, alpha: this.globalAlpha, op: this.globalCompositeOperation });
    super.drawImage(image, ...args);
  }
  fillRect(x: number, y: number, w: number, h: number): void {
    this.fills.push({ style: this.fillStyle, rect: [x, y, w, h], op: this.globalCompositeOperation });
    super.fillRect(x, y, w, h);
  }
  beginPath(): void {}
  rect(): void {}
  clip(): void {}
  transform(): void {}
}

class RecordingCanvas extends BufferCanvas {
  readonly recorder: RecordingContext;
  constructor(w: number, h: number) {
    super(w, h);
    this.recorder = new RecordingContext(this);
  }
  getContext(): RecordingContext {
    return this.recorder;
  }
}

/** The real art with flat floors: the grounds alone are a million and a half pixels of paving and grass. */
function flatFloors(art: OfficeArt): OfficeArt {
  return {
    ...art,
    drawFloor: (ctx, kind, x, y, w, h) => {
      ctx.fillStyle = kind === "grass" ? "#6cab57" : kind === "street" ? "#4b4f58" : "#d8d4cc";
      ctx.fillRect(x, y, w, h);
    },
  };
}

function setup(
  options: {
    art?: OfficeArt;
    random?: () => number;
    agents?: number;
    size?: [number, number];
    hour?: number;
    reduced?: boolean;
  } = {},
) {
  const h = new WorldHarness();
  if (options.agents) {
    h.snapshot(
      Array.from({ length: options.agents }, (_, i) => ({ id: `a${i}`, role: "Dev", status: "working" })),
      { isDeploying: true },
    );
    h.run(3000);
  }
  const art = options.art ?? flatFloors(createOfficeArt({ canvasFactory: bufferCanvasFactory }));
  const [w, hgt] = options.size ?? [400, 300];
  const canvas = new RecordingCanvas(w, hgt);
  const camera = new OfficeCamera();
  camera.setView(w, hgt, 1);
  camera.zoom = 1;
  camera.x = 380;
  camera.y = 230;
  const renderer = new OfficeRenderer(canvas, art, h.world, camera, {
    clock: () => h.now,
    random: options.random ?? (() => 0.5),
    canvasFactory: bufferCanvasFactory,
    hourOverride: options.hour ?? 12,
    reducedMotion: () => options.reduced ?? false,
  });
  return { h, art, canvas, camera, renderer };
}

/** A character the renderer can draw, placed by hand. */
function fakeChar(
  art: OfficeArt,
  id: string,
  x: number,
  y: number,
  extra: Partial<OfficeCharacter> = {},
): OfficeCharacter {
  return {
    id,
    appearance: art.appearanceFromSeed(art.hash32(id)),
    x,
    y,
    dir: "down",
    pose: "stand",
    held: "none",
    animT: 0,
    seated: false,
    sortY: null,
    alpha: 1,
    inside: false,
    offX: 0,
    offY: 0,
    hiddenUntil: 0,
    icon: null,
    iconAt: 0,
    homeSpot: null,
    atSpot: null,
    leaving: false,
    mode: "idle",
    ...extra,
  } as unknown as OfficeCharacter;
}

describe("OfficeRenderer", () => {
  it("builds the grounds, the area views and the reception's elevators on sync", () => {
    const { renderer } = setup();
    renderer.sync();
    expect(renderer.base).not.toBeNull();
    expect([...renderer.areas.keys()]).toEqual([
      "core:recepcao",
      "core:banheiros",
      "core:copa",
      "core:lounge",
      "core:corredor",
    ]);
    expect(renderer.elevatorVis.map((w) => w.kind)).toEqual(["elevator", "elevator"]);
    const reception = renderer.areas.get("core:recepcao")!;
    expect([reception.floor!.width, reception.walls!.height]).toEqual([256, 192 + 16]);
    expect(renderer.signRect(reception)).toMatchObject({ w: 34, h: 7 });
    expect(renderer.signIsDark(reception)).toBe(false);
  });

  it("sorts entities by depth, then furniture bases, front layers, characters, props and cars", () => {
    const { art, renderer, h } = setup();
    renderer.sync();
    const lounge = renderer.areas.get("core:lounge")!;
    const sofa = lounge.furniture.find((f) => f.kind === "sofa")!;
    h.world.chars.set("behind", fakeChar(art, "behind", sofa.ax, sofa.ay, { sortY: sofa.ay + 0.5 }));
    h.world.chars.set("before", fakeChar(art, "before", sofa.ax + 4, sofa.ay, { sortY: sofa.ay + 0.25 }));
    renderer.camera.x = sofa.ax;
    renderer.camera.y = sofa.ay - 40;
    renderer.frame(h.now, 0.016, {}, {});
    const keys = renderer.ents.map((e) => [e.y, e.k]);
    for (let i = 1; i < keys.length; i++)
      expect(keys[i][0] > keys[i - 1][0] || (keys[i][0] === keys[i - 1][0] && keys[i][1] >= keys[i - 1][1])).toBe(true);
    const at = (pred: (e: (typeof renderer.ents)[number]) => boolean) => renderer.ents.findIndex(pred);
    const front = at((e) => e.k === 1 && e.ref === sofa);
    expect(front).toBeGreaterThan(at((e) => e.k === 0 && e.ref === sofa));
    // The back rest covers the one sitting in front of it and is covered by one at the same depth.
    expect(at((e) => e.k === 2 && (e.ref as OfficeCharacter).id === "before")).toBeLessThan(front);
    expect(at((e) => e.k === 2 && (e.ref as OfficeCharacter).id === "behind")).toBeGreaterThan(front);
    expect(renderer.heads.get("behind")).toMatchObject({ visible: true, x: sofa.ax, feetY: sofa.ay });
  });

  it("takes head boxes from the sprite's measured bounds, never from the canvas", () => {
    const { art, renderer, h } = setup();
    h.world.chars.set("c", fakeChar(art, "c", 380, 230));
    renderer.sync();
    renderer.frame(h.now, 0.016, {}, {});
    const head = renderer.heads.get("c")!;
    const sprite = art.characterSprite({
      appearance: (h.world.chars.get("c") as OfficeCharacter).appearance,
      dir: "down",
      pose: "stand",
      frame: 0,
      held: "none",
      seated: false,
    });
    expect(head).toMatchObject({
      visible: true,
      x: 380,
      feetY: 230,
      bx: 380 - 12 + sprite.bounds!.x,
      bw: sprite.bounds!.w,
      y: 230 - 31 + sprite.bounds!.y,
    });
    h.world.chars.delete("c");
    renderer.pruneHeads();
    expect(renderer.heads.has("c")).toBe(false);
  });

  it(`draws at most ${MAX_ICONS} icons in a frame`, () => {
    const { art, renderer, h, canvas } = setup();
    for (let i = 0; i < 300; i++)
      h.world.chars.set(
        `c${i}`,
        fakeChar(art, `c${i}`, 300 + (i % 30) * 5, 200 + Math.floor(i / 30) * 6, {
          icon: "star",
          iconAt: h.now - 1000,
        }),
      );
    renderer.sync();
    renderer.frame(h.now, 0.016, {}, {});
    const star = art.iconSprite("star").canvas;
    expect(canvas.recorder.images.filter((c) => c === star)).toHaveLength(MAX_ICONS);
    expect(renderer.iconCount).toBe(MAX_ICONS);
  });

  it("spawns cars beyond the street's end and drops them 50 pixels past the other", () => {
    const { renderer, h } = setup({ random: () => 0.9, size: [40, 30] });
    renderer.sync();
    const east = (renderer.exterior.bounds.x + renderer.exterior.bounds.w) * 16;
    const west = renderer.exterior.bounds.x * 16;
    renderer.frame(h.now, 0.1, {}, {});
    expect(renderer.cars).toHaveLength(1);
    const car = renderer.cars[0];
    expect([car.dir, car.y]).toEqual([-1, 597]);
    expect(car.x).toBeCloseTo(east + 40 - car.speed * 0.1, 6);
    // Far from its next spawn, the car drives west until it leaves the grounds.
    renderer.nextCarAt = Infinity;
    let frames = 0;
    while (renderer.cars.includes(car) && frames < 100000) {
      renderer.frame(h.now, 0.1, {}, {});
      frames++;
    }
    expect(renderer.cars.includes(car)).toBe(false);
    expect(car.x).toBeLessThan(west - 50);
    expect(car.x).toBeGreaterThan(west - 50 - car.speed * 0.1 - 1);
  });

  it("draws nothing for furniture whose sprite throws and goes on with the frame", () => {
    const real = flatFloors(createOfficeArt({ canvasFactory: bufferCanvasFactory }));
    const art: OfficeArt = {
      ...real,
      furnitureSprites: (kind, ...rest) => {
        if (kind === "reception_desk" || kind === "sign") throw new Error("broken");
        return real.furnitureSprites(kind, ...rest);
      },
    };
    const { renderer, h, canvas } = setup({ art });
    renderer.sync();
    expect(() => renderer.frame(h.now, 0.016, {}, {})).not.toThrow();
    const reception = renderer.areas.get("core:recepcao")!;
    const desk = reception.furniture.find((f) => f.kind === "reception_desk")!;
    expect(desk.states[0]).toBeNull();
    expect(renderer.ents.some((e) => e.ref === desk)).toBe(false);
    const plant = reception.furniture.find((f) => f.kind === "plant_tall")!;
    expect(canvas.recorder.images).toContain(
      real.furnitureSprites("plant_tall", plant.variant, 0, { seed: plant.seed }).base.canvas,
    );
    expect(renderer.signRect(reception)).toBeNull();
  });

  it("follows the world's rooms and drains its effect queue", () => {
    const { renderer, h } = setup({ agents: 3 });
    renderer.sync();
    const rooms = [...h.world.rooms.values()];
    expect(rooms.length).toBeGreaterThan(0);
    for (const room of rooms) expect(renderer.areas.get(room.layout.id)?.room).toBe(room);
    expect(renderer.occupiedSlots.has(rooms[0].slot)).toBe(true);
    h.world.effects.push({ kind: "sparkle", charId: "a0", at: h.now } as never);
    renderer.frame(h.now, 0.016, {}, {});
    expect(h.world.effects).toHaveLength(0);
  });

  it("shows a desk's screen off without its owner and in a dark room", () => {
    const { renderer, h } = setup({ agents: 1 });
    renderer.sync();
    const room = [...h.world.rooms.values()][0];
    const view = renderer.areas.get(room.layout.id)!;
    const desks = view.furniture.filter((f) => f.kind === "desk");
    const mode = (f: (typeof desks)[number]) =>
      (renderer as unknown as { deskMode: (f: unknown, v: unknown, n: number) => string }).deskMode(f, view, h.now);
    const owned = desks.filter((f) => [...h.world.chars.values()].some((c) => c.homeSpot === f.seatSpot));
    expect(
      desks
        .filter((f) => !owned.includes(f))
        .map(mode)
        .every((m) => m === "off"),
    ).toBe(true);
    room.setLight(false, h.now - 60000);
    expect(desks.map(mode).every((m) => m === "off")).toBe(true);
  });
});

describe("the optional wall art", () => {
  const response = (body: unknown, type = "application/json", ok = true) => ({
    ok,
    headers: { get: () => type },
    json: async () => body,
  });
  const images = new Map([
    ["/assets/art/sea.png", { width: 44, height: 20 }],
    ["/assets/poster.png", { width: 12, height: 16 }],
    ["/assets/brand.png", { width: 160, height: 40 }],
  ]);
  const load = async (url: string) => images.get(url) ?? null;

  it("keeps the entries whose image loads, with their tile counts, and refuses paths that climb out", async () => {
    const { loadOfficeAssets } = await import("./renderer");
    const manifest = {
      wallArt: [
        { id: "a", kind: "painting", file: "art/sea.png" },
        { id: "b", kind: "poster", file: "//poster.png", variant: "cat" },
        { id: "c", kind: "painting", file: "../secret.png" },
        { id: "d", kind: "statue", file: "art/sea.png" },
        { id: "e", kind: "poster", file: "missing.png" },
        { id: "f", kind: "painting", file: "art/sea.png", tiles: 3 },
      ],
      brand: { signage: { file: "brand.png" } },
    };
    const assets = await loadOfficeAssets(async () => response(manifest), load);
    expect(assets!.wallArt.map((a) => [a.id, a.tiles])).toEqual([
      ["a", 4],
      ["b", 1],
      ["f", 3],
    ]);
    expect(assets!.signage).toEqual({ width: 160, height: 40 });
  });

  it.each([
    [
      "a failing request",
      async () => {
        throw new Error("offline");
      },
    ],
    ["a non-success status", async () => response({}, "application/json", false)],
    ["a content type without json", async () => response({}, "text/html")],
  ])("yields no assets on %s", async (_, fetchFn) => {
    const { loadOfficeAssets } = await import("./renderer");
    expect(await loadOfficeAssets(fetchFn as never, load)).toBeNull();
  });

  it("rebuilds every area view when assets arrive", () => {
    const { renderer } = setup();
    renderer.sync();
    const before = renderer.areas.get("core:lounge");
    renderer.setAssets({ wallArt: [] });
    renderer.sync();
    expect(renderer.areas.get("core:lounge")).not.toBe(before);
    expect(renderer.clearColor).toMatch(/^rgb\(/);
  });
});

describe("the window's canvases", () => {
  it("takes a canvas element, as the engine hands it over", () => {
    // Checked by the compiler: the real canvas and context satisfy what the renderer draws with.
    const make = (canvas: HTMLCanvasElement, world: WorldHarness["world"], camera: OfficeCamera) =>
      new OfficeRenderer(canvas, createOfficeArt({ canvasFactory: bufferCanvasFactory }), world, camera);
    expect(typeof make).toBe("function");
  });
});

describe("the restroom mirror", () => {
  it("shows a standing character facing it, through the glass only", () => {
    const { art, renderer, h, canvas } = setup();
    renderer.sync();
    const restroom = renderer.areas.get("core:banheiros")!;
    const mirror = restroom.wallItems.find((w) => w.kind === "mirror")!;
    const c = fakeChar(art, "vain", mirror.cx, mirror.baseY + 20, { dir: "up" });
    h.world.chars.set("vain", c);
    renderer.camera.x = mirror.cx;
    renderer.camera.y = mirror.baseY;
    renderer.frame(h.now, 0.016, {}, {});
    const reflection = art.characterSprite({
      appearance: c.appearance,
      dir: "down",
      pose: "stand",
      frame: 0,
      held: "none",
      seated: false,
    }).canvas;
    expect(canvas.recorder.images.filter((i) => i === reflection)).toHaveLength(1);
    h.world.chars.set("vain", fakeChar(art, "vain", mirror.cx, mirror.baseY + 40, { dir: "up" }));
    canvas.recorder.images.length = 0;
    renderer.frame(h.now, 0.016, {}, {});
    expect(canvas.recorder.images.filter((i) => i === reflection)).toHaveLength(0);
  });
});

describe("light, particles and room effects in the frame", () => {
  /** A project room caught at a point of its construction. */
  function building(progress: number) {
    const scene = setup({ agents: 1 });
    const room = [...scene.h.world.rooms.values()][0];
    room.setPhase("building", scene.h.now - progress * BUILD_MS);
    scene.renderer.sync();
    const view = scene.renderer.areas.get(room.layout.id)!;
    scene.camera.x = view.px.x + view.px.w / 2;
    scene.camera.y = view.px.y + view.px.h / 2;
    scene.camera.zoom = 0.5;
    scene.renderer.frame(scene.h.now, 0.016, {}, {});
    const fromFloor = scene.canvas.recorder.blits.filter((b) => b.image === view.floor);
    const fromWalls = scene.canvas.recorder.blits.filter((b) => b.image === view.walls);
    const furniture = scene.renderer.ents.filter((e) => e.area === view && e.k === 0);
    return { ...scene, view, fromFloor, fromWalls, furniture };
  }

  it("lays a room's floor from the top-left, then fades its walls in and pops its furniture in by build order", () => {
    const early = building(0.1);
    // Tile by tile, starting at the top-left corner; the far corner is not laid yet.
    expect(early.fromFloor.length).toBeGreaterThan(0);
    expect(early.fromFloor.every((b) => b.args[2] === 16 && b.args[3] === 16)).toBe(true);
    const tiles = early.fromFloor.map((b) => `${b.args[0] / 16},${b.args[1] / 16}`);
    expect(tiles).toContain("0,0");
    expect(tiles).not.toContain(`${early.view.px.w / 16 - 1},${early.view.px.h / 16 - 1}`);
    expect(early.fromWalls).toHaveLength(0);
    expect(early.furniture).toHaveLength(0);

    const middle = building(0.4);
    expect(middle.fromFloor).toHaveLength(1);
    expect(middle.fromFloor[0].args.slice(2, 4)).toEqual([middle.view.floor!.width, middle.view.floor!.height]);
    // The walls show half faded and a few pixels low.
    expect(middle.fromWalls).toHaveLength(1);
    expect(middle.fromWalls[0].alpha).toBeGreaterThan(0);
    expect(middle.fromWalls[0].alpha).toBeLessThan(1);
    expect(middle.fromWalls[0].args[5]).toBeGreaterThan(middle.view.px.y - 16);

    const late = building(0.7);
    const orders = (list: typeof late.furniture) => list.map((e) => (e.ref as { order: number }).order);
    expect(late.furniture.length).toBeGreaterThan(0);
    expect(Math.max(...orders(late.furniture))).toBeLessThan(0.7);
    expect(late.furniture.some((e) => e.scale > 0 && e.scale !== 1)).toBe(true);
    const done = building(1);
    expect(done.furniture.length).toBeGreaterThan(late.furniture.length);
    expect(done.furniture.every((e) => e.scale === 1)).toBe(true);
  });

  it("turns fresh effects over visible heads into sparkles and coins, and none when stale, unseen or in reduced motion", () => {
    for (const reduced of [false, true]) {
      const { art, renderer, h } = setup({ reduced });
      h.world.chars.set("a", fakeChar(art, "a", 370, 230));
      h.world.chars.set("b", fakeChar(art, "b", 400, 232));
      h.world.chars.set("far", fakeChar(art, "far", 3000, 230));
      renderer.sync();
      renderer.frame(h.now, 0.016, {}, {});
      h.world.effects.push(
        { kind: "sparkle", charId: "a", at: h.now },
        { kind: "coins", charId: "a", toId: "b", at: h.now - 1000 },
        { kind: "sparkle", charId: "b", at: h.now - 1600 },
        { kind: "sparkle", charId: "far", at: h.now },
        { kind: "coins", charId: "b", toId: "far", at: h.now },
      );
      renderer.frame(h.now, 0.016, {}, {});
      expect(h.world.effects).toHaveLength(0);
      expect(renderer.particles.count).toBe(reduced ? 0 : 9 + 7);
    }
  });

  it("lets confetti fall in a room whose squad is done, unless the user prefers reduced motion", () => {
    for (const reduced of [false, true]) {
      const { renderer, h, camera } = setup({ agents: 3, reduced });
      h.snapshot(
        Array.from({ length: 3 }, (_, i) => ({ id: `a${i}`, role: "Dev", status: "done" })),
        { isDeploying: false },
      );
      renderer.sync();
      const room = [...h.world.rooms.values()][0];
      const view = renderer.areas.get(room.layout.id)!;
      camera.x = view.px.x + view.px.w / 2;
      camera.y = view.px.y + view.px.h / 2;
      for (let i = 0; i < 10; i++) {
        h.now += 100;
        renderer.frame(h.now, 0.1, {}, {});
      }
      if (reduced) expect(renderer.particles.count).toBe(0);
      else expect(renderer.particles.count).toBeGreaterThan(20);
    }
  });

  it("multiplies the scene by the light map at night and draws no ambient pass at noon", () => {
    const noon = setup({ hour: 12 });
    noon.renderer.sync();
    noon.renderer.frame(noon.h.now, 0.016, {}, {});
    expect(noon.renderer.night).toBe(0);
    expect(noon.canvas.recorder.blits.some((b) => b.op === "multiply")).toBe(false);

    const night = setup({ hour: 22 });
    night.renderer.sync();
    night.renderer.frame(night.h.now, 0.016, {}, {});
    expect(night.renderer.night).toBe(1);
    expect(
      night.canvas.recorder.blits.some((b) => b.op === "multiply" && b.image === night.renderer.lighting.map),
    ).toBe(true);
    // The wall clocks show the address's hour.
    expect(night.renderer.date.getHours()).toBe(22);
  });

  it("fills the view beyond the grounds with the lawn, tiled from the grounds' corner", () => {
    const { renderer, h, camera, canvas } = setup();
    renderer.sync();
    expect(renderer.clearColor).toMatch(/^rgb\(\d+,\d+,\d+\)$/);
    expect(renderer.grass).not.toBeNull();
    camera.x = renderer.baseX - 100;
    renderer.frame(h.now, 0.016, {}, {});
    const lawn = canvas.recorder.blits.filter((b) => b.image === renderer.grass);
    expect(lawn.length).toBeGreaterThan(0);
    for (const b of lawn)
      expect([Math.abs((b.args[4] - renderer.baseX) % 512), Math.abs((b.args[5] - renderer.baseY) % 512)]).toEqual([
        0, 0,
      ]);
    // In the middle of the grounds there is no lawn to lay.
    canvas.recorder.blits.length = 0;
    camera.x = 380;
    renderer.frame(h.now, 0.016, {}, {});
    expect(canvas.recorder.blits.some((b) => b.image === renderer.grass)).toBe(false);
  });
});
