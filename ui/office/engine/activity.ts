// What keeps the office's frame loop awake: anything still moving in the world, and the next timer that will
// make something move.
import { STEADY_LIGHT_MS } from "../sim/rooms";
import type { OfficeWorld } from "../sim/world";

export const SLEEP_MS = 3000;

/**
 * Whether anything in the world still moves: characters typing, walking, fading or gliding into a seat, a
 * gathering under way, a live room effect, a room being built, dismantled or its light settling, an elevator
 * in use or its door moving.
 */
export function sceneMoves(world: OfficeWorld, at: number): boolean {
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
}

/** How long a still loop sleeps: its full time, or until the next outing or gathering line is due. */
export function sleepDelay(world: OfficeWorld, at: number): number {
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
  return wake;
}
