// The office's people: a look drawn from a seed, a pose rig that moves the body frame by frame, and the
// painting of a 24 × 34 sprite in layers (hair behind, legs, torso, head, item, arms), outlined at the end.

import {
  PixelBuffer,
  type ShadeRamp,
  type Sprite,
  luminance,
  mix,
  mixSeed,
  mulberry32,
  ramp,
  shade,
  toSprite,
} from "./core";
import type { ArtEnv } from "./env";

export const CHARACTER_SHEET = { w: 24, h: 34 } as const;

export type Look = "m" | "f";
export type Direction = "down" | "up" | "left" | "right";

export interface Appearance {
  look: Look;
  skin: string;
  hair: string;
  eyes: string;
  hairStyle: string;
  topStyle: string;
  top: string;
  topAccent: string;
  bottomStyle: string;
  bottom: string;
  shoes: string;
  accessory: string;
  accessoryColor: string;
  facialHair: string;
  lanyard: string | null;
}

export interface CharacterRequest {
  appearance: Appearance;
  dir: Direction | string;
  pose: string;
  frame: number;
  held?: string | null;
  seated?: boolean;
}

// ---------------------------------------------------------------------------------------------------------
// Appearance tables.

type Weighted = ReadonlyArray<readonly [string, number]>;

const SKIN = ["#ffe2cc", "#f6cfb0", "#eab894", "#d69f78", "#bd8560", "#9a6444", "#7a4a31", "#5a3623"];
const HAIR: Weighted = [
  ["#2b2530", 5],
  ["#3f2c22", 5],
  ["#5f3c28", 4],
  ["#87593a", 2.5],
  ["#b0703c", 1.2],
  ["#8e3b2b", 1],
  ["#d6ae68", 1.8],
  ["#ebdcb0", 0.7],
  ["#8f929b", 0.7],
  ["#d9dbe0", 0.5],
];
const VIVID_HAIR = ["#e47aa8", "#5b8fe0", "#8f6ad8", "#3fb3a0", "#e0584e", "#7cc45a", "#f0a24a"];
const EYES = ["#2b2236", "#2b2236", "#4a2f22", "#5a3b22", "#2f5f9e", "#3c7a52"];
const TOPS = [
  "#e2604f",
  "#4a86d8",
  "#4bab72",
  "#efb54a",
  "#8d66cf",
  "#36b0b0",
  "#e47aa8",
  "#3d4352",
  "#f1efe9",
  "#8a96a3",
  "#2f4c7d",
  "#c9713f",
  "#76913f",
  "#e3d3b2",
  "#f29b72",
  "#5bc0de",
  "#b04a5a",
  "#f2d16b",
];
const SHIRTS = ["#f4f4f0", "#d3e3f4", "#f3d6de", "#dfe3e8", "#e9f1dc", "#fbf0d6"];
const TIES = ["#c0392b", "#2f4c7d", "#7b2d44", "#2e7d4f", "#d9a42e", "#5b3a8c", "#3d4352"];
const JACKETS = ["#2f3b55", "#3d4352", "#6b4a35", "#55613b", "#262a33", "#b08a5e", "#7a2f3a", "#4a6a8a"];
const LIGHT_ACCENTS = ["#f4f4f0", "#e8e3d6", "#dfe7ef", "#f6e7c8", "#c9ced6"];
const BOTTOMS: Weighted = [
  ["#3f5f8c", 5],
  ["#2e3e5e", 4],
  ["#2c2c35", 4],
  ["#b49c72", 2],
  ["#6d7480", 2],
  ["#6e4c38", 1.5],
  ["#5f6845", 1.2],
  ["#2c3655", 2],
  ["#7f9cc4", 1.5],
  ["#e2ded5", 0.5],
  ["#9b3b3b", 0.4],
];
const SHOES: Weighted = [
  ["#2b2b33", 5],
  ["#6b4630", 3],
  ["#ececec", 3],
  ["#d04848", 1],
  ["#3f63a8", 1],
  ["#b88752", 1.5],
  ["#7d8592", 1],
];
const ACCESSORY_COLOURS: Readonly<Record<string, readonly string[]>> = {
  none: ["#2b2b33"],
  glasses: ["#2b2b33", "#5a3a28", "#3f63a8", "#b03a3a", "#8a8f99"],
  sunglasses: ["#22232b"],
  headphones: ["#2b2b33", "#f1efe9", "#e2604f", "#4a86d8", "#efb54a", "#36b0b0"],
  cap: ["#e2604f", "#4a86d8", "#2b2b33", "#4bab72", "#efb54a", "#f1efe9", "#2f4c7d"],
  beanie: ["#e2604f", "#efb54a", "#4bab72", "#8d66cf", "#3d4352", "#36b0b0"],
  earrings: ["#f2c14e", "#d9dde3"],
  bow: ["#e2604f", "#e47aa8", "#efb54a", "#4a86d8", "#8d66cf"],
};
const LANYARDS = ["#f2b33d", "#e2604f", "#4a86d8", "#4bab72", "#8d66cf", "#36b0b0"];
const FACIAL_HAIR: Weighted = [
  ["none", 62],
  ["stubble", 12],
  ["beard", 13],
  ["mustache", 7],
  ["goatee", 6],
];

const BY_LOOK: Readonly<Record<Look, { hair: Weighted; tops: Weighted; accessories: Weighted; bottoms: Weighted }>> = {
  m: {
    hair: [
      ["short", 16],
      ["buzz", 9],
      ["spiky", 9],
      ["side_part", 12],
      ["curly", 9],
      ["afro", 6],
      ["bob", 2],
      ["long", 4],
      ["ponytail", 3],
      ["bun", 4],
      ["pigtails", 0.4],
      ["mohawk", 4],
      ["bald", 5],
      ["wavy", 9],
    ],
    tops: [
      ["tshirt", 20],
      ["hoodie", 16],
      ["shirt_tie", 10],
      ["sweater", 13],
      ["jacket", 13],
      ["blouse", 2],
      ["polo", 14],
    ],
    accessories: [
      ["none", 40],
      ["glasses", 18],
      ["sunglasses", 4],
      ["headphones", 13],
      ["cap", 7],
      ["beanie", 6],
      ["earrings", 2],
      ["bow", 0.3],
    ],
    bottoms: [
      ["pants", 88],
      ["shorts", 12],
      ["skirt", 0],
    ],
  },
  f: {
    hair: [
      ["short", 4],
      ["buzz", 1.2],
      ["spiky", 2],
      ["side_part", 4],
      ["curly", 9],
      ["afro", 7],
      ["bob", 13],
      ["long", 16],
      ["ponytail", 13],
      ["bun", 10],
      ["pigtails", 6],
      ["mohawk", 1],
      ["bald", 0.4],
      ["wavy", 13],
    ],
    tops: [
      ["tshirt", 17],
      ["hoodie", 14],
      ["shirt_tie", 5],
      ["sweater", 14],
      ["jacket", 12],
      ["blouse", 20],
      ["polo", 8],
    ],
    accessories: [
      ["none", 36],
      ["glasses", 16],
      ["sunglasses", 4],
      ["headphones", 11],
      ["cap", 4],
      ["beanie", 5],
      ["earrings", 13],
      ["bow", 7],
    ],
    bottoms: [
      ["pants", 62],
      ["shorts", 10],
      ["skirt", 28],
    ],
  },
};

const keys = new WeakMap<Appearance, string>();

/** The fifteen values of a look joined by "|", remembered with the record. */
export function appearanceKey(a: Appearance): string {
  let k = keys.get(a);
  if (k === undefined) {
    k = [
      a.skin,
      a.hair,
      a.hairStyle,
      a.eyes,
      a.top,
      a.topAccent,
      a.topStyle,
      a.bottom,
      a.shoes,
      a.accessory,
      a.accessoryColor,
      a.lanyard ?? "-",
      a.look,
      a.facialHair || "-",
      a.bottomStyle || "-",
    ].join("|");
    keys.set(a, k);
  }
  return k;
}

/** Draws a whole look from a seed; every draw happens even when its result is overridden. */
export function appearanceFromSeed(
  seed: number,
  opts: { look?: Look | string | null; sub?: boolean } = {},
): Appearance {
  const rnd = mulberry32(mixSeed(seed >>> 0));
  const pick = <T>(list: readonly T[]): T => list[Math.floor(rnd() * list.length) % list.length];
  const weighted = (table: Weighted): string => {
    let x = rnd() * table.reduce((s, [, w]) => s + w, 0);
    for (const [v, w] of table) {
      x -= w;
      if (x < 0) return v;
    }
    return table[table.length - 1][0];
  };
  const r0 = rnd();
  const look: Look = opts.look === "m" || opts.look === "f" ? opts.look : r0 < 0.5 ? "f" : "m";
  const t = BY_LOOK[look];
  const skin = pick(SKIN);
  const hair = rnd() < 0.08 ? pick(VIVID_HAIR) : weighted(HAIR);
  let hairStyle = weighted(t.hair);
  const eyes = pick(EYES);
  const topStyle = weighted(t.tops);
  let top: string;
  let topAccent: string;
  if (topStyle === "shirt_tie") {
    top = pick(SHIRTS);
    topAccent = pick(TIES);
  } else if (topStyle === "jacket") {
    top = pick(JACKETS);
    topAccent = rnd() < 0.7 ? pick(LIGHT_ACCENTS) : pick(TOPS);
  } else if (topStyle === "hoodie" || topStyle === "polo") {
    top = pick(TOPS);
    topAccent = rnd() < 0.6 ? pick(LIGHT_ACCENTS) : pick(TOPS);
  } else {
    top = pick(TOPS);
    topAccent = pick(TOPS);
  }
  if (topAccent === top) topAccent = pick(LIGHT_ACCENTS);
  const bottom = weighted(BOTTOMS);
  const shoes = weighted(SHOES);
  let accessory = weighted(t.accessories);
  if ((accessory === "cap" || accessory === "beanie") && ["afro", "bun", "mohawk", "pigtails"].includes(hairStyle))
    accessory = "glasses";
  if (accessory === "bow" && (hairStyle === "bald" || hairStyle === "buzz")) accessory = "earrings";
  const accessoryColor = pick(ACCESSORY_COLOURS[accessory]);
  const r1 = rnd();
  const beard = weighted(FACIAL_HAIR);
  const facialHair = look === "m" ? beard : "none";
  const bottomStyle = weighted(t.bottoms);
  if (look === "f" && hairStyle === "bald") hairStyle = "buzz";
  const lanyard = opts.sub ? LANYARDS[Math.floor(r1 * 6) % 6] : null;
  return {
    look,
    skin,
    hair,
    eyes,
    hairStyle,
    topStyle,
    top,
    topAccent,
    bottomStyle,
    bottom,
    shoes,
    accessory,
    accessoryColor,
    facialHair,
    lanyard,
  };
}

// ---------------------------------------------------------------------------------------------------------
// Palettes.

export interface CharacterPalette {
  skin: ShadeRamp;
  hair: ShadeRamp;
  top: ShadeRamp;
  acc: ShadeRamp;
  bottom: ShadeRamp;
  shoes: ShadeRamp;
  item: ShadeRamp;
  eyeTop: string;
  eyeBot: string;
  blush: string;
  mouth: string;
  mouthOpen: string;
  shaved: string;
  stubble: string;
}

const palettes = new Map<string, CharacterPalette>();

export function characterPalette(a: Appearance): CharacterPalette {
  const key = appearanceKey(a);
  const hit = palettes.get(key);
  if (hit) return hit;
  if (palettes.size >= 4096) palettes.clear();
  const dark = luminance(a.skin) < 0.38;
  const p: CharacterPalette = {
    skin: ramp(a.skin, 0.07),
    hair: ramp(a.hair, 0.09),
    top: ramp(a.top, 0.08),
    acc: ramp(a.topAccent, 0.08),
    bottom: ramp(a.bottom, 0.07),
    shoes: ramp(a.shoes, 0.08),
    item: ramp(a.accessoryColor, 0.1),
    eyeTop: dark ? "#ece8f2" : "#1d1826",
    eyeBot: dark ? mix(a.eyes, "#0c0910", 0.55) : mix(a.eyes, "#1d1826", 0.25),
    blush: mix(a.skin, "#ff7a7a", 0.32),
    mouth: shade(a.skin, -0.2),
    mouthOpen: "#7a2e35",
    shaved: mix(a.skin, a.hair, 0.42),
    stubble: mix(a.skin, a.hair, 0.3),
  };
  palettes.set(key, p);
  return p;
}

// ---------------------------------------------------------------------------------------------------------
// Poses.

const POSES: Readonly<Record<string, readonly [number, number]>> = {
  stand: [2, 650],
  sit: [2, 800],
  walk: [4, 140],
  run: [4, 95],
  type: [4, 120],
  sleep: [2, 1000],
  drink: [2, 700],
  use: [2, 380],
  talk: [2, 280],
  stretch: [2, 800],
  read: [2, 1100],
  play: [2, 200],
  wait: [2, 480],
  cheer: [2, 260],
  laugh: [2, 190],
  game: [2, 150],
  rps: [2, 300],
  groom: [2, 420],
  sulk: [2, 1300],
};

export const POSE_NAMES = Object.keys(POSES);
const own = (o: object, k: string) => Object.prototype.hasOwnProperty.call(o, k);

export function poseFrameCount(pose: string): number {
  return own(POSES, pose) ? POSES[pose][0] : 1;
}

export function poseFrameDuration(pose: string): number {
  return own(POSES, pose) ? POSES[pose][1] : 500;
}

export const ITEMS = [
  "coffee",
  "water",
  "papers",
  "book",
  "laptop",
  "box",
  "paddle",
  "popcorn",
  "controller",
  "phone",
  "lipstick",
  "comb",
  "rock",
  "paper",
  "scissors",
] as const;
const GESTURES = ["rock", "paper", "scissors"];
const TWO_HANDED = ["box", "laptop", "papers", "book"];

type Pt = [number, number];
export interface Arm {
  pts: Pt[];
}

export interface PoseRig {
  view: "down" | "up" | "side";
  seated: boolean;
  ub: number;
  hd: number;
  lean: number;
  legA: { dx: number; dy: number };
  legB: { dx: number; dy: number };
  armA: Arm;
  armB: Arm;
  eyes: "open" | "closed" | "happy" | "half";
  mouth: "none" | "open" | "wide" | "frown";
  held: string;
  itemBehind: boolean;
  twoHands: boolean;
  itemAt: Pt | null;
  kernelAt: Pt | null;
}

const SEATED_POSES = ["sit", "type", "sleep", "wait"];
const STANDING_POSES = ["walk", "run", "stretch", "play", "groom"];

export function effectiveSeated(pose: string, seated: boolean | undefined): boolean {
  return SEATED_POSES.includes(pose) || (!!seated && !STANDING_POSES.includes(pose));
}

export function wrapFrame(pose: string, frame: number): number {
  const n = poseFrameCount(pose);
  const f = Math.floor(Number(frame));
  if (!Number.isFinite(f)) return 0;
  return ((f % n) + n) % n;
}

const hang = (x: number): Arm => ({
  pts: [
    [x, 18],
    [x, 20],
    [x, 22],
  ],
});
/** Moves an arm's hand (the last point) and the elbow half as far. */
const swing = (arm: Arm, dx: number, dy: number): Arm => {
  const pts = arm.pts.map((p) => [...p] as Pt);
  const n = pts.length;
  pts[n - 1] = [pts[n - 1][0] + dx, pts[n - 1][1] + dy];
  if (n > 2) pts[n - 2] = [pts[n - 2][0] + Math.round(dx / 2), pts[n - 2][1] + Math.round(dy / 2)];
  return { pts };
};
const arm = (...pts: Pt[]): Arm => ({ pts });

/** What a pose's rule reads besides the rig it shapes. */
interface PoseContext {
  pose: string;
  f: number;
  view: PoseRig["view"];
  side: boolean;
  seated: boolean;
  /** The shoulders of arm A and arm B. */
  sA: number;
  sB: number;
}
type PoseRule = (r: PoseRig, c: PoseContext) => void;

const still: PoseRule = (r, { pose, f }) => {
  if (f === 1) r.hd = 1;
  if (pose === "read" && r.held === "none") r.held = "book";
  if (pose === "read") r.twoHands = true;
};

const stride: PoseRule = (r, { pose, f, side, sA, sB }) => {
  const s = pose === "walk" ? 1 : 2;
  const sw = pose === "walk" ? 2 : 3;
  if (f === 1 || f === 3) r.ub -= 1;
  if (side) {
    const d = [2 + s, 0, -(2 + s), 0][f];
    r.legA = { dx: d, dy: f === 1 ? -2 : 0 };
    r.legB = { dx: -d, dy: f === 3 ? -2 : 0 };
    const a = [-sw, 0, sw, 0][f];
    r.armB = swing(hang(sB), a, pose === "run" ? -1 : 0);
    r.armA = swing(hang(sA), -a, pose === "run" ? -1 : 0);
    if (pose === "run") r.lean = -1;
  } else {
    r.legA = { dx: 0, dy: [1, 0, 0, -s][f] };
    r.legB = { dx: 0, dy: [0, -s, 1, 0][f] };
    const h = pose === "walk" ? 1 : 2;
    const v = [h, 0, -h, 0][f];
    r.armA = swing(hang(sA), 0, v - (pose === "run" ? 1 : 0));
    r.armB = swing(hang(sB), 0, -v - (pose === "run" ? 1 : 0));
  }
};

const typing: PoseRule = (r, { f, view, side, sA, sB }) => {
  const down = f % 2;
  if (side) {
    r.armA = arm([sA, 18], [sA - 2, 20], [sA - 4, 21 + (1 - down)]);
    r.armB = arm([sB, 18], [sB - 2, 20], [sB - 5, 21 + down]);
  } else if (view === "up") {
    r.armA = arm([6, 18], [7, 17], [8, 15 + down]);
    r.armB = arm([16, 18], [15, 17], [14, 15 + (1 - down)]);
  } else {
    r.armA = arm([6, 18], [7, 21], [9, 22 + down]);
    r.armB = arm([16, 18], [15, 21], [13, 22 + (1 - down)]);
  }
};

const sleep: PoseRule = (r, { f, side }) => {
  r.eyes = "closed";
  r.hd = f === 0 ? 2 : 3;
  if (!side) {
    r.armA = arm([6, 18], [7, 21], [10, 22]);
    r.armB = arm([16, 18], [15, 21], [12, 22]);
  }
};

const drink: PoseRule = (r, { f, side, sB }) => {
  if (r.held === "none") r.held = "coffee";
  r.armB =
    f === 0
      ? side
        ? arm([sB, 18], [sB - 1, 20], [sB - 3, 21])
        : arm([16, 18], [16, 20], [15, 21])
      : side
        ? arm([sB, 18], [sB - 2, 19], [sB - 4, 16])
        : arm([16, 18], [15, 18], [13, 15]);
};

const operate: PoseRule = (r, { f: m, view, side, sB }) => {
  if (side) r.armB = arm([sB, 18], [sB - 2, 19], [sB - 5 - m, 19]);
  else if (view === "up") r.armB = arm([16, 18], [15, 17], [14, 15 - m]);
  else r.armB = arm([16, 18], [16, 21], [15, 23 + m]);
};

const talk: PoseRule = (r, { f, side, sB }) => {
  if (f === 0) r.mouth = "open";
  if (side) r.armB = f === 0 ? arm([sB, 18], [sB - 2, 20], [sB - 4, 19]) : arm([sB, 18], [sB - 1, 20], [sB - 3, 21]);
  else if (f === 0) r.armB = arm([16, 18], [17, 20], [18, 18]);
  else r.armA = arm([6, 18], [5, 20], [4, 18]);
};

const stretch: PoseRule = (r, { f, view, side, sA, sB }) => {
  r.eyes = "closed";
  if (view === "down") r.mouth = "open";
  if (f === 1) r.ub -= 1;
  r.armA = side ? arm([sA, 18], [sA, 14], [sA, 9]) : arm([6, 18], [6, 13], [7, 8]);
  r.armB = side ? arm([sB, 18], [sB, 14], [sB - 1, 9]) : arm([16, 18], [16, 13], [15, 8]);
};

const play: PoseRule = (r, { f, side, sB }) => {
  r.held = "paddle";
  r.armB =
    f === 0
      ? side
        ? arm([sB, 18], [sB - 2, 20], [sB - 4, 22])
        : arm([16, 18], [17, 20], [18, 22])
      : side
        ? arm([sB, 18], [sB - 2, 17], [sB - 4, 15])
        : arm([16, 18], [17, 16], [18, 14]);
};

const wait: PoseRule = (r, { f, view, side, sB }) => {
  if (r.held !== "popcorn") return;
  r.itemAt = view === "up" ? [16, 22] : side ? [4, 22] : [9, 23];
  r.itemBehind = false;
  if (side) {
    r.armB = f === 0 ? arm([sB, 18], [sB - 2, 20], [sB - 4, 21]) : arm([sB, 18], [sB - 2, 18], [sB - 4, 14]);
  } else {
    r.armA = arm([6, 18], [7, 21], [9, 22]);
    r.armB = f === 0 ? arm([16, 18], [15, 21], [13, 22]) : arm([16, 18], [15, 17], [13, 14]);
  }
  if (f === 0) r.mouth = "open";
  else r.kernelAt = side ? [sB - 4, 13] : [13, 13];
};

const cheer: PoseRule = (r, { f, side, seated, sA, sB }) => {
  r.mouth = "open";
  r.armA = side ? arm([sA, 18], [sA + 1, 14], [sA + 2, 10]) : arm([6, 18], [4, 14], [3, 10]);
  r.armB = side ? arm([sB, 18], [sB - 1, 14], [sB - 2, 10]) : arm([16, 18], [18, 14], [19, 10]);
  if (f !== 1) return;
  r.eyes = "happy";
  if (seated) r.ub -= 1;
  else {
    r.ub -= 2;
    r.legA = { dx: 0, dy: -2 };
    r.legB = { dx: 0, dy: -2 };
  }
};

const laugh: PoseRule = (r, { f, side }) => {
  r.eyes = "happy";
  r.mouth = f === 0 ? "wide" : "open";
  if (f === 0) r.ub -= 1;
  if (side) r.lean = f === 0 ? -1 : 1;
};

const game: PoseRule = (r, { f, side, sA, sB }) => {
  r.held = "controller";
  r.twoHands = true;
  r.itemAt = side ? [5, 22] : [9, 22];
  r.itemBehind = false;
  if (side) {
    r.armA = arm([sA, 18], [sA - 3, 20], [sA - 6, 21 + f]);
    r.armB = arm([sB, 18], [sB - 2, 20], [sB - 4, 22 - f]);
  } else {
    r.armA = arm([6, 18], [7, 21], [8, 22 + f]);
    r.armB = arm([16, 18], [15, 21], [14, 23 - f]);
  }
};

const rps: PoseRule = (r, { f, side, sB }) => {
  const gesture = GESTURES.includes(r.held);
  r.itemBehind = false;
  if (gesture) {
    r.armB = side ? arm([sB, 18], [sB - 3, 19], [sB - 6, 19 - f]) : arm([16, 18], [16, 20], [15, 21 - f]);
  } else {
    r.held = "rock";
    if (f === 0) r.mouth = "open";
    r.armB = side
      ? arm([sB, 18], [sB - 2, 18], [sB - 4, f === 0 ? 15 : 19])
      : arm([16, 18], [17, 17], [17, f === 0 ? 14 : 19]);
  }
};

const groom: PoseRule = (r, { f, view, side, sB }) => {
  r.itemBehind = false;
  if (view === "up") r.armB = arm([16, 18], [17, 14], [15, 9 + f]);
  else if (r.held === "comb")
    r.armB = side ? arm([sB, 18], [sB - 1, 14], [sB - 1, 8 + f]) : arm([16, 18], [18, 14], [16, 8 + f]);
  else r.armB = side ? arm([sB, 18], [sB - 2, 18], [sB - 5, 15]) : arm([16, 18], [16, 17], [14, 15]);
};

const sulk: PoseRule = (r, { f, side, seated }) => {
  r.eyes = "half";
  r.mouth = "frown";
  r.hd = f === 0 ? 1 : 2;
  if (!seated) r.ub += 1;
  if (side) r.lean = -1;
};

/** Each pose's own rule; a pose without one keeps the resting rig. */
const POSE_RULES: Readonly<Record<string, PoseRule>> = {
  stand: still,
  sit: still,
  read: still,
  walk: stride,
  run: stride,
  type: typing,
  sleep,
  drink,
  use: operate,
  talk,
  stretch,
  play,
  wait,
  cheer,
  laugh,
  game,
  rps,
  groom,
  sulk,
};

/** Poses whose arms are their own, whatever is held. */
const OWN_ARMS = ["play", "drink", "stretch", "cheer", "laugh", "game", "rps", "groom", "sulk"];

/** Carrying, after the pose's own rules. */
function carry(r: PoseRig, { pose, side, sA, sB }: PoseContext): void {
  if (r.held === "none" || r.itemAt || OWN_ARMS.includes(pose)) return;
  if (TWO_HANDED.includes(r.held) || pose === "read") {
    r.twoHands = true;
    if (side) {
      r.armA = arm([sA, 18], [sA - 2, 20], [sA - 5, 20]);
      r.armB = arm([sB, 18], [sB - 2, 20], [sB - 4, 21]);
    } else {
      r.armA = arm([6, 18], [7, 20], [9, 21]);
      r.armB = arm([16, 18], [15, 20], [13, 21]);
    }
  } else if (!["type", "use", "sleep", "talk"].includes(pose)) {
    if (r.held === "paddle" && !["stand", "walk", "run"].includes(pose)) r.held = "none";
  }
}

/** The resting rig: arms hanging, legs straight, eyes open. */
function restingRig(c: PoseContext, held: string | null | undefined): PoseRig {
  const { view, side, seated } = c;
  // A is the left arm in the front views and the far arm in the side view; B the right, near arm.
  return {
    view,
    seated,
    ub: seated ? 4 : 0,
    hd: 0,
    lean: 0,
    legA: { dx: 0, dy: 0 },
    legB: { dx: 0, dy: 0 },
    armA: side ? hang(12) : hang(6),
    armB: side ? hang(10) : hang(16),
    eyes: "open",
    mouth: "none",
    held: held && held !== "none" ? held : "none",
    itemBehind: view === "up",
    twoHands: false,
    itemAt: null,
    kernelAt: null,
  };
}

export function poseRig(req: {
  dir: string;
  pose: string;
  frame: number;
  held?: string | null;
  seated?: boolean;
}): PoseRig {
  const view = req.dir === "up" ? "up" : req.dir === "down" ? "down" : "side";
  const side = view === "side";
  const c: PoseContext = {
    pose: own(POSES, req.pose) ? req.pose : "stand",
    f: wrapFrame(req.pose, req.frame),
    view,
    side,
    seated: effectiveSeated(req.pose, req.seated),
    sA: side ? 12 : 6,
    sB: side ? 10 : 16,
  };
  const r = restingRig(c, req.held);
  POSE_RULES[c.pose](r, c);
  carry(r, c);
  if (c.pose === "wait" || c.pose === "rps" || c.pose === "groom") r.itemBehind = false;
  if (view !== "up") r.itemBehind = false;
  return r;
}

// ---------------------------------------------------------------------------------------------------------
// Head, hair and accessories.

const HEADS: Readonly<Record<"front" | "back" | "side", readonly string[]>> = {
  front: [
    "..ssssssssss..",
    ".ssssssssssss.",
    ".sssslssssssd.",
    ".ssssssssssss.",
    "dsssEssssEsssd",
    "dsssessssesssd",
    ".ssbssssssbsd.",
    ".ssssssmmsssd.",
    "..ssssssssssd.",
    "...dssssssdd..",
    ".....dddddd...",
  ],
  back: [
    "..ssssssssss..",
    ".ssssssssssss.",
    ".ssssssssssss.",
    ".ssssssssssss.",
    "dssssssssssssd",
    "dssssssssssssd",
    ".ssssssssssss.",
    ".sssssssssssd.",
    "..ssssssssssd.",
    "...dssssssdd..",
    ".....dddddd...",
  ],
  side: [
    "...ssssssss...",
    "..ssssssssss..",
    ".sssslsssssd..",
    ".ssssssssssd..",
    ".ssEsssssssd..",
    "ssseesssddsd..",
    ".sbssssssssd..",
    ".smsssssssd...",
    "..sssssssdd...",
    "...sssssdd....",
    ".....ddd......",
  ],
};

interface HairSpec {
  o: number;
  /** Front view: rows of the cap below the offset, fringe profile, side length (head rows). */
  front: (x: number, y: number) => string | null;
  back: (x: number, y: number) => string | null;
  side: (x: number, y: number) => string | null;
  width?: number;
  dx?: number;
  textured?: boolean;
  tint?: boolean;
}

/** y below is in head rows (the face template starts at 4), x in head columns 0-13. */
const inCap = (x: number, y: number, top: number) => {
  if (y < top) return false;
  if (y === top) return x >= 3 && x <= 10;
  if (y === top + 1) return x >= 2 && x <= 11;
  return x >= 1 && x <= 12;
};
const shadeHair = (x: number, y: number, top: number, v: string | null): string | null => {
  if (v !== "o") return v;
  if (y === top && x <= 6) return "H";
  if (y <= top + 1 && x <= 5) return "h";
  if (x >= 11 || y >= 9) return "d";
  return "o";
};

function capStyle(
  top: number,
  fringe: (x: number) => number,
  sides: number,
  backTo = 12,
  extra?: (x: number, y: number) => string | null,
): Omit<HairSpec, "o"> {
  return {
    front: (x, y) => {
      const e = extra?.(x, y);
      if (e !== undefined && e !== null) return e;
      if (y <= 5 && inCap(x, y, top)) return shadeHair(x, y, top, "o");
      if (y >= 6 && y <= fringe(x)) return shadeHair(x, y, top, "o");
      if (y >= 4 && y <= sides && (x <= 1 || x >= 12)) return shadeHair(x, y, top, "o");
      return null;
    },
    back: (x, y) => {
      const e = extra?.(x, y);
      if (e !== undefined && e !== null) return e;
      if (y <= backTo && inCap(x, y, top)) return shadeHair(x, y, top, "o");
      return null;
    },
    side: (x, y) => {
      const e = extra?.(x, y);
      if (e !== undefined && e !== null) return e;
      if (x > 11) return null;
      if (y <= 5 && inCap(x, y, top)) return shadeHair(x, y, top, "o");
      // The back of the head (right side when facing left) down to the side length.
      if (y >= 6 && y <= Math.max(sides, 8) && x >= 7) return shadeHair(x, y, top, "o");
      if (y >= 6 && y <= fringe(x) && x <= 5) return shadeHair(x, y, top, "o");
      return null;
    },
  };
}

const HAIR_STYLES: Record<string, HairSpec> = {
  short: { o: 2, ...capStyle(2, (x) => (x >= 2 && x <= 6 ? 6 : x <= 10 ? 5 : 6), 7) },
  buzz: { o: 3, tint: true, ...capStyle(3, () => 5, 6, 10) },
  spiky: {
    o: 0,
    ...capStyle(
      2,
      (x) => (x % 3 === 0 ? 7 : 6),
      7,
      12,
      (x, y) => {
        if (y < 2 && [2, 5, 8, 11].some((c) => x === c || (y === 1 && x === c + 1))) return y === 0 ? "h" : "o";
        return null;
      },
    ),
  },
  side_part: {
    o: 2,
    ...capStyle(
      2,
      (x) => (x >= 5 && x <= 11 ? 7 - Math.floor((11 - x) / 4) : x < 4 ? 6 : 5),
      8,
      12,
      (x, y) => (x === 4 && y >= 2 && y <= 4 ? "D" : null),
    ),
  },
  curly: { o: 1, textured: true, ...capStyle(1, (x) => (x % 2 ? 7 : 6), 10, 12) },
  afro: {
    o: 0,
    width: 16,
    dx: -1,
    textured: true,
    front: (x, y) => {
      const nx = (x - 6.5) / 8.2;
      const ny = (y - 6) / 7.2;
      if (nx * nx + ny * ny > 1) return null;
      if (y >= 7 && x >= 1 && x <= 12) return null;
      return y <= 2 && x <= 6 ? "h" : x >= 11 ? "d" : "o";
    },
    back: (x, y) => {
      const nx = (x - 6.5) / 8.2;
      const ny = (y - 7) / 7.5;
      return nx * nx + ny * ny <= 1 ? (x >= 11 ? "d" : "o") : null;
    },
    side: (x, y) => {
      const nx = (x - 7.5) / 7.2;
      const ny = (y - 6) / 7.2;
      if (nx * nx + ny * ny > 1) return null;
      if (y >= 7 && x <= 6) return null;
      return x >= 11 ? "d" : "o";
    },
  },
  bob: { o: 2, ...capStyle(2, (x) => (x >= 2 && x <= 11 ? 6 : 6), 12, 12) },
  long: { o: 2, ...capStyle(2, (x) => (x <= 4 ? 6 : 5), 14, 14) },
  ponytail: {
    o: 2,
    width: 15,
    ...capStyle(
      2,
      (x) => (x <= 6 ? 6 : 5),
      8,
      12,
      (x, y) => (y === 3 && x === 12 ? "a" : null),
    ),
  },
  bun: {
    o: 0,
    ...capStyle(
      2,
      (x) => (x <= 5 ? 6 : 5),
      8,
      12,
      (x, y) => (y <= 1 && x >= 5 && x <= 8 ? (y === 0 && x <= 6 ? "h" : "o") : null),
    ),
  },
  pigtails: { o: 2, ...capStyle(2, () => 6, 8, 12) },
  mohawk: {
    o: 0,
    front: (x, y) =>
      x >= 6 && x <= 7 && y <= 5 ? (x === 6 ? "h" : "o") : y >= 3 && y <= 5 && inCap(x, y, 3) ? "z" : null,
    back: (x, y) => (x >= 6 && x <= 7 && y <= 11 ? "o" : y >= 3 && y <= 10 && inCap(x, y, 3) ? "z" : null),
    side: (x, y) =>
      y <= 2 && x >= 3 && x <= 10
        ? y === 0
          ? "h"
          : "o"
        : y >= 3 && y <= 8 && x >= 2 && x <= 11 && (y <= 4 || x >= 7)
          ? "z"
          : null,
  },
  bald: {
    o: 4,
    front: (x, y) => (y === 4 && x === 4 ? "k" : (x === 1 || x === 12) && y >= 7 && y <= 8 ? "z" : null),
    back: (x, y) => (y >= 9 && y <= 10 && x >= 2 && x <= 11 ? "z" : null),
    side: (x, y) => (y === 4 && x === 5 ? "k" : y >= 6 && y <= 9 && x >= 8 && x <= 10 ? "z" : null),
  },
  wavy: { o: 2, ...capStyle(2, (x) => (x % 4 === 1 ? 7 : 6), 11, 12) },
};

// The tails that show from behind and from the side.
{
  const pony = HAIR_STYLES.ponytail as HairSpec;
  const back = pony.back;
  const side = pony.side;
  pony.front = ((front) => (x: number, y: number) => (x <= 13 ? front(x, y) : null))(pony.front);
  pony.back = (x, y) =>
    x >= 6 && x <= 7 && y >= 12 && y <= 15 ? (x === 6 ? "o" : "d") : y === 11 && x >= 6 && x <= 7 ? "a" : back(x, y);
  pony.side = (x, y) =>
    x >= 12 && x <= 14 && y >= 5 && y <= 11 - (x - 12)
      ? x === 14
        ? "d"
        : "o"
      : x === 12 && y === 4
        ? "a"
        : side(x, y);
  const pig = HAIR_STYLES.pigtails as HairSpec;
  const pigBack = pig.back;
  const pigSide = pig.side;
  pig.width = 18;
  pig.dx = -2;
  pig.back = (x, y) =>
    (x === -2 || x === -1 || x === 14 || x === 15) && y >= 7 && y <= 13
      ? y === 7
        ? "a"
        : x === -2 || x === 15
          ? "d"
          : "o"
      : x >= 0 && x <= 13
        ? pigBack(x, y)
        : null;
  pig.front = ((front) => (x: number, y: number) => (x >= 0 && x <= 13 ? front(x, y) : null))(pig.front);
  pig.side = (x, y) =>
    x >= 10 && x <= 11 && y >= 8 && y <= 13 ? (y === 8 ? "a" : "o") : x >= 0 && x <= 13 ? pigSide(x, y) : null;
}

/** Back grids painted behind the body (in the down view). */
const BACK_HAIR: Readonly<Record<string, { x: number; y: number; rows: readonly string[] }>> = {
  long: {
    x: -1,
    y: 8,
    rows: [
      "ddoooooooooooodd",
      "doooooooooooooodd",
      "dooo........oood",
      "dooo........oood",
      "dood........oodd",
      "ddd..........ddd",
      "dd............dd",
      "dd............dd",
      "d..............d",
      "d..............d",
      "d..............d",
    ],
  },
  ponytail: { x: 12, y: 4, rows: ["aa.", "ooo", "ooo", "ood", "ood", "oo.", "od.", "od.", "d..", "d.."] },
  pigtails: {
    x: -2,
    y: 8,
    rows: [
      "ao..............oa",
      "ooo............ooo",
      "ooo............ood",
      "ood............odd",
      "od..............dd",
      "d................d",
      "d................d",
    ],
  },
  wavy: {
    x: -1,
    y: 9,
    rows: [
      "doooooooooooooood",
      "dood........oood",
      "oodd........ddoo",
      "dod..........dod",
      "od............do",
      "dd............dd",
      "d..............d",
    ],
  },
};

function hairPalette(a: Appearance, p: CharacterPalette, spec: HairSpec): Record<string, string> {
  let h = p.hair;
  if (spec.tint) {
    h = {
      hi: mix(h.hi, a.skin, 0.35),
      lt: mix(h.lt, a.skin, 0.3),
      base: mix(h.base, a.skin, 0.3),
      dk: mix(h.dk, a.skin, 0.2),
      dd: h.dd,
    };
  }
  return {
    o: h.base,
    h: h.lt,
    H: h.hi,
    d: h.dk,
    D: h.dd,
    z: p.shaved,
    k: p.skin.lt,
    a: a.accessory === "bow" ? p.item.base : shade(a.top, 0.05),
  };
}

function paintHair(b: PixelBuffer, a: Appearance, p: CharacterPalette, rig: PoseRig, hx: number, hy: number): void {
  const spec = own(HAIR_STYLES, a.hairStyle) ? HAIR_STYLES[a.hairStyle] : null;
  if (!spec) return;
  const fn = rig.view === "up" ? spec.back : rig.view === "side" ? spec.side : spec.front;
  const pal = hairPalette(a, p, spec);
  const dx = spec.dx ?? 0;
  const width = spec.width ?? 14;
  for (let y = spec.o; y < 16; y++) {
    for (let i = 0; i < width; i++) {
      const x = i + dx;
      let v = fn(x, y);
      if (!v) continue;
      if (spec.textured && v === "o") {
        const r = y - spec.o;
        const t = (5 * i + 3 * (spec.o + r)) % 7;
        if (t === 0) v = "d";
        else if (t === 3 && y < spec.o + 5) v = "h";
      }
      b.set(hx + x, hy + y, pal[v]);
    }
  }
}

function paintBackHair(b: PixelBuffer, a: Appearance, p: CharacterPalette, hx: number, hy: number): void {
  const g = own(BACK_HAIR, a.hairStyle) ? BACK_HAIR[a.hairStyle] : null;
  if (!g) return;
  b.stamp(g.rows, hx + g.x, hy + g.y, hairPalette(a, p, HAIR_STYLES[a.hairStyle]));
}

function paintFace(b: PixelBuffer, a: Appearance, p: CharacterPalette, rig: PoseRig, hx: number, hy: number): void {
  const view = rig.view === "up" ? "back" : rig.view === "side" ? "side" : "front";
  const rows = HEADS[view];
  const skin = p.skin;
  const eyeT = rig.eyes === "open" ? p.eyeTop : rig.eyes === "half" ? shade(a.skin, -0.16) : skin.base;
  const darker = luminance(p.eyeTop) < luminance(p.eyeBot) ? p.eyeTop : p.eyeBot;
  const eyeB = rig.eyes === "open" ? p.eyeBot : rig.eyes === "half" ? darker : shade(a.skin, -0.3);
  const closedMouth = a.look === "f" ? mix(p.mouth, "#c0505a", 0.25) : p.mouth;
  const mouth = rig.mouth === "open" || rig.mouth === "wide" ? p.mouthOpen : closedMouth;
  b.stamp(rows, hx, hy + 4, {
    s: skin.base,
    l: view === "back" ? skin.base : skin.lt,
    d: skin.dk,
    E: eyeT,
    e: eyeB,
    b: p.blush,
    m: mouth,
  });
  const y0 = hy + 4;
  if (view === "front") {
    if (rig.eyes === "happy") {
      const arch = mix(a.skin, "#1d1826", 0.7);
      for (const c of [4, 9]) {
        b.set(hx + c, y0 + 3, arch);
        b.set(hx + c - 1, y0 + 4, arch);
        b.set(hx + c + 1, y0 + 4, arch);
      }
    }
    if (rig.mouth === "frown") {
      b.set(hx + 5, y0 + 8, shade(p.mouth, -0.12));
      b.set(hx + 8, y0 + 8, shade(p.mouth, -0.12));
    }
    if (rig.mouth === "wide") {
      b.set(hx + 6, y0 + 8, p.mouthOpen);
      b.set(hx + 7, y0 + 8, "#d8646e");
      b.set(hx + 5, y0 + 7, p.mouthOpen);
      b.set(hx + 8, y0 + 7, p.mouthOpen);
    }
  } else if (view === "side") {
    if (rig.eyes === "happy") {
      const arch = mix(a.skin, "#1d1826", 0.7);
      b.set(hx + 3, y0 + 3, arch);
      b.set(hx + 2, y0 + 4, arch);
      b.set(hx + 4, y0 + 4, arch);
    }
    if (rig.mouth === "frown") b.set(hx + 3, y0 + 8, shade(p.mouth, -0.12));
    if (rig.mouth === "wide") {
      b.set(hx + 1, y0 + 8, p.mouthOpen);
      b.set(hx + 2, y0 + 8, "#d8646e");
    }
  }
}

function paintFacialHair(
  b: PixelBuffer,
  a: Appearance,
  p: CharacterPalette,
  rig: PoseRig,
  hx: number,
  hy: number,
): void {
  if (rig.view === "up" || a.facialHair === "none") return;
  const y0 = hy + 4;
  const c = a.facialHair === "stubble" ? p.stubble : p.hair.base;
  const dark = p.hair.dk;
  if (rig.view === "side") {
    if (a.facialHair === "mustache") b.hline(hx + 1, hx + 2, y0 + 6, c);
    else if (a.facialHair === "goatee") b.set(hx + 2, y0 + 8, c);
    else {
      b.vline(hx + 8, y0 + 5, y0 + 8, c);
      b.hline(hx + 3, hx + 8, y0 + 9, c);
      b.set(hx + 2, y0 + 8, c);
    }
    return;
  }
  if (a.facialHair === "mustache") b.hline(hx + 5, hx + 8, y0 + 6, c);
  else if (a.facialHair === "goatee") {
    b.hline(hx + 6, hx + 7, y0 + 8, c);
    b.hline(hx + 6, hx + 7, y0 + 9, dark);
  } else {
    b.vline(hx + 1, y0 + 5, y0 + 7, c);
    b.vline(hx + 12, y0 + 5, y0 + 7, c);
    b.hline(hx + 2, hx + 4, y0 + 8, c);
    b.hline(hx + 9, hx + 11, y0 + 8, c);
    b.hline(hx + 4, hx + 9, y0 + 9, c);
    if (a.facialHair === "beard") {
      b.set(hx + 5, y0 + 7, dark);
      b.set(hx + 8, y0 + 7, dark);
      b.hline(hx + 5, hx + 8, y0 + 10, c);
    }
  }
}

/** Where an accessory is drawn: the head's corner, the eye row's top and the view. */
interface AccessoryPlace {
  b: PixelBuffer;
  it: ShadeRamp;
  hx: number;
  hy: number;
  y0: number;
  side: boolean;
  up: boolean;
}
type AccessoryPainter = (at: AccessoryPlace, sun: boolean) => void;

const paintGlassLenses = ({ b, hx, y0 }: AccessoryPlace, sun: boolean, frame: string) => {
  for (const c of [3, 8]) {
    if (sun) b.rect(hx + c, y0 + 4, 3, 2, frame);
    else {
      b.hline(hx + c, hx + c + 2, y0 + 4, frame);
      b.hline(hx + c, hx + c + 2, y0 + 6, frame);
      b.set(hx + c, y0 + 5, frame);
      b.set(hx + c + 2, y0 + 5, frame);
      b.set(hx + c + 1, y0 + 5, "rgba(225,240,255,0.6)");
    }
  }
  if (sun) {
    b.set(hx + 4, y0 + 4, "#5a6b8a");
    b.set(hx + 9, y0 + 4, "#5a6b8a");
  }
};

const paintGlasses: AccessoryPainter = (at, sun) => {
  const { b, hx, y0 } = at;
  const frame = sun ? "#15161c" : at.it.base;
  if (at.up) {
    b.set(hx + 0, y0 + 4, frame);
    b.set(hx + 13, y0 + 4, frame);
    return;
  }
  if (at.side) {
    b.rect(hx + 2, y0 + 4, 3, 2, frame);
    b.set(hx + 3, y0 + 4, sun ? "#5a6b8a" : "rgba(225,240,255,0.6)");
    b.hline(hx + 5, hx + 8, y0 + 4, frame);
    return;
  }
  paintGlassLenses(at, sun, frame);
  b.hline(hx + 6, hx + 7, y0 + 4, frame);
  b.set(hx + 1, y0 + 4, frame);
  b.set(hx + 12, y0 + 4, frame);
};

const paintHeadphones: AccessoryPainter = ({ b, it, hx, hy, y0, side }) => {
  if (side) {
    b.hline(hx + 3, hx + 9, hy + 3, it.base);
    b.vline(hx + 9, hy + 3, y0 + 3, it.base);
    b.rect(hx + 8, y0 + 3, 3, 4, it.dk);
    b.set(hx + 8, y0 + 3, it.lt);
    return;
  }
  b.hline(hx + 2, hx + 11, hy + 3, it.base);
  b.hline(hx + 4, hx + 9, hy + 2, it.lt);
  b.vline(hx + 1, hy + 4, y0 + 3, it.base);
  b.vline(hx + 12, hy + 4, y0 + 3, it.base);
  b.rect(hx - 1, y0 + 3, 3, 4, it.dk);
  b.rect(hx + 12, y0 + 3, 3, 4, it.dk);
  b.set(hx - 1, y0 + 3, it.lt);
};

const paintCap: AccessoryPainter = ({ b, it, hx, hy, side, up }) => {
  b.rect(hx + 2, hy + 3, 10, 3, it.base);
  b.hline(hx + 3, hx + 10, hy + 2, it.lt);
  b.hline(hx + 2, hx + 11, hy + 5, it.dk);
  if (side) b.hline(hx - 1, hx + 3, hy + 6, it.dd);
  else if (!up) {
    b.hline(hx + 1, hx + 12, hy + 6, it.dd);
    b.hline(hx + 6, hx + 7, hy + 4, "#f4f2ee");
  }
};

const paintBeanie: AccessoryPainter = ({ b, it, hx, hy }) => {
  b.rect(hx + 2, hy + 3, 10, 3, it.base);
  b.hline(hx + 3, hx + 10, hy + 2, it.lt);
  for (let x = 2; x < 12; x += 2) b.set(hx + x, hy + 4, it.lt);
  b.hline(hx + 1, hx + 12, hy + 6, it.dk);
  for (let x = 1; x < 13; x += 2) b.set(hx + x, hy + 6, it.dd);
  b.rect(hx + 6, hy, 2, 2, "#f4f2ee");
};

const paintEarrings: AccessoryPainter = ({ b, it, hx, y0, side, up }) => {
  if (up) return;
  if (side) b.set(hx + 9, y0 + 7, it.base);
  else {
    b.set(hx + 0, y0 + 6, it.base);
    b.set(hx + 13, y0 + 6, it.base);
  }
};

const paintBow: AccessoryPainter = ({ b, it, hx, hy, side }) => {
  const bx = side ? hx + 7 : hx + 9;
  b.stamp(
    ["o.o.o", "ooDoo", "o...o"].map((r) => r),
    bx,
    hy + 3,
    { o: it.base, D: it.dk },
  );
};

const ACCESSORY_PAINTERS: Readonly<Record<string, AccessoryPainter>> = {
  glasses: paintGlasses,
  sunglasses: paintGlasses,
  headphones: paintHeadphones,
  cap: paintCap,
  beanie: paintBeanie,
  earrings: paintEarrings,
  bow: paintBow,
};

function paintAccessory(
  b: PixelBuffer,
  a: Appearance,
  p: CharacterPalette,
  rig: PoseRig,
  hx: number,
  hy: number,
): void {
  if (!own(ACCESSORY_PAINTERS, a.accessory)) return;
  const at = { b, it: p.item, hx, hy, y0: hy + 4, side: rig.view === "side", up: rig.view === "up" };
  ACCESSORY_PAINTERS[a.accessory](at, a.accessory === "sunglasses");
}

// ---------------------------------------------------------------------------------------------------------
// Body.

const LONG_SLEEVES = ["hoodie", "shirt_tie", "sweater", "jacket"];

function sleeveCount(a: Appearance, total: number): number {
  if (a.topStyle === "tshirt" || a.topStyle === "polo") return 2;
  if (a.topStyle === "blouse") return 3;
  return LONG_SLEEVES.includes(a.topStyle) ? total - 1 : 2;
}

function rasterArm(pts: Pt[]): Pt[] {
  const out: Pt[] = [];
  for (let i = 0; i < pts.length - 1; i++) {
    const [x0, y0] = pts[i];
    const [x1, y1] = pts[i + 1];
    const steps = Math.max(Math.abs(x1 - x0), Math.abs(y1 - y0), 1);
    for (let s = i === 0 ? 0 : 1; s <= steps; s++)
      out.push([Math.round(x0 + ((x1 - x0) * s) / steps), Math.round(y0 + ((y1 - y0) * s) / steps)]);
  }
  if (pts.length === 1) out.push(pts[0]);
  return out;
}

function paintArm(
  b: PixelBuffer,
  a: Appearance,
  p: CharacterPalette,
  armDef: Arm,
  ox: number,
  oy: number,
  far: boolean,
  castEdge: boolean,
): void {
  const pts = rasterArm(armDef.pts).map(([x, y]) => [x + ox, y + oy] as Pt);
  const n = pts.length;
  const sleeves = Math.min(n - 1, sleeveCount(a, n));
  const top = far ? ramp(p.top.dk, 0.08) : p.top;
  const skin = far ? ramp(p.skin.dk, 0.07) : p.skin;
  pts.forEach(([x, y], i) => {
    if (castEdge) {
      const edge = shade(p.top.dd, -0.06);
      for (const yy of [y, y + 1]) if (b.alphaAt(x + 2, yy) > 0) b.set(x + 2, yy, edge);
    }
    if (i === n - 1) {
      b.set(x, y, skin.lt);
      b.set(x + 1, y, skin.base);
      b.set(x, y + 1, skin.base);
      b.set(x + 1, y + 1, skin.dk);
      return;
    }
    const r = i < sleeves ? top : skin;
    b.set(x, y, r.base);
    b.set(x + 1, y, r.dk);
    b.set(x, y + 1, i === sleeves - 1 ? r.dk : r.base);
    b.set(x + 1, y + 1, r.dk);
  });
}

function paintTorso(b: PixelBuffer, a: Appearance, p: CharacterPalette, rig: PoseRig): void {
  const y0 = 18 + rig.ub;
  const side = rig.view === "side";
  const x0 = side ? 8 + rig.lean : 8;
  const w = side ? 7 : 8;
  const t = p.top;
  const c = p.acc;
  b.rect(x0, y0, w, 6, t.base);
  b.vline(x0, y0, y0 + 5, t.lt);
  b.vline(x0 + w - 1, y0, y0 + 5, t.dk);
  b.hline(x0, x0 + w - 1, y0 + 5, t.dk);
  const mid = x0 + Math.floor(w / 2);
  const back = rig.view === "up";
  switch (a.topStyle) {
    case "tshirt":
      if (!back && !side) {
        b.hline(mid - 2, mid + 1, y0, t.dd);
        b.rect(mid - 1, y0 + 2, 2, 2, c.base);
      } else b.hline(x0 + 1, x0 + w - 2, y0, t.dk);
      break;
    case "hoodie":
      b.hline(x0, x0 + w - 1, y0, c.dk);
      if (!back && !side) {
        b.vline(mid - 2, y0 + 1, y0 + 2, c.lt);
        b.vline(mid + 1, y0 + 1, y0 + 2, c.lt);
        b.hline(mid - 2, mid + 1, y0 + 4, t.dk);
      } else if (back) b.hline(x0 + 1, x0 + w - 2, y0 + 1, c.dk);
      break;
    case "shirt_tie":
      if (!back) {
        b.hline(mid - 2, mid + 1, y0, c.lt === t.lt ? t.hi : t.hi);
        if (!side) b.vline(mid - 1, y0, y0 + 4, c.base);
        if (!side) b.vline(mid, y0 + 1, y0 + 4, c.dk);
        if (side) b.vline(x0 + 1, y0, y0 + 3, c.base);
      } else b.hline(x0 + 2, x0 + w - 3, y0, t.hi);
      break;
    case "sweater":
      b.hline(x0, x0 + w - 1, y0 + 2, c.base);
      b.hline(x0, x0 + w - 1, y0 + 5, t.dd);
      break;
    case "jacket":
      if (!back && !side) {
        b.rect(mid - 1, y0, 2, 5, c.base);
        b.set(mid - 1, y0, c.lt);
      } else if (back) b.vline(mid, y0 + 1, y0 + 5, t.dk);
      else b.vline(x0 + 1, y0, y0 + 4, c.base);
      break;
    case "blouse":
      if (!back) b.hline(mid - 2, mid + 1, y0, c.lt);
      b.hline(x0 - 1, x0 + w, y0 + 5, t.dk);
      break;
    case "polo":
      b.hline(mid - 2, mid + 1, y0, c.base);
      if (!back && !side) b.vline(mid, y0 + 1, y0 + 2, c.dk);
      break;
    default:
  }
  if (a.lanyard) {
    const l = a.lanyard;
    if (side) {
      b.vline(x0 + 1, y0, y0 + 2, l);
      b.vline(x0, y0 + 3, y0 + 4, "#f6f4ee");
    } else if (back) {
      b.hline(mid - 3, mid + 2, y0, l);
    } else {
      b.line(mid - 3, y0, mid - 1, y0 + 2, l);
      b.line(mid + 2, y0, mid, y0 + 2, l);
      b.rect(mid - 1, y0 + 3, 2, 2, "#f6f4ee");
      b.set(mid - 1, y0 + 4, "#6d7f99");
    }
  }
}

function paintLegs(b: PixelBuffer, a: Appearance, p: CharacterPalette, rig: PoseRig): void {
  const hip = 24 + rig.ub;
  const pants = p.bottom;
  const bare = a.bottomStyle === "shorts" || a.bottomStyle === "skirt";
  const shoe = (x: number, y: number, toLeft: boolean) => {
    b.hline(x, x + 2, y, p.shoes.base);
    b.set(toLeft ? x : x + 2, y, p.shoes.lt);
    b.hline(x, x + 2, y + 1, p.shoes.dd);
  };
  if (rig.view === "side") {
    const x0 = 8 + rig.lean;
    b.rect(x0, hip, 7, 2, pants.base);
    b.hline(x0, x0 + 6, hip + 1, pants.dk);
    if (rig.seated) {
      b.rect(x0 - 4, hip, 8, 2, pants.base);
      b.hline(x0 - 4, x0 + 3, hip, pants.lt);
      b.rect(x0 - 4, hip + 2, 3, 30 - hip - 2, bare ? p.skin.base : pants.dk);
      shoe(x0 - 6, 30, true);
      return;
    }
    (["A", "B"] as const).forEach((which) => {
      const leg = which === "A" ? rig.legA : rig.legB;
      const r = which === "A" ? ramp(pants.dk, 0.07) : pants;
      const s = which === "A" ? ramp(p.skin.dk, 0.07) : p.skin;
      const foot = 28 + leg.dy;
      for (let y = hip + 2; y <= foot; y++) {
        const t = (y - hip) / Math.max(1, foot - hip);
        const cx = Math.round(10 + leg.dx * t) - 1;
        const skin = bare && y >= hip + 3;
        b.hline(cx, cx + 2, y, skin ? s.base : r.base);
        b.set(cx + 2, y, skin ? s.dk : r.dk);
      }
      shoe(Math.round(10 + leg.dx) - 2, foot + 1, true);
    });
    if (a.bottomStyle === "skirt") b.hline(x0 - 1, x0 + 7, hip + 2, pants.dk);
    return;
  }
  b.rect(8, hip, 8, 2, pants.base);
  b.hline(8, 15, hip, pants.lt);
  if (rig.seated) {
    if (rig.view === "up") {
      b.hline(8, 15, hip + 1, pants.dk);
      return;
    }
    b.rect(8, hip, 8, 3, pants.base);
    b.hline(8, 15, hip, pants.lt);
    b.vline(11, hip + 1, hip + 2, pants.dk);
    for (const x of [8, 13]) {
      for (let y = hip + 3; y < 30; y++) b.hline(x, x + 2, y, bare ? p.skin.base : pants.dk);
      shoe(x, 30, x === 8);
    }
    return;
  }
  (
    [
      ["A", 8],
      ["B", 13],
    ] as const
  ).forEach(([which, x]) => {
    const leg = which === "A" ? rig.legA : rig.legB;
    const foot = 28 + leg.dy;
    for (let y = hip + 2; y <= foot; y++) {
      const skin = bare && y >= hip + 3;
      b.hline(x, x + 2, y, skin ? p.skin.base : pants.base);
      b.set(x + 2, y, skin ? p.skin.dk : pants.dk);
      if (!skin && x === 8) b.set(x, y, pants.lt);
    }
    shoe(x, foot + 1, x === 8);
  });
  if (a.bottomStyle === "skirt") {
    b.hline(7, 16, hip + 2, pants.base);
    b.hline(7, 16, hip + 3, pants.dk);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Items.

function itemPosition(rig: PoseRig, ox: number, oy: number): Pt | null {
  if (rig.held === "none") return null;
  if (rig.itemAt) return [rig.itemAt[0] + ox, rig.itemAt[1] + oy];
  const pts = rig.armB.pts;
  const [hx, hy] = pts[pts.length - 1];
  const x = hx + ox;
  const y = hy + oy;
  const side = rig.view === "side";
  const item = rig.held;
  if (GESTURES.includes(item)) return [x, y];
  if (rig.twoHands) {
    if (side) return [x - 2, y - 3];
    const cx = item === "phone" ? 10 : item === "box" ? 7 : item === "laptop" || item === "book" ? 8 : 9;
    return [cx, 20 + oy + (item === "laptop" || item === "book" ? 1 : 0)];
  }
  switch (item) {
    case "coffee":
    case "water":
      return [x - (side ? (item === "coffee" ? 3 : 2) : 0), y - 3];
    case "paddle":
      return side ? [x - 2, y - 5] : [x + 1, y - 4];
    case "popcorn":
      return side ? [x - 5, y - 4] : [x + 1, y - 4];
    case "controller":
      return [x - 2, y];
    case "phone":
      return side ? [x - 2, y - 3] : [x, y - 4];
    case "lipstick":
      return [x - 2, y + 1];
    case "comb":
      return [x - 1, y - 2];
    default:
      return [x, y - 2];
  }
}

const GESTURE_GRIDS: Readonly<Record<string, { front: readonly string[]; side: readonly string[] }>> = {
  rock: { front: [".ll.", "lbbl", "bkbb", ".dd."], side: ["lbb.", "bkbd", "bbbd", ".dd."] },
  paper: { front: ["l.l.l", "b.b.b", "bbbbb", "bbbbd", ".ddd."], side: ["lll.", "bbb.", "bbbd", "bbdd", ".dd."] },
  scissors: { front: ["l...l", ".b.b.", "..bb.", ".bbbd", "..dd."], side: ["l..l", ".bb.", "bbbd", ".dd."] },
};

/** Paints the held item with its top-left corner at the item position (gestures are centred on the hand). */
type ItemPainter = (b: PixelBuffer, x: number, y: number, rig: PoseRig, p: CharacterPalette) => void;

const NEIGHBOURS: readonly Pt[] = [
  [-1, 0],
  [1, 0],
  [0, -1],
  [0, 1],
];

/** Separates the hand from the clothes behind it: darkens the opaque, non-skin pixels around the gesture. */
function outlineGesture(b: PixelBuffer, p: CharacterPalette, rows: readonly string[], gx: number, gy: number) {
  const skinColours = new Set(Object.values(p.skin));
  const sep = mix(p.skin.dd, "#1d2433", 0.45);
  rows.forEach((row, r) => {
    for (let c = 0; c < row.length; c++) {
      if (row[c] === ".") continue;
      for (const [dx, dy] of NEIGHBOURS) {
        const nx = gx + c + dx;
        const ny = gy + r + dy;
        const inside =
          row[c + dx] !== undefined && rows[r + dy]?.[c + dx] !== undefined && rows[r + dy][c + dx] !== ".";
        if (inside) continue;
        const [pr, pg, pb, pa] = b.get(nx, ny);
        if (pa < 255) continue;
        const hex = "#" + [pr, pg, pb].map((v) => v.toString(16).padStart(2, "0")).join("");
        if (!skinColours.has(hex)) b.set(nx, ny, sep);
      }
    }
  });
}

const paintGesture: ItemPainter = (b, x, y, rig, p) => {
  const g = GESTURE_GRIDS[rig.held];
  const rows = rig.view === "side" ? g.side : g.front;
  const gx = x - 1;
  const gy = y - Math.floor(rows.length / 2);
  outlineGesture(b, p, rows, gx, gy);
  b.stamp(rows, gx, gy, { l: p.skin.lt, b: p.skin.base, d: p.skin.dk, k: p.skin.dd }, rig.view === "up");
};

const paintCoffee: ItemPainter = (b, x, y, rig) =>
  b.stamp(
    ["ccc.", "wwwh", "rrrh", "www.", ".ww."],
    x,
    y,
    { c: "#6b4226", w: "#f4f2ee", r: "#e2604f", h: "#d6d2c8" },
    rig.view === "side",
  );

const paintPapers: ItemPainter = (b, x, y, rig) => {
  if (rig.view === "side") b.rect(x, y, 2, 6, "#f7f8fa");
  else {
    b.rect(x + 1, y, 5, 6, "#dfe3e8");
    b.rect(x, y + 1, 5, 5, "#f7f8fa");
    for (const r of [2, 3, 4]) b.hline(x + 1, x + (r === 4 ? 2 : 3), y + r, "#b9c0ca");
  }
};

const paintBook: ItemPainter = (b, x, y, rig) => {
  if (rig.view === "side") b.rect(x, y, 2, 6, "#3f63a8");
  else if (rig.twoHands && rig.view === "down") {
    b.rect(x, y, 8, 5, "#f7f8fa");
    b.vline(x + 4, y, y + 4, "#c9ced6");
    for (const r of [1, 3]) {
      b.hline(x + 1, x + 2, y + r, "#b9c0ca");
      b.hline(x + 5, x + 6, y + r, "#b9c0ca");
    }
  } else {
    b.rect(x, y, 5, 6, "#3f63a8");
    b.rect(x + 1, y + 1, 3, 1, "#f2c14e");
  }
};

const paintLaptop: ItemPainter = (b, x, y, rig) => {
  if (rig.view === "side") b.rect(x, y, 2, 7, "#b9c0cb");
  else {
    b.rect(x, y, 8, 5, "#b9c0cb");
    b.hline(x, x + 7, y, "#d5dae2");
    b.set(x + 4, y + 2, "#eef2f6");
  }
};

const paintBox: ItemPainter = (b, x, y, rig) => {
  const w = rig.view === "side" ? 6 : 10;
  b.rect(x, y, w, 7, "#c99a5e");
  b.hline(x, x + w - 1, y, "#e2b47a");
  b.vline(x + Math.floor(w / 2), y, y + 6, "#e8d3a8");
  b.hline(x, x + w - 1, y + 6, "#a87b45");
};

const paintPaddle: ItemPainter = (b, x, y) => {
  b.ellipse(x + 1.5, y + 1.5, 2, 2, "#d64545");
  b.vline(x + 1, y + 3, y + 5, "#6b4a32");
};

const paintPopcorn: ItemPainter = (b, x, y) =>
  b.stamp([".yfyf.", "fyfyfy", "rwrwrw", "rwrwrw", "rwrwrw", ".rwrw.", ".rwrw."], x, y, {
    y: "#ffd75e",
    f: "#fff9e6",
    r: "#e2604f",
    w: "#f4f2ee",
  });

const paintController: ItemPainter = (b, x, y, rig) => {
  if (rig.view === "side") b.rect(x, y, 3, 2, "#4c5263");
  else {
    b.rect(x, y, 7, 3, "#4c5263");
    b.set(x + 5, y + 1, "#e05a5a");
    b.set(x + 6, y, "#3f7fd8");
  }
};

const paintPhone: ItemPainter = (b, x, y, rig) => {
  if (rig.view === "side") b.rect(x, y, 2, 4, "#2b2f3a");
  else {
    b.rect(x, y, 3, 5, "#2b2f3a");
    b.rect(x + 1, y + 1, 1, 3, "#9fd0f0");
  }
};

const paintLipstick: ItemPainter = (b, x, y, rig) => {
  if (rig.view === "up") return;
  b.set(x, y, "#d8365a");
  b.hline(x + 1, x + 2, y, "#d9a42e");
};

const paintComb: ItemPainter = (b, x, y) => {
  b.hline(x, x + 3, y, "#3d4252");
  b.set(x, y + 1, "#3d4252");
  b.set(x + 2, y + 1, "#3d4252");
};

const ITEM_PAINTERS: Readonly<Record<string, ItemPainter>> = {
  coffee: paintCoffee,
  water: (b, x, y) => b.stamp(["bbb", "ggg", "ggg", "ggg"], x, y, { b: "#9ad4f5", g: "#eef6fb" }),
  papers: paintPapers,
  book: paintBook,
  laptop: paintLaptop,
  box: paintBox,
  paddle: paintPaddle,
  popcorn: paintPopcorn,
  controller: paintController,
  phone: paintPhone,
  lipstick: paintLipstick,
  comb: paintComb,
  rock: paintGesture,
  paper: paintGesture,
  scissors: paintGesture,
};

function paintItem(b: PixelBuffer, p: CharacterPalette, rig: PoseRig, at: Pt): void {
  if (own(ITEM_PAINTERS, rig.held)) ITEM_PAINTERS[rig.held](b, at[0], at[1], rig, p);
}

// ---------------------------------------------------------------------------------------------------------
// Painting a frame.

export function paintCharacter(req: CharacterRequest): { buf: PixelBuffer; ax: number; ay: number } {
  const a = req.appearance;
  const p = characterPalette(a);
  const mirrored = req.dir === "right";
  const rig = poseRig({
    dir: mirrored ? "left" : req.dir,
    pose: req.pose,
    frame: req.frame,
    held: req.held,
    seated: req.seated,
  });
  const b = new PixelBuffer(CHARACTER_SHEET.w, CHARACTER_SHEET.h);
  const hx = 5 + rig.lean;
  const hy = 3 + rig.ub + rig.hd;
  const ox = rig.lean;
  const oy = rig.ub;
  const at = itemPosition(rig, ox, oy);
  const item = () => {
    if (at) paintItem(b, p, rig, at);
  };
  const head = () => {
    paintFace(b, a, p, rig, hx, hy);
    paintFacialHair(b, a, p, rig, hx, hy);
    paintHair(b, a, p, rig, hx, hy);
    paintAccessory(b, a, p, rig, hx, hy);
  };
  const armA = () => paintArm(b, a, p, rig.armA, ox, oy, rig.view === "side", false);
  const armB = () => paintArm(b, a, p, rig.armB, ox, oy, false, rig.view === "side");

  if (rig.view === "down") paintBackHair(b, a, p, hx, hy);
  if (rig.itemBehind) item();
  if (rig.view === "side") {
    armA();
    paintLegs(b, a, p, rig);
    paintTorso(b, a, p, rig);
    head();
    if (!rig.itemBehind) item();
    armB();
  } else if (rig.itemAt) {
    paintLegs(b, a, p, rig);
    paintTorso(b, a, p, rig);
    if (rig.view === "up") {
      if (rig.held !== "controller") item();
      armA();
      armB();
      head();
    } else {
      head();
      item();
      armA();
      armB();
    }
  } else {
    paintLegs(b, a, p, rig);
    paintTorso(b, a, p, rig);
    const pose = own(POSES, req.pose) ? req.pose : "stand";
    const behindHead = rig.view === "up" && ["type", "use", "drink"].includes(pose);
    const low = (arm: Arm) => arm.pts[arm.pts.length - 1][1] >= 16;
    const drawn = { A: false, B: false };
    if (behindHead) {
      armA();
      armB();
      drawn.A = drawn.B = true;
    } else {
      const frontTwo = rig.twoHands && !rig.itemBehind && rig.held !== "none";
      if (low(rig.armA)) {
        armA();
        drawn.A = true;
      }
      if (low(rig.armB) && !frontTwo) {
        armB();
        drawn.B = true;
      }
    }
    head();
    if (!rig.itemBehind) item();
    if (rig.twoHands && !rig.itemBehind && rig.held !== "none") {
      armA();
      armB();
      drawn.A = drawn.B = true;
    }
    if (!drawn.A) armA();
    if (!drawn.B) armB();
  }
  if (rig.kernelAt) {
    b.set(rig.kernelAt[0] + ox, rig.kernelAt[1] + oy, "#fff9e6");
    b.set(rig.kernelAt[0] + ox + 1, rig.kernelAt[1] + oy, "#ffd75e");
  }
  b.outline();
  if (!rig.seated) b.shadow(12, 30.5, 6, 2, "#1c2034", 0.2);
  if (mirrored) return { buf: b.flipped(), ax: CHARACTER_SHEET.w - 12, ay: 31 };
  return { buf: b, ax: 12, ay: 31 };
}

export function characterKey(req: CharacterRequest): string {
  const held = req.held && req.held !== "none" ? req.held : "none";
  return [
    appearanceKey(req.appearance),
    req.dir,
    req.pose,
    wrapFrame(req.pose, req.frame),
    held,
    effectiveSeated(req.pose, req.seated) ? 1 : 0,
  ].join("|");
}

export function characterSprite(env: ArtEnv, req: CharacterRequest): Sprite {
  return env.caches.characters.get(characterKey(req), () => {
    const { buf, ax, ay } = paintCharacter(req);
    return toSprite(buf, ax, ay, env.canvas);
  });
}
