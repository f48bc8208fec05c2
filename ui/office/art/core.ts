// The office's art foundation: hashes and seeded streams, colour arithmetic, the in-memory pixel buffer,
// sprites and their bounded caches. Everything here is pure (apart from the caches) and runs in Node.

import type { ArtCanvas, CanvasFactory } from "./canvas";

export const TILE = 16;

// ---------------------------------------------------------------------------------------------------------
// Hashes and random streams. Every product is the low 32 bits of the true one (Math.imul).

/** 32-bit FNV-1a over the UTF-16 code units of the text. */
export function hash32(text: string): number {
  let h = 2166136261;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 16777619);
  }
  return h >>> 0;
}

export type Random = () => number;

/** mulberry32: a fast 32-bit stream of numbers in [0, 1). */
export function mulberry32(seed: number): Random {
  let state = seed >>> 0;
  return () => {
    state = (state + 1831565813) | 0;
    let s = state;
    s = Math.imul(s ^ (s >>> 15), s | 1);
    s ^= s + Math.imul(s ^ (s >>> 7), s | 61);
    return ((s ^ (s >>> 14)) >>> 0) / 4294967296;
  };
}

/** Spreads a seed before it feeds the character stream. */
export function mixSeed(seed: number): number {
  let t = (seed ^ 2654435769) | 0;
  t = Math.imul(t ^ (t >>> 16), 2246822507);
  t = Math.imul(t ^ (t >>> 13), 3266489909);
  return (t ^ (t >>> 16)) >>> 0;
}

/** The stream of an object's details (furniture, decor) for a seed and a salt. */
export function objectStream(seed: number, salt: number): Random {
  return mulberry32((Math.imul(seed, 2654435761) ^ Math.imul(salt, 40503) ^ 1540483477) >>> 0);
}

/** Pair hash of screens and skies. */
export function hash2(a: number, b: number): number {
  let n = Math.imul(a, 668265261) ^ Math.imul(b, 374761393);
  n ^= n >>> 15;
  n = Math.imul(n, 2246822507);
  n ^= n >>> 13;
  return n >>> 0;
}

/** Triple hash of wall segments. */
export function hash3(a: number, b: number, c: number): number {
  let n = Math.imul(b, 2654435761) ^ Math.imul(c, 2246822519) ^ Math.imul(a, 3266489917);
  n ^= n >>> 15;
  n = Math.imul(n, 739982445);
  n ^= n >>> 12;
  return n >>> 0;
}

/** Quad hash of floors; divided by 2^32 it is uniform in [0, 1). */
export function hash4(a: number, b: number, c: number, d: number): number {
  let n = Math.imul(a, 2654435761) ^ Math.imul(b, 2246822519) ^ Math.imul(c, 3266489917) ^ Math.imul(d, 668265263);
  n ^= n >>> 15;
  n = Math.imul(n, 739982445);
  n ^= n >>> 12;
  n = Math.imul(n, 695872825);
  n ^= n >>> 15;
  return n >>> 0;
}

const smooth = (f: number) => f * f * (3 - 2 * f);

/** Value noise on a lattice of `cell` pixels, blended bilinearly with eased fractions. */
export function valueNoise(x: number, y: number, cell: number, salt: number): number {
  const gx = x / cell;
  const gy = y / cell;
  const i = Math.floor(gx);
  const j = Math.floor(gy);
  const fx = smooth(gx - i);
  const fy = smooth(gy - j);
  const a = hash4(i, j, 0, salt) / 4294967296;
  const b = hash4(i + 1, j, 0, salt) / 4294967296;
  const c = hash4(i, j + 1, 0, salt) / 4294967296;
  const d = hash4(i + 1, j + 1, 0, salt) / 4294967296;
  const top = a + (b - a) * fx;
  const bottom = c + (d - c) * fx;
  return top + (bottom - top) * fy;
}

/** The mathematical modulo: the result has the sign of the divisor (sidewalks lie at negative x). */
export function mod(n: number, m: number): number {
  const r = n % m;
  return r < 0 ? r + m : r + 0;
}

// ---------------------------------------------------------------------------------------------------------
// Colours.

export type RGBA = readonly [number, number, number, number];

const MAGENTA: RGBA = [255, 0, 255, 255];
const TRANSPARENT: RGBA = [0, 0, 0, 0];
const parsed = new Map<string, RGBA>();

const clampByte = (v: number) => (v <= 0 ? 0 : v >= 255 ? 255 : Math.round(v));
export const clamp01 = (v: number) => (v <= 0 ? 0 : v >= 1 ? 1 : v);

function hexForm(text: string): RGBA | null {
  const digits = text.slice(1);
  if (!/^[0-9a-fA-F]+$/.test(digits)) return null;
  const n = digits.length;
  if (n === 3 || n === 4) {
    const v = [...digits].map((d) => parseInt(d + d, 16));
    return [v[0], v[1], v[2], n === 4 ? v[3] : 255];
  }
  if (n === 6 || n === 8) {
    const v = [0, 2, 4, 6].map((i) => parseInt(digits.slice(i, i + 2), 16));
    return [v[0], v[1], v[2], n === 8 ? v[3] : 255];
  }
  return null;
}

/** A component: a number, optionally followed by a percent sign. */
function component(text: string): { v: number; pct: boolean } | null {
  const m = /^([+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?)(%?)$/i.exec(text);
  if (!m) return null;
  return { v: Number(m[1]), pct: m[2] === "%" };
}

function alphaOf(text: string | undefined): number | null {
  if (text === undefined) return 255;
  const c = component(text);
  if (!c) return null;
  return clampByte(clamp01(c.pct ? c.v / 100 : c.v) * 255);
}

function functionalForm(text: string): RGBA | null {
  const m = /^(rgba?|hsla?)\(([^()]*)\)$/i.exec(text);
  if (!m) return null;
  const parts = m[2]
    .trim()
    .split(/[\s,/]+/)
    .filter((p) => p.length > 0);
  if (parts.length < 3 || parts.length > 4) return null;
  const alpha = alphaOf(parts[3]);
  if (alpha === null) return null;
  if (m[1].toLowerCase().startsWith("rgb")) {
    const rgb: number[] = [];
    for (const p of parts.slice(0, 3)) {
      const c = component(p);
      if (!c) return null;
      rgb.push(clampByte(c.pct ? (c.v / 100) * 255 : c.v));
    }
    return [rgb[0], rgb[1], rgb[2], alpha];
  }
  const hue = /^([+-]?(?:\d+\.?\d*|\.\d+))(deg)?$/i.exec(parts[0]);
  const sat = component(parts[1]);
  const light = component(parts[2]);
  if (!hue || !sat || !light) return null;
  const frac = (c: { v: number; pct: boolean }) => clamp01(c.pct ? c.v / 100 : c.v);
  const [r, g, b] = hslToRgb(mod(Number(hue[1]), 360), frac(sat), frac(light));
  return [clampByte(r), clampByte(g), clampByte(b), alpha];
}

/** Parses a CSS colour; anything unreadable is opaque magenta, so that a wrong colour shows instead of failing. */
export function parseColor(text: string): RGBA {
  const hit = parsed.get(text);
  if (hit) return hit;
  const t = text.trim();
  let value: RGBA | null;
  if (t.toLowerCase() === "transparent") value = TRANSPARENT;
  else if (t.startsWith("#")) value = hexForm(t);
  else value = functionalForm(t);
  const result = value ?? MAGENTA;
  parsed.set(text, result);
  return result;
}

const hex2 = (v: number) => clampByte(v).toString(16).padStart(2, "0");

/** "#rrggbb" when opaque, "#rrggbbaa" otherwise. */
export function toHex(r: number, g: number, b: number, a = 255): string {
  const base = "#" + hex2(r) + hex2(g) + hex2(b);
  return clampByte(a) === 255 ? base : base + hex2(a);
}

/** Standard RGB (0-255) to HSL (hue in degrees, saturation and lightness 0-1); a grey has hue 0. */
export function rgbToHsl(r: number, g: number, b: number): [number, number, number] {
  const rn = r / 255;
  const gn = g / 255;
  const bn = b / 255;
  const max = Math.max(rn, gn, bn);
  const min = Math.min(rn, gn, bn);
  const l = (max + min) / 2;
  if (max === min) return [0, 0, l];
  const d = max - min;
  const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  let h: number;
  if (max === rn) h = (gn - bn) / d + (gn < bn ? 6 : 0);
  else if (max === gn) h = (bn - rn) / d + 2;
  else h = (rn - gn) / d + 4;
  return [h * 60, s, l];
}

/** HSL back to RGB channels 0-255 (not rounded). */
export function hslToRgb(h: number, s: number, l: number): [number, number, number] {
  if (s === 0) return [l * 255, l * 255, l * 255];
  const q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const p = 2 * l - q;
  const hk = h / 360;
  const channel = (t: number) => {
    const u = t < 0 ? t + 1 : t > 1 ? t - 1 : t;
    if (u < 1 / 6) return p + (q - p) * 6 * u;
    if (u < 1 / 2) return q;
    if (u < 2 / 3) return p + (q - p) * (2 / 3 - u) * 6;
    return p;
  };
  return [channel(hk + 1 / 3) * 255, channel(hk) * 255, channel(hk - 1 / 3) * 255];
}

function turnHue(h: number, target: number, most: number): number {
  const diff = mod(target - h + 540, 360) - 180;
  if (Math.abs(diff) < most) return target;
  return mod(h + Math.sign(diff) * most, 360);
}

const shades = new Map<string, string>();

/** Moves lightness by t and turns the hue: shadows go cool (towards 235°), highlights warm (towards 48°). */
export function shade(colour: string, t: number): string {
  if (t === 0) return colour;
  const key = colour + "|" + t;
  const hit = shades.get(key);
  if (hit !== undefined) return hit;
  const [r, g, b, a] = parseColor(colour);
  let [h, s, l] = rgbToHsl(r, g, b);
  const d = Math.abs(t);
  const k = Math.min(1, 2 * s + 0.2);
  if (t < 0) {
    h = turnHue(h, 235, d * 55 * k);
    s += d * 0.12;
  } else {
    h = turnHue(h, 48, d * 35 * k);
    s -= d * 0.05;
  }
  l += t;
  const [nr, ng, nb] = hslToRgb(h, clamp01(s), clamp01(l));
  const out = toHex(nr, ng, nb, a);
  shades.set(key, out);
  return out;
}

/** Per-channel blend, alpha included, with t clamped to 0-1. */
export function mix(a: string, b: string, t: number): string {
  const ca = parseColor(a);
  const cb = parseColor(b);
  const u = clamp01(t);
  return toHex(
    ca[0] + (cb[0] - ca[0]) * u,
    ca[1] + (cb[1] - ca[1]) * u,
    ca[2] + (cb[2] - ca[2]) * u,
    ca[3] + (cb[3] - ca[3]) * u,
  );
}

export function luminance(colour: string): number {
  const [r, g, b] = parseColor(colour);
  return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
}

export interface ShadeRamp {
  hi: string;
  lt: string;
  base: string;
  dk: string;
  dd: string;
}

const ramps = new Map<string, ShadeRamp>();

export function ramp(colour: string, step = 0.08): ShadeRamp {
  const key = colour + "|" + step;
  const hit = ramps.get(key);
  if (hit) return hit;
  const r: ShadeRamp = {
    hi: shade(colour, 2 * step),
    lt: shade(colour, step),
    base: colour,
    dk: shade(colour, -step),
    dd: shade(colour, -2 * step),
  };
  ramps.set(key, r);
  return r;
}

const outlineColours = new Map<number, RGBA>();

/** The outline colour next to a pixel: a cool, dark version of it pulled towards ink blue. */
export function outlineColor(r: number, g: number, b: number): RGBA {
  const packed = (r << 16) | (g << 8) | b;
  const hit = outlineColours.get(packed);
  if (hit) return hit;
  const value = parseColor(mix(shade(toHex(r, g, b), -0.45), "#272b3b", 0.7));
  outlineColours.set(packed, value);
  return value;
}

// ---------------------------------------------------------------------------------------------------------
// The pixel buffer.

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export type Palette = Readonly<Record<string, string | undefined>>;

export class PixelBuffer {
  readonly w: number;
  readonly h: number;
  readonly data: Uint8ClampedArray;
  ox = 0;
  oy = 0;

  constructor(w: number, h: number) {
    this.w = Math.max(0, Math.floor(w));
    this.h = Math.max(0, Math.floor(h));
    this.data = new Uint8ClampedArray(this.w * this.h * 4);
  }

  /** Blends a colour over a pixel in raw buffer coordinates. */
  private blendRaw(px: number, py: number, r: number, g: number, b: number, alpha: number): void {
    if (px < 0 || py < 0 || px >= this.w || py >= this.h || alpha <= 0) return;
    const i = (py * this.w + px) * 4;
    const d = this.data;
    if (alpha >= 255) {
      d[i] = r;
      d[i + 1] = g;
      d[i + 2] = b;
      d[i + 3] = 255;
      return;
    }
    const a = alpha / 255;
    const bb = d[i + 3] / 255;
    const u = a + bb * (1 - a);
    const k = bb * (1 - a);
    d[i] = (r * a + d[i] * k) / u;
    d[i + 1] = (g * a + d[i + 1] * k) / u;
    d[i + 2] = (b * a + d[i + 2] * k) / u;
    d[i + 3] = u * 255;
  }

  private underRaw(px: number, py: number, r: number, g: number, b: number, alpha: number): void {
    if (px < 0 || py < 0 || px >= this.w || py >= this.h || alpha <= 0) return;
    const i = (py * this.w + px) * 4;
    const d = this.data;
    const dst = d[i + 3] / 255;
    if (dst >= 1) return;
    const f = (alpha / 255) * (1 - dst);
    const p = dst + f;
    d[i] = (d[i] * dst + r * f) / p;
    d[i + 1] = (d[i + 1] * dst + g * f) / p;
    d[i + 2] = (d[i + 2] * dst + b * f) / p;
    d[i + 3] = p * 255;
  }

  set(x: number, y: number, colour: string | null | undefined): void {
    if (!colour) return;
    const c = parseColor(colour);
    this.blendRaw(Math.floor(x) + this.ox, Math.floor(y) + this.oy, c[0], c[1], c[2], c[3]);
  }

  /** Writes four bytes without blending. */
  put(x: number, y: number, rgba: RGBA): void {
    const px = Math.floor(x) + this.ox;
    const py = Math.floor(y) + this.oy;
    if (px < 0 || py < 0 || px >= this.w || py >= this.h) return;
    const i = (py * this.w + px) * 4;
    this.data[i] = rgba[0];
    this.data[i + 1] = rgba[1];
    this.data[i + 2] = rgba[2];
    this.data[i + 3] = rgba[3];
  }

  /** Paints behind what is there, so that shadows never darken the object itself. */
  under(x: number, y: number, colour: string | null | undefined): void {
    if (!colour) return;
    const c = parseColor(colour);
    this.underRaw(Math.floor(x) + this.ox, Math.floor(y) + this.oy, c[0], c[1], c[2], c[3]);
  }

  /** The raw RGBA of a pixel (buffer coordinates shifted by the origin), transparent outside. */
  get(x: number, y: number): RGBA {
    const px = Math.floor(x) + this.ox;
    const py = Math.floor(y) + this.oy;
    if (px < 0 || py < 0 || px >= this.w || py >= this.h) return TRANSPARENT;
    const i = (py * this.w + px) * 4;
    return [this.data[i], this.data[i + 1], this.data[i + 2], this.data[i + 3]];
  }

  alphaAt(x: number, y: number): number {
    return this.get(x, y)[3];
  }

  clear(x: number, y: number): void {
    this.put(x, y, TRANSPARENT);
  }

  clearRect(x: number, y: number, w: number, h: number): void {
    for (let j = 0; j < h; j++) for (let i = 0; i < w; i++) this.clear(x + i, y + j);
  }

  rect(x: number, y: number, w: number, h: number, colour: string | null | undefined): void {
    if (!colour || w <= 0 || h <= 0) return;
    const x0 = Math.floor(x);
    const y0 = Math.floor(y);
    for (let j = 0; j < h; j++) for (let i = 0; i < w; i++) this.set(x0 + i, y0 + j, colour);
  }

  hline(x0: number, x1: number, y: number, colour: string | null | undefined): void {
    const a = Math.min(x0, x1);
    const b = Math.max(x0, x1);
    for (let x = a; x <= b; x++) this.set(x, y, colour);
  }

  vline(x: number, y0: number, y1: number, colour: string | null | undefined): void {
    const a = Math.min(y0, y1);
    const b = Math.max(y0, y1);
    for (let y = a; y <= b; y++) this.set(x, y, colour);
  }

  line(x0: number, y0: number, x1: number, y1: number, colour: string | null | undefined, width = 1): void {
    if (!colour) return;
    let x = Math.round(x0);
    let y = Math.round(y0);
    const ex = Math.round(x1);
    const ey = Math.round(y1);
    const dx = Math.abs(ex - x);
    const dy = -Math.abs(ey - y);
    const sx = x < ex ? 1 : -1;
    const sy = y < ey ? 1 : -1;
    let err = dx + dy;
    for (;;) {
      if (width > 1) this.rect(x, y, width, width, colour);
      else this.set(x, y, colour);
      if (x === ex && y === ey) break;
      const e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y += sy;
      }
    }
  }

  private ellipsePixels(
    cx: number,
    cy: number,
    rx: number,
    ry: number,
    visit: (x: number, y: number, d: number) => void,
  ) {
    if (!(rx > 0) || !(ry > 0)) return;
    for (let y = Math.floor(cy - ry); y <= Math.ceil(cy + ry); y++) {
      for (let x = Math.floor(cx - rx); x <= Math.ceil(cx + rx); x++) {
        const nx = (x + 0.5 - cx) / rx;
        const ny = (y + 0.5 - cy) / ry;
        const d = nx * nx + ny * ny;
        if (d <= 1) visit(x, y, d);
      }
    }
  }

  ellipse(cx: number, cy: number, rx: number, ry: number, colour: string | null | undefined): void {
    if (!colour) return;
    this.ellipsePixels(cx, cy, rx, ry, (x, y) => this.set(x, y, colour));
  }

  shadow(cx: number, cy: number, rx: number, ry: number, colour = "#1c2034", alpha = 0.22): void {
    const [r, g, b] = parseColor(colour);
    const outer = clampByte(alpha * 255);
    const core = clampByte(Math.min(1, alpha * 1.35) * 255);
    this.ellipsePixels(cx, cy, rx, ry, (x, y, d) =>
      this.underRaw(x + this.ox, y + this.oy, r, g, b, d < 0.45 ? core : outer),
    );
  }

  /** Paints a character grid; "." and " " are transparent, a character without a palette entry is skipped. */
  stamp(rows: readonly string[], x: number, y: number, palette: Palette, mirror = false): void {
    for (let r = 0; r < rows.length; r++) {
      const row = rows[r];
      for (let c = 0; c < row.length; c++) {
        const ch = row[c];
        if (ch === "." || ch === " ") continue;
        const colour = palette[ch];
        if (!colour) continue;
        this.set(x + (mirror ? row.length - 1 - c : c), y + r, colour);
      }
    }
  }

  /** Blends every non-transparent pixel of another buffer at (x, y), optionally mirrored. */
  draw(source: PixelBuffer, x: number, y: number, mirror = false): void {
    const s = source.data;
    const bx = Math.floor(x) + this.ox;
    const by = Math.floor(y) + this.oy;
    for (let j = 0; j < source.h; j++) {
      for (let i = 0; i < source.w; i++) {
        const k = (j * source.w + i) * 4;
        if (s[k + 3] === 0) continue;
        const tx = bx + (mirror ? source.w - 1 - i : i);
        this.blendRaw(tx, by + j, s[k], s[k + 1], s[k + 2], s[k + 3]);
      }
    }
  }

  flipped(): PixelBuffer {
    const out = new PixelBuffer(this.w, this.h);
    out.ox = this.ox;
    out.oy = this.oy;
    for (let j = 0; j < this.h; j++) {
      for (let i = 0; i < this.w; i++) {
        const a = (j * this.w + i) * 4;
        const b = (j * this.w + (this.w - 1 - i)) * 4;
        out.data[b] = this.data[a];
        out.data[b + 1] = this.data[a + 1];
        out.data[b + 2] = this.data[a + 2];
        out.data[b + 3] = this.data[a + 3];
      }
    }
    return out;
  }

  /** A new buffer with the pixels of a rectangle in raw buffer coordinates (outside is transparent). */
  crop(x: number, y: number, w: number, h: number): PixelBuffer {
    const out = new PixelBuffer(w, h);
    for (let j = 0; j < out.h; j++) {
      const sy = y + j;
      if (sy < 0 || sy >= this.h) continue;
      for (let i = 0; i < out.w; i++) {
        const sx = x + i;
        if (sx < 0 || sx >= this.w) continue;
        const a = (sy * this.w + sx) * 4;
        const b = (j * out.w + i) * 4;
        out.data[b] = this.data[a];
        out.data[b + 1] = this.data[a + 1];
        out.data[b + 2] = this.data[a + 2];
        out.data[b + 3] = this.data[a + 3];
      }
    }
    return out;
  }

  /**
   * The one-pixel dark outline: over a snapshot, every pixel below alpha 160 next to (4-neighbourhood) one at
   * 160 or more takes the outline colour of the darkest such neighbour and becomes opaque.
   */
  outline(region?: Rect): void {
    const { w, h } = this;
    const snap = this.data.slice();
    const x0 = region ? Math.max(0, Math.floor(region.x) + this.ox) : 0;
    const y0 = region ? Math.max(0, Math.floor(region.y) + this.oy) : 0;
    const x1 = region ? Math.min(w, Math.floor(region.x) + this.ox + region.w) : w;
    const y1 = region ? Math.min(h, Math.floor(region.y) + this.oy + region.h) : h;
    const offsets: ReadonlyArray<readonly [number, number]> = [
      [0, -1],
      [-1, 0],
      [1, 0],
      [0, 1],
    ];
    for (let y = y0; y < y1; y++) {
      for (let x = x0; x < x1; x++) {
        const i = (y * w + x) * 4;
        if (snap[i + 3] >= 160) continue;
        let best = -1;
        let dark = Infinity;
        for (const [dx, dy] of offsets) {
          const nx = x + dx;
          const ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          const k = (ny * w + nx) * 4;
          if (snap[k + 3] < 160) continue;
          const v = 0.3 * snap[k] + 0.59 * snap[k + 1] + 0.11 * snap[k + 2];
          if (v < dark) {
            dark = v;
            best = k;
          }
        }
        if (best < 0) continue;
        const c = outlineColor(snap[best], snap[best + 1], snap[best + 2]);
        this.data[i] = c[0];
        this.data[i + 1] = c[1];
        this.data[i + 2] = c[2];
        this.data[i + 3] = 255;
      }
    }
  }

  /** The smallest rectangle (raw coordinates) holding every pixel with alpha above 0, or null. */
  bounds(): Rect | null {
    let minX = this.w;
    let minY = this.h;
    let maxX = -1;
    let maxY = -1;
    for (let y = 0; y < this.h; y++) {
      for (let x = 0; x < this.w; x++) {
        if (this.data[(y * this.w + x) * 4 + 3] === 0) continue;
        if (x < minX) minX = x;
        if (x > maxX) maxX = x;
        if (y < minY) minY = y;
        if (y > maxY) maxY = y;
      }
    }
    if (maxX < 0) return null;
    return { x: minX, y: minY, w: maxX - minX + 1, h: maxY - minY + 1 };
  }

  countOpaque(): number {
    let n = 0;
    for (let i = 3; i < this.data.length; i += 4) if (this.data[i] > 0) n++;
    return n;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Sprites and caches.

export interface Sprite {
  canvas: ArtCanvas;
  ax: number;
  ay: number;
  rects?: Record<string, Rect>;
  /**
   * The rectangle of pixels with alpha above 16, measured from the pixel buffer when the sprite is built (null
   * when there are none), so that nobody has to read pixels back from the canvas or key a map by canvas.
   */
  bounds: Rect | null;
  /** Per named rectangle, the mean luminance (0-255) of its pixels with alpha 128 or more (a sign's darkness). */
  rectLuma?: Record<string, number>;
}

/** Writes a buffer into a new canvas of at least 1 × 1; a failing conversion leaves the canvas blank. */
export function bufferToCanvas(buf: PixelBuffer, factory: CanvasFactory): ArtCanvas {
  const canvas = factory(Math.max(1, buf.w), Math.max(1, buf.h));
  if (buf.w === 0 || buf.h === 0) return canvas;
  try {
    const ctx = canvas.getContext("2d");
    if (!ctx) return canvas;
    const image = ctx.createImageData(buf.w, buf.h);
    image.data.set(buf.data);
    ctx.putImageData(image, 0, 0);
  } catch {
    // A blank canvas of the right size draws nothing, which is what a failed sprite should do.
  }
  return canvas;
}

/** The rectangle (raw coordinates) of the pixels whose alpha is above a threshold, or null. */
export function alphaBounds(buf: PixelBuffer, above = 16): Rect | null {
  let minX = buf.w;
  let minY = buf.h;
  let maxX = -1;
  let maxY = -1;
  for (let y = 0; y < buf.h; y++) {
    for (let x = 0; x < buf.w; x++) {
      if (buf.data[(y * buf.w + x) * 4 + 3] <= above) continue;
      if (x < minX) minX = x;
      if (x > maxX) maxX = x;
      if (y < minY) minY = y;
      if (y > maxY) maxY = y;
    }
  }
  return maxX < 0 ? null : { x: minX, y: minY, w: maxX - minX + 1, h: maxY - minY + 1 };
}

/** Mean luminance (0.2126 R + 0.7152 G + 0.0722 B) of a rectangle's pixels with alpha 128 or more; 255 if none. */
export function meanLuma(buf: PixelBuffer, r: Rect): number {
  let sum = 0;
  let n = 0;
  for (let y = Math.max(0, r.y); y < Math.min(buf.h, r.y + r.h); y++) {
    for (let x = Math.max(0, r.x); x < Math.min(buf.w, r.x + r.w); x++) {
      const i = (y * buf.w + x) * 4;
      if (buf.data[i + 3] < 128) continue;
      sum += 0.2126 * buf.data[i] + 0.7152 * buf.data[i + 1] + 0.0722 * buf.data[i + 2];
      n++;
    }
  }
  return n ? sum / n : 255;
}

export function toSprite(
  buf: PixelBuffer,
  ax: number,
  ay: number,
  factory: CanvasFactory,
  rects?: Record<string, Rect>,
): Sprite {
  const sprite: Sprite = { canvas: bufferToCanvas(buf, factory), ax, ay, bounds: alphaBounds(buf) };
  if (rects) {
    sprite.rects = rects;
    sprite.rectLuma = Object.fromEntries(Object.entries(rects).map(([name, r]) => [name, meanLuma(buf, r)]));
  }
  return sprite;
}

/** Crops a buffer to its opaque bounds, moving the anchor and the named rectangles with it. */
export function cropToBounds(
  buf: PixelBuffer,
  ax: number,
  ay: number,
  rects?: Record<string, Rect>,
): { buf: PixelBuffer; ax: number; ay: number; rects?: Record<string, Rect> } {
  const b = buf.bounds();
  if (!b) return { buf: new PixelBuffer(0, 0), ax, ay, rects };
  const moved = rects
    ? Object.fromEntries(Object.entries(rects).map(([k, r]) => [k, { x: r.x - b.x, y: r.y - b.y, w: r.w, h: r.h }]))
    : undefined;
  return { buf: buf.crop(b.x, b.y, b.w, b.h), ax: ax - b.x, ay: ay - b.y, rects: moved };
}

/**
 * A map with a size limit: a miss on a full map empties it completely (no per-entry bookkeeping). `release`,
 * when given, is called for each value dropped by a wipe, so that canvases nobody else holds give back their
 * pixels at once instead of waiting for the collector.
 */
export class SpriteCache<V> {
  readonly limit: number;
  readonly map = new Map<string, V>();
  private readonly release?: (value: V) => void;

  constructor(limit: number, release?: (value: V) => void) {
    this.limit = Math.max(1, Math.floor(limit));
    this.release = release;
  }

  get(key: string, make: () => V): V {
    const hit = this.map.get(key);
    if (hit !== undefined || this.map.has(key)) return hit as V;
    if (this.map.size >= this.limit) this.wipe();
    const value = make();
    this.map.set(key, value);
    return value;
  }

  wipe(): void {
    if (this.release) for (const v of this.map.values()) this.release(v);
    this.map.clear();
  }

  get size(): number {
    return this.map.size;
  }
}

/** Gives a canvas's pixels back: a zero-sized canvas holds no backing store. */
export function releaseCanvas(canvas: ArtCanvas): void {
  try {
    canvas.width = 0;
    canvas.height = 0;
  } catch {
    // A canvas that refuses to shrink is left to the collector.
  }
}
