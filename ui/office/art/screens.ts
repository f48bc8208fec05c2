// Live content painted every frame into the named rectangles of furniture sprites: desk monitors, the lounge
// TV and the arcade (drawScreen), the whiteboard, wall clocks and windows. Each picture is a function of the
// time in milliseconds and a seed only, so a TV programme stays in step with the people watching it.

import { hash2, mix, mod } from "./core";
import type { Rect } from "./core";
import type { ArtContext } from "./surface";

export const SCREEN_MODES = ["off", "idle", "code", "browser", "chat", "show", "game"] as const;
export type ScreenMode = (typeof SCREEN_MODES)[number];

const fract = (v: number) => v - Math.floor(v);

/** A value bouncing between 0 and n. */
export function tri(v: number, n: number): number {
  const t = fract(v / (2 * n)) * 2 * n;
  return t < n ? Math.floor(t) : Math.floor(2 * n - t);
}

/** Fills clipped to a rounded rectangle, in coordinates relative to its top-left corner. */
class Painter {
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
  private readonly ctx: ArtContext;

  constructor(ctx: ArtContext, rect: Rect) {
    this.ctx = ctx;
    this.x = Math.round(rect.x);
    this.y = Math.round(rect.y);
    this.w = Math.round(rect.x + rect.w) - this.x;
    this.h = Math.round(rect.y + rect.h) - this.y;
  }

  get empty(): boolean {
    return this.w <= 0 || this.h <= 0;
  }

  fill(x: number, y: number, w: number, h: number, colour: string): void {
    const x0 = Math.max(0, Math.round(x));
    const y0 = Math.max(0, Math.round(y));
    const x1 = Math.min(this.w, Math.round(x) + Math.round(w));
    const y1 = Math.min(this.h, Math.round(y) + Math.round(h));
    if (x1 <= x0 || y1 <= y0) return;
    this.ctx.fillStyle = colour;
    this.ctx.fillRect(this.x + x0, this.y + y0, x1 - x0, y1 - y0);
  }

  px(x: number, y: number, colour: string): void {
    this.fill(x, y, 1, 1, colour);
  }
}

// ---------------------------------------------------------------------------------------------------------
// The pixel font of "GOL" and "KO".

const GLYPHS: Readonly<Record<string, readonly string[]>> = {
  G: ["###", "#..", "#.#", "#.#", "###"],
  O: ["###", "#.#", "#.#", "#.#", "###"],
  L: ["#..", "#..", "#..", "#..", "###"],
  K: ["#.#", "#.#", "##.", "#.#", "#.#"],
};

function drawText(p: Painter, text: string, colour: string): void {
  const tw = text.length * 4 - 1;
  const x0 = Math.floor((p.w - tw) / 2);
  const y0 = Math.floor((p.h - 5) / 2);
  p.fill(x0 - 2, y0 - 1, tw + 4, 7, "rgba(12,16,28,0.78)");
  [...text].forEach((ch, i) => {
    const g = GLYPHS[ch];
    if (!g) return;
    g.forEach((row, r) => {
      for (let c = 0; c < 3; c++) if (row[c] === "#") p.px(x0 + 4 * i + c, y0 + r, colour);
    });
  });
}

// ---------------------------------------------------------------------------------------------------------
// Desk and TV modes.

function drawOff(p: Painter): void {
  const { w, h } = p;
  p.fill(0, 0, w, h, "#22324f");
  p.fill(0, 0, w, 1, "#2a3d5f");
  if (h > 1) p.fill(0, h - 1, w, 1, "#1d2b45");
  for (let r = 1; r < h - 1; r++) {
    const c = w - 3 - Math.floor(h / 3) - r;
    p.fill(c, r, 2, 1, "#2f4569");
    p.px(c + 3, r, "#293c5e");
    p.px(c + 6, r, "#283b5b");
  }
}

function drawIdle(p: Painter, now: number, s: number): void {
  const { w, h } = p;
  for (let r = 0; r < h; r++) p.fill(0, r, w, 1, mix("#1b2a4a", "#2c1f4a", h > 1 ? r / (h - 1) : 0));
  const dx = tri(now / 140 + (s % 17), Math.max(1, w - 2));
  const dy = tri(now / 190 + (s % 11), Math.max(1, h - 2));
  const colour = ["#7fd0ff", "#ff9ad5", "#9be59b", "#ffd36b"][mod(Math.floor(now / 900 + s), 4)];
  p.fill(dx, dy, 2, 2, colour);
}

const TOKEN_COLOURS = ["#ff79c6", "#8be9fd", "#f1fa8c", "#50fa7b", "#bd93f9", "#ffb86c", "#f8f8f2"];

function drawCode(p: Painter, now: number, s: number): void {
  const { w, h } = p;
  p.fill(0, 0, w, h, "#1d2130");
  p.fill(0, 0, 2, h, "#252a3c");
  const lines = Math.floor(h / 2);
  const top = Math.floor(now / 420 + (s % 50));
  for (let i = 0; i < lines; i++) {
    const row = 1 + 2 * i;
    const u = hash2(s, top + i);
    p.px(0, row, "#4a5170");
    let x = 3 + (u % 4);
    if ((u >>> 7) % 7 !== 0) {
      const tokens = 1 + ((u >>> 3) % 3);
      for (let t = 0; t < tokens && x < w - 1; t++) {
        const len = 1 + ((u >>> (9 + 4 * t)) % 4);
        const end = Math.min(x + len, w - 1);
        p.fill(x, row, end - x, 1, TOKEN_COLOURS[(u >>> (5 + 3 * t)) % 7]);
        x = end + 1;
      }
    }
    if (i === lines - 1 && Math.floor(now / 500) % 2 === 0 && x < w - 1) p.px(x, row, "#f8f8f2");
  }
}

function drawBrowser(p: Painter, now: number, s: number): void {
  const { w, h } = p;
  p.fill(0, 0, w, h, "#f3f5f8");
  p.fill(0, 0, w, 2, "#d5dbe4");
  p.px(1, 0, "#ff6b6b");
  if (w > 6) p.px(3, 0, "#f7c948");
  if (w > 8) p.fill(5, 0, w - 6, 1, "#ffffff");
  const accent = ["#5b8fe0", "#4cae6a", "#e2604f", "#8d66cf"][s % 4];
  const image = mix(accent, "#ffffff", 0.55);
  const k0 = mod(Math.floor(now / 900 + (s % 9)), 4);
  for (let r = 0; 2 + r < h; r++) {
    const y = 2 + r;
    const k = r + k0;
    if (k % 12 < 3) p.fill(1, y, Math.max(1, Math.round(w * 0.45)), 1, accent);
    else if (k % 6 < 3) p.fill(1, y, w - 2 - (k % 5), 1, k % 6 === 0 ? "#9aa5b5" : "#c8cfd9");
    else if (k % 6 === 3) {
      const half = Math.floor(w / 2);
      p.fill(1, y, half - 1, 2, image);
      p.fill(half + 1, y, w - half - 2, 1, "#c8cfd9");
    }
  }
}

function drawChat(p: Painter, now: number, s: number): void {
  const { w, h } = p;
  p.fill(0, 0, w, h, "#eef1f6");
  const count = Math.floor(h / 3);
  const first = Math.floor(now / 1100 + (s % 13));
  for (let b = 0; b < count; b++) {
    // The newest message sits at the bottom.
    const i = first + count - 1 - b;
    const top = h - 2 - 3 * b;
    const u = hash2(s, i);
    const width = Math.max(3, Math.min(w - 3, 4 + ((u >>> 2) % Math.max(1, w - 5))));
    if (u % 2 === 1) p.fill(w - 1 - width, top, width, 2, "#5b8fe0");
    else p.fill(1, top, width, 2, "#d6dce6");
  }
  const active = Math.floor(now / 250) % 3;
  [2, 4, 6].forEach((x, i) => p.px(x, 1, i === active ? "#5b6b85" : "#b8c2d2"));
}

// ---------------------------------------------------------------------------------------------------------
// The TV programmes.

export interface FootballLance {
  lance: number;
  progress: number;
  right: boolean;
  period: number;
  goalAt: number;
}

/** The current attack of the football programme: every 7 s one lance, ending in a goal at 80 %. */
export function footballLance(now: number, seed: number): FootballLance {
  const s = seed >>> 0;
  const t = now + (s % 997) * 13;
  const lance = Math.floor(t / 7000);
  return { lance, progress: fract(t / 7000), right: hash2(s, lance) % 2 === 1, period: 7000, goalAt: 0.8 };
}

function drawFootball(p: Painter, now: number, s: number): void {
  const { w, h } = p;
  p.fill(0, 0, w, h, "#3f9a4a");
  for (let x = 0; x < w; x += 8) p.fill(x, 0, 4, h, "#48a855");
  const cx = Math.floor(w / 2);
  const cy = Math.floor(h / 2);
  p.fill(cx, 0, 1, h, "#cfeccd");
  if (h >= 9) {
    for (const [dx, dy] of [
      [-2, 0],
      [2, 0],
      [0, -2],
      [0, 2],
      [-1, -1],
      [1, -1],
      [-1, 1],
      [1, 1],
    ]) {
      p.px(cx + dx, cy + dy, "#cfeccd");
    }
  }
  const gh = Math.max(3, Math.floor(h / 3));
  const gy = Math.floor((h - gh) / 2);
  p.fill(0, gy, 1, gh, "#ffffff");
  p.fill(w - 1, gy, 1, gh, "#ffffff");

  const l = footballLance(now, s);
  const pr = Math.min(1, l.progress / 0.8);
  const m = pr * pr * (3 - 2 * pr);
  const bx = Math.round(cx + (l.right ? 1 : -1) * (Math.floor(w / 2) - 1) * m);
  const by = Math.round(cy + Math.sin(3 * Math.PI * pr + (s % 7)) * Math.max(1, (h - 6) / 3) * (1 - m));

  const homes: Array<[number, number]> = [
    [0.14, 0.5],
    [0.3, 0.24],
    [0.38, 0.74],
  ];
  for (let t = 0; t < 6; t++) {
    const [hx, hy] = homes[t % 3];
    const fx = t < 3 ? hx * w : (1 - hx) * w;
    const fy = hy * h;
    const c = hash2(s + 31 * t, 7);
    const f = 0.35 + 0.08 * (c % 5);
    const jitter = Math.round(1.2 * Math.sin(now / (420 + (c % 300)) + t));
    const x = Math.round(fx + (bx - fx) * f) + jitter;
    const y = Math.round(fy + (by - fy) * f * 0.6) - 1;
    p.fill(x, y, 1, 2, t < 3 ? "#e8454a" : "#3d7ce0");
  }
  p.px(bx, by + 1, "rgba(10,40,10,0.45)");
  p.px(bx, by, "#ffffff");

  if (w >= 16 && h >= 9) {
    p.fill(0, 0, 11, 3, "rgba(12,16,28,0.8)");
    let red = 0;
    let blue = 0;
    for (let n = l.lance - mod(l.lance, 4); n < l.lance; n++) {
      if ((hash2(s, n) & 1) === 0) red++;
      else blue++;
    }
    p.px(1, 1, "#e8454a");
    for (let i = 0; i < red; i++) p.px(2 + i, 1, "#ffffff");
    p.px(9, 1, "#3d7ce0");
    for (let i = 0; i < blue; i++) p.px(8 - i, 1, "#9fc4ff");
  }
  if (l.progress >= 0.8) {
    const flash = Math.floor(now / 180) % 2 === 0 ? "#ffd84d" : "#ffffff";
    p.fill(0, 0, w, 1, flash);
    p.fill(0, h - 1, w, 1, flash);
    p.fill(0, 0, 1, h, flash);
    p.fill(w - 1, 0, 1, h, flash);
    if (w >= 15 && h >= 9) drawText(p, "GOL", flash);
  }
}

function drawFace(p: Painter, x: number, y: number, scale: number, long: boolean, blush: boolean, look: number): void {
  const skin = long ? "#f2c3a0" : "#c98f68";
  const hair = long ? "#5a2f24" : "#2b2530";
  const u = (cx: number, cy: number, colour: string, cw = 1, ch = 1) =>
    p.fill(x + cx * scale, y + cy * scale, cw * scale, ch * scale, colour);
  u(0, 1, skin, 6, 6);
  u(0, 0, hair, 6, 2);
  if (long) {
    u(0, 2, hair, 1, 4);
    u(5, 2, hair, 1, 4);
  } else {
    u(0, 2, hair, 1, 1);
    u(5, 2, hair, 1, 1);
  }
  // Both eyes look towards the partner: one column over on that side.
  const eyes = look > 0 ? [2, 4] : look < 0 ? [1, 3] : [1, 4];
  for (const e of eyes) u(e, 3, "#2b2236");
  if (blush) {
    u(1, 4, "#f08a96");
    u(4, 4, "#f08a96");
  }
  u(2, 5, "#b4475a", 2, 1);
}

function drawSoap(p: Painter, now: number, s: number): void {
  const { w, h } = p;
  const scene = mod(Math.floor((now + (s % 97) * 31) / 2600), 4);
  const room = ["#c98a6a", "#b77a62", "#d6a27c", "#8f6f9e"][s % 4];
  p.fill(0, 0, w, h, room);
  const band = Math.max(2, Math.floor(h / 5));
  p.fill(0, h - band, w, band, mix(room, "#2b2236", 0.35));
  p.fill(w - 4, 1, 2, 2, "#ffd59a");
  const scale = h >= 13 ? 2 : 1;
  const faceH = 7 * scale;
  if (scene < 2) {
    const x = Math.floor((w - 6 * scale) / 2);
    drawFace(p, x, h - band - faceH + scale, scale, scene === 0, scene === 0, 0);
    return;
  }
  const both = w >= 34 ? scale : 1;
  const bh = 7 * both;
  const ax = Math.round(w * 0.3 - 3 * both);
  const bx = Math.round(w * 0.7 - 3 * both);
  drawFace(p, ax, h - band - bh + both, both, true, scene === 3, 1);
  drawFace(p, bx, h - band - bh + both, both, false, false, -1);
  if (scene === 3) {
    for (let k = 0; k < 2; k++) {
      const phase = mod(now + 700 * k, 1400) / 1400;
      const hy = Math.round(h - 3 - phase * (h - 3));
      const hx = Math.floor(w / 2) - 1 + (k === 0 ? -1 : 1);
      const c = k === 0 ? "#ff7aa8" : "#ff4f7e";
      p.px(hx, hy, c);
      p.px(hx + 2, hy, c);
      p.fill(hx, hy + 1, 3, 1, c);
      p.px(hx + 1, hy + 2, c);
    }
  }
}

function drawCartoon(p: Painter, now: number): void {
  const { w, h } = p;
  p.fill(0, 0, w, h, "#7fd3ff");
  p.fill(0, 0, w, Math.floor(h / 3), "#9fe0ff");
  const grass = Math.max(2, Math.floor(h / 4));
  const ground = h - grass;
  p.fill(0, ground, w, grass, "#6cc04a");
  p.fill(0, ground, w, 1, "#8ee070");
  p.fill(w - 4, 1, 3, 3, "#ffd84d");
  p.px(w - 4, 1, "#fff2a8");
  [9000, 13000].forEach((period, k) => {
    const x = Math.round(w + 2 - fract(now / period + 0.4 * k) * (w + 10));
    const y = 1 + 2 * k;
    p.fill(x + 1, y, 3, 1, "#ffffff");
    p.fill(x, y + 1, 5, 1, "#ffffff");
  });
  const bx = Math.round(-4 + fract(now / 5200) * (w + 12));
  const amp = Math.max(2, h / 3);
  const hop = Math.round(Math.abs(Math.sin(mod(now / 260, Math.PI))) * amp);
  const by = ground - 4 - hop;
  p.fill(bx, by, 4, 4, "#ff7ab8");
  p.px(bx + 1, by + 1, "#2b2236");
  p.px(bx + 3, by + 1, "#2b2236");
  p.fill(bx + 1, by + 3, 2, 1, "#d84a8a");
  const chop = Math.round(Math.abs(Math.sin(mod(now / 260 + Math.PI / 2, Math.PI))) * amp);
  const cx = bx - 7;
  const cy = ground - 3 - chop;
  p.fill(cx, cy, 3, 3, "#ffd84d");
  p.px(cx + 2, cy, "#2b2236");
  p.px(cx + 3, cy + 1, "#ef8a3c");
}

function drawRacing(p: Painter, now: number, s: number): void {
  const { w, h } = p;
  const laneH = [Math.floor(h / 2), h - Math.floor(h / 2)];
  let y0 = 0;
  for (let lane = 0; lane < 2; lane++) {
    const lh = laneH[lane];
    p.fill(0, y0, w, lh, "#6a7280");
    p.fill(0, y0, w, 1, "#4caf50");
    p.fill(0, y0 + lh - 1, w, 1, "#4caf50");
    const speed = 0.045 + 0.006 * lane;
    const offset = Math.floor(now * speed);
    const mid = y0 + Math.floor(lh / 2);
    for (let x = 0; x < w; x++) if (mod(x + offset, 6) < 3) p.px(x, mid, "#ffffff");
    p.px(w - 1 - mod(offset, w), y0, "#2e7d32");
    const sway = Math.round(Math.sin(now / 2300 + (s % 9) + Math.PI * lane) * Math.max(1, w / 8));
    const carX = Math.round(w * 0.3) + sway;
    const bob = Math.floor(now / 130) % 2;
    const carY = mid - 1 + (bob === 1 && lh > 4 ? 1 : 0);
    const body = lane === 0 ? "#e8454a" : "#3d7ce0";
    p.fill(carX, carY, 4, 2, body);
    p.px(carX + 2, carY, "#cfe6ff");
    p.px(carX, carY + 1, "#1d2029");
    p.px(carX + 3, carY + 1, "#1d2029");
    y0 += lh;
  }
  p.fill(0, laneH[0], w, 1, "#11141c");
}

function drawFighter(p: Painter, x: number, floorY: number, body: string, bob: number, down: boolean, flash: boolean) {
  if (down) {
    p.fill(x - 1, floorY - 1, 4, 1, flash ? "#ffffff" : body);
    p.px(x - 2, floorY - 1, "#f2c3a0");
    return;
  }
  const top = floorY - 4 - bob;
  p.fill(x, top, 2, 1, flash ? "#ffffff" : "#f2c3a0");
  p.fill(x, top + 1, 2, 2, flash ? "#ffffff" : body);
  p.fill(x, top + 3, 2, 1 + bob, "#2b2530");
}

function drawFighting(p: Painter, now: number, s: number): void {
  const { w, h } = p;
  const c = now + (s % 991) * 17;
  const round = Math.floor(c / 9000);
  const u = fract(c / 9000);
  p.fill(0, 0, w, h, "#3b2a6b");
  p.fill(0, Math.floor(h / 3), w, Math.max(1, Math.floor(h / 4)), "#4b3784");
  const floorY = h - 2;
  p.fill(0, floorY, w, 2, "#7a4f2a");
  p.fill(0, floorY, w, 1, "#a8723f");
  const loser = hash2(s, round) & 1;
  const m = Math.min(1, u / 0.82);
  const barW = Math.max(1, Math.floor(w / 2) - 2);
  const health = [loser === 0 ? 1 - m : 1 - 0.55 * m, loser === 1 ? 1 - m : 1 - 0.55 * m];
  health.forEach((v, i) => {
    const x = i === 0 ? 1 : w - 1 - barW;
    p.fill(x, 1, barW, 1, "#5a1d2a");
    const fillW = Math.round(barW * v);
    if (fillW > 0) p.fill(i === 0 ? x : x + barW - fillW, 1, fillW, 1, v > 0.35 ? "#ffd84d" : "#ff6b4a");
  });
  const gap = Math.max(3, Math.round(w * (0.18 + 0.12 * Math.abs(Math.sin(c / 900)))));
  const lx = Math.floor(w / 2 - gap / 2) - 2;
  const rx = Math.floor(w / 2 + gap / 2);
  const bob = Math.floor(c / 220) % 2;
  const ko = u >= 0.82;
  const beat = ko ? 2 : hash2(s, Math.floor(c / 300)) % 3;
  drawFighter(p, lx, floorY, "#e8454a", bob, ko && loser === 0, beat === 1);
  drawFighter(p, rx, floorY, "#3d7ce0", 1 - bob, ko && loser === 1, beat === 0);
  if (beat === 0) p.fill(lx + 2, floorY - 3 - bob, 3, 1, "#e8454a");
  if (beat === 1) p.fill(rx - 3, floorY - 2 - bob, 3, 1, "#3d7ce0");
  if (ko && w >= 12 && h >= 9 && Math.floor(c / 200) % 2 === 0) drawText(p, "KO", "#ffd84d");
}

/** Paints a screen mode into a rectangle; a mode that is not listed draws nothing. */
export function drawScreen(ctx: ArtContext, rect: Rect, mode: string, now: number, seed: number): void {
  const p = new Painter(ctx, rect);
  if (p.empty) return;
  const s = seed >>> 0;
  switch (mode) {
    case "off":
      return drawOff(p);
    case "idle":
      return drawIdle(p, now, s);
    case "code":
      return drawCode(p, now, s);
    case "browser":
      return drawBrowser(p, now, s);
    case "chat":
      return drawChat(p, now, s);
    case "show": {
      const programme = s % 3;
      if (programme === 0) return drawFootball(p, now, s);
      if (programme === 1) return drawSoap(p, now, s);
      return drawCartoon(p, now);
    }
    case "game":
      return s % 2 === 0 ? drawRacing(p, now, s) : drawFighting(p, now, s);
    default:
  }
}

// ---------------------------------------------------------------------------------------------------------
// Whiteboard and clock.

export function drawBoard(ctx: ArtContext, rect: Rect, _items: readonly unknown[], _now: number): void {
  const p = new Painter(ctx, rect);
  if (p.empty) return;
  const cw = Math.floor(p.w / 3);
  ["#f2b33d", "#3f7fd8", "#3fae5c"].forEach((colour, i) => {
    p.fill(i * cw + 1, 1, cw - 2, 1, colour);
    if (i > 0) p.fill(i * cw, 2, 1, p.h - 2, "#e1e6ec");
  });
}

export interface ClockTime {
  getHours(): number;
  getMinutes(): number;
  getSeconds(): number;
}

export function drawClock(ctx: ArtContext, rect: Rect, date: ClockTime): void {
  const p = new Painter(ctx, rect);
  if (p.empty) return;
  const cx = p.w / 2;
  const cy = p.h / 2;
  const m = Math.min(p.w, p.h);
  const hours = date.getHours();
  const minutes = date.getMinutes();
  const seconds = date.getSeconds();
  const hand = (turn: number, length: number, colour: string) => {
    const angle = turn * 2 * Math.PI;
    const steps = Math.ceil(2 * length);
    let last = "";
    for (let i = 1; i <= steps; i++) {
      const d = (i / steps) * length;
      const x = Math.floor(cx + Math.sin(angle) * d);
      const y = Math.floor(cy - Math.cos(angle) * d);
      const key = x + "," + y;
      if (key === last) continue;
      last = key;
      p.px(x, y, colour);
    }
  };
  hand(((hours % 12) + minutes / 60 + seconds / 3600) / 12, 0.26 * m, "#2b2f3b");
  hand((minutes + seconds / 60) / 60, 0.4 * m, "#3a3f4b");
  hand(seconds / 60, 0.38 * m, "rgba(224,90,90,0.85)");
  p.px(Math.floor(cx), Math.floor(cy), "#e05a5a");
}

// ---------------------------------------------------------------------------------------------------------
// The window's view.

const SKY: ReadonlyArray<readonly [number, string, string]> = [
  [0, "#0b1230", "#1f2b57"],
  [4.6, "#0e1838", "#28335f"],
  [5.6, "#38397a", "#e48a6c"],
  [6.6, "#6ea6df", "#f5c99c"],
  [8, "#79b8eb", "#d2ebfa"],
  [16, "#70b0e8", "#d8edf8"],
  [17.4, "#5f86c8", "#f5b37c"],
  [18.4, "#4a4f96", "#ef8a68"],
  [19.4, "#26295f", "#7a4e86"],
  [20.4, "#111b42", "#2b3565"],
  [24, "#0b1230", "#1f2b57"],
];

/** The sky's top and bottom colours at a fractional hour. */
export function skyAt(hour: number): [string, string] {
  const t = mod(hour, 24);
  let i = 0;
  while (i < SKY.length - 2 && SKY[i + 1][0] <= t) i++;
  const [h0, top0, bottom0] = SKY[i];
  const [h1, top1, bottom1] = SKY[i + 1];
  const f = (t - h0) / (h1 - h0);
  return [mix(top0, top1, f), mix(bottom0, bottom1, f)];
}

/**
 * How much of the night shows (0-1). The evening ramp runs from 19 h until it reaches 1 at 20.2 h, so the
 * sky darkens without a jump at 20 h.
 */
export function nightLevel(hour: number): number {
  const t = mod(hour, 24);
  if (t < 5) return 1;
  if (t < 6.2) return Math.max(0, (6.2 - t) / 1.2);
  if (t > 19) return Math.min(1, (t - 19) / 1.2);
  return 0;
}

export function dayLevel(hour: number): number {
  const t = mod(hour, 24);
  if (t > 7 && t < 17) return 1;
  if (t >= 6 && t <= 7) return t - 6;
  if (t >= 17 && t <= 18.5) return (18.5 - t) / 1.5;
  return 0;
}

export function drawWindowView(ctx: ArtContext, rect: Rect, hour: number, now: number, seed: number): void {
  const p = new Painter(ctx, rect);
  if (p.empty) return;
  const { w, h } = p;
  const s = seed >>> 0;
  const t = mod(hour, 24);
  const [top, bottom] = skyAt(t);
  const skyRow = (r: number) => mix(top, bottom, h > 1 ? r / (h - 1) : 0);
  for (let r = 0; r < h; r++) p.fill(0, r, w, 1, skyRow(r));
  const night = nightLevel(t);
  const day = dayLevel(t);

  if (night > 0.3) {
    for (let k = 0; k < 7; k++) {
      const v = hash2(s, 101 + k);
      const twinkle = mod(Math.floor(now / 600 + k), 5) === 0;
      p.px(v % w, (v >>> 8) % Math.max(1, Math.floor(0.55 * h)), twinkle ? "#8090c0" : "#f2f4ff");
    }
    const mx = Math.round(0.72 * w);
    p.fill(mx, 1, 3, 3, "#f4efd2");
    p.fill(mx + 2, 1, 1, 2, skyRow(1));
    p.px(mx, 3, "#d9d2ad");
  }
  if (t >= 5.6 && t <= 19) {
    const u = (t - 5.6) / 13.4;
    const sx = Math.round(u * (w - 3));
    const sy = Math.round((1 - Math.sin(Math.PI * u)) * 0.55 * h + 1);
    const warm = day < 0.7;
    p.fill(sx - 1, sy - 1, 5, 5, warm ? "rgba(255,190,120,0.35)" : "rgba(255,250,210,0.35)");
    p.fill(sx, sy, 3, 3, warm ? "#ffcf86" : "#fff6c8");
  }
  if (night < 0.8) {
    const colour = day > 0.5 ? "rgba(255,255,255,0.9)" : "rgba(255,214,190,0.75)";
    for (let k = 0; k < 2; k++) {
      const span = w + 12;
      const start = hash2(s, 200 + k) % span;
      const x = mod(start + (now / 1000) * (0.35 + 0.2 * k), span) - 8;
      const len = 5 + (hash2(s, 210 + k) % 3);
      const y = 2 + k * Math.max(2, Math.floor(h / 5));
      p.fill(Math.round(x) + 1, y, len - 2, 1, colour);
      p.fill(Math.round(x), y + 1, len, 1, colour);
    }
  }
  const dark = 0.9 * Math.max(night, 1 - day);
  let x = 0;
  for (let k = 0; x < w; k++) {
    const v = hash2(s, 300 + k);
    const bw = 3 + (v % 4);
    const tall = (v >>> 10) % 3 === 0;
    const bh = 3 + ((v >>> 4) % Math.max(2, Math.floor(0.42 * h))) + (tall ? 2 : 0);
    const colour = tall ? mix("#b3c6dc", "#262f4d", dark) : mix("#8ea8c6", "#1a2138", dark);
    const y0 = h - bh;
    p.fill(x, y0, bw, bh, colour);
    if (night > 0.2) {
      for (let row = y0 + 1; row < h; row += 2) {
        for (let col = x + 1; col < x + bw; col += 2) {
          const cx = p.x + col;
          const cy = p.y + row;
          if (hash2(s + 31 * cx, cy) % 3 !== 0) continue;
          const flicker = mod(Math.floor(now / 3000 + cx + cy), 17) === 0;
          p.px(col, row, flicker ? "#c99a40" : "#f7d77a");
        }
      }
    } else if (!tall && bw > 3) {
      for (let row = y0 + 1; row < h; row += 2) p.fill(x + 1, row, bw - 2, 1, mix(colour, "#e6f0fa", 0.35));
    }
    x += bw;
  }
}
