// The furniture catalogue and its procedural sprites: everything that stands on the floor or hangs on a wall.
// Builders paint in footprint space ((0, 0) is the top-left corner of the floor footprint, negative y rises
// above its back edge; wall items draw upwards from the wall's base line at y 0).

import {
  PixelBuffer,
  type Random,
  type Rect,
  type ShadeRamp,
  cropToBounds,
  mix,
  objectStream,
  ramp,
  shade,
  toSprite,
} from "./core";
import type { ArtEnv, FurniturePair } from "./env";

export interface FurnitureEntry {
  mount: "floor" | "wall";
  footprint: { w: number; h: number };
  blocks: boolean;
  seat: boolean;
  variants: readonly string[];
  states: number;
}

type Row = [
  mount: "floor" | "wall",
  w: number,
  h: number,
  blocks: boolean,
  seat: boolean,
  variants?: string[],
  states?: number,
];

const CATALOGUE: Record<string, Row> = {
  desk: ["floor", 2, 1, true, false, ["wood", "white", "dark"]],
  desk_back: ["floor", 2, 1, true, false, ["wood", "white", "dark"]],
  office_chair_front: ["floor", 1, 1, false, true, ["black", "blue", "red", "green", "gray"]],
  office_chair: ["floor", 1, 1, false, true, ["black", "blue", "red", "green", "gray"]],
  bookshelf: ["floor", 2, 1, true, false],
  filing_cabinet: ["floor", 1, 1, true, false],
  printer: ["floor", 1, 1, true, false],
  trash_bin: ["floor", 1, 1, true, false],
  plant_small: ["floor", 1, 1, true, false, ["fern", "succulent", "flower"]],
  plant_tall: ["floor", 1, 1, true, false, ["palm", "ficus", "monstera", "bonsai"]],
  glass_partition: ["floor", 1, 1, true, false, ["h", "v", "end"]],
  binder_shelf: ["floor", 1, 1, true, false],
  meeting_table: ["floor", 3, 2, true, false],
  stool: ["floor", 1, 1, false, true],
  floor_lamp: ["floor", 1, 1, true, false],
  water_cooler: ["floor", 1, 1, true, false],
  whiteboard: ["wall", 3, 0, false, false],
  window: ["wall", 2, 0, false, false],
  clock: ["wall", 1, 0, false, false],
  poster: ["wall", 1, 0, false, false, ["code", "coffee", "rocket", "cat", "bug", "ship_it"]],
  painting: ["wall", 2, 0, false, false],
  tv: ["wall", 2, 0, false, false],
  light_switch: ["wall", 1, 0, false, false, ["on", "off"]],
  elevator: ["wall", 2, 0, false, false, [], 5],
  door_frame: ["wall", 2, 0, false, false],
  sign: ["wall", 3, 0, false, false],
  mirror: ["wall", 1, 0, false, false],
  shelf_wall: ["wall", 2, 0, false, false],
  counter: ["floor", 1, 1, true, false, ["plain", "drawers"]],
  counter_sink: ["floor", 1, 1, true, false],
  coffee_machine: ["floor", 1, 1, true, false, [], 2],
  microwave: ["floor", 1, 1, true, false],
  fridge: ["floor", 1, 1, true, false],
  vending_machine: ["floor", 1, 1, true, false],
  cafe_table: ["floor", 1, 1, true, false],
  cafe_chair: ["floor", 1, 1, false, true, ["up", "down", "left", "right"]],
  sofa: ["floor", 3, 1, false, true, ["down", "up"]],
  armchair: ["floor", 1, 1, false, true, ["up", "down", "left", "right"]],
  coffee_table: ["floor", 2, 1, true, false],
  pingpong_table: ["floor", 3, 2, true, false],
  beanbag: ["floor", 1, 1, false, true, ["red", "blue", "yellow", "green"]],
  arcade: ["floor", 1, 1, true, false],
  toilet_stall: ["floor", 2, 2, true, false, [], 2],
  sink: ["floor", 1, 1, true, false],
  reception_desk: ["floor", 3, 1, true, false],
  bench: ["floor", 2, 1, false, true],
};

export const FURNITURE: Readonly<Record<string, FurnitureEntry>> = Object.fromEntries(
  Object.entries(CATALOGUE).map(([kind, [mount, w, h, blocks, seat, variants = [], states = 1]]) => [
    kind,
    { mount, footprint: { w, h }, blocks, seat, variants, states },
  ]),
);

export const FURNITURE_KINDS = Object.keys(FURNITURE);

/** How many pictures a kind has besides its variant. */
export const SEED_VARIANTS: Readonly<Record<string, number>> = {
  desk: 6,
  desk_back: 4,
  bookshelf: 4,
  binder_shelf: 4,
  shelf_wall: 3,
  plant_small: 3,
  plant_tall: 3,
  meeting_table: 2,
  painting: 2,
  coffee_table: 2,
};

/** Height of each floor kind above its footprint. */
const HEIGHT: Readonly<Record<string, number>> = {
  desk: 20,
  desk_back: 12,
  office_chair_front: 10,
  office_chair: 6,
  bookshelf: 22,
  binder_shelf: 22,
  filing_cabinet: 8,
  printer: 14,
  trash_bin: 2,
  plant_small: 10,
  plant_tall: 24,
  glass_partition: 22,
  meeting_table: 10,
  stool: 2,
  floor_lamp: 26,
  water_cooler: 20,
  counter: 6,
  counter_sink: 10,
  coffee_machine: 18,
  microwave: 12,
  fridge: 24,
  vending_machine: 24,
  cafe_table: 4,
  cafe_chair: 10,
  sofa: 14,
  armchair: 14,
  coffee_table: 6,
  pingpong_table: 8,
  beanbag: 6,
  arcade: 24,
  toilet_stall: 26,
  sink: 10,
  reception_desk: 16,
  bench: 10,
};

const SIDE_MARGIN: Readonly<Record<string, number>> = {
  glass_partition: 2,
  plant_tall: 6,
  toilet_stall: 3,
  door_frame: 3,
};

export interface FurnitureRequest {
  kind: string;
  variant: string;
  state: number;
  seedVariant: number;
}

const own = (o: object, k: string) => Object.prototype.hasOwnProperty.call(o, k);

/** Applies the resolution rules: an unknown variant is the default, the state is clamped, the seed wrapped. */
export function resolveFurniture(
  kind: string,
  variant?: string | null,
  state?: number | null,
  seed?: number | null,
): FurnitureRequest {
  if (!own(FURNITURE, kind)) throw new Error(`unknown furniture kind: ${kind}`);
  const e = FURNITURE[kind];
  const v = variant != null && e.variants.includes(variant) ? variant : (e.variants[0] ?? "-");
  const st = Math.floor(Number(state ?? 0));
  const s = Math.min(e.states - 1, Math.max(0, Number.isFinite(st) ? st : 0));
  const count = own(SEED_VARIANTS, kind) ? SEED_VARIANTS[kind] : 1;
  const raw = Math.floor(Number(seed ?? 0));
  const sv = count > 1 && Number.isFinite(raw) ? ((raw % count) + count) % count : 0;
  return { kind, variant: v, state: s, seedVariant: sv };
}

export function furnitureKey(r: FurnitureRequest): string {
  return [r.kind, r.variant, r.state, r.seedVariant].join("|");
}

// ---------------------------------------------------------------------------------------------------------
// Materials and painting helpers.

const MAT = {
  oak: ramp("#d9b88e", 0.06),
  oakDark: ramp("#b88c5e", 0.06),
  white: ramp("#e9e8e4", 0.045),
  walnut: ramp("#7a5a45", 0.065),
  steel: ramp("#b9c0ca", 0.06),
  steelDark: ramp("#6d7583", 0.07),
  graphite: ramp("#474d5c", 0.065),
  plastic: ramp("#e4e6ea", 0.045),
  stone: ramp("#e8e6e1", 0.04),
  terracotta: ramp("#c9714a", 0.07),
  ceramic: ramp("#eeebe4", 0.05),
  leaf: ramp("#4c9a55", 0.08),
  leafDark: ramp("#2f7044", 0.07),
  cardboard: ramp("#c99a5e", 0.06),
  blueFabric: ramp("#4f78b8", 0.07),
  orange: ramp("#ec8a3c", 0.07),
};

const BOOKS = ["#3f7fd8", "#ec8a3c", "#4cae6a", "#e05a5a", "#f2c14e", "#8d66cf", "#36b0b0", "#e47aa8"];
const MUGS = ["#e2604f", "#3f7fd8", "#f2c14e", "#4cae6a", "#f4f2ee", "#8d66cf"];
const GLASS = "rgba(168,212,238,0.42)";

const pick = <T>(rnd: Random, list: readonly T[]): T => list[Math.floor(rnd() * list.length) % list.length];

class Painter {
  readonly b: PixelBuffer;
  constructor(b: PixelBuffer) {
    this.b = b;
  }

  /** A box: `top` rows of lit top surface (base back line, hi front edge), then a face down to y + h - 1. */
  box(x: number, y: number, w: number, h: number, top: number, r: ShadeRamp): void {
    const b = this.b;
    b.rect(x, y, w, h, r.base);
    if (top > 0) {
      b.rect(x, y, w, top, r.lt);
      b.hline(x, x + w - 1, y, r.base);
      b.hline(x, x + w - 1, y + top - 1, r.hi);
    }
    b.hline(x, x + w - 1, y + h - 1, r.dk);
    b.vline(x + w - 1, y + top, y + h - 1, r.dk);
    b.vline(x, y + top, y + h - 2, r.lt);
  }

  /** Glass with its diagonal streaks and a top highlight. */
  glass(x: number, y: number, w: number, h: number, colour = GLASS): void {
    const b = this.b;
    b.rect(x, y, w, h, colour);
    for (let j = 0; j < h; j++) {
      for (let i = 0; i < w; i++) {
        const d = (i + j) % 9;
        if (d === 0) b.set(x + i, y + j, "rgba(255,255,255,0.42)");
        else if (d === 1) b.set(x + i, y + j, "rgba(255,255,255,0.22)");
      }
    }
    b.hline(x, x + w - 1, y, "rgba(255,255,255,0.35)");
  }

  screenOff(x: number, y: number, w: number, h: number): void {
    const b = this.b;
    b.rect(x, y, w, h, "#22324f");
    b.hline(x, x + w - 1, y, "#2a3d5f");
    for (let j = 1; j < h - 1; j++) {
      const c = x + w - 3 - Math.floor(h / 3) - j;
      if (c >= x && c < x + w - 1) {
        b.set(c, y + j, "#2f4569");
        b.set(c + 1, y + j, "#2f4569");
      }
    }
  }

  /** A monitor facing the viewer: bezel, off screen, power dot, stand and foot. Returns the screen. */
  monitor(x: number, y: number, sw: number, sh: number): Rect {
    const b = this.b;
    b.rect(x, y, sw + 2, sh + 2, "#2c313d");
    this.screenOff(x + 1, y + 1, sw, sh);
    b.set(x + sw, y + sh + 1, "#5fd07a");
    const cx = x + Math.floor((sw + 2) / 2);
    b.rect(cx - 1, y + sh + 2, 2, 2, "#3a3f4b");
    b.hline(cx - 3, cx + 2, y + sh + 4, "#2c313d");
    return { x: x + 1, y: y + 1, w: sw, h: sh };
  }

  /** A static picture on a second monitor: a spreadsheet, a bar chart or a code listing. */
  secondScreen(x: number, y: number, w: number, h: number, kind: "sheet" | "chart" | "code"): void {
    const b = this.b;
    b.rect(x - 1, y - 1, w + 2, h + 2, "#2c313d");
    if (kind === "sheet") {
      b.rect(x, y, w, h, "#f4f6f8");
      for (let j = 1; j < h; j += 2) b.hline(x, x + w - 1, y + j, "#cfd8e0");
      for (let i = 3; i < w; i += 4) b.vline(x + i, y, y + h - 1, "#cfd8e0");
      b.hline(x, x + w - 1, y, "#4cae6a");
    } else if (kind === "chart") {
      b.rect(x, y, w, h, "#f4f6f8");
      const bars = [3, 5, 4, 7, 6, 8];
      bars.forEach((v, i) => {
        const bx = x + 1 + i * 2;
        if (bx < x + w - 1) b.vline(bx, y + h - 1, y + h - 1 - Math.min(h - 2, v), i % 2 ? "#3f7fd8" : "#ec8a3c");
      });
    } else {
      b.rect(x, y, w, h, "#1d2130");
      const lens = [5, 8, 4, 7, 6];
      for (let j = 0; j * 2 + 1 < h; j++)
        b.hline(
          x + 1 + (j % 2) * 2,
          Math.min(x + w - 2, x + lens[j % 5]),
          y + 1 + 2 * j,
          ["#ff79c6", "#8be9fd", "#50fa7b", "#f1fa8c"][j % 4],
        );
    }
    b.set(x + w - 1, y + h, "#5fd07a");
  }

  /** A monitor seen from behind: a grey case with vent dots on a stand. */
  monitorBack(x: number, y: number, w: number, h: number, mid: boolean): void {
    const r = mid ? ramp("#9aa2ae", 0.06) : ramp("#d5d9df", 0.05);
    const b = this.b;
    b.rect(x, y, w, h, r.base);
    b.hline(x, x + w - 1, y, r.lt);
    b.vline(x + w - 1, y, y + h - 1, r.dk);
    b.hline(x, x + w - 1, y + h - 1, r.dk);
    for (let i = x + 3; i < x + w - 3; i += 2) b.set(i, y + 2, r.dd);
    const cx = x + Math.floor(w / 2);
    b.rect(cx - 2, y + 3, 4, 3, r.dk);
    b.rect(cx - 1, y + h, 2, 2, r.dk);
    b.hline(cx - 3, cx + 2, y + h + 2, r.dd);
  }

  keyboard(x: number, y: number, w: number, scheme: "light" | "onLight" | "dark"): void {
    const b = this.b;
    const body = scheme === "dark" ? "#3a3f4b" : scheme === "onLight" ? "#c9ced6" : "#eef0f3";
    const keys = scheme === "dark" ? "#5a6070" : scheme === "onLight" ? "#eef0f3" : "#b9c0ca";
    b.rect(x, y, w, 3, body);
    for (let i = x + 1; i < x + w - 1; i += 2) {
      b.set(i, y + 1, keys);
    }
    b.hline(x, x + w - 1, y + 2, shade(body, -0.12));
  }

  mouse(x: number, y: number): void {
    this.b.rect(x, y, 2, 2, "#d5d9df");
    this.b.set(x, y, "#f4f6f8");
  }

  mug(x: number, y: number, colour: string): void {
    const b = this.b;
    b.rect(x, y, 3, 4, colour);
    b.hline(x, x + 2, y, "#ffffff");
    b.set(x + 1, y, "#4a2e1e");
    b.vline(x + 3, y + 1, y + 2, shade(colour, -0.1));
    b.vline(x + 2, y + 1, y + 3, shade(colour, -0.08));
  }

  papers(x: number, y: number): void {
    const b = this.b;
    b.rect(x + 1, y + 1, 6, 4, "#dfe3e8");
    b.rect(x, y, 6, 4, "#f7f8fa");
    b.hline(x + 1, x + 4, y + 1, "#b9c0ca");
    b.hline(x + 1, x + 3, y + 2, "#b9c0ca");
  }

  pens(x: number, y: number): void {
    const b = this.b;
    b.rect(x, y + 2, 3, 3, "#6d7583");
    b.vline(x, y, y + 1, "#e05a5a");
    b.vline(x + 1, y - 1, y + 1, "#3f7fd8");
    b.vline(x + 2, y, y + 1, "#2b2b33");
  }

  smallPlant(x: number, y: number, pot = MAT.terracotta): void {
    const b = this.b;
    b.rect(x, y + 3, 4, 3, pot.base);
    b.hline(x, x + 3, y + 3, pot.lt);
    b.vline(x + 3, y + 3, y + 5, pot.dk);
    b.ellipse(x + 2, y + 1.5, 2.6, 2.2, MAT.leaf.base);
    b.set(x + 1, y, MAT.leaf.hi);
    b.set(x + 3, y + 2, MAT.leaf.dk);
  }

  photo(x: number, y: number): void {
    const b = this.b;
    b.rect(x, y, 4, 4, "#8b6a43");
    b.rect(x + 1, y + 1, 2, 2, "#9fd0f0");
    b.set(x + 1, y + 2, "#6cab57");
  }

  books(x: number, baseY: number, count: number, rnd: Random, maxH = 7): number {
    let cx = x;
    for (let i = 0; i < count; i++) {
      const h = maxH - Math.floor(rnd() * 3);
      const w = rnd() < 0.3 ? 2 : 1;
      const c = pick(rnd, BOOKS);
      this.b.rect(cx, baseY - h + 1, w, h, c);
      this.b.set(cx, baseY - h + 2, shade(c, 0.15));
      cx += w;
    }
    return cx;
  }

  /** The soft drop shadow of a floor item: alpha a inside, 0.55 a on its left, right and bottom rim. */
  floorShadow(x: number, y: number, w: number, h: number, a = 0.2): void {
    const inner = `rgba(28,32,52,${a})`;
    const rim = `rgba(28,32,52,${0.55 * a})`;
    for (let j = 0; j < h; j++) {
      for (let i = 0; i < w; i++) {
        const edgeX = i === 0 || i === w - 1;
        const edgeY = j === h - 1;
        if (edgeX && edgeY) continue;
        this.b.under(x + i, y + j, edgeX || edgeY ? rim : inner);
      }
    }
  }
}

/** The one-pixel shadow of wall items along their right and bottom edges. */
function wallShadow(b: PixelBuffer): void {
  const snap = b.data.slice();
  for (let y = 0; y < b.h; y++) {
    for (let x = 0; x < b.w; x++) {
      if (snap[(y * b.w + x) * 4 + 3] < 160) continue;
      b.under(x + 1 - b.ox, y - b.oy, "rgba(30,34,52,0.16)");
      b.under(x - b.ox, y + 1 - b.oy, "rgba(30,34,52,0.16)");
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// The builders.

interface Build {
  p: Painter;
  b: PixelBuffer;
  front: Painter | null;
  variant: string;
  state: number;
  sv: number;
  rects: Record<string, Rect>;
  rnd: (salt: number) => Random;
  /** Extra finishing after the outline (semi-transparent glass, for one). */
  after?: () => void;
  shadow?: [number, number, number, number, number?];
}

type Builder = (k: Build) => void;

const CHAIRS: Record<string, string> = {
  black: "#41465a",
  blue: "#3f62a3",
  red: "#b44a4a",
  green: "#3f8a62",
  gray: "#8b929e",
};
const DESK_PALETTE: Record<string, [ShadeRamp, ShadeRamp, ShadeRamp]> = {
  wood: [MAT.oak, MAT.oakDark, MAT.white],
  white: [MAT.white, MAT.steel, MAT.steel],
  dark: [MAT.walnut, MAT.walnut, MAT.graphite],
};

function deskFrame(k: Build, front: boolean): void {
  const [top, edge, legs] = DESK_PALETTE[k.variant] ?? DESK_PALETTE.wood;
  const { b } = k;
  // Legs and a drawer pedestal under a 32-pixel top.
  b.rect(1, 9, 2, 6, legs.base);
  b.vline(2, 9, 14, legs.dk);
  if (!front) {
    b.rect(29, 9, 2, 6, legs.base);
    b.vline(30, 9, 14, legs.dk);
  }
  const px = front ? 20 : 19;
  k.p.box(px, 8, 10, 7, 0, front ? edge : top);
  b.hline(px + 1, px + 8, 10, edge.dk);
  b.hline(px + 1, px + 8, 12, edge.dk);
  b.set(px + 4, 9, "#c9ced6");
  b.set(px + 4, 11, "#c9ced6");
  if (front) {
    // The modesty panel seen from the user's side.
    b.rect(3, 8, 17, 5, edge.base);
    b.hline(3, 19, 12, edge.dk);
  }
  b.rect(0, 3, 32, 5, top.lt);
  b.hline(0, 31, 3, top.base);
  b.hline(0, 31, 7, top.hi);
  b.hline(0, 31, 8, edge.base);
  b.hline(0, 31, 9, edge.dk);
  const grain = k.rnd(17);
  if (k.variant !== "white") {
    for (let i = 0; i < 6; i++)
      b.hline(Math.floor(grain() * 26), Math.floor(grain() * 26) + 4, 4 + Math.floor(grain() * 3), top.base);
  }
}

const desk: Builder = (k) => {
  deskFrame(k, false);
  const { p, b } = k;
  const kb = k.variant === "white" ? "onLight" : k.variant === "dark" ? "dark" : "light";
  const rnd = k.rnd(23);
  const mug = pick(rnd, MUGS);
  switch (k.sv) {
    case 0:
      k.rects.screen = p.monitor(8, -12, 14, 9);
      p.keyboard(10, 5, 10, kb);
      p.mouse(22, 5);
      p.mug(3, 1, mug);
      p.papers(24, 2);
      p.smallPlant(27, -3);
      break;
    case 1:
      k.rects.screen = p.monitor(2, -12, 13, 9);
      p.secondScreen(18, -11, 12, 9, "sheet");
      k.rects.screen2 = { x: 18, y: -11, w: 12, h: 9 };
      b.rect(23, -1, 2, 3, "#3a3f4b");
      p.keyboard(5, 5, 10, kb);
      p.mouse(17, 5);
      p.mug(26, 2, mug);
      break;
    case 2:
      k.rects.screen = p.monitor(4, -12, 14, 9);
      // A laptop beside it, showing code.
      b.rect(21, -4, 9, 6, "#9aa2ae");
      p.secondScreen(22, -3, 7, 4, "code");
      b.rect(20, 2, 11, 2, "#c9ced6");
      p.keyboard(6, 5, 10, kb);
      p.smallPlant(1, -2);
      break;
    case 3:
      k.rects.screen = p.monitor(8, -12, 14, 9);
      b.rect(7, -12, 2, 2, "#f2d16b");
      b.rect(22, -9, 2, 2, "#f29bb7");
      b.rect(22, -12, 2, 2, "#9be59b");
      p.photo(3, -1);
      p.papers(24, 2);
      p.mug(27, -1, mug);
      p.keyboard(10, 5, 10, kb);
      break;
    case 4:
      k.rects.screen = p.monitor(3, -12, 13, 9);
      p.secondScreen(19, -11, 11, 9, "chart");
      k.rects.screen2 = { x: 19, y: -11, w: 11, h: 9 };
      b.rect(24, -1, 2, 3, "#3a3f4b");
      p.keyboard(6, 5, 10, kb);
      p.papers(20, 3);
      break;
    default:
      k.rects.screen = p.monitor(8, -12, 14, 9);
      p.keyboard(10, 5, 10, kb);
      // Headphones lying on the desk.
      b.ellipse(4.5, 4, 3.5, 2, "#2b2b33");
      b.ellipse(4.5, 4, 2, 1, k.variant === "dark" ? MAT.walnut.lt : DESK_PALETTE[k.variant][0].lt);
      b.rect(1, 4, 2, 2, "#e2604f");
      b.rect(6, 4, 2, 2, "#e2604f");
      p.mug(24, 1, mug);
      p.pens(28, 0);
  }
  k.shadow = [0, 12, 32, 4];
};

const deskBack: Builder = (k) => {
  deskFrame(k, true);
  const { p } = k;
  const mid = k.variant === "dark";
  const rnd = k.rnd(29);
  const mug = pick(rnd, MUGS);
  switch (k.sv) {
    case 1:
      p.monitorBack(2, -8, 13, 8, mid);
      p.monitorBack(17, -8, 13, 8, mid);
      break;
    case 0:
      p.monitorBack(9, -8, 14, 8, mid);
      p.papers(24, 2);
      p.mug(3, 2, mug);
      break;
    case 2:
      p.monitorBack(9, -8, 14, 8, mid);
      p.smallPlant(2, -1);
      p.mug(26, 2, mug);
      break;
    default:
      p.monitorBack(9, -8, 14, 8, mid);
      p.papers(2, 3);
      p.photo(26, 0);
  }
  k.shadow = [0, 12, 32, 4];
};

const officeChairFront: Builder = (k) => {
  const r = ramp(CHAIRS[k.variant] ?? CHAIRS.black, 0.07);
  const { b } = k;
  // Back rest, seat, gas lift and a five-star base.
  b.rect(3, -9, 10, 11, r.base);
  b.hline(4, 11, -9, r.lt);
  b.vline(3, -8, 1, r.lt);
  b.vline(12, -8, 1, r.dk);
  b.rect(6, 2, 4, 2, "#3a3f4b");
  b.rect(2, 3, 12, 4, r.lt);
  b.hline(2, 13, 6, r.dk);
  b.hline(3, 12, 3, r.hi);
  b.rect(7, 7, 2, 4, "#9aa2ae");
  b.hline(3, 12, 11, "#2b2f3b");
  b.line(7, 11, 3, 13, "#2b2f3b");
  b.line(8, 11, 12, 13, "#2b2f3b");
  b.vline(7, 11, 13, "#2b2f3b");
  for (const [x, y] of [
    [2, 13],
    [13, 13],
    [7, 14],
  ])
    b.set(x, y, "#1d2029");
  k.shadow = [2, 12, 12, 3];
};

const officeChair: Builder = (k) => {
  const r = ramp(CHAIRS[k.variant] ?? CHAIRS.black, 0.07);
  const { b } = k;
  b.rect(2, 3, 12, 4, r.base);
  b.hline(2, 13, 3, r.lt);
  b.hline(2, 13, 6, r.dk);
  b.rect(7, 7, 2, 4, "#9aa2ae");
  b.hline(3, 12, 11, "#2b2f3b");
  b.line(7, 11, 3, 13, "#2b2f3b");
  b.line(8, 11, 12, 13, "#2b2f3b");
  for (const [x, y] of [
    [3, 13],
    [12, 13],
    [7, 13],
  ])
    b.set(x, y, "#1d2029");
  // The back rest, seen from behind, covers whoever sits in the chair.
  const f = k.front!.b;
  f.rect(3, -6, 10, 10, r.dk);
  f.hline(4, 11, -6, r.base);
  f.vline(3, -5, 3, r.base);
  f.vline(12, -5, 3, r.dd);
  f.rect(7, 4, 2, 2, "#3a3f4b");
  k.shadow = [2, 12, 12, 3];
};

const bookshelf: Builder = (k) => {
  const { b, p } = k;
  const c = MAT.oak;
  p.box(0, -22, 32, 37, 3, c);
  const rnd = k.rnd(31 + k.sv);
  for (let s = 0; s < 3; s++) {
    const top = -18 + s * 11;
    b.rect(2, top, 28, 9, MAT.oakDark.dk);
    b.hline(2, 29, top + 9, c.hi);
    let x = 2;
    while (x < 29) {
      const r = rnd();
      if (r < 0.12 && x < 25) {
        b.rect(x, top + 5, 4, 4, MAT.ceramic.base);
        b.ellipse(x + 2, top + 3.5, 2.5, 2.5, MAT.leaf.base);
        b.set(x + 1, top + 2, MAT.leaf.hi);
        x += 5;
      } else if (r < 0.2 && x < 24) {
        p.box(x, top + 3, 6, 6, 1, MAT.cardboard);
        x += 7;
      } else if (r < 0.26 && x < 26) {
        b.rect(x + 1, top + 3, 3, 3, "#ffcf3f");
        b.vline(x + 2, top + 6, top + 7, "#d99e1f");
        b.hline(x, x + 4, top + 8, "#a8723f");
        x += 6;
      } else {
        const n = 2 + Math.floor(rnd() * 4);
        x = Math.min(30, p.books(x, top + 8, Math.min(n, 29 - x), rnd, 8));
        if (rnd() < 0.2 && x < 27) {
          b.line(x, top + 8, x + 2, top + 2, pick(rnd, BOOKS));
          b.line(x + 1, top + 8, x + 3, top + 2, pick(rnd, BOOKS));
          x += 4;
        }
        x += 1;
      }
    }
  }
  k.shadow = [0, 13, 32, 3];
};

const binderShelf: Builder = (k) => {
  const { b, p } = k;
  p.box(0, -22, 16, 37, 3, MAT.white);
  const rnd = k.rnd(37 + k.sv);
  const colours = ["#3f7fd8", "#ec8a3c", "#4cae6a", "#3f7fd8", "#ec8a3c", "#e05a5a", "#f2c14e"];
  for (let s = 0; s < 3; s++) {
    const top = -18 + s * 11;
    b.rect(2, top, 12, 9, "#c9ced6");
    if (s === 2 && rnd() < 0.6) {
      p.box(2, top + 2, 6, 7, 1, MAT.cardboard);
      p.box(8, top + 2, 6, 7, 1, MAT.cardboard);
      continue;
    }
    for (let x = 2; x + 2 <= 14; x += 2) {
      const h = 8 + Math.floor(rnd() * 2);
      const c = pick(rnd, colours);
      b.rect(x, top + 9 - h, 2, h, c);
      b.set(x, top + 10 - h + 2, "#f4f4f0");
      b.vline(x + 1, top + 9 - h, top + 8, shade(c, -0.08));
    }
  }
  k.shadow = [0, 13, 16, 3];
};

const filingCabinet: Builder = (k) => {
  const { b, p } = k;
  p.box(1, -2, 14, 17, 3, MAT.steel);
  for (let d = 0; d < 3; d++) {
    const y = 1 + d * 4;
    b.hline(2, 13, y + 3, MAT.steel.dk);
    b.hline(6, 9, y + 1, MAT.steelDark.base);
  }
  p.smallPlant(5, -8);
  k.shadow = [1, 13, 14, 3];
};

const printer: Builder = (k) => {
  const { b, p } = k;
  p.box(0, 2, 16, 13, 0, MAT.steelDark);
  p.box(1, -6, 14, 9, 3, MAT.plastic);
  b.rect(3, -9, 10, 4, "#f7f8fa");
  b.hline(4, 11, -8, "#c9ced6");
  b.rect(3, 0, 5, 2, "#3f7fd8");
  b.set(4, 0, "#9fc4ff");
  b.set(12, 0, "#5fd07a");
  b.rect(4, 6, 8, 2, "#f7f8fa");
  k.shadow = [0, 13, 16, 3];
};

const trashBin: Builder = (k) => {
  const { b } = k;
  const r = ramp("#7d8da3", 0.07);
  for (let y = 4; y <= 14; y++) {
    const inset = Math.floor((y - 4) / 5);
    b.hline(3 + inset, 12 - inset, y, r.base);
    b.set(3 + inset, y, r.lt);
    b.set(12 - inset, y, r.dk);
  }
  b.hline(3, 12, 4, r.hi);
  b.ellipse(8, 4, 4.5, 1.5, r.dd);
  b.ellipse(7, 2.5, 2, 1.5, "#f4f4f0");
  b.set(9, 2, "#dfe3e8");
  k.shadow = [3, 13, 10, 3];
};

const plantSmall: Builder = (k) => {
  const { b, p } = k;
  const pot = k.variant === "succulent" ? MAT.ceramic : MAT.terracotta;
  p.box(4, 6, 8, 8, 2, pot);
  b.hline(5, 10, 7, pot.dd);
  const rnd = k.rnd(41 + k.sv);
  if (k.variant === "fern") {
    for (let i = 0; i < 7; i++) {
      const a = Math.PI * (0.1 + (0.8 * i) / 6) + (rnd() - 0.5) * 0.2;
      const len = 6 + rnd() * 3;
      b.line(8, 6, 8 - Math.cos(a) * len, 6 - Math.sin(a) * len, i % 2 ? MAT.leaf.base : MAT.leaf.lt);
    }
    b.set(8, 5, MAT.leaf.hi);
  } else if (k.variant === "succulent") {
    b.ellipse(8, 4.5, 4.5, 2.5, MAT.leaf.dk);
    b.ellipse(8, 4, 3, 2, "#6fb57a");
    b.ellipse(8, 3.5, 1.5, 1, "#9ad19f");
    b.set(5, 4, "#9ad19f");
    b.set(11, 4, "#9ad19f");
  } else {
    b.ellipse(8, 3, 4.5, 3.5, MAT.leaf.base);
    b.set(6, 1, MAT.leaf.hi);
    const petal = ["#f26d8a", "#f2c14e", "#ffffff", "#b07ae8"][(Math.floor(rnd() * 4) + k.sv) % 4];
    for (const [x, y] of [
      [6, 0],
      [10, 1],
      [8, -2],
      [5, 3],
      [11, 4],
    ]) {
      b.set(x, y, petal);
      b.set(x + 1, y, petal);
      b.set(x, y + 1, shade(petal, -0.1));
    }
  }
  k.shadow = [4, 13, 8, 2];
};

function cluster(b: PixelBuffer, x: number, y: number, rx: number, ry: number, r: ShadeRamp): void {
  b.ellipse(x, y, rx, ry, r.dk);
  b.ellipse(x - 0.6, y - 0.6, rx * 0.75, ry * 0.75, r.base);
  b.ellipse(x - rx * 0.35, y - ry * 0.35, rx * 0.35, ry * 0.35, r.lt);
}

const plantTall: Builder = (k) => {
  const { b, p } = k;
  const rnd = k.rnd(47 + k.sv);
  if (k.variant === "bonsai") {
    p.box(2, 6, 12, 8, 2, MAT.walnut);
    b.rect(3, 2, 10, 4, "#3f63a8");
    b.hline(3, 12, 2, "#6d8fd0");
    b.line(8, 2, 6, -6, "#6b4a32", 2);
    b.line(6, -6, 10, -11, "#6b4a32", 2);
    cluster(b, 4, -8, 3.5, 2.5, MAT.leafDark);
    cluster(b, 11, -12, 3.5, 2.5, MAT.leafDark);
    cluster(b, 7, -15, 3, 2, MAT.leafDark);
    k.shadow = [2, 13, 12, 2];
    return;
  }
  const pot = k.variant === "monstera" ? MAT.terracotta : MAT.ceramic;
  p.box(3, 3, 10, 11, 2, pot);
  b.hline(4, 11, 4, pot.dd);
  if (k.variant === "palm") {
    b.line(8, 3, 8, -9, "#8b6a43", 1);
    b.vline(9, -8, 2, "#6b4a32");
    // Arching fronds with leaflets hanging from them.
    for (let i = 0; i < 7; i++) {
      const a = Math.PI * (0.08 + (0.84 * i) / 6) + (rnd() - 0.5) * 0.15;
      const len = 8 + rnd() * 3;
      const c = i % 2 ? MAT.leaf.base : MAT.leaf.lt;
      for (let t = 0; t <= len; t += 0.5) {
        const x = 8 - Math.cos(a) * t;
        const y = -10 - Math.sin(a) * t * 0.9 + 0.06 * t * t;
        b.set(x, y, c);
        if (t > 2 && Math.round(t * 2) % 3 === 0) b.set(x, y + 1, MAT.leaf.dk);
      }
    }
    b.ellipse(8.5, -10, 1.5, 1.2, MAT.leaf.hi);
  } else if (k.variant === "ficus") {
    b.line(8, 3, 8, -8, "#8b6a43", 2);
    cluster(b, 4 + rnd(), -7, 4, 3.5, MAT.leaf);
    cluster(b, 12 - rnd(), -9, 4, 3.5, MAT.leaf);
    cluster(b, 6, -14, 4, 3.5, MAT.leaf);
    cluster(b, 10, -18, 3.5, 3, MAT.leaf);
  } else {
    for (let i = 0; i < 6; i++) {
      const a = Math.PI * (0.1 + i * 0.16);
      const lx = 8 - Math.cos(a) * (6 + rnd() * 2);
      const ly = -3 - Math.sin(a) * (9 + rnd() * 4);
      b.line(8, 3, lx, ly + 2, MAT.leafDark.base);
      cluster(b, lx, ly, 3.5, 3, MAT.leaf);
      b.line(lx - 2, ly, lx, ly + 1, MAT.leaf.dd);
    }
  }
  k.shadow = [3, 13, 10, 2];
};

const glassPartition: Builder = (k) => {
  const { b, p } = k;
  if (k.variant === "v") {
    b.rect(7, -22, 2, 36, "rgba(172,214,238,0.7)");
    b.vline(7, -22, 13, "rgba(255,255,255,0.6)");
    b.rect(6, 12, 4, 3, MAT.white.base);
    k.shadow = [6, 13, 4, 2];
    return;
  }
  if (k.variant === "end") {
    b.rect(6, -22, 4, 34, MAT.steel.base);
    b.vline(6, -22, 11, MAT.steel.hi);
    b.vline(9, -22, 11, MAT.steel.dk);
    p.box(4, 10, 8, 5, 1, MAT.white);
    k.shadow = [4, 13, 8, 2];
    return;
  }
  p.box(0, 9, 16, 6, 1, MAT.white);
  b.rect(0, -22, 16, 2, MAT.steel.base);
  b.hline(0, 15, -22, MAT.steel.hi);
  b.rect(0, -20, 16, 29, "#acd6ee");
  k.after = () => {
    // The glass is painted opaque so that the outline follows the frame, then made see-through.
    for (let y = -20; y < 9; y++) {
      for (let x = 0; x < 16; x++) {
        b.clear(x, y);
        b.set(x, y, (x + y + 40) % 9 === 0 ? "rgba(255,255,255,0.42)" : "rgba(172,214,238,0.34)");
      }
    }
  };
  k.shadow = [0, 13, 16, 2];
};

const meetingTable: Builder = (k) => {
  const { b, p } = k;
  b.rect(3, 16, 2, 13, MAT.steel.base);
  b.rect(43, 16, 2, 13, MAT.steel.dk);
  p.box(0, 2, 48, 26, 22, MAT.white);
  b.rect(6, 6, 36, 14, MAT.oak.lt);
  b.hline(6, 41, 6, MAT.oak.base);
  // A conference phone, laptops facing each way, papers, a mug and glasses of water.
  b.rect(21, 11, 6, 3, "#3a3f4b");
  b.set(23, 12, "#5fd07a");
  const laptop = (x: number, y: number, away: boolean) => {
    b.rect(x, y, 8, 2, "#c9ced6");
    if (away) b.rect(x, y - 5, 8, 5, "#b9c0cb");
    else {
      b.rect(x, y - 5, 8, 5, "#2c313d");
      b.rect(x + 1, y - 4, 6, 3, "#5b8fe0");
    }
    b.set(x + 3, y - 3, away ? "#e9ecf0" : "#8fb8f0");
  };
  laptop(9, 10, true);
  laptop(30, 19, false);
  if (k.sv === 0) laptop(9, 19, false);
  else p.papers(9, 15);
  p.papers(32, 7);
  p.mug(40, 12, "#e2604f");
  for (const x of [17, 27]) {
    b.rect(x, 15, 2, 3, "#eef6fb");
    b.hline(x, x + 1, 16, "#9ad4f5");
  }
  k.shadow = [0, 28, 48, 4];
};

const stool: Builder = (k) => {
  const { b } = k;
  b.rect(7, 6, 2, 7, "#c9ced6");
  b.vline(8, 6, 12, "#9aa2ae");
  b.ellipse(8, 13, 4, 1.5, "#9aa2ae");
  b.ellipse(8, 4, 5, 2.5, "#2f4c7d");
  b.ellipse(8, 3, 5, 2.5, "#4f78b8");
  b.ellipse(7, 2.5, 2.5, 1, "#7fa0d8");
  k.shadow = [3, 12, 10, 3];
};

const floorLamp: Builder = (k) => {
  const { b } = k;
  b.rect(7, -18, 2, 30, "#3a3f4b");
  b.ellipse(8, 13, 4, 1.5, "#2b2f3b");
  for (let y = 0; y < 6; y++)
    b.hline(4 - Math.floor(y / 2), 11 + Math.floor(y / 2), -26 + y, y === 0 ? "#fff6dc" : "#f1e4c2");
  b.hline(2, 13, -21, "#d9c9a0");
  k.rects.glow = { x: 4, y: -26, w: 8, h: 6 };
  k.shadow = [4, 12, 8, 3];
};

const waterCooler: Builder = (k) => {
  const { b, p } = k;
  p.box(3, -2, 10, 17, 2, MAT.white);
  b.rect(4, 2, 8, 4, "#dfe3e8");
  b.set(6, 3, "#3f7fd8");
  b.set(9, 3, "#e05a5a");
  b.rect(12, 1, 2, 5, "#f4f6f8");
  b.rect(5, -16, 6, 13, "rgba(92,170,240,0.78)");
  b.hline(6, 9, -16, "#a9d4f7");
  b.vline(5, -15, -4, "rgba(200,230,255,0.9)");
  b.rect(6, -18, 4, 2, "#3f7fd8");
  k.shadow = [3, 13, 10, 3];
};

// Wall items. The base line is y 0; they draw upwards.

const whiteboard: Builder = (k) => {
  const { b } = k;
  b.rect(2, -29, 44, 19, MAT.steel.base);
  b.hline(2, 45, -29, MAT.steel.hi);
  b.rect(4, -27, 40, 15, "#f7f8fa");
  b.line(30, -26, 38, -22, "rgba(220,228,236,0.9)");
  b.line(32, -26, 40, -22, "rgba(220,228,236,0.9)");
  b.rect(8, -10, 32, 2, MAT.steel.dk);
  ["#e05a5a", "#3f7fd8", "#4cae6a", "#2b2b33"].forEach((c, i) => b.hline(12 + i * 4, 14 + i * 4, -11, c));
  b.rect(31, -12, 4, 2, "#3a3f4b");
  k.rects.board = { x: 4, y: -27, w: 40, h: 15 };
};

const windowKind: Builder = (k) => {
  const { b } = k;
  b.rect(2, -29, 28, 19, "#f4f4f0");
  b.hline(2, 29, -29, "#ffffff");
  b.rect(4, -27, 24, 15, "#9fd0f0");
  b.vline(16, -27, -13, "#f4f4f0");
  b.rect(1, -11, 30, 2, "#e6e4de");
  b.hline(1, 30, -10, "#c9c6bd");
  k.rects.glass = { x: 4, y: -27, w: 24, h: 15 };
};

const clock: Builder = (k) => {
  const { b } = k;
  b.ellipse(10, -19, 6.5, 6.5, "#3a3f4b");
  b.ellipse(10, -19, 5.5, 5.5, "#f8f8f4");
  for (const [x, y] of [
    [9, -24],
    [9, -15],
    [5, -20],
    [14, -20],
  ])
    b.set(x + (x === 9 ? 1 : 0), y, "#6d7583");
  k.rects.face = { x: 5, y: -24, w: 10, h: 10 };
};

const POSTERS: Record<string, (b: PixelBuffer) => void> = {
  code: (b) => {
    b.rect(5, -25, 10, 14, "#1f2b57");
    ["#ff79c6", "#8be9fd", "#50fa7b", "#f1fa8c", "#bd93f9", "#ffb86c"].forEach((c, i) =>
      b.hline(6 + (i % 3), 7 + ((i * 3) % 6), -24 + 2 * i, c),
    );
  },
  coffee: (b) => {
    b.rect(5, -25, 10, 14, "#efe3c8");
    b.rect(7, -19, 5, 5, "#f4f2ee");
    b.hline(7, 11, -19, "#6b4226");
    b.vline(12, -18, -16, "#d6d2c8");
    b.vline(8, -23, -21, "#c9ced6");
    b.vline(10, -24, -21, "#c9ced6");
  },
  rocket: (b) => {
    b.rect(5, -25, 10, 14, "#141a3a");
    for (const [x, y] of [
      [6, -24],
      [13, -22],
      [7, -15],
      [12, -13],
    ])
      b.set(x, y, "#f2f4ff");
    b.rect(9, -22, 3, 6, "#e8ecf4");
    b.set(10, -23, "#e05a5a");
    b.set(10, -20, "#5b8fe0");
    b.hline(8, 12, -16, "#e05a5a");
    b.set(10, -15, "#ffcf3f");
    b.set(10, -14, "#ec8a3c");
  },
  cat: (b) => {
    b.rect(5, -25, 10, 14, "#f3c6d4");
    b.ellipse(10, -15, 3.5, 3, "#2b2530");
    b.rect(8, -21, 4, 4, "#2b2530");
    b.set(8, -22, "#2b2530");
    b.set(11, -22, "#2b2530");
    b.set(9, -19, "#f2c14e");
    b.set(11, -19, "#f2c14e");
  },
  bug: (b) => {
    b.rect(5, -25, 10, 14, "#f7e08a");
    b.ellipse(10, -18, 3, 4, "#4cae6a");
    b.hline(6, 14, -18, "#2b2b33");
    b.line(6, -24, 14, -12, "#e05a5a");
    b.line(14, -24, 6, -12, "#e05a5a");
  },
  ship_it: (b) => {
    b.rect(5, -25, 10, 14, "#7fc0ee");
    b.rect(5, -15, 10, 4, "#3f7fd8");
    b.hline(7, 13, -16, "#e05a5a");
    b.hline(8, 12, -15, "#b44a4a");
    b.vline(10, -22, -17, "#f4f4f0");
    b.rect(11, -21, 2, 3, "#f4f4f0");
  },
};

const poster: Builder = (k) => {
  k.b.rect(4, -26, 12, 16, "#2b2f3b");
  (POSTERS[k.variant] ?? POSTERS.code)(k.b);
};

const painting: Builder = (k) => {
  const { b } = k;
  const rnd = k.rnd(53 + k.sv);
  b.rect(3, -27, 26, 17, "#c9a24a");
  b.hline(3, 28, -27, "#f2d27a");
  b.hline(3, 28, -11, "#9a7a30");
  const warm = rnd() < 0.5;
  const x0 = 5;
  const y0 = -25;
  for (let j = 0; j < 13; j++)
    b.hline(x0, x0 + 21, y0 + j, mix(warm ? "#f5b37c" : "#79b8eb", warm ? "#ffe6c0" : "#d2ebfa", j / 8));
  b.ellipse(x0 + 16, y0 + 4, 2, 2, warm ? "#fff2a8" : "#ffffff");
  for (let i = 0; i < 22; i++) {
    const hy = Math.round(y0 + 8 + Math.sin(i / 3 + rnd()) * 1.5);
    b.vline(x0 + i, hy, y0 + 12, "#5f9a4c");
  }
  b.rect(x0 + 4, y0 + 10, 10, 3, "#4a86d8");
  b.hline(x0 + 5, x0 + 12, y0 + 10, "#9fd0f0");
  k.rects.art = { x: x0, y: y0, w: 22, h: 13 };
};

const tv: Builder = (k) => {
  const { b } = k;
  b.rect(2, -28, 30, 18, "#15161c");
  b.hline(2, 31, -28, "#3a3f4b");
  b.rect(3, -27, 28, 15, "#22324f");
  b.set(29, -11, "#e05a5a");
  k.rects.tv = { x: 3, y: -27, w: 28, h: 15 };
};

const lightSwitch: Builder = (k) => {
  const { b } = k;
  const on = k.variant === "on";
  b.rect(7, -20, 6, 8, "#f4f4f0");
  b.vline(12, -20, -13, "#c9c6bd");
  b.rect(9, on ? -19 : -16, 2, 3, "#dcdad4");
  b.hline(9, 10, on ? -19 : -14, "#ffffff");
  b.set(10, -13, on ? "#5fd07a" : "#8a8f99");
};

const elevator: Builder = (k) => {
  const { b } = k;
  const open = k.state;
  b.rect(2, -28, 32, 28, MAT.steel.base);
  b.hline(2, 33, -28, MAT.steel.hi);
  b.rect(12, -27, 12, 3, "#1d2029");
  if (open > 0) {
    b.set(14, -26, "#5fd07a");
    b.hline(16, 15 + open * 2, -26, "#f2b33d");
  }
  b.rect(5, -23, 26, 23, "#efe3c8");
  b.hline(5, 30, -23, "#d9c9a0");
  const gap = 3 * open;
  const door = ramp("#c9d0d9", 0.06);
  const left = 13 - gap;
  const rightStart = 18 + gap;
  if (left > 0) {
    b.rect(5, -23, left, 23, door.base);
    b.vline(5, -23, -1, door.lt);
    b.vline(5 + left - 1, -23, -1, door.dk);
  }
  if (31 - rightStart > 0) {
    b.rect(rightStart, -23, 31 - rightStart, 23, door.base);
    b.vline(rightStart, -23, -1, door.lt);
    b.vline(30, -23, -1, door.dk);
  }
  if (open === 0) b.vline(18, -23, -1, door.dd);
  b.rect(32, -14, 1, 3, open > 0 ? "#f2b33d" : "#8a8f99");
};

const doorFrame: Builder = (k) => {
  const { b } = k;
  b.rect(-2, -30, 36, 3, "#f4f4f0");
  b.hline(-2, 33, -30, "#ffffff");
  b.rect(-2, -27, 2, 27, "#f4f4f0");
  b.rect(32, -27, 2, 27, "#e6e4de");
};

const sign: Builder = (k) => {
  const { b } = k;
  b.rect(3, -30, 42, 11, "#2b2f3b");
  b.rect(5, -28, 38, 7, "#f6f0dc");
  for (const [x, y] of [
    [4, -29],
    [43, -29],
    [4, -21],
    [43, -21],
  ])
    b.set(x, y, "#c9ced6");
  k.rects.sign = { x: 7, y: -28, w: 34, h: 7 };
};

const mirror: Builder = (k) => {
  const { b } = k;
  b.rect(4, -28, 12, 14, MAT.steel.base);
  b.hline(4, 15, -28, MAT.steel.hi);
  b.rect(5, -27, 10, 12, "#dcebf2");
  b.line(7, -18, 12, -25, "#ffffff");
  k.rects.glass = { x: 5, y: -27, w: 10, h: 12 };
};

const shelfWall: Builder = (k) => {
  const { b, p } = k;
  const rnd = k.rnd(59 + k.sv);
  for (const y of [-20, -9]) {
    b.rect(2, y, 32, 2, MAT.oak.base);
    b.hline(2, 33, y, MAT.oak.hi);
    b.set(6, y + 2, "#6d7583");
    b.set(29, y + 2, "#6d7583");
  }
  let x = p.books(4, -21, 3 + Math.floor(rnd() * 3), rnd, 7);
  b.line(x + 1, -21, x + 3, -27, pick(rnd, BOOKS));
  b.line(x + 2, -21, x + 4, -27, pick(rnd, BOOKS));
  p.smallPlant(26, -26);
  if (k.sv === 0) {
    p.box(4, -15, 6, 5, 1, MAT.white);
    b.rect(13, -14, 3, 3, "#ffcf3f");
    b.hline(12, 16, -10, "#a8723f");
    p.mug(20, -13, pick(rnd, MUGS));
    p.smallPlant(26, -15);
  } else if (k.sv === 1) {
    x = p.books(4, -10, 4, rnd, 7);
    p.box(x + 2, -15, 7, 6, 1, MAT.cardboard);
    p.photo(26, -13);
  } else {
    p.smallPlant(4, -15);
    b.rect(12, -16, 6, 6, "#8b6a43");
    b.rect(13, -15, 4, 4, "#f5b37c");
    p.books(22, -10, 3, rnd, 7);
  }
};

// Kitchen, café and lounge.

function cabinet(k: Build, top: number, plate = true): void {
  const { b, p } = k;
  const body = ramp("#e4cfa8", 0.05);
  p.box(0, top, 16, 15 - top, 0, body);
  b.rect(0, top - 3, 16, 3, MAT.white.lt);
  b.hline(0, 15, top - 3, MAT.white.base);
  b.hline(0, 15, top - 1, MAT.white.hi);
  if (plate) b.hline(1, 14, 14, "#3a3f4b");
}

const counter: Builder = (k) => {
  cabinet(k, -3);
  const { b } = k;
  const body = ramp("#e4cfa8", 0.05);
  if (k.variant === "drawers") {
    for (const y of [0, 4, 8]) {
      b.hline(1, 14, y + 3, body.dk);
      b.hline(6, 9, y + 1, "#8a8f99");
    }
  } else {
    b.vline(12, 1, 5, "#8a8f99");
  }
  k.shadow = [0, 13, 16, 3];
};

const counterSink: Builder = (k) => {
  cabinet(k, -3);
  const { b } = k;
  b.vline(7, -1, 12, ramp("#e4cfa8", 0.05).dk);
  b.set(6, 3, "#8a8f99");
  b.set(9, 3, "#8a8f99");
  b.rect(3, -6, 10, 3, MAT.steel.dk);
  b.hline(3, 12, -6, MAT.steel.lt);
  b.vline(8, -10, -6, "#c9ced6");
  b.hline(6, 8, -10, "#e8ecf4");
  k.shadow = [0, 13, 16, 3];
};

const coffeeMachine: Builder = (k) => {
  cabinet(k, 2);
  const { b } = k;
  const busy = k.state === 1;
  b.hline(2, 13, 6, "#c4ad84");
  b.hline(6, 9, 4, "#8a8f99");
  b.rect(2, -16, 12, 15, "#2c313d");
  b.rect(2, -16, 12, 2, MAT.steel.base);
  b.rect(4, -18, 5, 2, "#6b4226");
  b.rect(4, -12, 8, 2, "#15161c");
  if (busy) {
    b.set(5, -12, "#5fd07a");
    b.set(7, -12, "#f2b33d");
    b.set(9, -12, "#5b8fe0");
  }
  b.rect(4, -9, 8, 6, "#1d2029");
  b.rect(6, -6, 3, 3, "#f4f2ee");
  if (busy) {
    b.hline(6, 8, -5, "#6b4226");
    b.vline(7, -8, -6, "#6b4226");
  }
  b.hline(4, 11, -3, MAT.steel.dk);
  // Faint steam over the cup, painted after the outline so that it stays faint.
  if (busy)
    k.after = () =>
      [
        [11, -17],
        [10, -18],
        [12, -19],
      ].forEach(([x, y]) => b.set(x, y, "rgba(255,255,255,0.35)"));
  k.shadow = [0, 13, 16, 3];
};

const microwave: Builder = (k) => {
  cabinet(k, 2);
  const { b, p } = k;
  b.vline(12, 4, 8, "#8a8f99");
  p.box(1, -12, 14, 10, 2, MAT.white);
  b.rect(2, -9, 8, 6, "#2c313d");
  b.set(3, -8, "#4a5170");
  b.rect(11, -9, 3, 1, "#5fd07a");
  b.vline(12, -7, -4, "#c9ced6");
  k.shadow = [0, 13, 16, 3];
};

const fridge: Builder = (k) => {
  const { b, p } = k;
  p.box(1, -24, 14, 39, 2, ramp("#d8dde3", 0.05));
  b.hline(2, 13, -12, "#aab2bd");
  b.vline(12, -20, -14, "#9aa2ae");
  b.vline(12, -9, 0, "#9aa2ae");
  b.rect(4, -20, 4, 4, "#f7e08a");
  b.hline(5, 7, -19, "#c9a24a");
  b.set(5, -21, "#e05a5a");
  b.set(9, -17, "#3f7fd8");
  b.set(4, -6, "#4cae6a");
  k.shadow = [1, 13, 14, 3];
};

const vendingMachine: Builder = (k) => {
  const { b, p } = k;
  p.box(0, -24, 16, 39, 2, ramp("#c0392b", 0.07));
  b.rect(2, -21, 9, 22, "#1d2433");
  const rnd = objectStream(7, 61);
  const snacks = ["#f2c14e", "#4cae6a", "#3f7fd8", "#e47aa8", "#ec8a3c", "#f4f4f0"];
  for (let r = 0; r < 5; r++) {
    for (let c = 0; c < 3; c++) b.rect(3 + c * 3, -20 + r * 4, 2, 3, pick(rnd, snacks));
    b.hline(2, 10, -17 + r * 4, "#9aa2ae");
  }
  b.rect(12, -18, 3, 6, "#2b2f3b");
  b.set(13, -17, "#f2c14e");
  b.rect(12, -10, 3, 2, "#15161c");
  b.rect(3, 5, 10, 4, "#15161c");
  k.rects.glow = { x: 2, y: -21, w: 9, h: 22 };
  k.shadow = [0, 13, 16, 3];
};

const cafeTable: Builder = (k) => {
  const { b } = k;
  b.rect(7, 3, 2, 9, "#9aa2ae");
  b.ellipse(8, 12.5, 3.5, 1.5, "#6d7583");
  b.ellipse(8, 2, 7, 3, MAT.white.dk);
  b.ellipse(8, 1.5, 7, 2.8, MAT.white.lt);
  b.rect(7, -3, 2, 3, "#9fd0f0");
  b.set(7, -4, "#f26d8a");
  b.set(8, -5, "#f2c14e");
  b.set(9, -4, "#f26d8a");
  k.shadow = [2, 12, 12, 3];
};

const AMBER = ramp("#d9973f", 0.07);

const cafeChair: Builder = (k) => {
  const { b } = k;
  const r = AMBER;
  const legs = () => {
    b.vline(4, 6, 13, r.dd);
    b.vline(11, 6, 13, r.dd);
  };
  if (k.variant === "left" || k.variant === "right") {
    // Side view; the back rest stands on the far side of the seat.
    legs();
    b.rect(3, 3, 10, 3, r.base);
    b.hline(3, 12, 3, r.lt);
    b.rect(k.variant === "left" ? 11 : 3, -8, 2, 11, r.dk);
    k.shadow = [3, 12, 10, 3];
    return;
  }
  legs();
  b.rect(3, 3, 10, 4, r.base);
  b.hline(3, 12, 3, r.lt);
  b.hline(3, 12, 6, r.dk);
  const back = (target: PixelBuffer, shadeIt: boolean) => {
    target.rect(3, -8, 10, 3, shadeIt ? r.dk : r.base);
    target.hline(3, 12, -8, shadeIt ? r.base : r.lt);
    target.vline(4, -5, 2, r.dk);
    target.vline(11, -5, 2, r.dk);
  };
  if (k.variant === "up") back(k.front!.b, true);
  else back(b, false);
  k.shadow = [3, 12, 10, 3];
};

const SOFA = ramp("#5b7fbd", 0.07);
const PILLOW = ramp("#ee8d3e", 0.07);

const sofa: Builder = (k) => {
  const { b } = k;
  const r = SOFA;
  if (k.variant === "up") {
    b.rect(1, 3, 46, 9, r.base);
    b.hline(1, 46, 3, r.lt);
    b.hline(1, 46, 11, r.dk);
    const f = k.front!.b;
    f.rect(0, -4, 48, 12, r.dk);
    f.hline(0, 47, -4, r.base);
    f.hline(1, 46, 7, r.dd);
    f.rect(0, -2, 3, 14, r.base);
    f.rect(45, -2, 3, 14, r.dd);
    k.shadow = [0, 12, 48, 4];
    return;
  }
  b.rect(1, -12, 46, 12, r.dk);
  b.hline(1, 46, -12, r.base);
  for (const x of [16, 31]) b.vline(x, -11, -1, r.dd);
  b.rect(1, 0, 46, 8, r.base);
  b.hline(1, 46, 0, r.lt);
  for (const x of [16, 31]) b.vline(x, 0, 7, r.dk);
  b.rect(0, -6, 3, 18, r.lt);
  b.rect(45, -6, 3, 18, r.dk);
  b.rect(1, 8, 46, 4, r.dd);
  b.rect(5, -7, 6, 5, PILLOW.base);
  b.hline(5, 10, -7, PILLOW.lt);
  b.rect(37, -7, 6, 5, PILLOW.base);
  b.hline(37, 42, -7, PILLOW.lt);
  k.shadow = [0, 12, 48, 4];
};

const armchair: Builder = (k) => {
  const { b } = k;
  const r = SOFA;
  if (k.variant === "left" || k.variant === "right") {
    const backX = k.variant === "right" ? 0 : 12;
    b.rect(1, 2, 14, 8, r.base);
    b.hline(1, 14, 2, r.lt);
    b.rect(1, 10, 14, 3, r.dk);
    b.rect(backX, -10, 4, 22, r.dk);
    b.vline(backX, -10, 11, r.base);
    b.rect(2, -2, 12, 4, r.lt);
    k.shadow = [0, 12, 16, 3];
    return;
  }
  b.rect(1, 2, 14, 8, r.base);
  b.hline(1, 14, 2, r.lt);
  b.rect(1, 10, 14, 3, r.dd);
  b.rect(0, -4, 3, 16, r.lt);
  b.rect(13, -4, 3, 16, r.dk);
  const back = (target: PixelBuffer, behind: boolean) => {
    target.rect(1, -12, 14, behind ? 12 : 14, behind ? r.dk : r.base);
    target.hline(1, 14, -12, behind ? r.base : r.lt);
    target.hline(1, 14, behind ? -1 : 1, r.dd);
  };
  if (k.variant === "up") back(k.front!.b, true);
  else back(b, false);
  k.shadow = [0, 12, 16, 3];
};

const coffeeTable: Builder = (k) => {
  const { b, p } = k;
  b.rect(2, 6, 2, 7, MAT.walnut.dk);
  b.rect(28, 6, 2, 7, MAT.walnut.dd);
  p.box(0, 0, 32, 8, 5, MAT.walnut);
  b.ellipse(9, -1, 4, 2, "#f4f4f0");
  b.set(7, -3, "#e05a5a");
  b.set(9, -3, "#f2c14e");
  b.set(11, -2, "#4cae6a");
  b.rect(17, 1, 7, 3, "#e47aa8");
  b.hline(18, 22, 2, "#f4f4f0");
  if (k.sv === 1) p.mug(26, -2, "#3f7fd8");
  k.shadow = [0, 12, 32, 3];
};

const pingpongTable: Builder = (k) => {
  const { b } = k;
  const r = ramp("#2f6fb8", 0.07);
  b.rect(3, 20, 2, 8, "#3a3f4b");
  b.rect(43, 20, 2, 8, "#3a3f4b");
  b.rect(0, -4, 48, 25, r.base);
  b.hline(0, 47, -4, r.lt);
  b.rect(0, 21, 48, 2, r.dd);
  b.hline(0, 47, -3, "#f4f4f0");
  b.hline(0, 47, 20, "#f4f4f0");
  b.vline(0, -3, 20, "#f4f4f0");
  b.vline(47, -3, 20, "#f4f4f0");
  b.hline(1, 46, 8, "rgba(255,255,255,0.7)");
  b.vline(23, -8, 20, "#e8ecf4");
  b.vline(24, -8, 20, "#9aa2ae");
  k.shadow = [0, 28, 48, 4];
};

const BEANBAGS: Record<string, string> = { red: "#d65454", blue: "#4f78c8", yellow: "#e8b83f", green: "#4fae6a" };

const beanbag: Builder = (k) => {
  const { b } = k;
  const r = ramp(BEANBAGS[k.variant] ?? BEANBAGS.red, 0.08);
  b.ellipse(8, 7, 7.5, 6, r.dk);
  b.ellipse(7.5, 5.5, 6.5, 5, r.base);
  b.ellipse(6, 3, 3, 2, r.lt);
  b.ellipse(8, 8, 4, 2, r.dd);
  b.set(5, 2, r.hi);
  k.shadow = [1, 11, 14, 3];
};

const arcade: Builder = (k) => {
  const { b, p } = k;
  const r = ramp("#5b3a8c", 0.07);
  p.box(1, -24, 14, 39, 0, r);
  b.rect(2, -23, 12, 4, "#f2c14e");
  b.hline(3, 12, -21, "#e2604f");
  b.rect(2, -18, 12, 9, "#15161c");
  b.rect(3, -17, 10, 7, "#22324f");
  b.set(5, -13, "#e8454a");
  b.set(10, -14, "#3d7ce0");
  b.hline(3, 12, -11, "#4caf50");
  b.rect(1, -8, 14, 4, r.lt);
  b.vline(4, -10, -8, "#2b2b33");
  b.set(4, -11, "#e05a5a");
  b.set(8, -7, "#e05a5a");
  b.set(10, -7, "#3f7fd8");
  b.set(12, -7, "#f2c14e");
  b.rect(6, 3, 4, 5, r.dd);
  b.set(7, 5, "#f2c14e");
  k.rects.screen = { x: 3, y: -17, w: 10, h: 7 };
  k.shadow = [1, 13, 14, 3];
};

const toiletStall: Builder = (k) => {
  const { b } = k;
  const wall = ramp("#c9d6e3", 0.05);
  // Back and side partitions, the toilet with its tank and a paper roll.
  b.rect(0, -26, 32, 20, wall.dk);
  b.rect(0, -26, 2, 44, wall.base);
  b.rect(30, -26, 2, 44, wall.dk);
  b.rect(12, -10, 8, 5, "#f4f6f8");
  b.hline(12, 19, -10, "#ffffff");
  b.ellipse(16, -1, 4, 3, "#f4f6f8");
  b.ellipse(16, -1.5, 2.5, 1.5, "#c9d6e3");
  b.rect(24, -8, 3, 3, "#ffffff");
  b.set(25, -7, "#c9ced6");
  const f = k.front!.b;
  const door = ramp("#8aa6c8", 0.06);
  f.rect(0, 0, 32, 30, wall.base);
  f.hline(0, 31, 0, wall.hi);
  if (k.state === 1) {
    f.rect(6, 2, 20, 26, door.base);
    f.vline(6, 2, 27, door.lt);
    f.vline(25, 2, 27, door.dk);
    f.rect(22, 13, 2, 2, "#e05a5a");
  } else {
    f.rect(6, 2, 20, 26, "rgba(30,34,52,0.35)");
    f.rect(6, 2, 6, 26, door.base);
    f.vline(11, 2, 27, door.dk);
    f.rect(8, 13, 2, 2, "#5fd07a");
  }
  f.hline(0, 31, 29, wall.dk);
  k.shadow = [0, 29, 32, 3];
};

const sink: Builder = (k) => {
  const { b, p } = k;
  p.box(1, -2, 14, 17, 4, MAT.white);
  b.ellipse(8, 0, 4.5, 1.6, "#c9d6e3");
  b.vline(8, -6, -2, "#c9ced6");
  b.hline(8, 10, -6, "#e8ecf4");
  b.rect(12, -5, 2, 4, "#e47aa8");
  b.set(12, -6, "#f4f4f0");
  b.vline(8, 4, 12, MAT.white.dk);
  k.shadow = [1, 13, 14, 3];
};

const receptionDesk: Builder = (k) => {
  const { b, p } = k;
  p.box(0, -4, 48, 19, 0, MAT.oak);
  b.rect(0, 4, 48, 3, "#3f7fd8");
  b.hline(0, 47, 4, "#6d9be6");
  b.rect(0, -7, 48, 3, MAT.white.lt);
  b.hline(0, 47, -5, MAT.white.hi);
  p.monitorBack(20, -15, 12, 8, false);
  p.smallPlant(3, -13);
  b.ellipse(40, -8, 2, 1.5, "#f2c14e");
  b.set(40, -10, "#d99e1f");
  p.papers(9, -10);
  k.shadow = [0, 13, 48, 3];
};

const bench: Builder = (k) => {
  const { b } = k;
  b.rect(3, 6, 2, 8, "#3a3f4b");
  b.rect(27, 6, 2, 8, "#3a3f4b");
  for (let i = 0; i < 3; i++) {
    b.rect(0, -2 + i * 3, 32, 2, MAT.oak.base);
    b.hline(0, 31, -2 + i * 3, MAT.oak.lt);
  }
  b.rect(0, -10, 32, 2, MAT.oak.dk);
  b.rect(0, -7, 32, 2, MAT.oak.dk);
  b.vline(4, -10, -3, "#3a3f4b");
  b.vline(27, -10, -3, "#3a3f4b");
  k.shadow = [0, 12, 32, 3];
};

const BUILDERS: Readonly<Record<string, Builder>> = {
  desk,
  desk_back: deskBack,
  office_chair_front: officeChairFront,
  office_chair: officeChair,
  bookshelf,
  binder_shelf: binderShelf,
  filing_cabinet: filingCabinet,
  printer,
  trash_bin: trashBin,
  plant_small: plantSmall,
  plant_tall: plantTall,
  glass_partition: glassPartition,
  meeting_table: meetingTable,
  stool,
  floor_lamp: floorLamp,
  water_cooler: waterCooler,
  whiteboard,
  window: windowKind,
  clock,
  poster,
  painting,
  tv,
  light_switch: lightSwitch,
  elevator,
  door_frame: doorFrame,
  sign,
  mirror,
  shelf_wall: shelfWall,
  counter,
  counter_sink: counterSink,
  coffee_machine: coffeeMachine,
  microwave,
  fridge,
  vending_machine: vendingMachine,
  cafe_table: cafeTable,
  cafe_chair: cafeChair,
  sofa,
  armchair,
  coffee_table: coffeeTable,
  pingpong_table: pingpongTable,
  beanbag,
  arcade,
  toilet_stall: toiletStall,
  sink,
  reception_desk: receptionDesk,
  bench,
};

/** Kinds whose pair has a front layer (for all of their variants, or only those listed). */
const FRONT: Readonly<Record<string, readonly string[] | true>> = {
  office_chair: true,
  toilet_stall: true,
  cafe_chair: ["up"],
  sofa: ["up"],
  armchair: ["up"],
};

export interface FurnitureFrame {
  w: number;
  h: number;
  ox: number;
  oy: number;
  ax: number;
  ay: number;
}

/** The buffer a kind is painted on, its origin and its anchor (before cropping). */
export function furnitureFrame(kind: string): FurnitureFrame {
  const e = FURNITURE[kind];
  const { w, h } = e.footprint;
  if (e.mount === "wall") {
    const p = SIDE_MARGIN[kind] ?? 2;
    return { w: 16 * w + 2 * p, h: 38, ox: p, oy: 36, ax: p + 8 * w, ay: 36 };
  }
  const p = SIDE_MARGIN[kind] ?? 4;
  // One row above the kind's height keeps the outline of pictures that reach it (cropping removes the rest).
  const t = (HEIGHT[kind] ?? 16) + 1;
  const bottom = kind === "toilet_stall" ? 4 : 3;
  return { w: 16 * w + 2 * p, h: t + 16 * h + bottom, ox: p, oy: t, ax: p + 8 * w, ay: t + 16 * h };
}

export interface PaintedFurniture {
  base: { buf: PixelBuffer; ax: number; ay: number; rects?: Record<string, Rect> };
  front?: { buf: PixelBuffer; ax: number; ay: number };
}

/** Paints a resolved request into cropped buffers (no canvas yet). */
export function paintFurniture(r: FurnitureRequest): PaintedFurniture {
  const frame = furnitureFrame(r.kind);
  const mk = () => {
    const b = new PixelBuffer(frame.w, frame.h);
    b.ox = frame.ox;
    b.oy = frame.oy;
    return b;
  };
  const base = mk();
  const fronts = FRONT[r.kind];
  const hasFront = fronts === true || (Array.isArray(fronts) && fronts.includes(r.variant));
  const front = hasFront ? mk() : null;
  const k: Build = {
    p: new Painter(base),
    b: base,
    front: front ? new Painter(front) : null,
    variant: r.variant,
    state: r.state,
    sv: r.seedVariant,
    rects: {},
    rnd: (salt) => objectStream(r.seedVariant, salt),
  };
  BUILDERS[r.kind](k);
  const wall = FURNITURE[r.kind].mount === "wall";
  base.outline();
  k.after?.();
  if (wall) wallShadow(base);
  else if (k.shadow) {
    const [x, y, w, h, a] = k.shadow;
    k.p.floorShadow(x, y, w, h, a ?? 0.2);
  }
  const rects = Object.keys(k.rects).length
    ? Object.fromEntries(
        Object.entries(k.rects).map(([n, q]) => [n, { x: q.x + frame.ox, y: q.y + frame.oy, w: q.w, h: q.h }]),
      )
    : undefined;
  const cropped = cropToBounds(base, frame.ax, frame.ay, rects);
  const out: PaintedFurniture = { base: cropped };
  if (front) {
    front.outline();
    const fc = cropToBounds(front, frame.ax, frame.ay);
    out.front = { buf: fc.buf, ax: fc.ax, ay: fc.ay };
  }
  return out;
}

export function furnitureSprites(
  env: ArtEnv,
  kind: string,
  variant?: string | null,
  state?: number | null,
  opts: { seed?: number } = {},
): FurniturePair {
  const r = resolveFurniture(kind, variant, state, opts.seed);
  return env.caches.furniture.get(furnitureKey(r), () => {
    const painted = paintFurniture(r);
    const pair: FurniturePair = {
      base: toSprite(painted.base.buf, painted.base.ax, painted.base.ay, env.canvas, painted.base.rects),
    };
    if (painted.front) pair.front = toSprite(painted.front.buf, painted.front.ax, painted.front.ay, env.canvas);
    return pair;
  });
}
