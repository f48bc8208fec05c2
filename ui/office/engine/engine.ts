// The running office: the world fed by the snapshot store, the camera, the renderer and the overlay, driven by
// animation frames that stop when nothing moves, and the user's pan, zoom, hover and clicks.
import { OfficeCamera, cameraLimits, worldRect } from "../scene/camera";
import { OfficeInput, type InputClock } from "./input";
import type { FurnitureCatalogue } from "../map/layout";
import type { HeadRecord } from "../scene/renderer";
import type { VelmoraOfficeStore } from "./snapshot";
import { STEADY_LIGHT_MS } from "../sim/rooms";
import { SoundCueGenerator, type OfficeSoundEvent } from "./sound";
import type { WalletStorage } from "../sim/wallets";
import { OfficeWorld, type WorldArt } from "../sim/world";

export const ENGINE_OPTIONS = {
  showNames: true,
  bubbles: "important",
  liveliness: "normal",
  followSelected: false,
  dayNight: true,
} as const;
export type EngineOptions = typeof ENGINE_OPTIONS;

export type Selection = { type: "agent"; id: string } | { type: "room"; id: string } | null;

/** Where the renderer drew a character's head this frame. */
export type { HeadRecord };

export interface FrameSelection {
  agent: string | null;
  room: string | null;
  hover: string | null;
}

export interface RendererLike {
  readonly heads: ReadonlyMap<string, HeadRecord>;
  sync(): void;
  frame(now: number, dt: number, options: EngineOptions, selection: FrameSelection): void;
  pruneHeads(): void;
  setAssets?(assets: unknown): void;
  /** Whether something the renderer animates on its own (particles) is still moving. */
  animating?(): boolean;
}

export interface OverlayLike {
  draw(now: number, options: EngineOptions, selection: FrameSelection): void;
  resetCaches(): void;
}

export interface EngineDependencies {
  art: WorldArt;
  catalogue: FurnitureCatalogue;
  createRenderer(canvas: HTMLCanvasElement, world: OfficeWorld, camera: OfficeCamera): RendererLike;
  createOverlay(
    canvas: HTMLCanvasElement,
    renderer: RendererLike,
    world: OfficeWorld,
    camera: OfficeCamera,
  ): OverlayLike;
  /** Puts what the renderer and the overlay drew this frame on the canvas (when they draw into a display list). */
  present?(): void;
  /** The canvas's pixels are to be painted whole at the next frame. */
  invalidate?(): void;
  /** The optional wall art; answers none when there is no manifest. */
  loadAssets?(signal: AbortSignal): Promise<unknown>;
  storage?: WalletStorage;
  random?: () => number;
  /** Wall-clock milliseconds. */
  now?: () => number;
  requestFrame?: (run: (t: number) => void) => number;
  cancelFrame?: (handle: number) => void;
  setTimeout?: (run: () => void, ms: number) => unknown;
  clearTimeout?: (handle: unknown) => void;
  win?: Window;
}

export interface OfficeEngine {
  select(selection: Selection, options?: { focus?: boolean }): void;
  onSelect(listener: (selection: Selection) => void): () => void;
  focusAgent(id: string, options?: { follow?: boolean }): void;
  onSound(listener: (event: OfficeSoundEvent) => void): () => void;
  wakeUp(): void;
  /** A hidden office tab neither draws nor simulates; shown again, it catches up like a page that was hidden. */
  setShown(shown: boolean): void;
  destroy(): void;
  /** For tests and the view: the simulation and the camera. */
  readonly world: OfficeWorld;
  readonly camera: OfficeCamera;
}

const QUIET_FRAMES = 120;
const SLEEP_MS = 3000;
const HIDDEN_CATCH_UP_MS = 5000;
const FOCUS_MS = 420;

export function createOfficeEngine(
  canvas: HTMLCanvasElement,
  store: VelmoraOfficeStore,
  deps: EngineDependencies,
): OfficeEngine {
  const win = deps.win ?? window;
  const doc = win.document;
  const now = deps.now ?? (() => Date.now());
  const requestFrame = deps.requestFrame ?? ((run) => win.requestAnimationFrame(run));
  const cancelFrame = deps.cancelFrame ?? ((handle) => win.cancelAnimationFrame(handle));
  const setTimer = deps.setTimeout ?? ((run, ms) => win.setTimeout(run, ms));
  const clearTimer = deps.clearTimeout ?? ((handle) => win.clearTimeout(handle as number));
  const random = deps.random ?? Math.random;

  const world = new OfficeWorld({
    art: deps.art,
    catalogue: deps.catalogue,
    storage: deps.storage,
    random,
    options: () => ENGINE_OPTIONS,
  });
  const camera = new OfficeCamera();
  const renderer = deps.createRenderer(canvas, world, camera);
  const overlay = deps.createOverlay(canvas, renderer, world, camera);
  const sounds = new SoundCueGenerator(world, camera, random);

  let selection: Selection = null;
  let hovered: string | null = null;
  let pointerOver = false;
  let lastPointer: { x: number; y: number } | null = null;
  let userMoved = false;
  let jumped = false;
  let lastCols = -1;
  let previousT: number | null = null;
  let frameHandle: number | null = null;
  let sleepTimer: unknown = null;
  let asleep = true;
  let quiet = 0;
  let hiddenAt: number | null = null;
  let tabHiddenAt: number | null = null;
  let destroyed = false;
  const selectListeners = new Set<(selection: Selection) => void>();
  const soundListeners = new Set<(event: OfficeSoundEvent) => void>();

  const ratio = () => Math.min(3, Math.max(1, win.devicePixelRatio || 1));
  const cssSize = () => ({
    w: canvas.clientWidth || win.innerWidth,
    h: canvas.clientHeight || win.innerHeight,
  });
  const recomputeLimits = () => {
    const limits = cameraLimits(camera, world.building.cols);
    camera.bounds = limits.bounds;
    camera.minZoom = limits.minZoom;
  };
  const resize = () => {
    const dpr = ratio();
    const { w, h } = cssSize();
    const backingW = Math.floor(w * dpr);
    const backingH = Math.floor(h * dpr);
    if (canvas.width !== backingW) canvas.width = backingW;
    if (canvas.height !== backingH) canvas.height = backingH;
    camera.setView(w, h, dpr);
    recomputeLimits();
  };
  const needsResize = () => {
    const { w, h } = cssSize();
    return w !== camera.viewW || h !== camera.viewH || ratio() !== camera.dpr;
  };

  const overview = (animate: boolean, at = now()) => {
    const target = camera.overview(worldRect(world.building.cols));
    camera.follow = null;
    if (animate) camera.animateTo(target.x, target.y, target.zoom, at, FOCUS_MS);
    else {
      camera.stop();
      camera.zoom = target.zoom;
      camera.x = target.x;
      camera.y = target.y;
      camera.clamp();
    }
  };

  const tell = (next: Selection) => {
    const changed = next?.type !== selection?.type || next?.id !== selection?.id;
    selection = next;
    if (changed) for (const listener of [...selectListeners]) listener(selection);
  };

  const focusAgent = (id: string, options: { follow?: boolean } = {}) => {
    const char = world.chars.get(id);
    if (!char) return;
    userMoved = true;
    const zoom = Math.max(camera.zoom, camera.snapZoom(3));
    camera.animateTo(char.x, char.y - 12, zoom, now(), FOCUS_MS);
    camera.follow = options.follow ? id : null;
  };

  const focusRoom = (id: string) => {
    const room = world.rooms.get(id);
    if (!room) return;
    userMoved = true;
    camera.follow = null;
    const r = room.layout.rect;
    const rect = { x: r.x * 16, y: r.y * 16 - 8, w: r.w * 16, h: r.h * 16 + 16 };
    const zoom = Math.min(4, Math.max(camera.minZoom, camera.snapZoom(camera.fitZoom(rect, 40), "down")));
    camera.animateTo(rect.x + rect.w / 2, rect.y + rect.h / 2, zoom, now(), FOCUS_MS);
  };

  const select = (next: Selection, options: { focus?: boolean } = {}) => {
    tell(next);
    if (!options.focus || !next) return;
    if (next.type === "agent") focusAgent(next.id, { follow: ENGINE_OPTIONS.followSelected });
    else focusRoom(next.id);
  };

  const pick = (point: { x: number; y: number }): Selection => {
    const w = camera.screenToWorld(point.x, point.y);
    const pad = Math.max(1, 3 / camera.zoom);
    let best: { id: string; depth: number } | null = null;
    for (const [id, head] of renderer.heads) {
      if (!head.visible) continue;
      const inside =
        w.x >= head.bx - pad &&
        w.x <= head.bx + head.bw + pad &&
        w.y >= head.by - pad &&
        w.y <= head.by + head.bh + pad;
      if (inside && (!best || head.depth > best.depth)) best = { id, depth: head.depth };
    }
    if (best) return { type: "agent", id: best.id };
    const tx = Math.floor(w.x / 16);
    const ty = Math.floor(w.y / 16);
    for (const room of world.rooms.values()) {
      if (!room.present || room.ghost) continue;
      const r = room.layout.rect;
      if (tx >= r.x && ty >= r.y && tx < r.x + r.w && ty < r.y + r.h) return { type: "room", id: room.id };
    }
    return null;
  };

  const interacted = () => {
    userMoved = true;
    camera.follow = null;
    camera.stop();
  };

  const clock: InputClock = { now, setTimeout: setTimer, clearTimeout: clearTimer };
  // Any input wakes a sleeping loop, so that what it changes is drawn.
  const waking =
    <A extends unknown[], R>(fn: (...args: A) => R) =>
    (...args: A): R => {
      const result = fn(...args);
      wakeUp();
      return result;
    };
  const input = new OfficeInput(
    canvas,
    {
      pan: waking((dx: number, dy: number) => camera.panBy(dx, dy)),
      zoomStep: waking((k: number, point?: { x: number; y: number }) => {
        userMoved = true;
        const p = point ?? { x: camera.viewW / 2, y: camera.viewH / 2 };
        camera.zoomAt(camera.stepZoom(k), p.x, p.y, now(), true);
      }),
      zoomTo: waking((zoom: number, point: { x: number; y: number }) =>
        camera.zoomAt(zoom, point.x, point.y, now(), false),
      ),
      settle: waking(() => camera.settle(now())),
      currentZoom: () => camera.zoom,
      hover: waking((point: { x: number; y: number } | null) => {
        pointerOver = point !== null;
        lastPointer = point;
        if (!point) hovered = null;
        else updateHover(point);
      }),
      click: waking((point: { x: number; y: number }) => select(pick(point))),
      doubleClick: waking((point: { x: number; y: number }) => {
        const picked = pick(point);
        if (picked?.type === "agent") {
          select(picked);
          focusAgent(picked.id, { follow: true });
        } else if (picked?.type === "room") {
          focusRoom(picked.id);
        }
      }),
      overview: waking(() => {
        interacted();
        overview(true);
      }),
      interacted: waking(interacted),
      // Arrows and +/- belong to the other views while the office's tab is not shown.
      takesKeys: () => tabHiddenAt === null,
    },
    clock,
    win,
  );

  const updateHover = (point: { x: number; y: number }) => {
    const picked = pick(point);
    const id = picked?.type === "agent" ? picked.id : null;
    if (id !== hovered) {
      hovered = id;
      canvas.style.cursor = id ? "pointer" : "grab";
    }
  };

  const applyStored = () => {
    const snapshot = store.snapshot;
    if (!snapshot) return;
    try {
      world.applySnapshot(snapshot, now());
    } catch (error) {
      console.error("[mundo] snapshot inválido ignorado", error);
    }
    wakeUp();
  };

  const wakeUp = () => {
    quiet = 0;
    if (destroyed || !asleep || tabHiddenAt !== null) return;
    asleep = false;
    if (sleepTimer !== null) {
      clearTimer(sleepTimer);
      sleepTimer = null;
    }
    previousT = null;
    frameHandle = requestFrame(frame);
  };

  const goToSleep = (at: number) => {
    asleep = true;
    frameHandle = null;
    let wake = SLEEP_MS;
    const soon = (when: number) => {
      // Only timers still ahead keep the loop from sleeping its full time.
      if (when > at) wake = Math.min(wake, Math.max(200, when - at));
    };
    for (const char of world.chars.values()) if (char.mode === "idle" && char.nextOutingAt) soon(char.nextOutingAt);
    for (const g of world.social.gatherings) {
      if (g.phase === "ended") continue;
      soon(g.startAt);
      soon(g.nextAt);
      soon(g.until);
      for (const line of g.pending) soon(line.at);
    }
    sleepTimer = setTimer(() => {
      sleepTimer = null;
      wakeUp();
    }, wake);
  };

  const frame = (t: number) => {
    frameHandle = null;
    if (destroyed) return;
    const at = now();
    const dt = previousT === null ? 1 / 60 : Math.min(0.1, Math.max(0, (t - previousT) / 1000));
    previousT = t;
    try {
      if (needsResize()) resize();
      world.update(dt, at);
      renderer.sync();
      if (world.building.cols !== lastCols) {
        lastCols = world.building.cols;
        recomputeLimits();
        if (world.initialized && !jumped) {
          jumped = true;
          overview(false, at);
        } else if (!userMoved) {
          overview(true, at);
        }
      }
      if (camera.follow && !world.chars.has(camera.follow)) camera.follow = null;
      const followed = camera.follow ? world.chars.get(camera.follow) : undefined;
      camera.update(at, followed ? { x: followed.x, y: followed.y - 12 } : null, dt);
      const frameSelection: FrameSelection = {
        agent: selection?.type === "agent" ? selection.id : null,
        room: selection?.type === "room" ? selection.id : null,
        hover: hovered,
      };
      renderer.frame(at, dt, ENGINE_OPTIONS, frameSelection);
      overlay.draw(at, ENGINE_OPTIONS, frameSelection);
      renderer.pruneHeads();
      if (soundListeners.size > 0) {
        sounds.update(at, (event) => {
          for (const listener of [...soundListeners]) listener(event);
        });
      }
      if (pointerOver && lastPointer) updateHover(lastPointer);
      if (selection?.type === "agent" && !world.chars.has(selection.id)) tell(null);
      else if (selection?.type === "room" && !world.rooms.get(selection.id)?.present) tell(null);

      const still =
        !sceneMoves(at) &&
        !renderer.animating?.() &&
        !camera.follow &&
        !pointerOver &&
        hovered === null &&
        !camera.anim;
      quiet = still ? quiet + 1 : 0;
    } catch (error) {
      console.error("[mundo] erro no frame", error);
    }
    try {
      deps.present?.();
    } catch (error) {
      console.error("[mundo] erro no frame", error);
    }
    if (tabHiddenAt !== null) {
      asleep = true;
      return;
    }
    if (quiet > QUIET_FRAMES) {
      goToSleep(at);
      return;
    }
    frameHandle = requestFrame(frame);
  };

  /**
   * Whether anything in the world still moves: characters typing, walking, fading or gliding into a seat, a
   * gathering under way, a live room effect, a room being built, dismantled or its light settling, an elevator
   * in use or its door moving.
   */
  const sceneMoves = (at: number): boolean => {
    for (const c of world.chars.values()) {
      if (c.pose === "type" || c.pose === "walk" || c.pose === "run") return true;
      if (c.alpha > 0 && c.alpha < 1) return true;
      if (c.step && (c.step.kind === "enter" || c.step.kind === "exit")) return true;
    }
    for (const g of world.social.gatherings) if (g.phase === "run" || g.phase === "final") return true;
    for (const fx of world.roomFx.byRoom.values()) if (at < fx.end) return true;
    for (const room of world.rooms.values()) {
      if (room.phase === "building" || room.phase === "dismantling") return true;
      if (room.present && at - room.lightAt < STEADY_LIGHT_MS) return true;
    }
    for (const e of world.elevators) if (e.load > 0 || at < e.holdUntil || (e.door > 0 && e.door < 4)) return true;
    return false;
  };

  const onVisibility = () => {
    if (doc.hidden) {
      hiddenAt = now();
      return;
    }
    previousT = null;
    if (hiddenAt !== null && now() - hiddenAt > HIDDEN_CATCH_UP_MS) world.fastForward(now());
    hiddenAt = null;
    deps.invalidate?.();
    wakeUp();
  };
  const onResize = () => {
    resize();
    wakeUp();
  };
  doc.addEventListener("visibilitychange", onVisibility);
  win.addEventListener("resize", onResize);

  const controller = new AbortController();
  deps
    .loadAssets?.(controller.signal)
    .then((assets) => {
      if (!destroyed && assets) renderer.setAssets?.(assets);
    })
    .catch(() => undefined);
  const fonts = (doc as Document & { fonts?: FontFaceSet }).fonts;
  fonts?.ready?.then(() => !destroyed && overlay.resetCaches()).catch(() => undefined);

  const stopListening = store.on("snapshot", applyStored);
  resize();
  applyStored();
  wakeUp();

  return {
    world,
    camera,
    select,
    onSelect(listener) {
      selectListeners.add(listener);
      return () => selectListeners.delete(listener);
    },
    focusAgent,
    onSound(listener) {
      soundListeners.add(listener);
      return () => soundListeners.delete(listener);
    },
    wakeUp,
    setShown(shown) {
      if (!shown) {
        tabHiddenAt ??= now();
        return;
      }
      if (tabHiddenAt === null) return;
      const hiddenFor = now() - tabHiddenAt;
      tabHiddenAt = null;
      previousT = null;
      if (hiddenFor > HIDDEN_CATCH_UP_MS) world.fastForward(now());
      deps.invalidate?.();
      wakeUp();
    },
    destroy() {
      destroyed = true;
      if (frameHandle !== null) cancelFrame(frameHandle);
      if (sleepTimer !== null) clearTimer(sleepTimer);
      controller.abort();
      stopListening();
      input.detach();
      doc.removeEventListener("visibilitychange", onVisibility);
      win.removeEventListener("resize", onResize);
      selectListeners.clear();
      soundListeners.clear();
    },
  };
}
