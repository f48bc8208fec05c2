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
