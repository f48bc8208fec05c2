// One person of the office: its look, where it is and what it shows, its plan of steps and its timers. The world
// (world.ts) runs the plans; the renderer and the overlay only read these fields.
import type { Appearance } from "../art/characters";
import type { Direction, OfficeSpot } from "../map/layout";
import { mulberry32 } from "../art/core";
import type { OfficeAgentRecord } from "./records";

export type Mode = "work" | "idle" | "deliver" | "leave";

export type { Appearance };

export interface TileTarget {
  tx: number;
  ty: number;
}

export type Step =
  | {
      kind: "go";
      tx: number;
      ty: number;
      fx?: number;
      fy?: number;
      dir?: Direction;
      held?: string;
      run?: boolean;
      path?: number[];
      at?: number;
    }
  | { kind: "enter"; spot: string; fromX?: number; fromY?: number }
  | { kind: "exit"; spotX?: number; spotY?: number; spot?: string }
  | { kind: "act"; pose: string; held?: string; ms: number; dir?: Direction; icon?: string; machine?: string }
  | {
      kind: "until";
      cond?: () => boolean;
      minMs: number;
      maxMs: number;
      pose?: string;
      held?: string;
      dir?: Direction;
    }
  | { kind: "elevOut"; elev: number; requested?: boolean }
  | { kind: "elevIn"; elev: number; stage?: number }
  | { kind: "stall"; spot: string; ms: number; stage?: number; busyUntil?: number }
  | { kind: "switch"; room: string; on: boolean; onlyIfLast?: boolean; done?: boolean }
  | { kind: "gather"; g: number }
  | { kind: "do"; fn: () => void }
  | { kind: "remove" };

/** A uniform draw between a and b. */
export const between = (rng: () => number, a: number, b: number) => a + (b - a) * rng();

/** Steps that a mode change may cut short at once. */
export const INTERRUPTIBLE = new Set<Step["kind"]>(["go", "act", "until", "gather", "do"]);

export class OfficeCharacter {
  info: OfficeAgentRecord;
  appearance: Appearance;
  readonly rng: () => number;
  readonly speedK: number;
  readonly lane: number;

  x = 0;
  y = 0;
  tx = 0;
  ty = 0;
  dir: Direction = "down";
  pose = "stand";
  held = "none";
  animT = 0;
  seated = false;
  sortY: number | null = null;
  alpha = 1;
  inside = false;
  offX = 0;
  offY = 0;
  mode: Mode = "idle";

  queue: Step[] = [];
  step: Step | null = null;
  stepT = 0;
  stepStarted = false;
  replan = false;

  homeSpot: string | null = null;
  atSpot: string | null = null;
  tempSpots = new Set<string>();
  standTile: TileTarget | null = null;
  roomId: string;

  leaving = false;
  gone = false;
  arriving = false;
  missingSince: number | null = null;
  delivered = false;

  nextOutingAt = 0;
  thinkAt = 0;
  hiddenUntil = 0;
  stallUntil = 0;
  reactUntil = 0;

  gathering: number | null = null;
  icon: string | null = null;
  iconAt = 0;
  iconUntil = 0;
  bubbleIcon: string | null = null;
  bubbleText: string | null = null;
  bubbleAt = 0;
  bubbleUntil = 0;
  sayText: string | null = null;
  sayAt = 0;
  sayUntil = 0;
  chatEmoji: string | null = null;
  chatUntil = 0;

  constructor(info: OfficeAgentRecord, appearance: Appearance) {
    this.info = info;
    this.appearance = appearance;
    this.roomId = info.roomId;
    const seed = info.seed >>> 0;
    this.rng = mulberry32((seed ^ 2654435769) >>> 0);
    const second = mulberry32((seed ^ 1374496675) >>> 0);
    const draw = second();
    this.speedK = 0.92 + 0.16 * draw;
    this.lane = Math.round((draw * 2 - 1) * 3.5);
  }

  get id(): string {
    return this.info.id;
  }

  get isSub(): boolean {
    return this.info.kind === "sub";
  }

  placeAtTile(tx: number, ty: number): void {
    this.tx = tx;
    this.ty = ty;
    this.x = 16 * tx + 8;
    this.y = 16 * ty + 11;
  }

  /** Stands at a spot's point and takes its facing. */
  occupy(spot: OfficeSpot): void {
    this.atSpot = spot.id;
    this.tx = spot.tx;
    this.ty = spot.ty;
    this.x = spot.x;
    this.y = spot.y;
    this.dir = spot.dir;
    this.seated = spot.seated;
    this.sortY = spot.seated ? (spot.sortY ?? null) : null;
  }

  setPose(pose: string, held = "none"): void {
    if (pose !== this.pose) this.animT = 0;
    this.pose = pose;
    this.held = held;
  }

  setIcon(icon: string | null, ms: number, now: number): void {
    this.icon = icon;
    this.iconAt = now;
    this.iconUntil = icon ? now + ms : 0;
  }

  showBubble(icon: string, text: string, ms: number, now: number): void {
    this.bubbleIcon = icon;
    this.bubbleText = text;
    this.bubbleAt = now;
    this.bubbleUntil = now + ms;
  }

  say(text: string, ms: number, now: number): void {
    this.sayText = text;
    this.sayAt = now;
    this.sayUntil = now + ms;
  }

  emote(emoji: string, ms: number, now: number): void {
    this.chatEmoji = emoji;
    this.chatUntil = now + ms;
  }

  speaking(now: number): boolean {
    return this.sayText !== null && now < this.sayUntil;
  }

  depth(): number {
    return this.sortY ?? this.y;
  }

  /** Drifts towards the walking lane, so that people crossing paths do not overlap. */
  updateLane(dt: number): void {
    const moving = this.pose === "walk" || this.pose === "run";
    const vertical = this.dir === "up" || this.dir === "down";
    const targetX = moving && vertical ? this.lane : 0;
    const targetY = moving && !vertical ? 0.6 * this.lane : 0;
    const f = Math.min(1, 5 * dt);
    this.offX += (targetX - this.offX) * f;
    this.offY += (targetY - this.offY) * f;
    if (Math.abs(this.offX) < 0.05) this.offX = 0;
    if (Math.abs(this.offY) < 0.05) this.offY = 0;
  }

  /** Idle for more than ten minutes, by the snapshot's record. */
  sleepy(now: number): boolean {
    return this.info.status === "idle" && now - this.info.statusSince > 600_000;
  }
}
