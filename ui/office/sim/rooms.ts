// The reception's elevators, the project rooms' life cycle and lights, and the rooms' timed effects (alarms and
// parties) as plain data that the world advances and the renderer reads.
import type { AreaLayout, RoomTheme } from "../map/layout";

const DOOR_OPEN = 4;
const DOOR_SPEED = 9;
const HOLD_AFTER_RELEASE_MS = 650;
const APPEAR_GAP_MS = 520;

export class ElevatorState {
  door = 0;
  holdUntil = 0;
  readonly users = new Set<string>();
  nextAppearAt = 0;

  constructor(
    readonly index: number,
    readonly spotId: string,
  ) {}

  get load(): number {
    return this.users.size;
  }

  get isOpen(): boolean {
    return this.door >= 3.95;
  }

  get state(): number {
    return Math.min(DOOR_OPEN, Math.max(0, Math.round(this.door)));
  }

  update(dt: number, now: number): void {
    const opening = this.users.size > 0 || now < this.holdUntil;
    this.door = opening ? Math.min(DOOR_OPEN, this.door + DOOR_SPEED * dt) : Math.max(0, this.door - DOOR_SPEED * dt);
  }

  request(id: string): void {
    this.users.add(id);
  }

  release(id: string, now: number): void {
    if (this.users.delete(id)) this.holdUntil = Math.max(this.holdUntil, now + HOLD_AFTER_RELEASE_MS);
  }

  /** When the next arrival may appear; arrivals through one elevator are at least 520 ms apart. */
  reserveAppear(now: number): number {
    const at = Math.max(now, this.nextAppearAt);
    this.nextAppearAt = at + APPEAR_GAP_MS;
    return at;
  }

  reset(): void {
    this.users.clear();
    this.door = 0;
    this.holdUntil = 0;
    this.nextAppearAt = 0;
  }
}

export type RoomPhase = "building" | "ready" | "dismantling" | "gone";
export const BUILD_MS = 2600;
const DISMANTLE_MS = 2200;
/** How long before its creation a lit room counts as switched on, so that it starts steady. */
export const STEADY_LIGHT_MS = 10_000;

/** The brightness of a light `elapsed` ms after it was switched on or off: a fluorescent flicker, then steady. */
export function lightCurve(on: boolean, elapsed: number): number {
  if (on) {
    if (elapsed < 70) return 0.75;
    if (elapsed < 160) return 0.1;
    if (elapsed < 220) return 0.9;
    if (elapsed < 330) return 0.25;
    return Math.min(1, 0.25 + (elapsed - 330) / 220);
  }
  if (elapsed < 60) return 0.55;
  if (elapsed < 120) return 0.95;
  return Math.max(0, 0.95 * (1 - (elapsed - 120) / 480));
}

export const DEFAULT_ROOM_THEME: RoomTheme & { accent: string } = {
  carpet: "#5b7fa6",
  carpet2: "#4f7093",
  wall: { base: "#e7e3db", trim: "#9b9184", pattern: "plain" },
  accent: "#3f7fd8",
  deskVariant: "wood",
  chairVariant: "black",
};

/** What the world knows of a snapshot's room. */
export interface RoomInfo {
  id: string;
  name: string;
  seed: number;
}

export class OfficeRoom {
  phase: RoomPhase;
  phaseAt: number;
  listed = true;
  unlistedAt = 0;
  readyToDismantleAt = 0;
  lightOn: boolean;
  lightAt: number;
  switchClaim: string | null = null;
  accounts: string[] = [];
  readonly board: never[] = [];
  version = 0;

  constructor(
    public info: RoomInfo,
    public seed: number,
    public slot: number,
    public theme: RoomTheme,
    public layout: AreaLayout,
    now: number,
    initial: boolean,
    readonly ghost = false,
  ) {
    this.phase = initial ? "ready" : "building";
    this.phaseAt = now;
    this.lightOn = initial;
    this.lightAt = initial ? now - STEADY_LIGHT_MS : now;
  }

  get id(): string {
    return this.info.id;
  }

  get present(): boolean {
    return this.phase !== "gone";
  }

  progress(now: number): number {
    switch (this.phase) {
      case "building":
        return Math.min(1, (now - this.phaseAt) / BUILD_MS);
      case "dismantling":
        return Math.min(1, (now - this.phaseAt) / DISMANTLE_MS);
      case "ready":
        return 1;
      case "gone":
        return 0;
    }
  }

  /** Starts building again; a dismantling room reverses from where it was. */
  rebuild(now: number): void {
    if (this.phase === "dismantling") {
      const progress = this.progress(now);
      this.phase = "building";
      this.phaseAt = now - (1 - progress) * BUILD_MS;
    } else if (this.phase === "gone") {
      this.phase = "building";
      this.phaseAt = now;
    }
  }

  setPhase(phase: RoomPhase, now: number): void {
    this.phase = phase;
    this.phaseAt = now;
  }

  setLight(on: boolean, now: number): void {
    if (on === this.lightOn) return;
    this.lightOn = on;
    this.lightAt = now;
  }

  light(now: number): number {
    return lightCurve(this.lightOn, now - this.lightAt);
  }

  /** Takes a new snapshot record; the version rises when what the renderer draws changed. */
  takeInfo(info: RoomInfo): void {
    if (info.name !== this.info.name || info.seed !== this.info.seed) this.version++;
    this.info = info;
  }
}

/** A room's effect in a snapshot, in server time. */
export interface SnapshotRoomEffect {
  kind: "alarm" | "party";
  text: string;
  at: number;
  until: number;
}

export interface RoomEffect {
  roomId: string;
  kind: "alarm" | "party";
  text: string;
  /** The effect's `at`, which tells one effect from the next. */
  key: number;
  start: number;
  end: number;
  cheered: Set<string>;
}

export class RoomEffects {
  readonly byRoom = new Map<string, RoomEffect>();

  /** Follows the snapshot's effects, moving them from server time to world time. */
  sync(effects: ReadonlyMap<string, SnapshotRoomEffect>, serverTime: number, now: number): void {
    for (const roomId of [...this.byRoom.keys()]) {
      const effect = effects.get(roomId);
      if (!effect || !(effect.until > serverTime)) this.byRoom.delete(roomId);
    }
    for (const [roomId, effect] of effects) {
      if (!(effect.until > serverTime)) continue;
      const end = now + (effect.until - serverTime);
      const known = this.byRoom.get(roomId);
      if (known && known.key === effect.at && known.kind === effect.kind) {
        known.end = end;
        known.text = effect.text;
        continue;
      }
      const elapsed = Math.min(Math.max(serverTime - effect.at, 0), effect.until - effect.at);
      this.byRoom.set(roomId, {
        roomId,
        kind: effect.kind,
        text: effect.text,
        key: effect.at,
        start: now - elapsed,
        end,
        cheered: new Set(),
      });
    }
  }

  /** Drops the effects that have ended. */
  update(now: number): void {
    for (const [roomId, effect] of this.byRoom) if (now > effect.end) this.byRoom.delete(roomId);
  }
}
