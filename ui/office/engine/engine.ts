// The running office: the world fed by the snapshot store, the camera, the renderer and the overlay, driven by
// animation frames that stop when nothing moves, and the user's pan, zoom, hover and clicks.
import { OfficeCamera } from "../scene/camera";
import { OfficeInput, type InputClock } from "./input";
import type { FurnitureCatalogue } from "../map/layout";
import type { HeadRecord } from "../scene/renderer";
import type { VelmoraOfficeStore } from "./snapshot";
import { SoundCueGenerator, type OfficeSoundEvent } from "./sound";
import { sceneMoves, sleepDelay } from "./activity";
import { FrameLoop } from "./loop";
import {
  type Point,
  followCamera,
  glideToCharacter,
  glideToRoom,
  needsResize,
  pickAt,
  recomputeLimits,
  resizeCanvas,
  showOverview,
} from "./framing";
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

const HIDDEN_CATCH_UP_MS = 5000;

/** What the user's input acts on. */
interface InputActions {
  camera: OfficeCamera;
  now(): number;
  pick(point: Point): Selection;
  select(selection: Selection): void;
  focusAgent(id: string, options: { follow?: boolean }): void;
  focusRoom(id: string): void;
  /** The user moved the camera: the building's growth no longer reframes it. */
  moved(): void;
  interacted(): void;
  overview(): void;
  hover(point: Point | null): void;
  wakeUp(): void;
  takesKeys(): boolean;
}

function bindInput(canvas: HTMLCanvasElement, act: InputActions, clock: InputClock, win: Window): OfficeInput {
  const { camera, now } = act;
  // Any input wakes a sleeping loop, so that what it changes is drawn.
  const waking =
    <A extends unknown[], R>(fn: (...args: A) => R) =>
    (...args: A): R => {
      const result = fn(...args);
      act.wakeUp();
      return result;
    };
  const doubleClick = (point: Point) => {
    const picked = act.pick(point);
    if (picked?.type === "agent") {
      act.select(picked);
      act.focusAgent(picked.id, { follow: true });
    } else if (picked?.type === "room") {
      act.focusRoom(picked.id);
    }
  };
  const handlers = {
    pan: waking((dx: number, dy: number) => camera.panBy(dx, dy)),
    zoomStep: waking((k: number, point?: Point) => {
      act.moved();
      const p = point ?? { x: camera.viewW / 2, y: camera.viewH / 2 };
      camera.zoomAt(camera.stepZoom(k), p.x, p.y, now(), true);
    }),
    zoomTo: waking((zoom: number, point: Point) => camera.zoomAt(zoom, point.x, point.y, now(), false)),
    settle: waking(() => camera.settle(now())),
    currentZoom: () => camera.zoom,
    hover: waking((point: Point | null) => act.hover(point)),
    click: waking((point: Point) => act.select(act.pick(point))),
    doubleClick: waking(doubleClick),
    overview: waking(() => act.overview()),
    interacted: waking(() => act.interacted()),
    takesKeys: () => act.takesKeys(),
  };
  return new OfficeInput(canvas, handlers, clock, win);
}

/** Loads the optional wall art and, once the fonts are in, lets the overlay measure its text again. */
function loadExtras(
  deps: EngineDependencies,
  renderer: RendererLike,
  overlay: OverlayLike,
  doc: Document,
  signal: AbortSignal,
  alive: () => boolean,
) {
  deps
    .loadAssets?.(signal)
    .then((assets) => {
      if (alive() && assets) renderer.setAssets?.(assets);
    })
    .catch(() => undefined);
  const fonts = (doc as Document & { fonts?: FontFaceSet }).fonts;
  fonts?.ready?.then(() => alive() && overlay.resetCaches()).catch(() => undefined);
}

const frameSelectionOf = (selection: Selection, hover: string | null): FrameSelection => ({
  agent: selection?.type === "agent" ? selection.id : null,
  room: selection?.type === "room" ? selection.id : null,
  hover,
});

// One closure holds the loop's state that its frame, input and page handlers share; its parts are the short
// functions within and the framing and activity modules.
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
  let lastPointer: Point | null = null;
  let userMoved = false;
  let jumped = false;
  let lastCols = -1;
  let hiddenAt: number | null = null;
  let tabHiddenAt: number | null = null;
  let destroyed = false;
  const selectListeners = new Set<(selection: Selection) => void>();
  const soundListeners = new Set<(event: OfficeSoundEvent) => void>();

  const resize = () => resizeCanvas(canvas, camera, win, world.building.cols);
  const overview = (animate: boolean, at = now()) => showOverview(camera, world.building.cols, animate, at);
  const pick = (point: Point): Selection => pickAt(camera, renderer.heads, world, point);

  const tell = (next: Selection) => {
    const changed = next?.type !== selection?.type || next?.id !== selection?.id;
    selection = next;
    if (changed) for (const listener of [...selectListeners]) listener(selection);
  };

  const focusAgent = (id: string, options: { follow?: boolean } = {}) => {
    const char = world.chars.get(id);
    if (!char) return;
    userMoved = true;
    glideToCharacter(camera, char, now());
    camera.follow = options.follow ? id : null;
  };

  const focusRoom = (id: string) => {
    const room = world.rooms.get(id);
    if (!room) return;
    userMoved = true;
    glideToRoom(camera, room.layout.rect, now());
  };

  const select = (next: Selection, options: { focus?: boolean } = {}) => {
    tell(next);
    if (!options.focus || !next) return;
    if (next.type === "agent") focusAgent(next.id, { follow: ENGINE_OPTIONS.followSelected });
    else focusRoom(next.id);
  };

  const interacted = () => {
    userMoved = true;
    camera.follow = null;
    camera.stop();
  };

  const updateHover = (point: Point) => {
    const picked = pick(point);
    const id = picked?.type === "agent" ? picked.id : null;
    if (id !== hovered) {
      hovered = id;
      canvas.style.cursor = id ? "pointer" : "grab";
    }
  };

  const input = bindInput(
    canvas,
    {
      camera,
      now,
      pick,
      select,
      focusAgent,
      focusRoom,
      moved: () => (userMoved = true),
      interacted,
      overview: () => {
        interacted();
        overview(true);
      },
      hover: (point) => {
        pointerOver = point !== null;
        lastPointer = point;
        if (!point) hovered = null;
        else updateHover(point);
      },
      wakeUp: () => wakeUp(),
      // Arrows and +/- belong to the other views while the office's tab is not shown.
      takesKeys: () => tabHiddenAt === null,
    },
    { now, setTimeout: setTimer, clearTimeout: clearTimer },
    win,
  );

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

  /** A building that grew or shrank is shown whole, unless the user has moved the camera since. */
  const reframe = (at: number) => {
    if (world.building.cols === lastCols) return;
    lastCols = world.building.cols;
    recomputeLimits(camera, world.building.cols);
    if (world.initialized && !jumped) {
      jumped = true;
      overview(false, at);
    } else if (!userMoved) {
      overview(true, at);
    }
  };

  const dropVanishedSelection = () => {
    if (selection?.type === "agent" && !world.chars.has(selection.id)) tell(null);
    else if (selection?.type === "room" && !world.rooms.get(selection.id)?.present) tell(null);
  };

  const isStill = (at: number) =>
    !sceneMoves(world, at) &&
    !renderer.animating?.() &&
    !camera.follow &&
    !pointerOver &&
    hovered === null &&
    !camera.anim;

  const step = (at: number, dt: number): boolean => {
    if (needsResize(canvas, camera, win)) resize();
    world.update(dt, at);
    renderer.sync();
    reframe(at);
    followCamera(camera, world, at, dt);
    const frameSelection = frameSelectionOf(selection, hovered);
    renderer.frame(at, dt, ENGINE_OPTIONS, frameSelection);
    overlay.draw(at, ENGINE_OPTIONS, frameSelection);
    renderer.pruneHeads();
    if (soundListeners.size > 0) {
      sounds.update(at, (event) => {
        for (const listener of [...soundListeners]) listener(event);
      });
    }
    if (pointerOver && lastPointer) updateHover(lastPointer);
    dropVanishedSelection();
    return isStill(at);
  };

  const loop = new FrameLoop({
    now,
    requestFrame,
    cancelFrame,
    setTimeout: setTimer,
    clearTimeout: clearTimer,
    tick: step,
    present: () => deps.present?.(),
    sleepFor: (at) => sleepDelay(world, at),
    paused: () => tabHiddenAt !== null,
  });
  const wakeUp = () => loop.wakeUp();

  /** Shown again after a while: a long absence is caught up at once, and the canvas painted whole. */
  const resume = (hiddenFor: number) => {
    loop.restartClock();
    if (hiddenFor > HIDDEN_CATCH_UP_MS) world.fastForward(now());
    deps.invalidate?.();
    wakeUp();
  };

  const onVisibility = () => {
    if (doc.hidden) {
      hiddenAt = now();
      return;
    }
    const hiddenFor = hiddenAt === null ? 0 : now() - hiddenAt;
    hiddenAt = null;
    resume(hiddenFor);
  };
  const onResize = () => {
    resize();
    wakeUp();
  };
  doc.addEventListener("visibilitychange", onVisibility);
  win.addEventListener("resize", onResize);

  const controller = new AbortController();
  loadExtras(deps, renderer, overlay, doc, controller.signal, () => !destroyed);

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
      resume(hiddenFor);
    },
    destroy() {
      destroyed = true;
      loop.stop();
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
