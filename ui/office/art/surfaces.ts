// The office's surfaces: procedural floors anchored to world coordinates (so neighbouring rectangles join
// without a seam), woven rugs, wall faces, wall tops, low south walls, and the palette of each project room.

import {
  type RGBA,
  PixelBuffer,
  bufferToCanvas,
  hash3,
  hash4,
  mix,
  mod,
  mulberry32,
  objectStream,
  parseColor,
  ramp,
  shade,
  valueNoise,
} from "./core";
import type { ArtEnv } from "./env";
import type { ArtCanvas, ArtContext } from "./surface";

export const FLOOR_KINDS = [
  "wood",
  "concrete",
  "marble",
  "sidewalk",
  "tile_check",
  "tile_white",
  "grass",
  "street",
] as const;
export type FloorKind = (typeof FLOOR_KINDS)[number];

export const WALL_PATTERNS = ["plain", "stripes", "tiles", "wood_panel", "brick", "glass", "marble"] as const;
export type WallPattern = (typeof WALL_PATTERNS)[number];

export interface WallStyle {
  base: string;
  trim?: string;
  pattern?: string;
  exterior?: boolean;
}

export interface Doorway {
  x: number;
  w: number;
}

export interface RoomTheme {
  carpet: string;
  carpet2: string;
  wall: { base: string; trim: string; pattern: WallPattern };
  accent: string;
  deskVariant: string;
  chairVariant: string;
}

const CHUNK = 128;
const U32 = 4294967296;

// ---------------------------------------------------------------------------------------------------------
// Floors.

let woodTones: RGBA[][] | null = null;
function woodToneSets(): RGBA[][] {
  if (!woodTones) {
    woodTones = ["#c99668", "#c48f61", "#cf9f72", "#c6925f"].map((c) =>
      [0, 0.03, -0.075, -0.03, -0.1, 0.03, -0.12].map((t) => parseColor(shade(c, t))),
    );
  }
  return woodTones;
}

function woodPixel(X: number, Y: number, seed: number): RGBA {
  const o = Math.floor(Y / 4);
  const s = Y - 4 * o;
  const c = hash4(o, 0, 1, seed) % 48;
  const u = mod(X + c, 48);
  const l = Math.floor((X + c) / 48);
  const d = hash4(o, l, 2, seed);
  const tones = woodToneSets()[d % 4];
  let tone: number;
  if (u === 0) tone = 4;
  else if (s === 3) tone = 2;
  else if (s === 0) tone = u === 1 ? 5 : 1;
  else if (s === 2 && u === 10 + ((d >>> 12) % 20) && (d >>> 20) % 5 === 0) tone = 6;
  else if (s === 1 + ((d >>> 5) % 2) && (u + (d >>> 8)) % 23 < 7) tone = 3;
  else if (u === 1) tone = 5;
  else tone = 0;
  return tones[tone];
}

interface ConcreteTones {
  joint: RGBA;
  specks: [RGBA, RGBA];
  ramp: RGBA[];
  lit: RGBA[];
}
let concreteTones: ConcreteTones | null = null;
function concreteSet(): ConcreteTones {
  if (!concreteTones) {
    const steps = Array.from({ length: 16 }, (_, i) => mix("#d6d9dc", "#e4e6e8", i / 15));
    concreteTones = {
      joint: parseColor("#c8cdd2"),
      specks: [parseColor("#cdd1d5"), parseColor("#eceeef")],
      ramp: steps.map(parseColor),
      lit: steps.map((c) => parseColor(shade(c, 0.02))),
    };
  }
  return concreteTones;
}

function concretePixel(X: number, Y: number, seed: number): RGBA {
  const t = concreteSet();
  const mx = mod(X, 32);
  const my = mod(Y, 32);
  if (mx === 31 || my === 31) return t.joint;
  const k = hash4(X, Y, 3, seed) % 61;
  if (k === 0 || k === 1) return t.specks[k];
  const tone = Math.min(15, Math.floor((0.6 * valueNoise(X, Y, 26, seed) + 0.4 * valueNoise(X, Y, 7, seed + 3)) * 16));
  return mx === 0 || my === 0 ? t.lit[tone] : t.ramp[tone];
}

let marbleTones: { joint: RGBA; vein: RGBA; veinLight: RGBA; ramp: RGBA[] } | null = null;
function marblePixel(X: number, Y: number, seed: number): RGBA {
  if (!marbleTones) {
    marbleTones = {
      joint: parseColor("#d6d3ce"),
      vein: parseColor("#cfd2d7"),
      veinLight: parseColor("#e2e3e6"),
      ramp: Array.from({ length: 16 }, (_, i) => parseColor(mix("#ebe8e3", "#f5f3f0", i / 15))),
    };
  }
  const t = marbleTones;
  if (mod(X, 32) === 31 || mod(Y, 32) === 31) return t.joint;
  // Tiles are counted by floor division, so tiles west of zero are 32 pixels wide like every other.
  const c = hash4(Math.floor(X / 32), Math.floor(Y / 32), 4, seed);
  const l = (c % 1000) / 1000;
  if ((c >>> 12) % 5 < 2) {
    const v = Math.sin(0.08 * X + (0.14 + 0.1 * l) * Y + 2.4 * valueNoise(X, Y, 14, seed + 12) + 6.28 * l);
    if (v > 0.997) return t.vein;
    if (v > 0.986) return t.veinLight;
  }
  return t.ramp[Math.min(15, Math.floor(16 * valueNoise(X, Y, 20, seed + 11)))];
}

let sidewalkTones: Array<{ base: RGBA; joint: RGBA; light: RGBA; crack: RGBA }> | null = null;
function sidewalkPixel(X: number, Y: number, seed: number): RGBA {
  if (!sidewalkTones) {
    sidewalkTones = ["#d3cdc2", "#cfc8bc", "#d8d2c8"].map((c) => ({
      base: parseColor(c),
      joint: parseColor("#b8b1a5"),
      light: parseColor(shade(c, 0.03)),
      crack: parseColor(shade(c, -0.05)),
    }));
  }
  const row = Math.floor(Y / 8);
  const shift = mod(row, 2) === 1 ? 8 : 0;
  const u = mod(X + shift, 16);
  const d = mod(Y, 8);
  const t = sidewalkTones[hash4(Math.floor((X + shift) / 16), row, 5, seed) % 3];
  if (d === 7 || u === 15) return t.joint;
  if (d === 0 || u === 0) return t.light;
  if (hash4(X, Y, 6, seed) % 41 === 0) return t.crack;
  return t.base;
}

const PER_PIXEL: Partial<Record<string, (X: number, Y: number, seed: number) => RGBA>> = {
  wood: woodPixel,
  concrete: concretePixel,
  marble: marblePixel,
  sidewalk: sidewalkPixel,
};

/** Paints one 16 × 16 tile of a tile kind at (px, py) in the buffer; tx, ty are world tile coordinates. */
function paintTile(buf: PixelBuffer, kind: string, px: number, py: number, tx: number, ty: number, seed: number): void {
  const r = (k: number) => hash4(tx, ty, k, seed) / U32;
  switch (kind) {
    case "tile_check": {
      for (let sr = 0; sr < 2; sr++) {
        for (let sc = 0; sc < 2; sc++) {
          const base = mod(sc + sr + tx + ty, 2) === 0 ? "#d2d8de" : "#f2ede4";
          const x0 = px + 8 * sc;
          const y0 = py + 8 * sr;
          buf.rect(x0, y0, 8, 8, base);
          buf.hline(x0, x0 + 6, y0, shade(base, 0.02));
          buf.hline(x0, x0 + 7, y0 + 7, shade(base, -0.045));
          buf.vline(x0 + 7, y0, y0 + 7, shade(base, -0.045));
          if (r(sc + 2 * sr) < 0.3)
            buf.set(x0 + 2 + Math.floor(4 * r(5)), y0 + 2 + Math.floor(4 * r(6)), shade(base, -0.02));
        }
      }
      return;
    }
    case "tile_white": {
      buf.rect(px, py, 16, 16, "#eef2f5");
      for (const g of [7, 15]) {
        buf.hline(px, px + 15, py + g, "#d3dae1");
        buf.vline(px + g, py, py + 15, "#d3dae1");
      }
      for (const sy of [0, 8]) {
        for (const sx of [0, 8]) {
          buf.hline(px + sx, px + sx + 2, py + sy, "#fbfcfd");
        }
      }
      if (r(1) < 0.4) buf.set(px + 2 + Math.floor(4 * r(2)), py + 2 + Math.floor(10 * r(3)), "#e4eaef");
      return;
    }
    case "grass": {
      const g = ramp("#6cab57", 0.045);
      const base = mix(g.dk, g.lt, valueNoise(16 * tx, 16 * ty, 48, seed + 5));
      buf.rect(px, py, 16, 16, base);
      const rnd = mulberry32(hash4(tx, ty, 7, seed));
      for (let i = 0; i < 12; i++) {
        const bx = Math.floor(rnd() * 16);
        const by = 1 + Math.floor(rnd() * 15);
        const up = rnd() < 0.5;
        buf.set(px + bx, py + by, shade(base, up ? 0.05 : -0.05));
        if (i % 2 === 0) buf.set(px + bx, py + by - 1, shade(base, up ? 0.08 : -0.01));
      }
      for (let i = 0; i < 2; i++) {
        const cx = 1 + Math.floor(rnd() * 14);
        const cy = 2 + Math.floor(rnd() * 13);
        buf.set(px + cx, py + cy, g.dd);
        buf.set(px + cx - 1, py + cy, g.dk);
        buf.set(px + cx + 1, py + cy, g.dk);
        buf.set(px + cx, py + cy - 1, g.lt);
      }
      if (r(99) < 0.12) {
        const petals = ["#ffffff", "#f7d154", "#f28fb0", "#b9a2f0"][Math.floor(r(98) * 4)];
        const fx = px + 2 + Math.floor(r(97) * 12);
        const fy = py + 2 + Math.floor(r(96) * 12);
        buf.set(fx - 1, fy, petals);
        buf.set(fx + 1, fy, petals);
        buf.set(fx, fy - 1, petals);
        buf.set(fx, fy + 1, petals);
        buf.set(fx, fy, "#f2c14e");
      }
      return;
    }
    case "street": {
      buf.rect(px, py, 16, 16, mix("#4b4f58", "#565a63", valueNoise(16 * tx, 16 * ty, 64, seed + 9)));
      const rnd = mulberry32(hash4(tx, ty, 8, seed));
      for (let i = 0; i < 14; i++) {
        const colour = rnd() < 0.5 ? "#5f636c" : "#43464e";
        buf.set(px + Math.floor(rnd() * 16), py + Math.floor(rnd() * 16), colour);
      }
      return;
    }
    default:
      buf.rect(px, py, 16, 16, "#dcdedf");
  }
}

/** Paints the 128 × 128 world chunk (col, row) of a floor kind. */
export function paintFloorChunk(kind: string, seed: number, col: number, row: number): PixelBuffer {
  const buf = new PixelBuffer(CHUNK, CHUNK);
  const X0 = col * CHUNK;
  const Y0 = row * CHUNK;
  const pixel = PER_PIXEL[kind];
  if (pixel) {
    for (let y = 0; y < CHUNK; y++) for (let x = 0; x < CHUNK; x++) buf.put(x, y, pixel(X0 + x, Y0 + y, seed));
    return buf;
  }
  for (let r = 0; r < 8; r++)
    for (let c = 0; c < 8; c++) paintTile(buf, kind, 16 * c, 16 * r, 8 * col + c, 8 * row + r, seed);
  return buf;
}

export function floorChunk(env: ArtEnv, kind: string, seed: number, col: number, row: number): ArtCanvas {
  const key = ["f", kind, seed, "", "", col, row].join("|");
  return env.caches.floors.get(key, () => bufferToCanvas(paintFloorChunk(kind, seed, col, row), env.canvas));
}

/** Paints a floor rectangle (world pixels) from the world chunks it touches. */
export function drawFloor(
  env: ArtEnv,
  ctx: ArtContext,
  kind: string,
  x: number,
  y: number,
  w: number,
  h: number,
  opts: { seed?: number } = {},
): void {
  if (!(w > 0) || !(h > 0)) return;
  const seed = Math.floor(opts.seed ?? 0);
  const c0 = Math.floor(x / CHUNK);
  const c1 = Math.ceil((x + w) / CHUNK) - 1;
  const r0 = Math.floor(y / CHUNK);
  const r1 = Math.ceil((y + h) / CHUNK) - 1;
  for (let row = r0; row <= r1; row++) {
    for (let col = c0; col <= c1; col++) {
      const cx = col * CHUNK;
      const cy = row * CHUNK;
      const ix0 = Math.max(x, cx);
      const iy0 = Math.max(y, cy);
      const ix1 = Math.min(x + w, cx + CHUNK);
      const iy1 = Math.min(y + h, cy + CHUNK);
      if (ix1 <= ix0 || iy1 <= iy0) continue;
      const chunk = floorChunk(env, kind, seed, col, row);
      ctx.drawImage(chunk, ix0 - cx, iy0 - cy, ix1 - ix0, iy1 - iy0, ix0, iy0, ix1 - ix0, iy1 - iy0);
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Rugs.

export function paintRug(w: number, h: number, colour: string, seed: number): PixelBuffer {
  const W = Math.max(4, Math.round(w));
  const H = Math.max(4, Math.round(h));
  const buf = new PixelBuffer(W, H);
  const r = ramp(colour, 0.06);
  buf.rect(1, 0, W - 2, H, r.dk);
  buf.rect(2, 1, W - 4, H - 2, r.base);
  for (let y = 2; y <= H - 3; y += 2) {
    buf.set(0, y, "#efe6d2");
    buf.set(W - 1, y, "#efe6d2");
  }
  if (W > 6 && H > 4) {
    buf.hline(3, W - 4, 2, r.hi);
    buf.hline(3, W - 4, H - 3, r.hi);
    buf.vline(3, 2, H - 3, r.hi);
    buf.vline(W - 4, 2, H - 3, r.hi);
  }
  const pattern = Math.abs(Math.floor(seed)) % 3;
  const stripe = shade(r.lt, 0.03);
  for (let y = 3; y <= H - 4; y++) {
    for (let x = 4; x <= W - 5; x++) {
      let c: string;
      if (pattern === 0) {
        const m = (Math.abs(mod(x + 3, 8) - 4) + Math.abs(mod(y + 3, 8) - 4)) % 8;
        c = m === 4 ? r.base : m === 0 ? r.hi : r.lt;
      } else if (pattern === 1) {
        const fr = (y - 3) % 6;
        c = fr === 0 ? r.base : fr === 3 ? stripe : r.lt;
      } else {
        c = (7 * x + 13 * y) % 11 === 0 ? r.base : r.lt;
      }
      buf.set(x, y, c);
    }
  }
  for (const [cx, cy] of [
    [1, 0],
    [W - 2, 0],
    [1, H - 1],
    [W - 2, H - 1],
  ]) {
    buf.clear(cx, cy);
  }
  return buf;
}

export function drawRug(
  env: ArtEnv,
  ctx: ArtContext,
  x: number,
  y: number,
  w: number,
  h: number,
  colour: string,
  seed: number,
): void {
  const W = Math.max(4, Math.round(w));
  const H = Math.max(4, Math.round(h));
  const canvas = env.caches.rugs.get([W, H, colour, seed].join("|"), () =>
    bufferToCanvas(paintRug(W, H, colour, seed), env.canvas),
  );
  ctx.drawImage(canvas, 0, 0, W, H, Math.round(x), Math.round(y), W, H);
}

// ---------------------------------------------------------------------------------------------------------
// Walls.

interface ResolvedStyle {
  base: string;
  trim: string;
  pattern: string;
  exterior: boolean;
  top: string;
  key: string;
}

export function resolveWallStyle(style: WallStyle): ResolvedStyle {
  const base = style.base;
  const trim = style.trim ?? shade(base, -0.16);
  const pattern = style.pattern ?? "plain";
  const exterior = !!style.exterior;
  return {
    base,
    trim,
    pattern,
    exterior,
    top: exterior ? mix("#4a4f5c", base, 0.1) : mix("#3d4356", base, 0.1),
    key: [base, trim, pattern, exterior ? 1 : 0].join("|"),
  };
}

/** The wall's top colour, as seen from above. */
export function wallTopColor(style: WallStyle): string {
  return resolveWallStyle(style).top;
}

const FACE_TOP = 4;
const FACE_ROWS = 25;

/** A wall segment's face being painted: its buffer, style, place along the wall and the colour of each row. */
interface WallFace {
  buf: PixelBuffer;
  s: ResolvedStyle;
  k: number;
  parity: number;
  rowColour: (e: number) => string;
}
type WallPatternPainter = (face: WallFace) => void;

const faceY = (e: number) => FACE_TOP + e;

const paintStripes: WallPatternPainter = ({ buf, rowColour }) => {
  for (let e = 0; e < FACE_ROWS; e++) {
    for (let x = 0; x < 16; x += 4) {
      buf.set(x, faceY(e), shade(rowColour(e), -0.035));
      buf.set(x + 1, faceY(e), shade(rowColour(e), -0.02));
    }
  }
};

const paintTiles: WallPatternPainter = ({ buf, rowColour }) => {
  for (let e = 0; e < FACE_ROWS; e++) {
    const course = Math.floor(e / 6);
    const inCourse = e % 6;
    const c = rowColour(e);
    if (inCourse === 5) {
      buf.hline(0, 15, faceY(e), shade(c, -0.09));
      continue;
    }
    if (inCourse === 0) buf.hline(0, 15, faceY(e), shade(c, 0.035));
    const offset = course % 2 === 1 ? 4 : 0;
    for (let x = offset; x < 16; x += 8) buf.set(x, faceY(e), shade(c, -0.09));
  }
};

const paintWoodPanel: WallPatternPainter = ({ buf, s }) => {
  const w = ramp(mix("#b98a5e", s.base, 0.15), 0.04);
  const top = 11;
  for (let e = top; e < FACE_ROWS; e++) buf.hline(0, 15, faceY(e), w.base);
  for (let e = top + 3; e < FACE_ROWS; e++) {
    for (let x = 0; x < 16; x += 4) {
      buf.set(x, faceY(e), w.dk);
      buf.set(x + 1, faceY(e), w.lt);
    }
  }
  buf.hline(0, 15, faceY(top), w.hi);
  buf.hline(0, 15, faceY(top + 1), w.lt);
  buf.hline(0, 15, faceY(top + 2), w.dk);
};

/** One brick of a course, from column `bx`, with the mortar joint after it. */
function paintBrick(buf: PixelBuffer, bx: number, y0: number, tone: string, mortar: string) {
  for (let row = 0; row < 3; row++) {
    const y = y0 + row;
    if (y >= FACE_TOP + FACE_ROWS) break;
    for (let x = bx; x < bx + 7; x++) if (x >= 0 && x < 16) buf.set(x, y, row === 0 ? shade(tone, 0.03) : tone);
  }
  const mx = bx + 7;
  for (let row = 0; row < 3; row++)
    if (mx >= 0 && mx < 16 && y0 + row < FACE_TOP + FACE_ROWS) buf.set(mx, y0 + row, mortar);
}

const paintBricks: WallPatternPainter = ({ buf, s, k, parity }) => {
  const b = ramp(s.base, 0.035);
  const mortar = mix(s.base, "#e9e4dc", 0.5);
  const rnd = objectStream(31 * k + parity, 43);
  for (let course = 0; course * 4 < FACE_ROWS; course++) {
    const y0 = faceY(course * 4);
    const shift = course % 2 === 1 ? 4 : 0;
    for (let bx = -8 + shift; bx < 16; bx += 8) {
      const tone = [b.lt, b.base, b.base, b.dk][Math.floor(rnd() * 4) % 4];
      paintBrick(buf, bx, y0, tone, mortar);
    }
    if (y0 + 3 < FACE_TOP + FACE_ROWS) buf.hline(0, 15, y0 + 3, mortar);
  }
};

const paintGlass: WallPatternPainter = ({ buf, parity }) => {
  buf.clearRect(0, FACE_TOP, 16, FACE_ROWS);
  buf.rect(0, FACE_TOP, 16, FACE_ROWS, "rgba(175,215,238,0.38)");
  buf.vline(0, FACE_TOP, FACE_TOP + FACE_ROWS - 1, "rgba(195,202,212,0.95)");
  buf.hline(0, 15, FACE_TOP, "rgba(255,255,255,0.45)");
  for (let e = 0; e < FACE_ROWS; e++) {
    const col = mod(5 * parity + 11 - e, 16);
    buf.set(col, faceY(e), "rgba(255,255,255,0.35)");
    buf.set(col + 1, faceY(e), "rgba(255,255,255,0.18)");
  }
};

const paintMarble: WallPatternPainter = ({ buf, s, k, parity }) => {
  const face = mix("#c9cdd3", s.base, 0.25);
  buf.rect(0, FACE_TOP, 16, FACE_ROWS, face);
  const rnd = objectStream(13 * k + parity, 77);
  const veins: Array<[number, string]> = [
    [2 + rnd() * 5, "rgba(250,250,252,0.55)"],
    [9 + rnd() * 5, "rgba(120,126,138,0.4)"],
  ];
  for (let e = 0; e < FACE_ROWS; e++) {
    for (const v of veins) {
      buf.set(Math.round(v[0]), faceY(e), v[1]);
      v[0] = Math.max(0, Math.min(15, v[0] + (rnd() - 0.35) * 1.4));
    }
  }
  for (let i = 0; i < 8; i++) {
    buf.set(Math.floor(rnd() * 16), faceY(Math.floor(rnd() * FACE_ROWS)), rnd() < 0.5 ? "#d8dbe0" : "#b8bdc6");
  }
  buf.hline(0, 15, faceY(12), "rgba(120,126,138,0.35)");
  if (parity === 1) buf.vline(15, FACE_TOP, FACE_TOP + FACE_ROWS - 1, "rgba(120,126,138,0.35)");
};

/** A plain face: bare inside, a few weathered specks outside. */
const paintPlain: WallPatternPainter = ({ buf, s, k, parity, rowColour }) => {
  if (!s.exterior) return;
  const rnd = objectStream(13 * k + parity, 91);
  for (let i = 0; i < 5; i++) {
    const x = Math.floor(rnd() * 16);
    const e = Math.floor(rnd() * FACE_ROWS);
    buf.set(x, faceY(e), shade(rowColour(e), rnd() < 0.5 ? 0.03 : -0.03));
  }
};

const WALL_PATTERN_PAINTERS: Readonly<Record<string, WallPatternPainter>> = {
  stripes: paintStripes,
  tiles: paintTiles,
  wood_panel: paintWoodPanel,
  brick: paintBricks,
  glass: paintGlass,
  marble: paintMarble,
};

/** The wall's top above the face and the skirting below it. */
function paintWallEdges(buf: PixelBuffer, s: ResolvedStyle, rowColour: (e: number) => string) {
  if (s.pattern !== "glass") buf.hline(0, 15, FACE_TOP, shade(rowColour(0), -0.06));
  for (let y = 0; y < 4; y++) buf.hline(0, 15, y, s.top);
  buf.hline(0, 15, 0, shade(s.top, 0.08));
  buf.hline(0, 15, 3, shade(s.top, -0.06));
  for (let y = 29; y < 32; y++) buf.hline(0, 15, y, s.trim);
  buf.hline(0, 15, 29, shade(s.trim, 0.08));
  buf.hline(0, 15, 31, shade(s.trim, -0.08));
}

/** One 16 × 32 segment of a north wall face. */
export function paintWallSegment(style: WallStyle, k: number, parity: number): PixelBuffer {
  const s = resolveWallStyle(style);
  const buf = new PixelBuffer(16, 32);
  const rowColour = (e: number) => shade(s.base, 0.02 - (0.035 * e) / FACE_ROWS);
  for (let e = 0; e < FACE_ROWS; e++) buf.hline(0, 15, FACE_TOP + e, rowColour(e));
  const pattern = Object.prototype.hasOwnProperty.call(WALL_PATTERN_PAINTERS, s.pattern)
    ? WALL_PATTERN_PAINTERS[s.pattern]
    : paintPlain;
  pattern({ buf, s, k, parity, rowColour });
  paintWallEdges(buf, s, rowColour);
  return buf;
}

/** The pieces of [x, x + w) left between doorways. */
export function wallPieces(x: number, w: number, doorways: readonly Doorway[] = []): Array<[number, number]> {
  let pieces: Array<[number, number]> = [[x, x + w]];
  for (const d of doorways) {
    const next: Array<[number, number]> = [];
    for (const [a, b] of pieces) {
      if (d.x + d.w <= a || d.x >= b) {
        next.push([a, b]);
        continue;
      }
      if (d.x > a) next.push([a, d.x]);
      if (d.x + d.w < b) next.push([d.x + d.w, b]);
    }
    pieces = next;
  }
  return pieces.sort((p, q) => p[0] - q[0]);
}

function fill(ctx: ArtContext, colour: string, x: number, y: number, w: number, h: number) {
  ctx.fillStyle = colour;
  ctx.fillRect(x, y, w, h);
}

function segmentCanvas(env: ArtEnv, style: WallStyle, i: number): ArtCanvas {
  const s = resolveWallStyle(style);
  const k = hash3(7, i, 0) % 4;
  const parity = mod(i, 2);
  return env.caches.walls.get(["w", s.key, k, parity].join("|"), () =>
    bufferToCanvas(paintWallSegment(style, k, parity), env.canvas),
  );
}

export function drawWallFace(
  env: ArtEnv,
  ctx: ArtContext,
  x: number,
  y: number,
  w: number,
  style: WallStyle,
  opts: { doorways?: readonly Doorway[] } = {},
): void {
  const s = resolveWallStyle(style);
  const end = x + w;
  for (const [a, b] of wallPieces(x, w, opts.doorways)) {
    for (let i = Math.floor(a / 16); i * 16 < b; i++) {
      const sx = Math.max(a, 16 * i) - 16 * i;
      const ex = Math.min(b, 16 * i + 16) - 16 * i;
      if (ex <= sx) continue;
      ctx.drawImage(segmentCanvas(env, style, i), sx, 0, ex - sx, 32, 16 * i + sx, y, ex - sx, 32);
    }
    if (b < end && b - a >= 2) {
      fill(ctx, shade(s.base, -0.14), b - 2, y + 4, 2, 28);
      fill(ctx, shade(s.top, -0.08), b - 1, y, 1, 4);
    }
    if (a > x && b - a >= 2) {
      fill(ctx, shade(s.base, 0.04), a, y + 4, 1, 28);
      fill(ctx, shade(s.base, -0.14), a + 1, y + 4, 1, 28);
      fill(ctx, shade(s.top, 0.06), a, y, 1, 4);
    }
  }
}

export function drawWallTop(ctx: ArtContext, x: number, y: number, w: number, h: number, style: WallStyle): void {
  if (!(w > 0) || !(h > 0)) return;
  const top = resolveWallStyle(style).top;
  fill(ctx, top, x, y, w, h);
  fill(ctx, shade(top, 0.08), x, y, w, 1);
  if (w > 2) fill(ctx, shade(top, 0.08), x, y, 1, h);
  if (h > 2) fill(ctx, shade(top, -0.06), x, y + h - 1, w, 1);
  if (w > 2) fill(ctx, shade(top, -0.06), x + w - 1, y, 1, h);
}

export function paintSouthSegment(style: WallStyle, n: number): PixelBuffer {
  const s = resolveWallStyle(style);
  const buf = new PixelBuffer(16, 16);
  for (let y = 0; y < 6; y++) buf.hline(0, 15, y, s.top);
  buf.hline(0, 15, 0, shade(s.top, 0.08));
  buf.hline(0, 15, 5, shade(s.top, -0.05));
  const face = shade(s.base, -0.05);
  for (let y = 6; y < 16; y++) buf.hline(0, 15, y, face);
  buf.hline(0, 15, 6, shade(face, -0.06));
  if (s.pattern === "brick" || s.exterior) {
    buf.hline(0, 15, 8, shade(face, -0.035));
    buf.hline(0, 15, 11, shade(face, -0.035));
  }
  buf.hline(0, 15, 14, shade(s.trim, 0.06));
  buf.hline(0, 15, 15, s.trim);
  if (n === 3) buf.set(15, 7, shade(face, -0.1));
  return buf;
}

export function drawSouthWall(
  env: ArtEnv,
  ctx: ArtContext,
  x: number,
  y: number,
  w: number,
  style: WallStyle,
  opts: { doorways?: readonly Doorway[] } = {},
): void {
  const s = resolveWallStyle(style);
  const end = x + w;
  for (const [a, b] of wallPieces(x, w, opts.doorways)) {
    for (let i = Math.floor(a / 16); i * 16 < b; i++) {
      const sx = Math.max(a, 16 * i) - 16 * i;
      const ex = Math.min(b, 16 * i + 16) - 16 * i;
      if (ex <= sx) continue;
      const n = mod(i, 4);
      const seg = env.caches.walls.get(["s", s.key, n].join("|"), () =>
        bufferToCanvas(paintSouthSegment(style, n), env.canvas),
      );
      ctx.drawImage(seg, sx, 0, ex - sx, 16, 16 * i + sx, y, ex - sx, 16);
    }
    if (b < end) fill(ctx, shade(s.top, -0.08), b - 1, y, 1, 16);
    if (a > x) fill(ctx, shade(s.top, 0.08), a, y, 1, 16);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Room themes.

const THEMES: readonly RoomTheme[] = [
  ["#c9d1dc", "#bdc6d3", "#eef1f4", "#9fb0c4", "plain", "#3f7fd8", "white", "blue"],
  ["#dbcfba", "#d0c2ab", "#f6f0e5", "#b99f7a", "stripes", "#ec8a3c", "wood", "black"],
  ["#c4cfbb", "#b8c5af", "#f1f3ea", "#93a487", "wood_panel", "#4cae6a", "wood", "green"],
  ["#cdc8de", "#c2bbd5", "#f3f1f8", "#a59cc4", "plain", "#8d66cf", "white", "gray"],
  ["#e4cdbe", "#dbc1b0", "#f8f1eb", "#c99a83", "plain", "#e2604f", "wood", "red"],
  ["#bfd9d2", "#b2cfc7", "#eef6f4", "#7fb3a6", "stripes", "#36b0b0", "white", "green"],
  ["#aab1bd", "#9fa7b4", "#e8eaee", "#6d7583", "brick", "#f2c14e", "dark", "black"],
  ["#e0cad2", "#d6bdc6", "#f9f2f4", "#c08ea0", "stripes", "#e47aa8", "white", "black"],
  ["#c0d2e7", "#b3c7e0", "#eef4fa", "#8aa6c8", "wood_panel", "#5b8fe0", "wood", "blue"],
  ["#d1c5b8", "#c5b8aa", "#f4efe8", "#8a6a52", "wood_panel", "#c9713f", "dark", "gray"],
].map(([carpet, carpet2, base, trim, pattern, accent, deskVariant, chairVariant]) => ({
  carpet,
  carpet2,
  wall: { base, trim, pattern: pattern as WallPattern },
  accent,
  deskVariant,
  chairVariant,
}));

export const ROOM_THEME_COUNT = THEMES.length;

/** A fresh copy of theme floor(seed) mod 10 (made non-negative). */
export function roomTheme(seed: number): RoomTheme {
  const n = Math.floor(Number(seed));
  const t = THEMES[Number.isFinite(n) ? mod(n, THEMES.length) : 0];
  return { ...t, wall: { ...t.wall } };
}
