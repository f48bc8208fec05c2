// The park around the building: lawns and tree rows at the back, side groves, the facade hedge, the sidewalk
// and the two-lane street with its lamps, woods beyond it, and small gardens on the plots that hold no room.
// Also the pictures of the outdoor props and the cars.

import { PixelBuffer, type Random, type Sprite, mulberry32, toSprite } from "../art/core";
import type { ArtEnv } from "../art/env";
import type { TileRect, Wall, WallItem, WallStyle } from "./layout";

const T = (n: number) => 16 * n;

export interface FloorRect {
  kind: string;
  x: number;
  y: number;
  w: number;
  h: number;
  seed: number;
}

export interface Prop {
  kind: string;
  x: number;
  y: number;
  seed: number;
  whenRoom?: number;
  slot?: number;
}

export interface Lane {
  y: number;
  dir: 1 | -1;
}

export interface ExteriorPlan {
  bounds: TileRect;
  floors: FloorRect[];
  props: Prop[];
  lanes: Lane[];
  streetY: number;
  streetH: number;
}

export interface PlotGarden {
  slot: number;
  rect: TileRect;
  walls: Wall[];
  windows: WallItem[];
  floors: FloorRect[];
  props: Prop[];
}

export const EXTERIOR_WALL: WallStyle = { base: "#cfc8bd", trim: "#8a8174", pattern: "brick", exterior: true };

export function exteriorPlan(cols: number): ExteriorPlan {
  const W = 16 * cols;
  const bounds = { x: -20, y: -16, w: W + 40, h: 69 };
  const rnd = mulberry32(49374 + cols);
  const seed = () => Math.floor(rnd() * 1e9);
  const tree = (p: number) => (rnd() < p ? "pine" : "tree");
  const bx = T(bounds.x);
  const bw = T(bounds.w);
  const floors: FloorRect[] = [
    { kind: "grass", x: bx, y: T(bounds.y), w: bw, h: T(bounds.h), seed: 11 },
    { kind: "sidewalk", x: bx, y: T(31), w: bw, h: T(2), seed: 12 },
    { kind: "street", x: bx, y: T(33), w: bw, h: T(5), seed: 13 },
    { kind: "sidewalk", x: bx, y: T(38), w: bw, h: T(2), seed: 14 },
    { kind: "sidewalk", x: T(-3), y: T(12), w: T(3), h: T(5), seed: 15 },
    { kind: "sidewalk", x: T(-3), y: T(17), w: T(2), h: T(14), seed: 16 },
  ];
  const props: Prop[] = [];
  const end = bounds.x + bounds.w - 1;
  for (let e = bounds.x + 1; e < end; e += 4 + Math.floor(3 * rnd())) {
    const kind = tree(0.25);
    const x = T(e) + Math.floor(8 * rnd());
    const y = T(-3) - Math.floor(20 * rnd());
    props.push({ kind, x, y, seed: seed() });
    if (rnd() < 0.6) props.push({ kind: "bush", x: T(e + 2), y: T(-1) - 2, seed: seed() });
  }
  for (const [row, step] of [
    [-6, 5],
    [-10, 6],
    [-14, 8],
  ]) {
    for (let i = bounds.x + 2; i < end; i += step + Math.floor(4 * rnd())) {
      const kind = tree(0.3);
      const x = T(i) + Math.floor(8 * rnd());
      const y = T(row) - Math.floor(12 * rnd());
      props.push({ kind, x, y, seed: seed() });
    }
  }
  for (const side of [-1, 1]) {
    for (const n of [0, 7, 13]) {
      const c = side < 0 ? -6 - n : W + 4 + n;
      for (let s = 1; s < 29; s += 3 + Math.floor(3 * rnd())) {
        // The west side's inner column leaves the entrance path free.
        if (side < 0 && n === 0 && s >= 11 && s <= 28) continue;
        const kind = tree(0.3);
        const x = T(c + Math.floor(5 * rnd()));
        props.push({ kind, x, y: T(s + 1), seed: seed() });
        if (n === 0 && rnd() < 0.5) props.push({ kind: "bush", x: side < 0 ? T(-2) : T(W + 1), y: T(s + 2), seed: s });
      }
    }
  }
  for (let e = 0; e < W; e += 2) {
    const prop: Prop = { kind: (e / 2) % 3 === 1 ? "flowers" : "hedge", x: T(e) + 16, y: T(30) + 10, seed: 7 * e + 3 };
    const column = Math.floor(e / 16);
    const within = e - 16 * column;
    if (column >= 2 && (within === 6 || within === 8)) prop.whenRoom = 2 * (column - 2) + 1;
    props.push(prop);
  }
  for (let e = bounds.x + 4; e < bounds.x + bounds.w; e += 10)
    props.push({ kind: "lamp", x: T(e), y: T(32) + 6, seed: e });
  for (const row of [42, 46, 50]) {
    for (let t = bounds.x + 3; t < bounds.x + bounds.w - 2; t += 6 + Math.floor(5 * rnd())) {
      const kind = tree(0.2);
      const x = T(t) + Math.floor(10 * rnd());
      const y = T(row) + Math.floor(10 * rnd());
      props.push({ kind, x, y, seed: t });
      if (rnd() < 0.3) props.push({ kind: "bush", x: T(t + 3), y: T(row + 1), seed: t + 1 });
    }
  }
  props.push({ kind: "bench", x: T(-4), y: T(15) + 6, seed: 1 });
  props.push({ kind: "totem", x: T(-3) + 6, y: T(13), seed: 2 });
  return {
    bounds,
    floors,
    props,
    lanes: [
      { y: 528 + Math.round(0.36 * 80), dir: 1 },
      { y: 528 + Math.round(0.86 * 80), dir: -1 },
    ],
    streetY: 528,
    streetH: 80,
  };
}

export function plotGarden(slot: number, lastColumn: boolean): PlotGarden {
  const c = 2 + Math.floor(slot / 2);
  const north = slot % 2 === 0;
  const rect = { x: 16 * c, y: north ? 0 : 17, w: 16, h: 12 };
  const a = 256 * c;
  const rnd = mulberry32(39549 + 31 * slot);
  const seed = () => Math.floor(rnd() * 1e9);
  const g: PlotGarden = { slot, rect, walls: [], windows: [], floors: [], props: [] };
  const prop = (kind: string, tx: number, ty: number, dx = 0, dy = 0, given?: number) =>
    g.props.push({ kind, x: a + T(tx) + dx, y: T(rect.y + ty) + dy, seed: given ?? seed(), slot });
  const deck = (x: number, y: number, w: number, h: number) => {
    const r = { x: a + T(x), y: T(rect.y + y), w: T(w), h: T(h) };
    g.floors.push({ kind: "sidewalk", ...r, seed: slot + 7 });
    g.floors.push({ kind: "wood", x: r.x + 4, y: r.y + 4, w: r.w - 8, h: r.h - 8, seed: slot + 8 });
  };
  if (north) {
    g.walls.push({ kind: "face", x: a, y: 160, w: 256, style: EXTERIOR_WALL });
    [3, 8, 13].forEach((t, n) =>
      g.windows.push({
        id: `shell:${slot}:janela${n}`,
        kind: "window",
        cx: a + T(t),
        baseY: 192,
        on: "face",
        order: 0,
      }),
    );
    if (lastColumn) g.walls.push({ kind: "cap", x: a + 248, y: 160, w: 8, h: 32, style: EXTERIOR_WALL });
    g.floors.push({ kind: "sidewalk", x: a + T(7), y: T(0), w: T(2), h: T(3), seed: slot + 7 });
    deck(3, 3, 10, 5);
    prop("parasol", 5.5, 6, 0, 4);
    prop("parasol", 10.5, 6, 0, 4);
    prop("bush", 3.5, 3, 0, 6);
    prop("bush", 12.5, 3, 0, 6);
    for (const t of [3, 8, 13]) prop("flowers", t, 9, 0, 12, 3 * slot + t);
    prop("tree", 1, 3, 4, 0);
    prop(rnd() < 0.5 ? "pine" : "tree", 15, 3, -4, 6);
    prop("bush", 1, 8, 8, 0);
    prop("bush", 15, 8, -8, 0);
  } else {
    g.walls.push({ kind: "south", x: a, y: 272, w: 256, style: EXTERIOR_WALL });
    if (lastColumn) g.walls.push({ kind: "cap", x: a + 248, y: 272, w: 8, h: 16, style: EXTERIOR_WALL });
    g.floors.push({ kind: "sidewalk", x: a + T(7), y: T(rect.y + 1), w: T(2), h: T(11), seed: slot + 7 });
    g.props.push({ kind: "paving", x: a + T(7), y: T(29), seed: slot, slot });
    deck(3, 3.5, 10, 5);
    prop("parasol", 5.5, 6.5, 0, 4);
    prop("parasol", 10.5, 6.5, 0, 4);
    prop("bush", 3.5, 4, 0, 4);
    prop("bush", 12.5, 4, 0, 4);
    prop("flowers", 3, 2);
    prop("flowers", 13, 2);
    prop("bench", 4, 10, 0, 6, slot);
    prop("bench", 12, 10, 0, 6, slot + 1);
    prop("tree", 1, 11, 6, 0);
    prop(rnd() < 0.5 ? "pine" : "tree", 15, 11, -6, 4);
    prop("rock", 14, 2, 0, 4, slot + 3);
  }
  return g;
}

// ---------------------------------------------------------------------------------------------------------
// Prop pictures.

const SHADOW = "28,36,52";

function softShadow(b: PixelBuffer, cx: number, cy: number, rx: number, ry: number, a: number): void {
  for (let dy = -Math.floor(ry); dy <= ry; dy++) {
    const half = Math.round(rx * Math.sqrt(Math.max(0, 1 - (dy * dy) / (ry * ry))));
    for (let x = -half; x <= half; x++) b.under(Math.round(cx) + x, Math.round(cy) + dy, `rgba(${SHADOW},${a})`);
  }
}

/** A leafy blob: a circle and four lobes, outlined, lit from the upper left. */
function blob(
  b: PixelBuffer,
  cx: number,
  cy: number,
  r: number,
  greens: readonly string[],
  outline: string,
  rnd: Random,
): void {
  const lobes: Array<[number, number, number]> = [[cx, cy, r]];
  for (let i = 0; i < 4; i++) {
    const ang = rnd() * Math.PI * 2;
    const d = r * (0.35 + 0.35 * rnd());
    lobes.push([cx + Math.cos(ang) * d, cy + Math.sin(ang) * d * 0.8, r * (0.55 + 0.25 * rnd())]);
  }
  const inside = (x: number, y: number) => lobes.some(([lx, ly, lr]) => (x - lx) ** 2 + (y - ly) ** 2 <= lr * lr);
  const reach = r * 2;
  for (let y = Math.floor(cy - reach); y <= Math.ceil(cy + reach); y++) {
    for (let x = Math.floor(cx - reach); x <= Math.ceil(cx + reach); x++) {
      const px = x + 0.5;
      const py = y + 0.5;
      if (!inside(px, py)) continue;
      const edge = !inside(px + 0.5, py) || !inside(px - 0.5, py) || !inside(px, py + 0.5) || !inside(px, py - 0.5);
      if (edge) {
        b.set(x, y, outline);
        continue;
      }
      const k = (-0.45 * (px - cx)) / r - (0.75 * (py - cy)) / r + (rnd() - 0.5) * 0.55;
      b.set(x, y, k > 0.55 ? greens[3] : k > 0.05 ? greens[2] : k > -0.5 ? greens[1] : greens[0]);
    }
  }
}

const TREE_GREENS = [
  ["#2f6a43", "#3f8550", "#5aa45d", "#86c873"],
  ["#356b3c", "#4b8a45", "#6aa956", "#9fcf74"],
  ["#2c6250", "#3a7e5f", "#53a071", "#82c489"],
];

const MONOGRAM: Record<string, readonly string[]> = {
  V: ["#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
  K: ["#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
};

type PaintedProp = { buf: PixelBuffer; ax: number; ay: number };
/** Paints one kind of prop from its random stream (and, for the parasol, the seed that picks its colours). */
type PropPainter = (rnd: () => number, seed: number) => PaintedProp;

const paintTree: PropPainter = (rnd) => {
  const b = new PixelBuffer(36, 48);
  softShadow(b, 18, 45, 12, 3, 0.25);
  for (let y = 30; y <= 45; y++) {
    b.set(16, y, "#8a6243");
    b.hline(17, 19, y, "#6b4a32");
    b.set(20, y, "#4a3222");
  }
  b.set(15, 45, "#6b4a32");
  b.set(21, 45, "#4a3222");
  const r = 11 + Math.floor(3 * rnd());
  blob(b, 18, 18, r, TREE_GREENS[Math.floor(rnd() * 3) % 3], "#25463a", rnd);
  return { buf: b, ax: 18, ay: 45 };
};

const paintPine: PropPainter = (rnd) => {
  const b = new PixelBuffer(28, 48);
  softShadow(b, 14, 45, 9, 3, 0.25);
  b.rect(12, 38, 4, 8, "#6b4a32");
  b.vline(12, 38, 45, "#8a6243");
  const greens = ["#24533f", "#2f6b4f", "#3f8a5f", "#62ab79"];
  for (let k = 0; k < 4; k++) {
    const top = 4 + 8 * k;
    for (let j = 0; j < 14; j++) {
      const half = Math.round(((j + 1) / 14) * (5 + 2.2 * k));
      for (let x = -half; x <= half; x++) {
        const edge = Math.abs(x) === half || j === 13;
        const lit = -x / Math.max(1, half) - j / 14 + (rnd() - 0.5) * 0.4;
        b.set(
          14 + x,
          top + j,
          edge ? "#1d3f33" : lit > 0.35 ? greens[3] : lit > -0.1 ? greens[2] : lit > -0.6 ? greens[1] : greens[0],
        );
      }
    }
  }
  return { buf: b, ax: 14, ay: 45 };
};

const paintBush: PropPainter = (rnd) => {
  const b = new PixelBuffer(22, 16);
  softShadow(b, 11, 14, 9, 2, 0.22);
  blob(b, 11, 9, 6, ["#34663f", "#47864c", "#62a45a", "#8cc66f"], "#264a36", rnd);
  if (rnd() < 0.6) {
    const c = ["#f2d14b", "#f28aa5", "#ffffff"][Math.floor(rnd() * 3) % 3];
    for (let i = 0; i < 4; i++) b.set(7 + Math.floor(rnd() * 8), 5 + Math.floor(rnd() * 6), c);
  }
  return { buf: b, ax: 11, ay: 14 };
};

const paintFlowerBed: PropPainter = (rnd) => {
  const b = new PixelBuffer(30, 14);
  b.rect(1, 7, 28, 6, "#b9b5aa");
  b.hline(1, 28, 12, "#8d8a82");
  b.rect(2, 8, 26, 4, "#6a4b35");
  const blossoms = ["#e8574a", "#f2c94c", "#f08bb0", "#ffffff", "#9b7be0"];
  for (let i = 0; i < 26; i++) {
    const x = 2 + Math.floor(rnd() * 26);
    const y = 4 + Math.floor(rnd() * 6);
    b.vline(x, y + 1, Math.min(11, y + 2), "#3f8550");
    b.set(x, y, rnd() < 0.75 ? blossoms[Math.floor(rnd() * 5) % 5] : "#5aa45d");
  }
  return { buf: b, ax: 15, ay: 13 };
};

const paintHedge: PropPainter = (rnd) => {
  const b = new PixelBuffer(34, 16);
  softShadow(b, 17, 14, 15, 2, 0.2);
  for (let y = 2; y <= 13; y++) {
    const inset = y === 2 ? 2 : y === 3 ? 1 : 0;
    for (let x = 1 + inset; x <= 32 - inset; x++) {
      const edge = y === 2 || y === 13 || x === 1 + inset || x === 32 - inset;
      const t = (y - 2) / 11 + (rnd() - 0.5) * 0.35;
      b.set(x, y, edge ? "#264a36" : t < 0.33 ? "#6aa956" : t < 0.7 ? "#4b8a45" : "#356b3c");
    }
  }
  return { buf: b, ax: 17, ay: 14 };
};

const paintLamp: PropPainter = () => {
  const b = new PixelBuffer(10, 36);
  softShadow(b, 5, 34, 4, 1, 0.25);
  b.rect(4, 8, 2, 25, "#2e3648");
  b.vline(4, 8, 32, "#4a5468");
  b.rect(3, 32, 4, 2, "#3a4152");
  b.rect(2, 1, 6, 7, "#2e3648");
  b.rect(3, 2, 4, 4, "#ffe9a8");
  b.set(3, 2, "#fff6d6");
  b.set(4, 2, "#fff6d6");
  return { buf: b, ax: 5, ay: 34 };
};

const paintBench: PropPainter = () => {
  const b = new PixelBuffer(26, 14);
  softShadow(b, 13, 12, 11, 2, 0.22);
  b.rect(4, 6, 2, 6, "#2e3648");
  b.rect(20, 6, 2, 6, "#2e3648");
  for (const y of [1, 6]) {
    b.rect(1, y, 24, 3, "#7a5232");
    b.hline(1, 24, y, "#a0703f");
    b.hline(1, 24, y + 2, "#5b3c25");
  }
  return { buf: b, ax: 13, ay: 12 };
};

const paintRock: PropPainter = (rnd) => {
  const b = new PixelBuffer(16, 12);
  blob(b, 8, 7, 4, ["#7d8590", "#959da8", "#b3bac4", "#d3d8de"], "#4d5562", rnd);
  return { buf: b, ax: 8, ay: 11 };
};

const paintParasol: PropPainter = (_rnd, seed) => {
  const b = new PixelBuffer(32, 34);
  softShadow(b, 16, 29, 12, 3, 0.24);
  for (const x of [6, 23]) {
    b.rect(x, 24, 4, 2, "#a0703f");
    b.vline(x, 26, 29, "#5b3c25");
    b.vline(x + 3, 26, 29, "#5b3c25");
  }
  b.ellipse(16, 22, 5, 2, "#f6f6f2");
  b.vline(15, 14, 28, "#4a5468");
  const sets = [
    ["#e8574a", "#f6efe2", "#a83a33"],
    ["#2fb3a3", "#f6efe2", "#1f8579"],
    ["#f2b33d", "#fbf4e4", "#c88a1f"],
  ][(((seed % 7) + 7) % 7) % 3];
  for (let y = 0; y < 17; y++) {
    for (let x = 0; x < 32; x++) {
      const u = (x - 15.5) / 14.5;
      const v = (y - 8) / 7.5;
      const d = Math.abs(u) + 0.55 * Math.abs(v) + 0.45 * Math.sqrt(u * u + v * v);
      if (d > 1) continue;
      const seg = Math.floor(((Math.atan2(v, u) + Math.PI) / (2 * Math.PI)) * 8) % 2;
      const above = y < 8;
      const colour = d > 0.86 ? sets[2] : seg === 0 ? (above ? "#ffffff" : sets[1]) : above ? sets[0] : sets[2];
      b.set(x, y, colour);
    }
  }
  return { buf: b, ax: 16, ay: 29 };
};

const paintTotem: PropPainter = () => {
  const b = new PixelBuffer(14, 34);
  softShadow(b, 7, 32, 6, 1.5, 0.25);
  b.rect(2, 2, 10, 27, "#141b30");
  b.rect(3, 3, 8, 25, "#1c2541");
  b.vline(3, 3, 27, "#2a355a");
  b.rect(3, 5, 8, 2, "#f2a33a");
  b.stamp(MONOGRAM.V, 5, 9, { "#": "#f5f1e6" });
  b.stamp(MONOGRAM.K, 5, 17, { "#": "#f2a33a" });
  b.rect(1, 29, 12, 3, "#8d96a3");
  return { buf: b, ax: 7, ay: 32 };
};

const PROP_PAINTERS: Readonly<Record<string, PropPainter>> = {
  tree: paintTree,
  pine: paintPine,
  bush: paintBush,
  flowers: paintFlowerBed,
  hedge: paintHedge,
  lamp: paintLamp,
  bench: paintBench,
  rock: paintRock,
  parasol: paintParasol,
  totem: paintTotem,
};

export function paintProp(kind: string, seed: number): PaintedProp {
  const rnd = mulberry32(((seed % 7) + 7) % 7);
  if (!Object.prototype.hasOwnProperty.call(PROP_PAINTERS, kind)) return { buf: new PixelBuffer(1, 1), ax: 0, ay: 0 };
  return PROP_PAINTERS[kind](rnd, seed);
}

const PER_KIND = ["lamp", "bench", "totem"];

export function propSprite(env: ArtEnv, prop: { kind: string; seed: number }): Sprite {
  const variant = PER_KIND.includes(prop.kind) ? 0 : ((prop.seed % 7) + 7) % 7;
  const key = `prop|${prop.kind}|${variant}`;
  let s = env.props.get(key);
  if (!s) {
    const { buf, ax, ay } = paintProp(prop.kind, variant);
    s = toSprite(buf, ax, ay, env.canvas);
    env.props.set(key, s);
  }
  return s;
}

const CAR_PAINT = [
  ["#d9534a", "#a83a33", "#f08a80"],
  ["#3f7fd8", "#2c5ea6", "#7fb0f0"],
  ["#f2f2ee", "#c4c6c8", "#ffffff"],
  ["#f2b33d", "#c88a1f", "#ffd889"],
  ["#2fb3a3", "#1f8579", "#79dccf"],
  ["#4a5468", "#323a4a", "#76819a"],
];

/** An eastbound car (westbound ones are its mirror): headlight at the east end, tail light at the west. */
export function paintCar(variant: number, westbound: boolean): { buf: PixelBuffer; ax: number; ay: number } {
  const [body, dark, hi] = CAR_PAINT[((variant % 6) + 6) % 6];
  const b = new PixelBuffer(36, 20);
  softShadow(b, 18, 17, 16, 2, 0.3);
  b.rect(2, 8, 32, 8, "#2e3648");
  b.rect(3, 9, 30, 6, body);
  b.hline(3, 32, 9, hi);
  b.hline(3, 32, 14, dark);
  b.rect(9, 3, 18, 6, "#2e3648");
  b.rect(10, 4, 16, 5, body);
  b.rect(11, 5, 6, 3, "#3a5f86");
  b.rect(19, 5, 6, 3, "#3a5f86");
  b.set(11, 5, "#9cc7ec");
  b.set(19, 5, "#9cc7ec");
  b.rect(32, 10, 2, 2, "#fff3c4");
  b.rect(2, 10, 1, 2, "#e04a3a");
  for (const x of [7, 25]) {
    b.ellipse(x + 0.5, 16, 3, 3, "#1d2029");
    b.rect(x - 1, 15, 3, 2, "#6b7385");
    b.set(x, 15, "#9aa3b5");
  }
  return { buf: westbound ? b.flipped() : b, ax: 18, ay: 17 };
}

export function carSprite(env: ArtEnv, variant: number, westbound: boolean): Sprite {
  const v = ((variant % 6) + 6) % 6;
  const key = `car|${v}|${westbound ? 1 : 0}`;
  let s = env.props.get(key);
  if (!s) {
    const { buf, ax, ay } = paintCar(v, westbound);
    s = toSprite(buf, ax, ay, env.canvas);
    env.props.set(key, s);
  }
  return s;
}

export function groundShadow(env: ArtEnv): Sprite {
  let s = env.props.get("ground-shadow");
  if (!s) {
    const b = new PixelBuffer(14, 6);
    b.ellipse(7, 3, 6, 2, "rgba(28,36,52,0.28)");
    s = toSprite(b, 7, 3, env.canvas);
    env.props.set("ground-shadow", s);
  }
  return s;
}
