// How much of a room being built or dismantled shows: its floor, walls and sign, each piece of furniture in its
// build order, and which floor tiles are laid.

import { clamp01 } from "../art/core";

// ── Construction reveal ──────────────────────────────────────────────────────────────────────────────────────

/** What the reveal reads of a room: its phase and its progress through it (0-1). */
export interface RevealRoom {
  phase: string;
  progress(now: number): number;
}

export interface RevealFactors {
  floor: number;
  walls: number;
  sign: number;
}

export const easeOutCubic = (x: number) => 1 - (1 - x) ** 3;

/** How much of a room's floor, walls and sign shows while it is built or dismantled (1 otherwise). */
export function constructionReveal(room: RevealRoom, now: number): RevealFactors {
  if (room.phase === "building") {
    const p = room.progress(now);
    return {
      floor: clamp01(p / 0.4),
      walls: easeOutCubic(clamp01((p - 0.22) / 0.3)),
      sign: easeOutCubic(clamp01((p - 0.84) / 0.16)),
    };
  }
  if (room.phase === "dismantling") {
    const p = room.progress(now);
    return { floor: 1 - clamp01((p - 0.7) / 0.3), walls: 1 - clamp01((p - 0.47) / 0.25), sign: 1 - clamp01(p / 0.15) };
  }
  return { floor: 1, walls: 1, sign: 1 };
}

/** The scale of a furniture item of build order `order` (0-1): it pops in with an overshoot, or shrinks away. */
export function furnitureReveal(room: RevealRoom, now: number, order: number): number {
  if (room.phase === "building") {
    const n = clamp01((room.progress(now) - (0.48 + 0.36 * order)) / 0.13);
    if (n <= 0) return 0;
    if (n >= 1) return 1;
    return Math.max(0, 1 + 2.70158 * (n - 1) ** 3 + 1.70158 * (n - 1) ** 2);
  }
  if (room.phase === "dismantling") {
    const n = clamp01((room.progress(now) - (1 - order) * 0.33) / 0.12);
    if (n <= 0) return 1;
    if (n >= 1) return 0;
    return Math.max(0, 1 - (2.70158 * n ** 3 - 1.70158 * n ** 2));
  }
  return 1;
}

/** Whether floor tile (i, j) of a room w × h tiles shows at a floor factor: laid diagonally from the top-left. */
export function floorTileShown(i: number, j: number, w: number, h: number, floor: number): boolean {
  return (i + 0.8 * j) / (w + 0.8 * h) <= 1.06 * floor;
}
