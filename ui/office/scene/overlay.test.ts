// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { CanvasFactory } from "../art/surface";
import { OfficeCamera } from "./camera";
import {
  OverlayRenderer,
  RoomEffectsLayer,
  balloonOpacity,
  constructionReveal,
  firstEmoji,
  floorTileShown,
  furnitureReveal,
  lampFrameRows,
  type OverlayArea,
  type OverlayCharacter,
  type OverlayEffect,
  type OverlayFloater,
  type OverlayHead,
  type OverlayRoom,
  type OverlayWorld,
} from "./overlay";
import { FakeCanvas, FakeContext, seededRandom } from "../testing/fakeContext";

const OPTIONS = { showNames: true, bubbles: "important" };
const NO_SELECTION = { agent: null, room: null, hover: null };

function person(id: string, tile: { tx: number; ty: number }, extra: Partial<OverlayCharacter> = {}): OverlayCharacter {
  return {
    id,
    info: { kind: "main", account: "acc", name: id },
    appearance: { lanyard: null },
    tx: tile.tx,
    ty: tile.ty,
    dir: "down",
    seated: false,
    atSpot: null,
    roomId: "r1",
    leaving: false,
    gone: false,
    icon: null,
    iconUntil: 0,
    bubbleIcon: null,
    bubbleText: null,
    bubbleAt: 0,
    bubbleUntil: 0,
    sayText: null,
    sayAt: 0,
    sayUntil: 0,
    chatEmoji: null,
    chatUntil: 0,
    ...extra,
  };
}

function room(
  id: string,
  name: string,
  rect = { x: 32, y: 0, w: 16, h: 12 },
  extra: Partial<OverlayRoom> = {},
): OverlayRoom {
  return {
    id,
    info: { name },
    layout: { rect },
    theme: { accent: "#ff8800" },
    accounts: ["acc"],
    lightOn: true,
    present: true,
    ghost: false,
    phase: "ready",
    progress: () => 1,
    ...extra,
  };
}

function fixture(zoom: number, options: { reduced?: boolean; view?: [number, number] } = {}) {
  const chars = new Map<string, OverlayCharacter>();
  const rooms = new Map<string, OverlayRoom>();
  const byRoom = new Map<string, OverlayEffect>();
  const floaters: OverlayFloater[] = [];
  const heads = new Map<string, OverlayHead>();
  const areas = new Map<string, OverlayArea>();
  const world: OverlayWorld = {
    chars,
    rooms,
    roomFx: { byRoom },
    social: { floaters },
    accounts: new Map([["acc", { short: "Claude", color: "#d97757" }]]),
    spots: { byId: new Map([["desk1", { kind: "desk" }]]) },
  };
  const signs = new Map<string, { x: number; y: number; w: number; h: number }>();
  const scene = { heads, areas, signRect: (a: OverlayArea) => signs.get(a.id) ?? null, signIsDark: () => true };
  const camera = new OfficeCamera();
  const [w, h] = options.view ?? [800, 600];
  camera.setView(w, h, 1);
  camera.zoom = zoom;
  camera.x = 0;
  camera.y = 0;
  const ctx = new FakeContext();
  const overlay = new OverlayRenderer(ctx, world, scene, camera, { reducedMotion: () => options.reduced ?? false });
  /** Puts a character whose head is at the given screen point. */
  const add = (char: OverlayCharacter, sx: number, sy: number) => {
    const wx = (sx - w / 2) / zoom;
    const wy = (sy - h / 2) / zoom;
    chars.set(char.id, char);
    heads.set(char.id, { x: wx, y: wy, feetY: wy + 26, visible: true });
    return char;
  };
  const texts = () => ctx.ops("fillText").map((c) => c.args[0] as string);
  return { overlay, ctx, world, chars, rooms, byRoom, floaters, heads, areas, signs, camera, add, texts, w, h };
}

const NOW = 100_000;
const saying = (text: string, at = NOW - 1000) => ({ sayText: text, sayAt: at, sayUntil: NOW + 3000 });
const delivering = (icon: string, text: string) => ({
  bubbleIcon: icon,
  bubbleText: text,
  bubbleAt: NOW - 1000,
  bubbleUntil: NOW + 3000,
});

describe("fitting text", () => {
  it.each([
    ["curto", 60, "curto"],
    ["um texto comprido demais", 60, "um texto…"],
    ["ab   cdef", 36, "ab…"],
    ["abc", 5, ""],
    ["", 10, ""],
  ])("fit(%j, %d) is %j", (text, width, want) => {
    const { overlay } = fixture(2);
    expect(overlay.fit("x", text, width)).toBe(want);
  });

  it("finds a line's first emoji with its variation selector", () => {
    expect(firstEmoji("Bora ☕️ agora 🍩")).toBe("☕️");
    expect(firstEmoji("Quem ganhou? 🏆")).toBe("🏆");
    expect(firstEmoji("sem nada")).toBeNull();
  });
});

describe("speech bubbles", () => {
  it("at zoom 0.5 draws no spoken line, and a delivery only as its icon", () => {
    const f = fixture(0.5);
    f.add(person("a", { tx: 4, ty: 4 }, saying("Oi, tudo bem? 😀")), 200, 300);
    f.add(person("b", { tx: 40, ty: 4 }, delivering("📦", "Entrega do relatório")), 500, 300);
    f.overlay.draw(NOW, OPTIONS, NO_SELECTION);
    const texts = f.texts();
    expect(texts.some((t) => t.includes("Oi"))).toBe(false);
    expect(texts).not.toContain("😀");
    expect(texts).toContain("📦");
    expect(texts.some((t) => t.includes("Entrega"))).toBe(false);
  });

  it("at zoom 1 lets one of five people talking in one room keep its text; the others show their icons", () => {
    const f = fixture(1);
    for (let i = 0; i < 5; i++)
      f.add(person(`p${i}`, { tx: 34 + 2 * i, ty: 5 }, saying(`fala ${i} 🙂`, NOW - 2000 + i)), 100 + 140 * i, 300);
    f.overlay.draw(NOW, { ...OPTIONS, showNames: false }, NO_SELECTION);
    const texts = f.texts();
    expect(texts.filter((t) => t.startsWith("fala"))).toEqual(["fala 4 🙂"]);
    expect(texts.filter((t) => t === "🙂")).toHaveLength(4);
  });

  it("keeps the text of the best line in each of up to four blocks", () => {
    const f = fixture(1, { view: [2400, 600] });
    for (let i = 0; i < 6; i++)
      f.add(person(`p${i}`, { tx: 16 * i + 2, ty: 5 }, saying(`bloco ${i}`, NOW - 2000 + i)), 150 + 380 * i, 300);
    f.overlay.draw(NOW, { ...OPTIONS, showNames: false }, NO_SELECTION);
    expect(
      f
        .texts()
        .filter((t) => t.startsWith("bloco"))
        .sort(),
    ).toEqual(["bloco 2", "bloco 3", "bloco 4", "bloco 5"]);
  });

  it.each([
    ["the left edge", 0, 300],
    ["the right edge", 800, 300],
    ["the top edge", 400, 2],
    ["a corner", 795, -40],
    ["the bottom", 400, 640],
  ])("never leave the canvas at %s", (_where, sx, sy) => {
    const f = fixture(3);
    f.add(
      person("a", { tx: 4, ty: 4 }, delivering("📦", "Uma entrega com um texto bem comprido para o balão")),
      sx,
      sy,
    );
    f.add(person("b", { tx: 40, ty: 4 }, saying("Uma fala comprida que precisa ser cortada no balão")), sx, sy + 60);
    f.overlay.draw(NOW, OPTIONS, NO_SELECTION);
    const bodies = f.ctx.ops("arc").filter((c) => c.args[2] === 7);
    expect(bodies.length).toBeGreaterThan(0);
    for (const c of bodies) {
      const [x, y] = c.args as number[];
      expect(x).toBeGreaterThanOrEqual(0);
      expect(x).toBeLessThanOrEqual(f.w);
      expect(y).toBeGreaterThanOrEqual(0);
      expect(y).toBeLessThanOrEqual(f.h);
    }
  });

  it("fades a spoken line in and out, and shows none for someone leaving", () => {
    const f = fixture(2);
    const a = f.add(
      person("a", { tx: 4, ty: 4 }, { sayText: "tchau", sayAt: NOW - 60, sayUntil: NOW + 5000 }),
      300,
      300,
    );
    f.overlay.draw(NOW, { ...OPTIONS, showNames: false }, NO_SELECTION);
    expect(f.ctx.ops("fillText").find((c) => c.args[0] === "tchau")?.alpha).toBeCloseTo(0.5);
    f.ctx.reset();
    a.leaving = true;
    f.overlay.draw(NOW, { ...OPTIONS, showNames: false }, NO_SELECTION);
    expect(f.texts()).not.toContain("tchau");
  });
});

describe("name tags", () => {
  it("move to the other side when a bubble takes their place, and are dropped when both are taken", () => {
    const f = fixture(3);
    const a = f.add(person("a", { tx: 4, ty: 4 }), 400, 300);
    const feet = 300 + 26 * 3;
    const nameY = () => f.ctx.ops("fillText").find((c) => c.args[0] === "a")?.args[2] as number | undefined;
    f.overlay.draw(NOW, OPTIONS, NO_SELECTION);
    expect(nameY()).toBeGreaterThan(feet);
    // b's delivery bubble covers a's tag below the feet: the tag goes above the head.
    f.add(
      person(
        "b",
        { tx: 4, ty: 6 },
        { ...delivering("📦", "Entrega"), info: { kind: "main", account: "x", name: "b" } },
      ),
      400,
      409,
    );
    f.ctx.reset();
    f.overlay.draw(NOW, OPTIONS, NO_SELECTION);
    expect(nameY()).toBeLessThan(300);
    // c's bubble covers the place above as well: a's tag is dropped, unless a is hovered.
    f.add(
      person("c", { tx: 4, ty: 5 }, { ...delivering("📦", "Outra"), info: { kind: "main", account: "x", name: "c" } }),
      400,
      309,
    );
    f.ctx.reset();
    f.overlay.draw(NOW, OPTIONS, NO_SELECTION);
    expect(nameY()).toBeUndefined();
    f.ctx.reset();
    f.overlay.draw(NOW, OPTIONS, { agent: null, room: null, hover: a.id });
    expect(nameY()).toBeGreaterThan(feet);
  });

  it("are drawn for everyone at zoom 1 with names on, and only for the selected or hovered below it", () => {
    const f = fixture(1);
    f.add(person("ana", { tx: 4, ty: 4 }), 200, 300);
    f.add(person("bia", { tx: 40, ty: 4 }), 500, 300);
    f.overlay.draw(NOW, OPTIONS, NO_SELECTION);
    expect(f.texts()).toEqual(expect.arrayContaining(["ana", "bia"]));
    const g = fixture(0.75);
    g.add(person("ana", { tx: 4, ty: 4 }), 200, 300);
    g.add(person("bia", { tx: 40, ty: 4 }), 500, 300);
    g.overlay.draw(NOW, OPTIONS, { agent: "bia", room: null, hover: null });
    expect(g.texts()).toContain("bia");
    expect(g.texts()).not.toContain("ana");
    const selected = g.ctx.ops("fill").length;
    expect(selected).toBeGreaterThan(0);
  });
});

describe("rooms", () => {
  it("shortens a long room name on its pill and keeps the count at tiny zooms", () => {
    const f = fixture(1);
    const r = room("r1", "Um projeto com um nome muito comprido mesmo");
    f.rooms.set("r1", r);
    f.areas.set("r1", {
      id: "r1",
      layout: { id: "r1", rect: r.layout.rect },
      room: r,
      px: { x: 512, y: 0, w: 256, h: 192 },
    });
    f.add(person("a", { tx: 34, ty: 4 }), 3000, 3000);
    f.camera.x = 640;
    f.overlay.draw(NOW, OPTIONS, NO_SELECTION);
    const name = f.texts().find((t) => t.startsWith("Um projeto"));
    expect(name).toMatch(/…$/);
    expect(f.texts()).toContain("1");

    const tiny = fixture(0.2);
    tiny.rooms.set("r1", r);
    tiny.areas.set("r1", {
      id: "r1",
      layout: { id: "r1", rect: r.layout.rect },
      room: r,
      px: { x: 512, y: 0, w: 256, h: 192 },
    });
    tiny.add(person("a", { tx: 34, ty: 4 }), 3000, 3000);
    tiny.camera.x = 640;
    tiny.overlay.draw(NOW, OPTIONS, NO_SELECTION);
    expect(tiny.texts().some((t) => t.startsWith("Um"))).toBe(false);
    expect(tiny.texts()).toContain("1");
  });

  it("writes a readable sign's name onto the sign instead of a pill, and the reception's sign reads Tovimar", () => {
    const f = fixture(2);
    const r = room("r1", "Loja");
    f.rooms.set("r1", r);
    f.areas.set("r1", {
      id: "r1",
      layout: { id: "r1", rect: r.layout.rect },
      room: r,
      px: { x: 512, y: 0, w: 256, h: 192 },
    });
    f.areas.set("core:recepcao", {
      id: "core:recepcao",
      layout: { id: "core:recepcao", rect: { x: 0, y: 0, w: 16, h: 12 } },
      room: null,
      px: { x: 0, y: 0, w: 256, h: 192 },
    });
    f.signs.set("r1", { x: 540, y: 4, w: 40, h: 9 });
    f.signs.set("core:recepcao", { x: 300, y: 4, w: 40, h: 9 });
    f.camera.x = 400;
    f.camera.y = 100;
    f.overlay.draw(NOW, OPTIONS, NO_SELECTION);
    const loja = f.ctx.ops("fillText").filter((c) => c.args[0] === "Loja");
    expect(loja).toHaveLength(2);
    expect(loja[1].fill).toBe("#f5f1e6");
    expect(f.texts()).toContain("Tovimar");
    expect(f.texts()).not.toContain("Recepção");
  });

  it("outlines a selected room in its accent", () => {
    const f = fixture(1);
    f.rooms.set("r1", room("r1", "Loja"));
    f.overlay.draw(NOW, OPTIONS, { agent: null, room: "r1", hover: null });
    expect(f.ctx.ops("stroke").length).toBeGreaterThan(0);
    expect(f.ctx.strokeStyle).not.toBe("#ff8800");
  });
});

describe("banners, balloons and floaters", () => {
  it("pulses the alarm banner, and keeps it steady with reduced motion", () => {
    const fills = (reduced: boolean) => {
      const f = fixture(2, { reduced });
      const r = room("r1", "Loja", { x: 0, y: 0, w: 16, h: 12 });
      f.rooms.set("r1", r);
      f.byRoom.set("r1", { roomId: "r1", kind: "alarm", text: "Falhou", start: NOW - 1000, end: NOW + 10_000 });
      f.camera.x = 128;
      f.camera.y = 100;
      const seen = new Set<unknown>();
      for (let t = 0; t < 2000; t += 100) {
        f.ctx.reset();
        f.overlay.draw(NOW + t, OPTIONS, NO_SELECTION);
        for (const c of f.ctx.ops("fill")) seen.add(c.fill);
        expect(f.texts()).toContain("🚨 Falhou");
      }
      return seen;
    };
    expect(fills(false)).toEqual(expect.objectContaining({}));
    expect([...fills(false)]).toEqual(expect.arrayContaining(["#ef3340", "#c8202e"]));
    expect([...fills(true)]).not.toContain("#c8202e");
  });

  it("keeps a 2400 ms party balloon visible for its whole life and lifts it at most 4 px", () => {
    const f = fixture(2);
    const a = f.add(person("a", { tx: 4, ty: 4 }, { chatEmoji: "🎉", chatUntil: NOW + 2400 }), 400, 300);
    const balloonY = [] as number[];
    for (let t = 0; t < 2400; t += 50) {
      f.ctx.reset();
      f.overlay.draw(NOW + t, { ...OPTIONS, showNames: false }, NO_SELECTION);
      const emoji = f.ctx.ops("fillText").find((c) => c.args[0] === "🎉");
      if (t >= 200 && t <= 2100) {
        expect(emoji?.alpha).toBe(1);
      }
      if (emoji) {
        expect(emoji.alpha).toBeGreaterThan(0);
        expect(emoji.alpha).toBeLessThanOrEqual(1);
        balloonY.push(emoji.args[2] as number);
      }
    }
    expect(Math.max(...balloonY) - Math.min(...balloonY)).toBeLessThanOrEqual(4);
    expect(a.chatEmoji).toBe("🎉");
    expect(balloonOpacity(NOW, NOW + 1200, NOW)).toBe(0);
    expect(balloonOpacity(NOW + 100, NOW + 1200, NOW)).toBeCloseTo(0.5);
  });

  it("raises coin texts only from zoom 0.6 up", () => {
    for (const [zoom, shown] of [
      [0.5, false],
      [1, true],
    ] as const) {
      const f = fixture(zoom);
      f.add(person("a", { tx: 4, ty: 4 }), 400, 300);
      f.floaters.push({ charId: "a", text: "+🪙5", color: "#ffd34d", at: NOW - 500, until: NOW + 1400 });
      f.overlay.draw(NOW, { ...OPTIONS, showNames: false }, NO_SELECTION);
      expect(f.texts().includes("+🪙5")).toBe(shown);
    }
  });
});

describe("construction reveal", () => {
  const at = (phase: string, p: number) => ({ phase, progress: () => p });
  it.each([
    ["building", 0, { floor: 0, walls: 0, sign: 0 }],
    ["building", 0.2, { floor: 0.5, walls: 0, sign: 0 }],
    ["building", 0.52, { floor: 1, walls: 1, sign: 0 }],
    ["building", 1, { floor: 1, walls: 1, sign: 1 }],
    ["dismantling", 0, { floor: 1, walls: 1, sign: 1 }],
    ["dismantling", 0.6, { floor: 1, walls: 0.48, sign: 0 }],
    ["dismantling", 1, { floor: 0, walls: 0, sign: 0 }],
    ["ready", 0.3, { floor: 1, walls: 1, sign: 1 }],
  ])("%s at %s", (phase, p, want) => {
    const got = constructionReveal(at(phase, p), 0);
    expect(got.floor).toBeCloseTo(want.floor);
    expect(got.walls).toBeCloseTo(want.walls);
    expect(got.sign).toBeCloseTo(want.sign);
  });

  it("pops furniture in by its order with an overshoot, and lays the floor from the top-left", () => {
    const scales = [];
    for (let p = 0; p <= 1; p += 0.01) scales.push(furnitureReveal(at("building", p), 0, 0));
    expect(scales[0]).toBe(0);
    expect(Math.max(...scales)).toBeGreaterThan(1);
    expect(scales[scales.length - 1]).toBe(1);
    expect(furnitureReveal(at("building", 0.7), 0, 1)).toBe(0);
    expect(furnitureReveal(at("dismantling", 0.2), 0, 1)).toBe(0);
    expect(furnitureReveal(at("dismantling", 0.2), 0, 0)).toBe(1);
    expect(floorTileShown(0, 0, 16, 12, 0.01)).toBe(true);
    expect(floorTileShown(15, 11, 16, 12, 0.5)).toBe(false);
    expect(floorTileShown(15, 11, 16, 12, 0.95)).toBe(true);
  });
});

describe("room effects", () => {
  function effects(reduced: boolean) {
    const canvases: FakeCanvas[] = [];
    const factory: CanvasFactory = (w, h) => {
      const c = new FakeCanvas(w, h);
      canvases.push(c);
      return c as never;
    };
    const rooms = new Map<string, OverlayRoom>([["r1", room("r1", "Loja", { x: 32, y: 0, w: 16, h: 12 })]]);
    const byRoom = new Map<string, OverlayEffect>();
    const layer = new RoomEffectsLayer(
      { rooms, roomFx: { byRoom } },
      { canvasFactory: factory, random: seededRandom(4), reducedMotion: () => reduced },
    );
    return { layer, byRoom, rooms };
  }
  const VIEW = { x: 0, y: 0, w: 1000, h: 600 };

  it("throws confetti at about 42 pieces a second inside the room's floor, none with reduced motion", () => {
    for (const reduced of [false, true]) {
      const { layer, byRoom } = effects(reduced);
      byRoom.set("r1", { roomId: "r1", kind: "party", text: "", start: NOW - 5000, end: NOW + 60_000 });
      const pieces: Array<[number, number, number]> = [];
      const sink = { confettiFall: (x: number, y: number, fall: number) => void pieces.push([x, y, fall]) };
      for (let i = 0; i < 60; i++) layer.emit(sink, VIEW, NOW + i * 16.7, 1 / 60);
      if (reduced) {
        expect(pieces).toEqual([]);
        continue;
      }
      expect(pieces.length).toBeGreaterThanOrEqual(40);
      expect(pieces.length).toBeLessThanOrEqual(43);
      for (const [x, y, fall] of pieces) {
        expect(x).toBeGreaterThanOrEqual(512 + 8 + 2);
        expect(x).toBeLessThanOrEqual(512 + 256 - 8 - 2);
        expect(y).toBeGreaterThanOrEqual(4);
        expect(y).toBeLessThanOrEqual(10);
        expect(y + fall).toBeCloseTo(192 - 16 - 4);
      }
      byRoom.delete("r1");
      layer.emit(sink, VIEW, NOW + 2000, 1 / 60);
      expect(layer.accumulators.size).toBe(0);
    }
  });

  it("tints an alarm's floor and lights two beacons; reduced motion keeps the lamps on frame 0 without roaming glows", () => {
    for (const reduced of [false, true]) {
      const { layer, byRoom } = effects(reduced);
      byRoom.set("r1", { roomId: "r1", kind: "alarm", text: "x", start: NOW - 5000, end: NOW + 60_000 });
      const ctx = new FakeContext();
      layer.drawFloor(ctx, VIEW, NOW);
      expect(ctx.ops("fillRect").map((c) => c.args)).toEqual([[520, 32, 240, 144]]);
      ctx.reset();
      layer.drawLights(ctx, VIEW, NOW);
      const images = ctx.ops("drawImage");
      const lamps = images.filter((c) => c.args[3] === 9);
      expect(lamps).toHaveLength(2);
      expect(images.filter((c) => c.args[7] === 128)).toHaveLength(reduced ? 0 : 2);
      if (reduced) expect(lamps.every((c) => c.args[0] === layer.lampSprites()[0]!.canvas)).toBe(true);
    }
  });

  it("has four 9 × 8 lamp frames", () => {
    for (let f = 0; f < 4; f++) {
      const rows = lampFrameRows(f);
      expect(rows).toHaveLength(8);
      expect(rows.every((r) => r.length === 9)).toBe(true);
    }
    expect(lampFrameRows(2)[4]).toBe("kdddddeek");
  });
});

describe("over the real world", () => {
  it("reads the world's characters, rooms and effects", async () => {
    const { WorldHarness } = await import("../testing/world");
    const h = new WorldHarness();
    h.snapshot([{ id: "m1", kind: "main", name: "Ana", status: "working", roomId: "p1" } as never]);
    h.run(500);
    const heads = new Map([...h.world.chars.keys()].map((id) => [id, { x: 100, y: 100, feetY: 126, visible: true }]));
    const camera = new OfficeCamera();
    camera.setView(800, 600, 1);
    camera.x = 100;
    camera.y = 100;
    const ctx = new FakeContext();
    const overlay = new OverlayRenderer(
      ctx,
      h.world,
      { heads, areas: new Map(), signRect: () => null, signIsDark: () => false },
      camera,
      {
        reducedMotion: () => false,
      },
    );
    for (const c of h.world.chars.values()) c.say("Bom dia ☀️", 3000, h.now);
    overlay.draw(h.now + 500, OPTIONS, NO_SELECTION);
    expect(ctx.ops("fillText").map((c) => c.args[0])).toContain("Bom dia ☀️");
  });
});
