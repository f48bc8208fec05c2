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
import { HoverTracker, type Point, ViewFraming, followCamera, needsResize, pickAt, resizeCanvas } from "./framing";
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

/** The engine's clock and timers: the injected ones, or the window's. */
function clockOf(deps: EngineDependencies, win: Window) {
  return {
    now: deps.now ?? (() => Date.now()),
    requestFrame: deps.requestFrame ?? ((run: (t: number) => void) => win.requestAnimationFrame(run)),
    cancelFrame: deps.cancelFrame ?? ((handle: number) => win.cancelAnimationFrame(handle)),
    setTimeout: deps.setTimeout ?? ((run: () => void, ms: number) => win.setTimeout(run, ms)),
    clearTimeout: deps.clearTimeout ?? ((handle: unknown) => win.clearTimeout(handle as number)),
  };
}

function createScene(canvas: HTMLCanvasElement, deps: EngineDependencies, random: () => number) {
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
  return { world, camera, renderer, overlay, sounds: new SoundCueGenerator(world, camera, random) };
}

/** Listeners of one kind of event, told in the order they came, each one as it was when the event began. */
function listeners<E>() {
  const set = new Set<(event: E) => void>();
  return {
    set,
    add(listener: (event: E) => void) {
      set.add(listener);
      return () => set.delete(listener);
    },
    tell(event: E) {
      for (const listener of [...set]) listener(event);
    },
  };
}

// One closure holds the state that the frame, the input and the page's events share; each step is a short
// function within it or in the framing, activity and loop modules.
export function createOfficeEngine(
  canvas: HTMLCanvasElement,
  store: VelmoraOfficeStore,
  deps: EngineDependencies,
): OfficeEngine {
  const win = deps.win ?? window;
  const doc = win.document;
  const clock = clockOf(deps, win);
  const { now } = clock;
  const { world, camera, renderer, overlay, sounds } = createScene(canvas, deps, deps.random ?? Math.random);
  const framing = new ViewFraming(camera, world);
  const pick = (point: Point): Selection => pickAt(camera, renderer.heads, world, point);
  const pointer = new HoverTracker(canvas, pick);
  const selectListeners = listeners<Selection>();
  const soundListeners = listeners<OfficeSoundEvent>();
  let selection: Selection = null;
  let hiddenAt: number | null = null;
  let tabHiddenAt: number | null = null;
  let destroyed = false;

  const resize = () => resizeCanvas(canvas, camera, win, world.building.cols);
  const tell = (next: Selection) => {
    const changed = next?.type !== selection?.type || next?.id !== selection?.id;
    selection = next;
    if (changed) selectListeners.tell(selection);
  };
  const focusAgent = (id: string, options: { follow?: boolean } = {}) => framing.focusAgent(id, now(), options.follow);
  const focusRoom = (id: string) => framing.focusRoom(id, now());
  const select = (next: Selection, options: { focus?: boolean } = {}) => {
    tell(next);
    if (!options.focus || !next) return;
    if (next.type === "agent") focusAgent(next.id, { follow: ENGINE_OPTIONS.followSelected });
    else focusRoom(next.id);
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
      moved: () => framing.moved(),
      interacted: () => framing.interacted(),
      overview: () => {
        framing.interacted();
        framing.overview(true, now());
      },
      hover: (point) => pointer.move(point),
      wakeUp: () => wakeUp(),
      // Arrows and +/- belong to the other views while the office's tab is not shown.
      takesKeys: () => tabHiddenAt === null,
    },
    clock,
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

  const dropVanishedSelection = () => {
    if (selection?.type === "agent" && !world.chars.has(selection.id)) tell(null);
    else if (selection?.type === "room" && !world.rooms.get(selection.id)?.present) tell(null);
  };

  const isStill = (at: number) =>
    !sceneMoves(world, at) &&
    !renderer.animating?.() &&
    !camera.follow &&
    !pointer.over &&
    pointer.hovered === null &&
    !camera.anim;

  const step = (at: number, dt: number): boolean => {
    if (needsResize(canvas, camera, win)) resize();
    world.update(dt, at);
    renderer.sync();
    framing.reframe(at);
    followCamera(camera, world, at, dt);
    const frameSelection = frameSelectionOf(selection, pointer.hovered);
    renderer.frame(at, dt, ENGINE_OPTIONS, frameSelection);
    overlay.draw(at, ENGINE_OPTIONS, frameSelection);
    renderer.pruneHeads();
    if (soundListeners.set.size > 0) sounds.update(at, soundListeners.tell);
    pointer.refresh();
    dropVanishedSelection();
    return isStill(at);
  };

  const loop = new FrameLoop({
    ...clock,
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
    onSelect: selectListeners.add,
    focusAgent,
    onSound: soundListeners.add,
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
      selectListeners.set.clear();
      soundListeners.set.clear();
    },
  };
}
