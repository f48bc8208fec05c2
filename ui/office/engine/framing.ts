// How the office's canvas and camera frame the building: the canvas's backing size, the overview of the whole
// building, the close-ups of a character or a room, and what lies under a point of the screen.
import { OfficeCamera, cameraLimits, worldRect } from "../scene/camera";
import type { HeadRecord } from "../scene/renderer";
import type { OfficeWorld } from "../sim/world";

export type Point = { x: number; y: number };
export type Picked = { type: "agent"; id: string } | { type: "room"; id: string } | null;

export const FOCUS_MS = 420;

const ratio = (win: Window) => Math.min(3, Math.max(1, win.devicePixelRatio || 1));
const cssSize = (canvas: HTMLCanvasElement, win: Window) => ({
  w: canvas.clientWidth || win.innerWidth,
  h: canvas.clientHeight || win.innerHeight,
});

export function recomputeLimits(camera: OfficeCamera, cols: number) {
  const limits = cameraLimits(camera, cols);
  camera.bounds = limits.bounds;
  camera.minZoom = limits.minZoom;
}

/** Sizes the canvas's pixels to its box at the screen's density, and the camera's view with it. */
export function resizeCanvas(canvas: HTMLCanvasElement, camera: OfficeCamera, win: Window, cols: number) {
  const dpr = ratio(win);
  const { w, h } = cssSize(canvas, win);
  const backingW = Math.floor(w * dpr);
  const backingH = Math.floor(h * dpr);
  if (canvas.width !== backingW) canvas.width = backingW;
  if (canvas.height !== backingH) canvas.height = backingH;
  camera.setView(w, h, dpr);
  recomputeLimits(camera, cols);
}

export function needsResize(canvas: HTMLCanvasElement, camera: OfficeCamera, win: Window): boolean {
  const { w, h } = cssSize(canvas, win);
  return w !== camera.viewW || h !== camera.viewH || ratio(win) !== camera.dpr;
}

/** Shows the whole building, gliding there or at once. */
export function showOverview(camera: OfficeCamera, cols: number, animate: boolean, at: number) {
  const target = camera.overview(worldRect(cols));
  camera.follow = null;
  if (animate) camera.animateTo(target.x, target.y, target.zoom, at, FOCUS_MS);
  else {
    camera.stop();
    camera.zoom = target.zoom;
    camera.x = target.x;
    camera.y = target.y;
    camera.clamp();
  }
}

/** Glides to a character's head, close enough to read it; whether it is followed is the caller's. */
export function glideToCharacter(camera: OfficeCamera, char: Point, at: number) {
  const zoom = Math.max(camera.zoom, camera.snapZoom(3));
  camera.animateTo(char.x, char.y - 12, zoom, at, FOCUS_MS);
}

/** Glides to a room's tiles with its wall and floor edge, as large as the view holds. */
export function glideToRoom(camera: OfficeCamera, r: { x: number; y: number; w: number; h: number }, at: number) {
  camera.follow = null;
  const rect = { x: r.x * 16, y: r.y * 16 - 8, w: r.w * 16, h: r.h * 16 + 16 };
  const zoom = Math.min(4, Math.max(camera.minZoom, camera.snapZoom(camera.fitZoom(rect, 40), "down")));
  camera.animateTo(rect.x + rect.w / 2, rect.y + rect.h / 2, zoom, at, FOCUS_MS);
}

/** The character whose drawn head is under the point (the nearest on top), else the shown room there, else none. */
export function pickAt(
  camera: OfficeCamera,
  heads: ReadonlyMap<string, HeadRecord>,
  world: OfficeWorld,
  point: Point,
): Picked {
  const w = camera.screenToWorld(point.x, point.y);
  const pad = Math.max(1, 3 / camera.zoom);
  let best: { id: string; depth: number } | null = null;
  for (const [id, head] of heads) {
    if (!head.visible) continue;
    const inside =
      w.x >= head.bx - pad && w.x <= head.bx + head.bw + pad && w.y >= head.by - pad && w.y <= head.by + head.bh + pad;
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
}

/** Keeps the camera on the followed character, letting go of one that left. */
export function followCamera(camera: OfficeCamera, world: OfficeWorld, at: number, dt: number) {
  if (camera.follow && !world.chars.has(camera.follow)) camera.follow = null;
  const followed = camera.follow ? world.chars.get(camera.follow) : undefined;
  camera.update(at, followed ? { x: followed.x, y: followed.y - 12 } : null, dt);
}

/** The camera's moves the engine makes on its own or for the user, and whether the user has moved it since. */
export class ViewFraming {
  #userMoved = false;
  #jumped = false;
  #lastCols = -1;

  constructor(
    readonly camera: OfficeCamera,
    readonly world: OfficeWorld,
  ) {}

  /** The user moved the camera: the building's growth no longer reframes it. */
  moved() {
    this.#userMoved = true;
  }

  /** The user took the camera: it stops gliding and following. */
  interacted() {
    this.#userMoved = true;
    this.camera.follow = null;
    this.camera.stop();
  }

  overview(animate: boolean, at: number) {
    showOverview(this.camera, this.world.building.cols, animate, at);
  }

  focusAgent(id: string, at: number, follow: boolean | undefined) {
    const char = this.world.chars.get(id);
    if (!char) return;
    this.#userMoved = true;
    glideToCharacter(this.camera, char, at);
    this.camera.follow = follow ? id : null;
  }

  focusRoom(id: string, at: number) {
    const room = this.world.rooms.get(id);
    if (!room) return;
    this.#userMoved = true;
    glideToRoom(this.camera, room.layout.rect, at);
  }

  /** A building that grew or shrank is shown whole: at once the first time, then gliding unless the user moved. */
  reframe(at: number) {
    const cols = this.world.building.cols;
    if (cols === this.#lastCols) return;
    this.#lastCols = cols;
    recomputeLimits(this.camera, cols);
    if (this.world.initialized && !this.#jumped) {
      this.#jumped = true;
      this.overview(false, at);
    } else if (!this.#userMoved) {
      this.overview(true, at);
    }
  }
}

/** The pointer over the canvas and the character under it, shown by the cursor. */
export class HoverTracker {
  hovered: string | null = null;
  over = false;
  #last: Point | null = null;

  constructor(
    readonly canvas: HTMLCanvasElement,
    readonly pick: (point: Point) => Picked,
  ) {}

  move(point: Point | null) {
    this.over = point !== null;
    this.#last = point;
    if (!point) this.hovered = null;
    else this.#update(point);
  }

  /** The scene moved under a resting pointer. */
  refresh() {
    if (this.over && this.#last) this.#update(this.#last);
  }

  #update(point: Point) {
    const picked = this.pick(point);
    const id = picked?.type === "agent" ? picked.id : null;
    if (id !== this.hovered) {
      this.hovered = id;
      this.canvas.style.cursor = id ? "pointer" : "grab";
    }
  }
}
