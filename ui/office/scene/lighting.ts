// The office's light through the day: an ambient light from the hour (the clock, or the page's `hora` parameter),
// eased from frame to frame; a half-resolution light map that multiplies the scene and is repainted only when a
// rounded key changes; and additive glows on top: screens, lamps, machines, sunbeams through north windows, car
// lights and fireflies. Pictures are painted into pixel buffers, so that all of it runs in Node.

import { type Rect, type Sprite, clamp01, hash32, mulberry32 } from "../art/core";
import type { CanvasFactory } from "../art/surface";
import type { AreaLayout, TileRect } from "../map/layout";
import { repainted } from "./displayList";
import type { LightContext } from "./contexts";
import { constructionReveal, type RevealRoom } from "./reveal";
import { paintPicture, type Picture } from "./picture";

/** The size of a glow or room-light picture. */
const PIC = 64;

export type RGB = readonly [number, number, number];
export type LightPhase = "madrugada" | "amanhecer" | "dia" | "entardecer" | "noite";

export interface AmbientLight {
  hour: number;
  phase: LightPhase;
  night: number;
  warm: number;
  /** Multiplier of everything outdoors. */
  outside: RGB;
  /** Multiplier of lit rooms. */
  inside: RGB;
  /** Multiplier of unlit indoor areas. */
  dim: RGB;
}

// ── The hour ─────────────────────────────────────────────────────────────────────────────────────────────────

const HOUR_FORM = /^(\d{1,2})(?:[:h](\d{2})?)?$/i;

/** The hour a `hora` value asks for ("18", "18:30", "18h30", "7h"), wrapped into 0-24, or null when unreadable. */
export function parseHourOverride(value: string | null | undefined): number | null {
  if (typeof value !== "string") return null;
  const m = HOUR_FORM.exec(value.trim());
  if (!m) return null;
  const hours = Number(m[1]);
  const minutes = m[2] === undefined ? 0 : Number(m[2]);
  if (hours > 24 || minutes > 59 || (hours === 24 && minutes > 0)) return null;
  return (hours + minutes / 60) % 24;
}

/** The `hora` override of a page address's query ("?hora=22"), or null. */
export function readHourOverride(search: string | null | undefined): number | null {
  if (!search) return null;
  try {
    return parseHourOverride(new URLSearchParams(search).get("hora"));
  } catch {
    return null;
  }
}

// ── Ambient light ────────────────────────────────────────────────────────────────────────────────────────────

const KEYS: ReadonlyArray<readonly [number, number, number, RGB]> = [
  [0, 1, 0, [70, 84, 140]],
  [4.5, 1, 0, [72, 86, 142]],
  [5.25, 0.86, 0.25, [104, 100, 156]],
  [5.9, 0.56, 0.8, [190, 146, 168]],
  [6.5, 0.2, 1, [255, 208, 174]],
  [7.25, 0, 0.35, [255, 238, 220]],
  [8, 0, 0, [255, 255, 255]],
  [16.25, 0, 0, [255, 255, 255]],
  [17.25, 0.04, 0.45, [255, 236, 206]],
  [18, 0.24, 1, [255, 202, 162]],
  [18.6, 0.55, 0.75, [194, 148, 164]],
  [19.25, 0.85, 0.3, [110, 108, 162]],
  [20, 1, 0, [80, 96, 150]],
  [24, 1, 0, [70, 84, 140]],
];

const WHITE: RGB = [255, 255, 255];
const lerp = (a: number, b: number, t: number) => a + (b - a) * t;
/** Per-channel blend, rounded. */
export const mixRgb = (a: RGB, b: RGB, t: number): RGB => [
  Math.round(lerp(a[0], b[0], t)),
  Math.round(lerp(a[1], b[1], t)),
  Math.round(lerp(a[2], b[2], t)),
];
const css = (c: RGB) => `rgb(${c[0]},${c[1]},${c[2]})`;

function phaseOf(hour: number): LightPhase {
  if (hour < 5) return "madrugada";
  if (hour < 7) return "amanhecer";
  if (hour < 17) return "dia";
  if (hour < 19) return "entardecer";
  return "noite";
}

/** The light of an hour of the day. */
export function ambientLight(hour: number): AmbientLight {
  const h = Number.isFinite(hour) ? ((hour % 24) + 24) % 24 : 0;
  let i = 0;
  while (i < KEYS.length - 2 && KEYS[i + 1][0] <= h) i++;
  const [h0, n0, w0, o0] = KEYS[i];
  const [h1, n1, w1, o1] = KEYS[i + 1];
  const d = h1 > h0 ? clamp01((h - h0) / (h1 - h0)) : 0;
  const night = lerp(n0, n1, d);
  const warm = lerp(w0, w1, d);
  const outside = mixRgb(o0, o1, d);
  const inside = mixRgb(mixRgb(WHITE, [244, 220, 184], night), [255, 222, 184], 0.55 * warm * (1 - night));
  const dim = mixRgb(WHITE, [138, 144, 180], night);
  return { hour: h, phase: phaseOf(h), night, warm, outside, inside, dim };
}

/** Pure daylight multiplies by white: no ambient pass is needed. */
export function isPureDaylight(light: AmbientLight): boolean {
  return light.night < 0.005 && light.outside.every((c) => c >= 254) && light.inside[2] >= 254;
}

function lightDistance(a: AmbientLight, b: AmbientLight): number {
  let d = 255 * Math.abs(a.night - b.night) + 255 * Math.abs(a.warm - b.warm);
  for (let c = 0; c < 3; c++) {
    d += Math.abs(a.outside[c] - b.outside[c]) + Math.abs(a.inside[c] - b.inside[c]) + Math.abs(a.dim[c] - b.dim[c]);
  }
  return d;
}

/**
 * One channel eased by `t`, rounded, but never stuck: a step that rounds to nothing still moves it by one, or a
 * small fraction per frame would leave the colour short of its target for good.
 */
function easeChannel(a: number, b: number, t: number): number {
  const v = Math.round(lerp(a, b, t));
  if (v !== a || a === b) return v;
  return a + Math.sign(b - a);
}

const easeRgb = (a: RGB, b: RGB, t: number): RGB => [
  easeChannel(a[0], b[0], t),
  easeChannel(a[1], b[1], t),
  easeChannel(a[2], b[2], t),
];

function easeLight(from: AmbientLight, to: AmbientLight, t: number): AmbientLight {
  if (t <= 0) return from;
  return {
    hour: to.hour,
    phase: to.phase,
    night: lerp(from.night, to.night, t),
    warm: lerp(from.warm, to.warm, t),
    outside: easeRgb(from.outside, to.outside, t),
    inside: easeRgb(from.inside, to.inside, t),
    dim: easeRgb(from.dim, to.dim, t),
  };
}

// ── Sunbeams ─────────────────────────────────────────────────────────────────────────────────────────────────

export interface Sunbeams {
  /** Pixels from the window's base line down. */
  length: number;
  /** Horizontal pixels per pixel down: negative leans west (morning), positive east (afternoon). */
  skew: number;
  alpha: number;
}

/** The beams of low sun through north windows at an hour, or null before 6.1 h and after 18.4 h. */
export function sunbeams(hour: number): Sunbeams | null {
  if (!(hour >= 6.1 && hour <= 18.4)) return null;
  const n = clamp01((hour - 6) / 12);
  const length = Math.round(Math.min(88, Math.max(18, 18 + 70 * (1 - Math.sin(Math.PI * n)))));
  const skew = Math.min(0.9, Math.max(-0.9, -0.9 * Math.cos(Math.PI * n)));
  const golden = Math.max(0, 1 - Math.abs(hour - 7.2) / 1.6, 1 - Math.abs(hour - 17.2) / 1.6);
  const alpha = Math.min(clamp01((hour - 6.1) / 0.6), clamp01((18.4 - hour) / 0.6)) * (0.12 + 0.2 * golden);
  return { length, skew, alpha };
}

// ── What the lighting reads ──────────────────────────────────────────────────────────────────────────────────

export type { LightContext } from "./contexts";

export interface LightFurniture {
  kind: string;
  variant?: string;
  seed: number;
  ax: number;
  ay: number;
  seatSpot?: string;
}

export interface LightWallItem {
  kind: string;
  variant?: string;
  /** The item's seed; from its id when it has none (the plots' windows). */
  seed?: number;
  id?: string;
  cx: number;
  baseY: number;
}

export interface LightRoom extends RevealRoom {
  lightOn: boolean;
  light(now: number): number;
}

/** An area view of the renderer, as far as the light reads it. */
export interface LightArea {
  id: string;
  layout: Pick<AreaLayout, "id" | "kind" | "rect" | "shade">;
  room: LightRoom | null;
  px: Rect;
  furniture: readonly LightFurniture[];
  wallItems: readonly LightWallItem[];
}

export interface LightProp {
  kind: string;
  x: number;
  y: number;
  whenRoom?: number;
}

/** What the light reads of the scene renderer. */
export interface LightScene {
  readonly areas: ReadonlyMap<string, LightArea>;
  /** The grounds plan: its bounds in tiles and its outdoor props. */
  readonly exterior: { readonly bounds: TileRect; readonly props: readonly LightProp[] };
  /** The gardens of the building's plots (empty or not). */
  readonly shells: ReadonlyArray<{
    readonly slot: number;
    readonly rect: TileRect;
    readonly windows: readonly LightWallItem[];
  }>;
  readonly cars: ReadonlyArray<{ readonly x: number; readonly y: number; readonly dir: number }>;
  readonly occupiedSlots: ReadonlySet<number>;
  /** The screen mode of a desk (`off`, `idle`, `code`…); computed here when the renderer does not say. */
  screenMode?(area: LightArea, desk: LightFurniture, now: number): string;
}

export interface LightCharacter {
  tx: number;
  ty: number;
  gone: boolean;
  inside: boolean;
  leaving: boolean;
  mode: string;
  homeSpot: string | null;
  atSpot: string | null;
}

/** What the light reads of the world. */
export interface LightWorld {
  readonly chars: ReadonlyMap<string, LightCharacter>;
  readonly building: { readonly cols: number; readonly core: readonly Pick<AreaLayout, "id" | "kind" | "rect">[] };
}

/** What the light asks of the art: sprites, for their named rectangles (`glow`, `glass`). */
export interface LightArt {
  furnitureSprites(
    kind: string,
    variant?: string | null,
    state?: number | null,
    opts?: { seed?: number },
  ): { base: Sprite };
}

export interface LightingOptions {
  canvasFactory: CanvasFactory;
  /** Whether the user prefers reduced motion; read at start and at most every 5 s. */
  reducedMotion?: () => boolean;
}

export const PRESENCE_LIT = new Set(["cafe", "lounge", "restroom"]);

/** Whether the window's user asks for reduced motion; false where it cannot be asked. */
export function prefersReducedMotion(): boolean {
  try {
    return typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;
  } catch {
    return false;
  }
}

/** A desk's screen: off in a dark room or without an owner there to stay, code while the owner works at it. */
export function deskScreenMode(sim: LightWorld, area: LightArea, desk: LightFurniture, now: number): string {
  if (area.room && area.room.light(now) < 0.3) return "off";
  if (!desk.seatSpot) return "off";
  for (const c of sim.chars.values()) {
    if (c.homeSpot !== desk.seatSpot || c.gone) continue;
    if (c.leaving) return "off";
    return c.atSpot === desk.seatSpot && c.mode === "work" ? "code" : "idle";
  }
  return "off";
}

// ── Pictures ─────────────────────────────────────────────────────────────────────────────────────────────────

/** Piecewise linear through (offset, value) stops. */
function stops(t: number, list: ReadonlyArray<readonly [number, number]>): number {
  if (t <= list[0][0]) return list[0][1];
  for (let i = 1; i < list.length; i++) {
    if (t <= list[i][0]) {
      const [a, va] = list[i - 1];
      const [b, vb] = list[i];
      return va + ((vb - va) * (t - a)) / (b - a);
    }
  }
  return list[list.length - 1][1];
}

const MAP_GLOW: ReadonlyArray<readonly [number, number]> = [
  [0, 1],
  [0.35, 0.8],
  [0.7, 0.3],
  [1, 0],
];
const SCENE_GLOW: ReadonlyArray<readonly [number, number]> = [
  [0, 0.9],
  [0.4, 0.35],
  [1, 0],
];

function hexRgb(hex: string): RGB {
  const v = parseInt(hex.slice(1), 16);
  return [(v >> 16) & 255, (v >> 8) & 255, v & 255];
}

// ── The model ────────────────────────────────────────────────────────────────────────────────────────────────

interface Fly {
  x: number;
  y: number;
  ph: number;
  sx: number;
  sy: number;
  blink: number;
}

interface Remembered {
  area: LightArea;
  level: number;
  room: boolean;
}

/** Drawing on the light map in world pixels. */
interface MapPen {
  ctx: LightContext;
  fill: (colour: RGB, x: number, y: number, w: number, h: number) => void;
  image: (pic: Picture | null, x: number, y: number, w: number, h: number, alpha: number) => void;
  glow: (colour: RGB, cx: number, cy: number, w: number, h: number, alpha: number) => void;
}

const TARGET_MS = 4000;
const OCCUPANCY_MS = 250;
const REDUCED_MS = 5000;

export class LightingModel {
  readonly art: LightArt;
  readonly sim: LightWorld;
  ambient: AmbientLight = ambientLight(12);
  target: AmbientLight = this.ambient;
  calcAt = -Infinity;
  lastNow: number | null = null;
  mode: unknown = undefined;
  override: number | null = null;
  map: { width: number; height: number } | null = null;
  mapCtx: LightContext | null = null;
  mapKey = "";
  mapX = 0;
  mapY = 0;
  readonly coreLevel = new Map<string, number>();
  readonly coreBusy = new Map<string, boolean>();
  occAt = -Infinity;
  flies: Fly[] = [];
  fliesFor: unknown = null;
  reduced = false;
  reducedAt = -Infinity;
  /** The hour of the last update. */
  hour = 12;
  private first = true;
  private readonly factory: CanvasFactory;
  private readonly askReduced: () => boolean;
  private readonly pictures = new Map<string, Picture | null>();
  private readonly remembered: Remembered[] = [];

  constructor(art: LightArt, sim: LightWorld, options: LightingOptions) {
    this.art = art;
    this.sim = sim;
    this.factory = options.canvasFactory;
    this.askReduced = options.reducedMotion ?? prefersReducedMotion;
  }

  get night(): number {
    return this.ambient.night;
  }

  /** Moves the light on to `now`; answers the hour used this frame (the override, else `date`'s local time). */
  update(
    now: number,
    mode: unknown,
    override: number | null,
    date: { getHours(): number; getMinutes(): number; getSeconds(): number },
  ): number {
    if (now - this.reducedAt >= REDUCED_MS || this.reducedAt > now) {
      this.reducedAt = now;
      this.reduced = !!this.askReduced();
    }
    const hour = override ?? date.getHours() + date.getMinutes() / 60 + date.getSeconds() / 3600;
    this.hour = hour;
    if (
      this.first ||
      mode !== this.mode ||
      override !== this.override ||
      now - this.calcAt >= TARGET_MS ||
      now < this.calcAt
    ) {
      this.mode = mode;
      this.override = override;
      this.calcAt = now;
      this.target = ambientLight(hour);
      if (this.first || this.reduced) this.ambient = this.target;
      this.first = false;
    }
    const step = this.lastNow === null ? 0 : Math.min(250, Math.max(0, now - this.lastNow));
    this.lastNow = now;
    if (this.reduced) this.ambient = this.target;
    else if (this.ambient !== this.target) {
      const next = easeLight(this.ambient, this.target, (3 * step) / 1200);
      this.ambient = lightDistance(next, this.target) < 3 ? this.target : next;
    }
    return hour;
  }

  // ── Occupancy and area light ───────────────────────────────────────────────────────────────────────────────

  /** Presence checks every 250 ms; levels ease every frame. */
  updateOccupancy(now: number, dt: number): void {
    const core = this.sim.building.core.filter((a) => PRESENCE_LIT.has(a.kind));
    if (now - this.occAt >= OCCUPANCY_MS || now < this.occAt) {
      this.occAt = now;
      for (const area of core) {
        const r = area.rect;
        let busy = false;
        for (const c of this.sim.chars.values()) {
          if (c.gone || c.inside) continue;
          if (c.tx >= r.x && c.ty >= r.y && c.tx < r.x + r.w && c.ty < r.y + r.h) {
            busy = true;
            break;
          }
        }
        this.coreBusy.set(area.id, busy);
      }
    }
    const f = this.reduced ? 1 : Math.min(1, 3.5 * Math.max(0, dt));
    for (const area of core) {
      const goal = this.coreBusy.get(area.id) ? 1 : 0;
      let level = this.coreLevel.get(area.id) ?? goal;
      level += (goal - level) * f;
      if (Math.abs(goal - level) < 0.02) level = goal;
      this.coreLevel.set(area.id, level);
    }
  }

  /** How lit an area is and how much of it stands (a room under construction covers part of its plot). */
  areaLight(area: LightArea, now: number): { lit: number; cover: number } {
    if (area.room) {
      const r = area.room;
      const building = r.phase === "building" || r.phase === "dismantling";
      return { lit: clamp01(r.light(now)), cover: building ? constructionReveal(r, now).floor : 1 };
    }
    if (PRESENCE_LIT.has(area.layout.kind)) return { lit: this.coreLevel.get(area.id) ?? 0, cover: 1 };
    return { lit: 1, cover: 1 };
  }

  areaColour(area: LightArea, lit: number, cover: number): RGB {
    const a = this.ambient;
    let c: RGB;
    if (area.room) c = mixRgb(WHITE, a.inside, lit);
    else if (area.layout.kind === "corridor") c = mixRgb(a.inside, a.dim, 0.18);
    else c = mixRgb(a.dim, a.inside, lit);
    return cover < 1 ? mixRgb(a.outside, c, cover) : c;
  }

  // ── The ambient pass ───────────────────────────────────────────────────────────────────────────────────────

  /** Multiplies the scene by the light map over the visible world rectangle `view`. */
  drawAmbient(ctx: LightContext, renderer: LightScene, view: Rect, now: number, dt: number): void {
    this.updateOccupancy(now, dt);
    this.#fireflies(renderer);
    if (isPureDaylight(this.ambient)) return;
    if (!this.#ensureMap(renderer)) return;
    const key = this.#key(renderer, now);
    if (key !== this.mapKey) {
      this.mapKey = key;
      try {
        this.#paintMap(renderer, now);
      } catch {
        this.mapKey = "";
      }
      // Frames recorded before drew the old map.
      repainted(this.map!);
    }
    const map = this.map!;
    const mx0 = this.mapX;
    const my0 = this.mapY;
    const mx1 = mx0 + map.width * 2;
    const my1 = my0 + map.height * 2;
    ctx.save();
    ctx.globalAlpha = 1;
    ctx.globalCompositeOperation = "multiply";
    const x0 = Math.max(view.x, mx0);
    const y0 = Math.max(view.y, my0);
    const x1 = Math.min(view.x + view.w, mx1);
    const y1 = Math.min(view.y + view.h, my1);
    if (x1 > x0 && y1 > y0) {
      const sx = Math.floor((x0 - mx0) / 2);
      const sy = Math.floor((y0 - my0) / 2);
      const sw = Math.min(map.width - sx, Math.ceil((x1 - mx0) / 2) - sx);
      const sh = Math.min(map.height - sy, Math.ceil((y1 - my0) / 2) - sy);
      if (sw > 0 && sh > 0) ctx.drawImage(map, sx, sy, sw, sh, mx0 + sx * 2, my0 + sy * 2, sw * 2, sh * 2);
    }
    // The world beyond the map takes the outdoor light.
    const vx1 = view.x + view.w;
    const vy1 = view.y + view.h;
    ctx.fillStyle = css(this.ambient.outside);
    if (view.y < my0) ctx.fillRect(view.x, view.y, view.w, my0 - view.y);
    if (vy1 > my1) ctx.fillRect(view.x, my1, view.w, vy1 - my1);
    const by0 = Math.max(view.y, my0);
    const by1 = Math.min(vy1, my1);
    if (by1 > by0) {
      if (view.x < mx0) ctx.fillRect(view.x, by0, mx0 - view.x, by1 - by0);
      if (vx1 > mx1) ctx.fillRect(mx1, by0, vx1 - mx1, by1 - by0);
    }
    ctx.restore();
  }

  #ensureMap(renderer: LightScene): boolean {
    const b = renderer.exterior.bounds;
    const w = Math.max(1, Math.ceil((b.w * 16) / 2));
    const h = Math.max(1, Math.ceil((b.h * 16) / 2));
    this.mapX = b.x * 16;
    this.mapY = b.y * 16;
    if (this.map && this.map.width === w && this.map.height === h && this.mapCtx) return true;
    try {
      const canvas = this.factory(w, h);
      const ctx = canvas.getContext("2d") as unknown as LightContext | null;
      if (!ctx) throw new Error("no context");
      this.map = canvas;
      this.mapCtx = ctx;
      this.mapKey = "";
      return true;
    } catch {
      this.map = null;
      this.mapCtx = null;
      return false;
    }
  }

  #key(renderer: LightScene, now: number): string {
    const a = this.ambient;
    let key = `${Math.round(200 * a.night)}|${a.outside.join(",")}|${a.inside.join(",")}|${a.dim.join(",")}|${this.sim.building.cols}`;
    for (const area of renderer.areas.values()) {
      const { lit, cover } = this.areaLight(area, now);
      key += `|${area.id}:${Math.round(24 * lit)}:${Math.round(20 * cover)}`;
    }
    for (const slot of [...renderer.occupiedSlots].sort((p, q) => p - q)) key += `|s${slot}`;
    return key;
  }

  #picture(
    key: string,
    w: number,
    h: number,
    pixel: (x: number, y: number) => [number, number, number, number],
  ): Picture | null {
    if (!this.pictures.has(key)) this.pictures.set(key, paintPicture(this.factory, w, h, pixel));
    return this.pictures.get(key) ?? null;
  }

  /** A round glow of a colour, its alpha falling along `profile` from the centre to the rim. */
  glowPicture(colour: RGB, profile: "map" | "scene"): Picture | null {
    const list = profile === "map" ? MAP_GLOW : SCENE_GLOW;
    return this.#picture(`glow:${profile}:${colour.join(",")}`, PIC, PIC, (x, y) => {
      const d = Math.hypot(x - PIC / 2, y - PIC / 2) / (PIC / 2);
      return [colour[0], colour[1], colour[2], d >= 1 ? 0 : stops(d, list)];
    });
  }

  /** The pool of a room's ceiling light, multiplied over its floor. */
  roomLightPicture(): Picture | null {
    return this.#picture("roomlight", PIC, PIC, (x, y) => {
      const t = Math.min(1, Math.hypot(x - 32, y - 28.8) / 39.68);
      const [r, g, b] =
        t <= 0.5 ? mixRgb(WHITE, [252, 248, 242], t / 0.5) : mixRgb([252, 248, 242], [212, 196, 176], (t - 0.5) / 0.5);
      return [r, g, b, 1];
    });
  }

  beamPicture(warm: number): Picture | null {
    const colour = mixRgb([255, 226, 160], [255, 150, 64], warm);
    return this.#picture(`beam:${colour.join(",")}`, 8, 64, (x, y) => {
      const edge = x < 2 || x > 6 ? 0.55 : 1;
      return [
        colour[0],
        colour[1],
        colour[2],
        edge *
          stops(y / 64, [
            [0, 0.9],
            [0.55, 0.55],
            [1, 0],
          ]),
      ];
    });
  }

  /** Painting on the light map in world pixels: a flat colour, a picture, a glow centred on a point. */
  #mapPen(): MapPen {
    const ctx = this.mapCtx!;
    const mx = this.mapX;
    const my = this.mapY;
    const fill = (colour: RGB, x: number, y: number, w: number, h: number) => {
      ctx.fillStyle = css(colour);
      ctx.fillRect((x - mx) / 2, (y - my) / 2, w / 2, h / 2);
    };
    const image = (pic: Picture | null, x: number, y: number, w: number, h: number, alpha: number) => {
      if (!pic || alpha <= 0.01) return;
      ctx.globalAlpha = Math.min(1, alpha);
      ctx.drawImage(pic.canvas, 0, 0, pic.w, pic.h, (x - mx) / 2, (y - my) / 2, w / 2, h / 2);
    };
    const glow = (colour: RGB, cx: number, cy: number, w: number, h: number, alpha: number) =>
      image(this.glowPicture(colour, "map"), cx - w / 2, cy - h / 2, w, h, alpha);
    return { ctx, fill, image, glow };
  }

  #paintMap(renderer: LightScene, now: number): void {
    const pen = this.#mapPen();
    const { ctx, fill } = pen;
    const map = this.map!;
    const a = this.ambient;
    ctx.save();
    ctx.globalAlpha = 1;
    ctx.globalCompositeOperation = "source-over";
    ctx.fillStyle = css(a.outside);
    ctx.fillRect(0, 0, map.width, map.height);

    const corridor = [...renderer.areas.values()].find((v) => v.layout.kind === "corridor");
    const corridorColour = corridor ? this.areaColour(corridor, 1, 1) : mixRgb(a.inside, a.dim, 0.18);
    const emptyShells = renderer.shells.filter((s) => !renderer.occupiedSlots.has(s.slot));
    for (const shell of emptyShells) {
      const r = shell.rect;
      if (shell.slot % 2 === 0) fill(corridorColour, r.x * 16, (r.y + r.h - 2) * 16, r.w * 16, 32);
      else fill(corridorColour, r.x * 16, r.y * 16, r.w * 16, 16);
    }
    this.remembered.length = 0;
    const pool = this.roomLightPicture();
    for (const area of renderer.areas.values()) this.#paintAreaLight(pen, area, now, corridorColour, pool);
    if (a.night >= 0.12) {
      const d = Math.min(1, (a.night - 0.12) / 0.5);
      ctx.globalCompositeOperation = "lighten";
      this.#paintLampGlows(pen, renderer, d);
      this.#paintWindowSpill(pen, emptyShells, d);
    }
    ctx.restore();
  }

  /** One area's light on the map, remembered for the glows; a room's pool of light at night. */
  #paintAreaLight(pen: MapPen, area: LightArea, now: number, corridorColour: RGB, pool: Picture | null): void {
    const { ctx, fill, image } = pen;
    const { lit, cover } = this.areaLight(area, now);
    if (cover <= 0.01) return;
    const presence = !area.room && PRESENCE_LIT.has(area.layout.kind);
    const level = area.room ? lit * cover : presence ? 0.4 + 0.6 * lit : 1;
    this.remembered.push({ area, level, room: !!area.room });
    const colour = this.areaColour(area, lit, cover);
    const shade = area.layout.shade;
    const r = area.px;
    let target = r;
    if (area.room && shade && cover >= 1) {
      fill(corridorColour, r.x, r.y, r.w, r.h);
      target = { x: shade.x * 16, y: shade.y * 16, w: shade.w * 16, h: shade.h * 16 };
      fill(colour, target.x, target.y, target.w, target.h);
    } else {
      if (area.room && shade) target = { x: shade.x * 16, y: shade.y * 16, w: shade.w * 16, h: shade.h * 16 };
      fill(colour, r.x, r.y, r.w, r.h);
    }
    const strength =
      (area.room || presence ? lit : area.layout.kind === "corridor" ? 0 : 1) * cover * this.ambient.night;
    if (strength > 0.05 && pool) {
      ctx.globalCompositeOperation = "multiply";
      image(pool, target.x, target.y, target.w, target.h, strength);
      ctx.globalCompositeOperation = "source-over";
      ctx.globalAlpha = 1;
    }
  }

  /** At night: the glow of lamps and machines in lit areas, and of the grounds' lamps and totem. */
  #paintLampGlows({ glow }: MapPen, renderer: LightScene, d: number): void {
    for (const { area, level, room } of this.remembered) {
      if (room && !(area.room!.lightOn && level >= 0.3)) continue;
      const n = room ? d * level : d;
      for (const f of area.furniture) {
        if (f.kind === "floor_lamp") glow([255, 236, 196], f.ax, f.ay - 6, 92, 66, n);
        else if (f.kind === "vending_machine") glow([196, 222, 255], f.ax, f.ay + 4, 52, 34, 0.9 * n);
        else if (f.kind === "arcade") glow([236, 190, 255], f.ax, f.ay + 4, 44, 30, 0.8 * n);
      }
    }
    for (const p of renderer.exterior.props) {
      if (p.whenRoom !== undefined && !renderer.occupiedSlots.has(p.whenRoom)) continue;
      if (p.kind === "lamp") {
        glow([255, 214, 150], p.x, p.y + 6, 120, 84, d);
        glow([255, 214, 150], p.x, p.y - 30, 30, 24, 0.7 * d);
      } else if (p.kind === "totem") glow([196, 222, 255], p.x, p.y - 4, 34, 22, 0.6 * d);
    }
  }

  /** At night: windows spill their light outside. */
  #paintWindowSpill({ glow }: MapPen, emptyShells: LightScene["shells"], d: number): void {
    const amber: RGB = [255, 214, 150];
    for (const { area, level } of this.remembered) {
      if (level < 0.3) continue;
      const r = area.layout.rect;
      if (r.y === 0) {
        for (const item of area.wallItems)
          if (item.kind === "window") glow(amber, item.cx, -12, 58, 30, 0.55 * d * level);
      } else if (area.layout.kind !== "corridor" && r.y + r.h >= 29) {
        const px = area.px;
        glow(amber, px.x + 0.25 * px.w, 480, 96, 30, 0.35 * d * level);
        glow(amber, px.x + 0.75 * px.w, 480, 96, 30, 0.35 * d * level);
      }
    }
    const width = this.sim.building.cols * 256;
    glow(amber, -20, 232, 56, 92, 0.6 * d);
    glow(amber, width + 20, 232, 56, 92, 0.45 * d);
    for (const shell of emptyShells)
      for (const w of shell.windows) if (w.kind === "window") glow(amber, w.cx, w.baseY - 46, 52, 28, 0.5 * d);
  }

  // ── Glows ──────────────────────────────────────────────────────────────────────────────────────────────────

  /** Adds the glows of screens, lamps, machines, sunbeams, car lights and fireflies over the shaded scene. */
  drawGlows(ctx: LightContext, renderer: LightScene, view: Rect, now: number): void {
    const night = this.ambient.night;
    const cool = this.glowPicture(hexRgb("#7fb8ff"), "scene");
    const warm = this.glowPicture(hexRgb("#ffcf7a"), "scene");
    const near = (x: number, y: number, m: number) =>
      x >= view.x - m && x <= view.x + view.w + m && y >= view.y - m && y <= view.y + view.h + m;
    const put = (pic: Picture | null, x: number, y: number, w: number, h: number, alpha: number) => {
      if (!pic || alpha <= 0.01) return;
      ctx.globalAlpha = Math.min(1, alpha);
      ctx.drawImage(pic.canvas, 0, 0, pic.w, pic.h, x, y, w, h);
    };
    ctx.save();
    ctx.globalCompositeOperation = "lighter";
    for (const area of renderer.areas.values()) {
      const r = area.px;
      if (
        r.x > view.x + view.w + 40 ||
        r.x + r.w < view.x - 40 ||
        r.y > view.y + view.h + 40 ||
        r.y + r.h < view.y - 40
      )
        continue;
      const f = area.room ? Math.max(night, 1 - clamp01(area.room.light(now))) : night;
      if (f < 0.2) continue;
      for (const item of area.furniture) {
        if (item.kind === "desk" || item.kind === "desk_back") {
          if (!near(item.ax, item.ay, 40)) continue;
          const mode = renderer.screenMode
            ? renderer.screenMode(area, item, now)
            : deskScreenMode(this.sim, area, item, now);
          if (mode === "off") continue;
          put(cool, item.ax - 24, item.ay - 34, 48, 48, (mode === "idle" ? 0.2 : 0.35) * f);
        } else if (item.kind === "floor_lamp") {
          if (!(night > 0.2) || (area.room && !area.room.lightOn)) continue;
          const c = this.#lampShade(item);
          put(warm, c.x - 16, c.y - 16, 32, 32, 0.5 * night);
        } else if (item.kind === "vending_machine" || item.kind === "arcade") {
          put(cool, item.ax - 24, item.ay - 36, 48, 48, 0.25 * f);
        }
      }
      if (night > 0.2) {
        for (const item of area.wallItems) {
          if (item.kind === "tv" && near(item.cx, item.baseY, 60))
            put(cool, item.cx - 28, item.baseY - 30, 56, 56, 0.3 * night);
        }
      }
    }
    ctx.restore();
    this.#drawSunbeams(ctx, renderer, now);
    ctx.save();
    ctx.globalCompositeOperation = "lighter";
    if (night > 0.2) {
      for (const p of renderer.exterior.props) {
        if (p.kind !== "lamp" || !near(p.x, p.y, 64)) continue;
        if (p.whenRoom !== undefined && !renderer.occupiedSlots.has(p.whenRoom)) continue;
        put(warm, p.x - 14, p.y - 43, 28, 28, 0.6 * night);
      }
      const head = this.glowPicture(hexRgb("#fff1c4"), "scene");
      const tail = this.glowPicture(hexRgb("#ff4a3a"), "scene");
      for (const car of renderer.cars) {
        if (car.x < view.x - 80 || car.x > view.x + view.w + 80 || car.y < view.y - 30 || car.y > view.y + view.h + 30)
          continue;
        const dir = car.dir < 0 ? -1 : 1;
        const hx = dir > 0 ? car.x + 16 : car.x - 16 - 46;
        put(head, hx, car.y - 15, 46, 16, 0.55 * night);
        put(tail, car.x - 16 * dir - 4, car.y - 11, 8, 8, 0.8 * night);
      }
    }
    if (night > 0.6 && !this.reduced) this.#drawFireflies(ctx, view, now, (night - 0.6) / 0.4);
    ctx.restore();
  }

  #lampShade(item: LightFurniture): { x: number; y: number } {
    try {
      const sprite = this.art.furnitureSprites(item.kind, item.variant, 0, { seed: item.seed }).base;
      const g = sprite.rects?.glow;
      if (g) return { x: item.ax - sprite.ax + g.x + g.w / 2, y: item.ay - sprite.ay + g.y + g.h / 2 };
    } catch {
      // A lamp without a sprite glows where its shade usually is.
    }
    return { x: item.ax, y: item.ay - 33 };
  }

  /** The glass span of a window, in world x. */
  #glass(item: LightWallItem): { x: number; w: number } | null {
    try {
      const seed = item.seed ?? (item.id ? hash32(item.id) : 0);
      const sprite = this.art.furnitureSprites("window", item.variant, 0, { seed }).base;
      const g = sprite.rects?.glass;
      const left = item.cx - sprite.ax;
      if (g) return { x: left + g.x, w: g.w };
      const w = sprite.canvas.width - 6;
      return w > 0 ? { x: left + 3, w } : null;
    } catch {
      return null;
    }
  }

  #drawSunbeams(ctx: LightContext, renderer: LightScene, _now: number): void {
    const beams = sunbeams(this.hour);
    if (!beams || beams.alpha <= 0.005) return;
    const pic = this.beamPicture(this.ambient.warm);
    if (!pic) return;
    const beamsFrom = (windows: readonly LightWallItem[], clip: Rect) => {
      ctx.save();
      ctx.beginPath();
      ctx.rect(clip.x, clip.y, clip.w, clip.h);
      ctx.clip();
      ctx.globalCompositeOperation = "lighter";
      ctx.globalAlpha = beams.alpha;
      for (const item of windows) {
        if (item.kind !== "window") continue;
        const glass = this.#glass(item);
        if (!glass) continue;
        ctx.save();
        // Shear about the window's base line: each pixel down moves `skew` pixels sideways.
        ctx.transform(1, 0, beams.skew, 1, -beams.skew * item.baseY, 0);
        ctx.drawImage(pic.canvas, 0, 0, pic.w, pic.h, glass.x, item.baseY, glass.w, beams.length);
        ctx.restore();
      }
      ctx.restore();
    };
    for (const area of renderer.areas.values()) {
      if (area.layout.rect.y !== 0) continue;
      const phase = area.room?.phase;
      if (phase === "building" || phase === "dismantling") continue;
      const r = area.px;
      beamsFrom(area.wallItems, { x: r.x, y: r.y + 32, w: r.w, h: r.h - 48 });
    }
    for (const shell of renderer.shells) {
      if (shell.slot % 2 !== 0 || renderer.occupiedSlots.has(shell.slot)) continue;
      beamsFrom(shell.windows, { x: shell.rect.x * 16, y: 192, w: shell.rect.w * 16, h: 80 });
    }
  }

  // ── Fireflies ──────────────────────────────────────────────────────────────────────────────────────────────

  #fireflies(renderer: LightScene): void {
    const plan = renderer.exterior;
    if (this.fliesFor === plan) return;
    this.fliesFor = plan;
    this.flies = [];
    const hosts = plan.props.filter((p) => p.kind === "bush" || p.kind === "flowers" || p.kind === "tree");
    if (hosts.length === 0) return;
    const rnd = mulberry32((61925 + plan.bounds.w) >>> 0);
    for (let i = 0; i < 26; i++) {
      const host = hosts[Math.floor(rnd() * hosts.length) % hosts.length];
      const x = host.x + (rnd() - 0.5) * 28;
      const y = host.y - (6 + 14 * rnd());
      this.flies.push({
        x,
        y,
        ph: 2 * Math.PI * rnd(),
        sx: 0.25 + 0.35 * rnd(),
        sy: 0.3 + 0.4 * rnd(),
        blink: 0.6 + 0.9 * rnd(),
      });
    }
  }

  #drawFireflies(ctx: LightContext, view: Rect, now: number, strength: number): void {
    const t = now / 1000;
    const halo = this.glowPicture(hexRgb("#d8ff7a"), "scene");
    for (const fly of this.flies) {
      const x = fly.x + 7 * Math.sin(t * fly.sx + fly.ph);
      const y = fly.y + 4 * Math.cos(t * fly.sy + 1.7 * fly.ph);
      if (x < view.x - 8 || x > view.x + view.w + 8 || y < view.y - 8 || y > view.y + view.h + 8) continue;
      const c = Math.sin(t * fly.blink + 3 * fly.ph);
      if (c <= 0.2) continue;
      const l = ((c - 0.2) / 0.8) ** 2 * strength;
      if (halo && 0.9 * l > 0.01) {
        ctx.globalAlpha = Math.min(1, 0.9 * l);
        ctx.drawImage(halo.canvas, 0, 0, halo.w, halo.h, x - 6, y - 6, 12, 12);
      }
      ctx.globalAlpha = Math.min(1, l);
      ctx.fillStyle = "#f4ffc8";
      ctx.fillRect(Math.round(x), Math.round(y), 1, 1);
    }
  }
}
