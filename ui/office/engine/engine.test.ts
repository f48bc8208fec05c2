import { afterEach, describe, expect, it, vi } from "vitest";
import { createOfficeEngine, type HeadRecord, type RendererLike } from "./engine";
import { VelmoraOfficeStore, buildOfficeSnapshot } from "./snapshot";
import { CATALOGUE, TEST_ART } from "../testing/world";

function setUp() {
  const canvas = document.createElement("canvas");
  Object.defineProperty(canvas, "clientWidth", { value: 800 });
  Object.defineProperty(canvas, "clientHeight", { value: 600 });
  canvas.getBoundingClientRect = () => ({ left: 0, top: 0, width: 800, height: 600 }) as DOMRect;
  document.body.append(canvas);
  let time = 1_800_000_000_000;
  const frames: ((t: number) => void)[] = [];
  const timers: { at: number; run: () => void }[] = [];
  const heads = new Map<string, HeadRecord>();
  const renderer: RendererLike & { frames: number } = {
    heads,
    frames: 0,
    sync: vi.fn(),
    frame: vi.fn(() => renderer.frames++),
    pruneHeads: vi.fn(),
    setAssets: vi.fn(),
  };
  const overlay = { draw: vi.fn(), resetCaches: vi.fn() };
  const painted = { present: vi.fn(), invalidate: vi.fn() };
  const store = new VelmoraOfficeStore();
  const engine = createOfficeEngine(canvas, store, {
    art: TEST_ART,
    catalogue: CATALOGUE,
    createRenderer: () => renderer,
    createOverlay: () => overlay,
    present: painted.present,
    invalidate: painted.invalidate,
    loadAssets: async () => ({ paintings: [] }),
    now: () => time,
    random: () => 0.5,
    requestFrame: (run) => frames.push(run),
    cancelFrame: () => {},
    setTimeout: (run, ms) => timers.push({ at: time + ms, run }),
    clearTimeout: () => {},
  });
  /** Runs the pending animation frames, one at a time, for `count` frames or until the loop sleeps. */
  const step = (count: number) => {
    let ran = 0;
    while (ran < count && frames.length) {
      time += 1000 / 60;
      frames.shift()!(time);
      ran++;
    }
    return ran;
  };
  return {
    canvas,
    engine,
    store,
    renderer,
    overlay,
    painted,
    frames,
    timers,
    heads,
    step,
    advance: (ms: number) => (time += ms),
    now: () => time,
  };
}

let current: ReturnType<typeof setUp> | undefined;
afterEach(() => {
  current?.engine.destroy();
  document.body.innerHTML = "";
});

describe("createOfficeEngine", () => {
  it("puts each frame on the canvas once the overlay drew, and paints it whole when the tab is shown again", () => {
    const t = (current = setUp());
    t.step(3);
    expect(t.painted.present).toHaveBeenCalledTimes(3);
    const order = (fn: { mock: { invocationCallOrder: number[] } }) => fn.mock.invocationCallOrder[2];
    expect(order(t.overlay.draw)).toBeLessThan(order(t.painted.present));
    expect(t.painted.invalidate).not.toHaveBeenCalled();
    t.engine.setShown(false);
    t.engine.setShown(true);
    expect(t.painted.invalidate).toHaveBeenCalledTimes(1);
  });

  it("starts at the overview of the whole building, drawing through the renderer and the overlay", () => {
    const t = (current = setUp());
    t.store.setSnapshot(
      buildOfficeSnapshot({ agents: [], squad: null, squads: {}, isDeploying: false, folder: "/p" }, t.now()),
    );
    t.step(1);
    const { camera } = t.engine;
    const topLeft = camera.screenToWorld(0, 0);
    const bottomRight = camera.screenToWorld(800, 600);
    expect(topLeft.x).toBeLessThanOrEqual(0);
    expect(bottomRight.x).toBeGreaterThanOrEqual(768);
    expect(bottomRight.y).toBeGreaterThanOrEqual(464);
    expect(t.renderer.sync).toHaveBeenCalled();
    expect(t.overlay.draw).toHaveBeenCalled();
    expect(t.renderer.pruneHeads).toHaveBeenCalled();
  });

  it("sleeps after 120 still frames and wakes for a snapshot", () => {
    const t = (current = setUp());
    t.store.setSnapshot(
      buildOfficeSnapshot({ agents: [], squad: null, squads: {}, isDeploying: false, folder: "/p" }, t.now()),
    );
    const ran = t.step(1000);
    expect(ran).toBeLessThan(200);
    expect(t.frames).toHaveLength(0);
    expect(t.timers.length).toBeGreaterThan(0);
    t.store.setSnapshot(
      buildOfficeSnapshot({ agents: [], squad: "x", squads: {}, isDeploying: true, folder: "/p" }, t.now()),
    );
    expect(t.frames).toHaveLength(1);
  });

  it("stays awake while particles fly or a party goes on, and any input wakes it once asleep", () => {
    const t = (current = setUp());
    let flying = true;
    t.renderer.animating = () => flying;
    const empty = { agents: [], squad: null, squads: {}, isDeploying: false, folder: "/p" };
    t.store.setSnapshot(buildOfficeSnapshot(empty, t.now()));
    expect(t.step(400)).toBe(400);
    flying = false;
    expect(t.step(1000)).toBeLessThan(200);
    // A squad that is done throws a party for 20 s: the confetti must not freeze mid-air.
    t.store.setSnapshot(
      buildOfficeSnapshot({ ...empty, agents: [{ id: "a1", role: "Dev", status: "done" }] }, t.now()),
    );
    expect(t.step(600)).toBe(600);
    t.engine.world.roomFx.byRoom.clear();
    for (const c of t.engine.world.chars.values()) c.nextOutingAt = t.now() - 1000;
    let ran = 0;
    while (t.frames.length && ran < 20_000) ran += t.step(1);
    expect(t.frames).toHaveLength(0);
    // A timer already past does not shorten the sleep.
    expect(t.timers[t.timers.length - 1].at - t.now()).toBe(3000);
    t.canvas.dispatchEvent(new WheelEvent("wheel", { deltaY: 10, clientX: 100, clientY: 100 }));
    expect(t.frames).toHaveLength(1);
  });

  it("takes the arrows and +/- only while its tab is shown", () => {
    const t = (current = setUp());
    t.store.setSnapshot(
      buildOfficeSnapshot({ agents: [], squad: null, squads: {}, isDeploying: false, folder: "/p" }, t.now()),
    );
    t.step(2);
    const press = (key: string) => {
      const event = new KeyboardEvent("keydown", { key, cancelable: true });
      window.dispatchEvent(event);
      return event.defaultPrevented;
    };
    t.engine.setShown(false);
    const x = t.engine.camera.x;
    expect([press("+"), press("ArrowLeft")]).toEqual([false, false]);
    expect(t.engine.camera.x).toBe(x);
    t.engine.setShown(true);
    expect([press("+"), press("ArrowLeft")]).toEqual([true, true]);
  });

  it("logs an invalid snapshot and keeps running", () => {
    const t = (current = setUp());
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    t.store.setSnapshot({ serverTime: 0, rooms: null, agents: [], accounts: [] } as never);
    expect(error).toHaveBeenCalledWith("[mundo] snapshot inválido ignorado", expect.anything());
    expect(t.step(3)).toBe(3);
  });

  it("selects what is clicked, tells the listeners, and catches up after a long hidden spell", () => {
    const t = (current = setUp());
    t.store.setSnapshot(
      buildOfficeSnapshot(
        {
          agents: [{ id: "a1", role: "Dev", status: "working" }],
          squad: null,
          squads: {},
          isDeploying: false,
          folder: "/p",
        },
        t.now(),
      ),
    );
    t.step(2);
    const selections: unknown[] = [];
    t.engine.onSelect((s) => selections.push(s));
    const char = t.engine.world.chars.get("a1")!;
    const screen = t.engine.camera.worldToScreen(char.x, char.y - 10);
    t.heads.set("a1", {
      x: char.x,
      y: char.y - 20,
      feetY: char.y,
      visible: true,
      bx: char.x - 6,
      by: char.y - 24,
      bw: 12,
      bh: 24,
      depth: char.y,
    });
    const down = new PointerEvent("pointerdown", {
      pointerId: 1,
      clientX: screen.x,
      clientY: screen.y,
      pointerType: "mouse",
      button: 0,
    });
    const up = new PointerEvent("pointerup", {
      pointerId: 1,
      clientX: screen.x,
      clientY: screen.y,
      pointerType: "mouse",
      button: 0,
    });
    t.canvas.dispatchEvent(down);
    t.canvas.dispatchEvent(up);
    expect(selections).toEqual([{ type: "agent", id: "a1" }]);

    const fastForward = vi.spyOn(t.engine.world, "fastForward");
    Object.defineProperty(document, "hidden", { value: true, configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
    t.advance(6000);
    Object.defineProperty(document, "hidden", { value: false, configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
    expect(fastForward).toHaveBeenCalledTimes(1);
  });

  it("neither draws nor simulates while its tab is hidden, and catches up once shown again", () => {
    const t = (current = setUp());
    t.store.setSnapshot(
      buildOfficeSnapshot(
        {
          agents: [{ id: "a1", role: "Dev", status: "working" }],
          squad: null,
          squads: {},
          isDeploying: true,
          folder: "/p",
        },
        t.now(),
      ),
    );
    t.step(5);
    t.engine.setShown(false);
    t.step(5);
    const drawn = t.renderer.frames;
    expect(t.frames).toHaveLength(0);
    t.engine.wakeUp();
    expect(t.frames).toHaveLength(0);
    const fastForward = vi.spyOn(t.engine.world, "fastForward");
    t.advance(60_000);
    t.engine.setShown(true);
    expect(fastForward).toHaveBeenCalledTimes(1);
    t.step(1);
    expect(t.renderer.frames).toBe(drawn + 1);
  });

  it("stops everything when destroyed", () => {
    const t = (current = setUp());
    t.engine.destroy();
    current = undefined;
    const before = t.frames.length;
    t.store.setSnapshot(
      buildOfficeSnapshot({ agents: [], squad: null, squads: {}, isDeploying: false, folder: "/p" }, t.now()),
    );
    expect(t.frames.length).toBe(before);
  });
});
