// The small pictures drawn above a character's head.

import { type Palette, PixelBuffer, type Sprite, toSprite } from "./core";
import type { ArtEnv } from "./env";

const HAND: Palette = { l: "#ffe0c4", b: "#f6c9a2", s: "#d99d72", k: "#c48660", t: "#ecb68b" };

interface IconDef {
  rows: readonly string[];
  palette: Palette;
}

export const ICONS: Readonly<Record<string, IconDef>> = {
  zzz: {
    rows: ["zzzzz....", "...z.....", "..z......", ".z...zzzz", "zzzzz..z.", "......z..", ".....zzzz"],
    palette: { z: "#cfe3ff" },
  },
  star: {
    rows: [
      "....y....",
      "...yhy...",
      "...yhy...",
      "yyyhhyyys",
      ".yyhyyys.",
      "..yyyyy..",
      "..yysyy..",
      ".yys.syy.",
      ".ys...ss.",
    ],
    palette: { y: "#ffcf3f", h: "#fff2a8", s: "#d99e1f" },
  },
  heart: {
    rows: [".rr...rr.", "rhhr.rrrr", "rhrrrrrrr", "rrrrrrrrs", ".rrrrrrs.", "..rrrrs..", "...rrs...", "....s...."],
    palette: { r: "#ef5a6f", h: "#ffb3bf", s: "#c23a50" },
  },
  trophy: {
    rows: [
      "yyhwyyyss",
      "y.hyyyy.s",
      "y.hyyys.s",
      ".yyhyys..",
      "..yyyys..",
      "...yys...",
      "...yys...",
      "..bbbbd..",
      ".bbbbbbd.",
    ],
    palette: { y: "#ffcf3f", h: "#fff2a8", w: "#ffffff", s: "#d99e1f", b: "#a8723f", d: "#7a4f2a" },
  },
  coin: {
    rows: ["..rrrr..", ".rhyyyr.", "rhwyeyyr", "rhyeyeyr", "ryyeyeyr", "ryyyeyyr", ".ryyyyr.", "..rrrr.."],
    palette: { y: "#ffcf3f", r: "#c98a1c", e: "#d4931c", h: "#fff2a8", w: "#ffffff" },
  },
  sparkle: {
    rows: [
      "....y....",
      "....y....",
      "...yly...",
      "..ylwly..",
      "yylwwwlyy",
      "..ylwly..",
      "...yly...",
      "....y....",
      "....y....",
    ],
    palette: { y: "#ffe07a", l: "#fff6c8", w: "#ffffff" },
  },
  chat: {
    rows: [".wwwwwwww.", "wwwwwwwwww", "wwwdwdwdww", "wwwwwwwwww", ".wwwwwwww.", ".ww.......", "w........."],
    palette: { w: "#ffffff", d: "#5b6b85" },
  },
  box: {
    rows: [
      "eeeetteeee",
      "sssstsssss",
      "cccctccccs",
      "cllctccccs",
      "cllctccccs",
      "cccctccccs",
      "cccctccccs",
      "ssssssssss",
    ],
    palette: { c: "#c99a5e", e: "#e2b47a", t: "#f1dfb6", l: "#8b6a43", s: "#a87b45" },
  },
  check: {
    rows: [
      "..ggggg..",
      ".ggggggg.",
      "gggggggwg",
      "ggggggwgs",
      "gwgggwggs",
      "ggwgwgggs",
      "gggwgggss",
      ".ggggsss.",
      "..sssss..",
    ],
    palette: { g: "#45b866", w: "#ffffff", s: "#2f8a4a" },
  },
  music: {
    rows: ["...hnnnnn", "...nnnnnn", "...n....n", "...n....n", "...n....n", ".nnn..nnn", "nnnn.nnnn", ".nn...nn."],
    palette: { n: "#8d66cf", h: "#b89aea" },
  },
  coffee: {
    rows: [
      "..s..s...",
      "...s..s..",
      "..s..s...",
      ".wwwwww..",
      ".wccccwhh",
      ".rrrrrr.h",
      ".wwwwwwhh",
      "..wwww...",
      "uuuuuuuu.",
    ],
    palette: { s: "#e6ecf5", w: "#f4f2ee", c: "#6b4226", r: "#e2604f", h: "#d6d2c8", u: "#b9b3a6" },
  },
  idea: {
    rows: [
      "..yyyyy..",
      ".ylllyyy.",
      "yllyyyyyd",
      "ylyyyyyyd",
      "yyyyyyydd",
      ".yyyyydd.",
      "..yyydd..",
      "..ggggg..",
      "...ggg...",
    ],
    palette: { y: "#ffd84d", l: "#fff4b8", d: "#e0b12e", g: "#9aa2ae" },
  },
  hand_rock: {
    rows: [".lllllll..", "lbkbkbkbs.", "lbkbkbkbbs", "lbbbbbbbbs", "ltttttbbbs", ".ttttbbbs.", "..sssss..."],
    palette: HAND,
  },
  hand_paper: {
    rows: [
      ".l.l.l...",
      ".b.b.b.l.",
      ".b.b.b.b.",
      ".bkbkbkb.",
      "lbbbbbbb.",
      "lbbbbbbbs",
      ".bbbbbbs.",
      "..bbbbs..",
      "...sss...",
    ],
    palette: HAND,
  },
  hand_scissors: {
    rows: ["l.....l..", "bl...lb..", ".bl.lb...", "..bkb....", ".lbbbbs..", ".lbkbbs..", ".bbbbbs..", "..ssss..."],
    palette: HAND,
  },
};

export const ICON_NAMES = Object.keys(ICONS);

/** Paints an icon: its grid at (1, 1) on a buffer two pixels larger, outlined, anchored at the bottom centre. */
export function paintIcon(name: string): { buf: PixelBuffer; ax: number; ay: number } {
  const def = Object.prototype.hasOwnProperty.call(ICONS, name) ? ICONS[name] : undefined;
  if (!def) throw new Error(`unknown icon: ${name}`);
  const gw = Math.max(...def.rows.map((r) => r.length));
  const gh = def.rows.length;
  const buf = new PixelBuffer(gw + 2, gh + 2);
  buf.stamp(def.rows, 1, 1, def.palette);
  buf.outline();
  return { buf, ax: Math.floor((gw + 2) / 2), ay: gh + 2 };
}

export function iconSprite(env: ArtEnv, name: string): Sprite {
  return env.caches.icons.get(name, () => {
    const { buf, ax, ay } = paintIcon(name);
    return toSprite(buf, ax, ay, env.canvas);
  });
}
