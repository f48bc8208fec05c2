// What is drawn over the office's pixel-art scene, in screen pixels so that text stays sharp at every zoom: room
// signs and name pills, the banners of alarms and parties, name tags, speech and delivery bubbles, emoji balloons
// and rising coin texts. Items compete for room: they are placed by priority, shrunk to their icon or dropped
// when they would overlap. Also here: the room effects' floor tint, confetti and alarm lights, which the scene
// renderer calls at its stages, and the reveal factors of rooms being built or dismantled.

import { clamp01, type Rect } from "../art/core";
import type { ArtContext, CanvasFactory } from "../art/surface";
import type { LightContext } from "./contexts";
import { constructionReveal, easeOutCubic, type RevealRoom } from "./reveal";
import type { OfficeSpot, TileRect } from "../map/layout";
import { paintPicture, type Picture } from "./picture";

export { type RevealFactors, type RevealRoom, constructionReveal, floorTileShown, furnitureReveal } from "./reveal";

// ── What the overlay reads ───────────────────────────────────────────────────────────────────────────────────

/** The 2-D context the overlay draws with; a real one satisfies it. */
export interface OverlayContext extends Pick<ArtContext, "fillStyle" | "fillRect" | "drawImage"> {
  globalAlpha: number;
  globalCompositeOperation: string;
  strokeStyle: unknown;
  lineWidth: number;
  lineJoin: string;
  font: string;
  textAlign: string;
  textBaseline: string;
  save(): void;
  restore(): void;
  setTransform(a: number, b: number, c: number, d: number, e: number, f: number): void;
  beginPath(): void;
  closePath(): void;
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
  arc(x: number, y: number, r: number, a0: number, a1: number): void;
  rect(x: number, y: number, w: number, h: number): void;
  clip(): void;
  fill(): void;
  stroke(): void;
  fillText(text: string, x: number, y: number): void;
  strokeText(text: string, x: number, y: number): void;
  measureText(text: string): { width: number };
}

export interface OverlayHead {
  x: number;
  y: number;
  feetY: number;
  visible: boolean;
}

export interface OverlayCharacter {
  readonly id: string;
  info: { kind: "main" | "sub"; account: string; name: string; roomId?: string };
  appearance: { lanyard?: string | null };
  tx: number;
  ty: number;
  dir: string;
  seated: boolean;
  atSpot: string | null;
  roomId: string;
  leaving: boolean;
  gone: boolean;
  icon: string | null;
  iconUntil: number;
  bubbleIcon: string | null;
  bubbleText: string | null;
  bubbleAt: number;
  bubbleUntil: number;
  sayText: string | null;
  sayAt: number;
  sayUntil: number;
  chatEmoji: string | null;
  chatUntil: number;
}

export interface OverlayRoom extends RevealRoom {
  readonly id: string;
  info: { name: string };
  layout: { rect: TileRect };
  /** The room's theme; its `accent`, when it has one, colours the room's outline and pill. */
  theme: object;
  accounts: readonly string[];
  lightOn: boolean;
  readonly present: boolean;
  readonly ghost: boolean;
}

export interface OverlayEffect {
  roomId: string;
  kind: "alarm" | "party";
  text: string;
  start: number;
  end: number;
}

export interface OverlayFloater {
  charId: string;
  text: string;
  color: string;
  at: number;
  until: number;
}

/** What the overlay reads of the world. */
export interface OverlayWorld {
  readonly chars: ReadonlyMap<string, OverlayCharacter>;
  readonly rooms: ReadonlyMap<string, OverlayRoom>;
  readonly roomFx: { readonly byRoom: ReadonlyMap<string, OverlayEffect> };
  readonly social: { readonly floaters: readonly OverlayFloater[] };
  readonly accounts: ReadonlyMap<string, { short: string; color: string }>;
  readonly spots: { readonly byId: ReadonlyMap<string, Pick<OfficeSpot, "kind">> };
}

/** An area view of the renderer, as far as the overlay reads it. */
export interface OverlayArea {
  id: string;
  layout: { id: string; rect: TileRect };
  room: OverlayRoom | null;
  px: Rect;
}

/** What the overlay reads of the scene renderer. */
export interface OverlayScene {
  readonly heads: ReadonlyMap<string, OverlayHead>;
  readonly areas: ReadonlyMap<string, OverlayArea>;
  signRect(area: OverlayArea): Rect | null;
  signIsDark(area: OverlayArea): boolean;
}

export interface OverlayCamera {
  zoom: number;
  viewW: number;
  viewH: number;
  dpr: number;
  transform(): { scale: number; ox: number; oy: number };
}

export interface OverlayOptions {
  showNames: boolean;
  bubbles: string;
}

export interface OverlaySelection {
  agent: string | null;
  room: string | null;
  hover: string | null;
}

export interface OverlayDeps {
  /** Whether the user prefers reduced motion; read once. */
  reducedMotion?: () => boolean;
}

// ── Texts and looks ──────────────────────────────────────────────────────────────────────────────────────────

const FAMILY = 'ui-sans-serif, system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", sans-serif';
export const FONTS = {
  name: `600 10.5px ${FAMILY}`,
  bubble: `500 11.5px ${FAMILY}`,
  spoken: `500 10.5px ${FAMILY}`,
  floater: `800 12px ${FAMILY}`,
  badge: `700 8px ${FAMILY}`,
  roomPill: `700 12px ${FAMILY}`,
  corePill: `600 11px ${FAMILY}`,
  corePillSmall: `600 9.5px ${FAMILY}`,
  banner: `800 11.5px ${FAMILY}`,
  emoji: `14px ${FAMILY}`,
  sign: (size: number) => `700 ${size}px ${FAMILY}`,
};

export const CORE_NAMES: Readonly<Record<string, string>> = {
  "core:recepcao": "Recepção",
  "core:banheiros": "Banheiros",
  "core:copa": "Copa",
  "core:lounge": "Lounge",
};
const RECEPTION = "core:recepcao";
const RECEPTION_SIGN = "Tovimar";
const ELLIPSIS = "…";
const PENNANTS = ["#ff4d6d", "#3fa7ff", "#3ddc84", "#b06bff"];
const DEFAULT_ACCENT = "#3f7fd8";

const PICTOGRAPH = /\p{Extended_Pictographic}\uFE0F?/u;

/** The first pictographic emoji of a line (with its variation selector), or null. */
export function firstEmoji(text: string): string | null {
  const m = PICTOGRAPH.exec(text);
  return m ? m[0] : null;
}

/** Relative luminance of a "#rrggbb" colour, 0.5 for anything else. */
export function hexLuminance(colour: string): number {
  const m = /^#([0-9a-f]{6})$/i.exec(colour.trim());
  if (!m) return 0.5;
  const v = parseInt(m[1], 16);
  return (0.2126 * ((v >> 16) & 255) + 0.7152 * ((v >> 8) & 255) + 0.0722 * (v & 255)) / 255;
}

// ── Items ────────────────────────────────────────────────────────────────────────────────────────────────────

interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

interface BubbleItem {
  type: "bubble";
  char: OverlayCharacter;
  head: OverlayHead;
  icon: string;
  text: string;
  tone: "say" | "deliver";
  prio: number;
  alpha: number;
  chip: boolean;
  extraLift: number;
  changedAt: number;
  fitted: string;
  box: Box;
}

interface LabelItem {
  type: "label";
  char: OverlayCharacter;
  head: OverlayHead;
  prio: number;
  above: boolean;
  compact: boolean;
  box: Box;
}

type Item = BubbleItem | LabelItem;

const ICON_LIFT = 13;

// One class for one canvas: its text caches and the items already placed, which every later item must not overlap.
export class OverlayRenderer {
  readonly ctx: OverlayContext;
  readonly sim: OverlayWorld;
  readonly renderer: OverlayScene;
  readonly camera: OverlayCamera;
  readonly widths = new Map<string, number>();
  readonly fits = new Map<string, string>();
  /** Boxes placed this frame, flat: x, y, w, h. */
  readonly placed: number[] = [];
  readonly items: Item[] = [];
  private readonly bubblePool: BubbleItem[] = [];
  private readonly labelPool: LabelItem[] = [];
  private bubblesUsed = 0;
  private labelsUsed = 0;
  k = 1;
  ox = 0;
  oy = 0;
  zoom = 1;
  readonly reduced: boolean;
  /** When each character's current emoji balloon was first seen (by its end time). */
  private readonly balloonSeen = new Map<string, { until: number; at: number }>();

  constructor(
    ctx: OverlayContext,
    sim: OverlayWorld,
    renderer: OverlayScene,
    camera: OverlayCamera,
    deps: OverlayDeps = {},
  ) {
    this.ctx = ctx;
    this.sim = sim;
    this.renderer = renderer;
    this.camera = camera;
    this.reduced = !!(deps.reducedMotion ?? defaultReducedMotion)();
  }

  resetCaches(): void {
    this.widths.clear();
    this.fits.clear();
  }

  // ── Text ───────────────────────────────────────────────────────────────────────────────────────────────────

  measure(font: string, text: string): number {
    const key = font + "\u0000" + text;
    const hit = this.widths.get(key);
    if (hit !== undefined) return hit;
    if (this.widths.size > 4000) this.widths.clear();
    this.ctx.font = font;
    const w = this.ctx.measureText(text).width;
    this.widths.set(key, w);
    return w;
  }

  /** The text when it fits `maxWidth`; else its longest prefix that fits with "…"; "" when nothing does. */
  fit(font: string, text: string, maxWidth: number): string {
    const key = `${font}\u0000${maxWidth}\u0000${text}`;
    const hit = this.fits.get(key);
    if (hit !== undefined) return hit;
    if (this.fits.size > 2000) this.fits.clear();
    let result: string;
    if (this.measure(font, text) <= maxWidth) result = text;
    else {
      const chars = Array.from(text);
      const cut = (n: number) => chars.slice(0, n).join("").trimEnd() + ELLIPSIS;
      let lo = 0;
      let hi = chars.length - 1;
      while (lo < hi) {
        const mid = (lo + hi + 1) >> 1;
        if (this.measure(font, cut(mid)) <= maxWidth) lo = mid;
        else hi = mid - 1;
      }
      result = lo >= 1 ? cut(lo) : "";
    }
    this.fits.set(key, result);
    return result;
  }

  // ── Placement ──────────────────────────────────────────────────────────────────────────────────────────────

  free(x: number, y: number, w: number, h: number): boolean {
    const p = this.placed;
    for (let i = 0; i < p.length; i += 4) {
      if (x < p[i] + p[i + 2] && p[i] < x + w && y < p[i + 1] + p[i + 3] && p[i + 1] < y + h) return false;
    }
    return true;
  }

  place(x: number, y: number, w: number, h: number): void {
    this.placed.push(x, y, w, h);
  }

  private sx(wx: number): number {
    return wx * this.k + this.ox;
  }

  private sy(wy: number): number {
    return wy * this.k + this.oy;
  }

  // ── The frame ──────────────────────────────────────────────────────────────────────────────────────────────

  draw(now: number, options: OverlayOptions, selection: OverlaySelection): void {
    const ctx = this.ctx;
    const cam = this.camera;
    const t = cam.transform();
    const dpr = cam.dpr || 1;
    this.k = t.scale / dpr;
    this.ox = t.ox / dpr;
    this.oy = t.oy / dpr;
    this.zoom = cam.zoom;
    ctx.save();
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    ctx.globalAlpha = 1;
    ctx.globalCompositeOperation = "source-over";
    ctx.textBaseline = "middle";
    this.placed.length = 0;
    try {
      this.#selectedRoom(now, selection);
      this.#roomTexts(now);
      this.#banners(now);
      this.#people(now, options, selection);
      this.#balloons(now);
      this.#floaters(now);
    } finally {
      ctx.restore();
    }
  }

  #selectedRoom(now: number, selection: OverlaySelection): void {
    if (!selection.room) return;
    const room = this.sim.rooms.get(selection.room);
    if (!room || !room.present) return;
    const r = room.layout.rect;
    const x = this.sx(r.x * 16) - 2;
    const y = this.sy(r.y * 16) - 2;
    const ctx = this.ctx;
    ctx.globalAlpha = 0.85 + 0.15 * Math.sin(now / 300);
    ctx.strokeStyle = accentOf(room.theme);
    ctx.lineWidth = 2.5;
    this.#roundRect(x, y, r.w * 16 * this.k + 4, r.h * 16 * this.k + 4, 6);
    ctx.stroke();
    ctx.globalAlpha = 1;
  }

  // ── People ─────────────────────────────────────────────────────────────────────────────────────────────────

  #people(now: number, options: OverlayOptions, selection: OverlaySelection): void {
    const W = this.camera.viewW;
    const H = this.camera.viewH;
    const zoom = this.zoom;
    this.items.length = 0;
    this.bubblesUsed = 0;
    this.labelsUsed = 0;
    for (const char of this.sim.chars.values()) {
      const head = this.renderer.heads.get(char.id);
      if (!head || !head.visible) continue;
      const hx = this.sx(head.x);
      const hy = this.sy(head.y);
      if (hx < -120 || hx > W + 120 || hy < -60 || hy > H + 80) continue;
      const selected = selection.agent === char.id;
      const hovered = selection.hover === char.id;
      let above = false;
      if (selected || hovered || (options.showNames && zoom >= 0.99)) {
        const spot = char.atSpot ? this.sim.spots.byId.get(char.atSpot) : undefined;
        above = char.seated && char.dir === "down" && spot?.kind === "desk";
        const label = this.#label();
        label.char = char;
        label.head = head;
        label.prio = selected ? 100 : hovered ? 95 : char.info.kind === "main" ? 50 : 40;
        label.above = above;
        label.compact = zoom < 2.5 && !selected && !hovered;
        this.items.push(label);
      }
      if (options.bubbles === "important") this.#bubbleOf(char, head, now, above ? 18 : 0);
    }
    this.#ration();
    const items = this.items;
    items.sort((a, b) => {
      if (a.prio !== b.prio) return b.prio - a.prio;
      if (a.type === b.type) return a.head.feetY - b.head.feetY;
      return a.type === "bubble" ? -1 : 1;
    });
    const kept: Item[] = [];
    for (const item of items)
      if (item.type === "bubble" ? this.#placeBubble(item, now) : this.#placeLabel(item, now)) kept.push(item);
    for (let i = kept.length - 1; i >= 0; i--) {
      const item = kept[i];
      if (item.type === "bubble") this.#drawBubble(item);
      else this.#drawLabel(item);
    }
  }

  #label(): LabelItem {
    let item = this.labelPool[this.labelsUsed];
    if (!item) {
      item = {
        type: "label",
        char: null!,
        head: null!,
        prio: 0,
        above: false,
        compact: false,
        box: { x: 0, y: 0, w: 0, h: 0 },
      };
      this.labelPool.push(item);
    }
    this.labelsUsed++;
    return item;
  }

  #bubble(): BubbleItem {
    let item = this.bubblePool[this.bubblesUsed];
    if (!item) {
      item = {
        type: "bubble",
        char: null!,
        head: null!,
        icon: "",
        text: "",
        tone: "say",
        prio: 0,
        alpha: 1,
        chip: false,
        extraLift: 0,
        changedAt: 0,
        fitted: "",
        box: { x: 0, y: 0, w: 0, h: 0 },
      };
      this.bubblePool.push(item);
    }
    this.bubblesUsed++;
    return item;
  }

  #bubbleOf(char: OverlayCharacter, head: OverlayHead, now: number, extraLift: number): void {
    let tone: "say" | "deliver";
    let icon: string;
    let text: string;
    let start: number;
    let alpha: number;
    if (char.bubbleText !== null && char.bubbleUntil > now && now >= char.bubbleAt) {
      tone = "deliver";
      icon = char.bubbleIcon ?? "";
      text = char.bubbleText;
      start = char.bubbleAt;
      alpha = Math.min(1, (now - start) / 150, (char.bubbleUntil - now) / 400);
    } else if (char.sayText !== null && char.sayUntil > now && now >= char.sayAt && !char.leaving) {
      tone = "say";
      text = char.sayText;
      icon = firstEmoji(text) ?? "💬";
      start = char.sayAt;
      alpha = Math.min(1, (now - start) / 120, (char.sayUntil - now) / 300);
    } else return;
    const b = this.#bubble();
    b.char = char;
    b.head = head;
    b.tone = tone;
    b.icon = icon;
    b.text = text;
    b.prio = tone === "deliver" ? 90 : 55;
    b.alpha = clamp01(alpha);
    b.chip = false;
    b.extraLift = extraLift;
    b.changedAt = start;
    b.fitted = "";
    this.items.push(b);
  }

  /** At small zooms only a few spoken lines keep their text: the best one per building block, four in all. */
  #ration(): void {
    const zoom = this.zoom;
    if (zoom >= 1.8) return;
    const items = this.items;
    if (zoom < 0.6) {
      let w = 0;
      for (const item of items) {
        if (item.type === "bubble") {
          if (item.tone === "say") continue;
          item.chip = true;
        }
        items[w++] = item;
      }
      items.length = w;
      return;
    }
    const says = items.filter((i): i is BubbleItem => i.type === "bubble" && i.tone === "say");
    says.sort((a, b) => b.prio - a.prio || b.changedAt - a.changedAt);
    const blocks = new Set<string>();
    let kept = 0;
    for (const b of says) {
      const ty = b.char.ty;
      const block = `${Math.floor(b.char.tx / 16)}:${ty < 12 ? "n" : ty < 17 ? "c" : "s"}`;
      if (kept < 4 && !blocks.has(block)) {
        blocks.add(block);
        kept++;
      } else b.chip = true;
    }
  }

  #iconLift(char: OverlayCharacter, now: number): number {
    return char.icon && (char.iconUntil === 0 || now < char.iconUntil) ? ICON_LIFT : 0;
  }

  #layoutBubble(b: BubbleItem, now: number): void {
    const zoom = this.zoom;
    const lift = Math.max(1, this.#iconLift(b.char, now)) * zoom + b.extraLift;
    const iconW = b.icon ? this.measure(FONTS.bubble, b.icon) : 0;
    let w: number;
    let h: number;
    if (b.chip || !b.text) {
      w = b.icon ? Math.max(20, iconW + 4 + 10) : 20;
      h = 20;
      b.fitted = "";
    } else if (b.tone === "say") {
      b.fitted = this.fit(FONTS.spoken, b.text, 156);
      w = Math.min(170, this.measure(FONTS.spoken, b.fitted) + 14);
      h = 17;
    } else {
      b.fitted = this.fit(FONTS.bubble, b.text, 220 - 16 - (iconW + 4));
      w = Math.min(220, this.measure(FONTS.bubble, b.fitted) + iconW + 4 + 14);
      h = 20;
    }
    const W = this.camera.viewW;
    const H = this.camera.viewH;
    const hx = this.sx(b.head.x);
    const hy = this.sy(b.head.y);
    // Bubbles stay on the canvas: across, and also up and down (a head near the top edge keeps its bubble).
    b.box.x = Math.max(4, Math.min(W - w - 4, hx - w / 2));
    b.box.y = Math.max(4, Math.min(H - h - 10, hy - lift - h - 6));
    b.box.w = w;
    b.box.h = h;
  }

  #placeBubble(b: BubbleItem, now: number): boolean {
    this.#layoutBubble(b, now);
    const box = b.box;
    if (this.free(box.x, box.y, box.w, box.h)) {
      this.place(box.x, box.y, box.w, box.h);
      return true;
    }
    if (b.chip) return false;
    b.chip = true;
    this.#layoutBubble(b, now);
    if (this.free(box.x, box.y, box.w, box.h)) {
      this.place(box.x, box.y, box.w, box.h);
      return true;
    }
    return false;
  }

  #drawBubble(b: BubbleItem): void {
    const ctx = this.ctx;
    const { x, y, w, h } = b.box;
    const deliver = b.tone === "deliver";
    ctx.globalAlpha = b.alpha;
    ctx.fillStyle = "rgba(16,20,32,0.22)";
    this.#roundRect(x, y + 2, w, h, 7);
    ctx.fill();
    const tip = Math.max(x + 8, Math.min(x + w - 8, this.sx(b.head.x)));
    ctx.fillStyle = deliver ? "#e2f0ff" : "#ffffff";
    ctx.strokeStyle = deliver ? "#7aa7d9" : "rgba(40,48,66,0.38)";
    ctx.lineWidth = 1;
    this.#roundRect(x + 0.5, y + 0.5, w - 1, h - 1, 7);
    ctx.fill();
    ctx.stroke();
    ctx.beginPath();
    ctx.moveTo(tip - 4.5, y + h - 1);
    ctx.lineTo(tip, y + h + 5);
    ctx.lineTo(tip + 4.5, y + h - 1);
    ctx.closePath();
    ctx.fill();
    ctx.beginPath();
    ctx.moveTo(tip - 4.5, y + h - 0.5);
    ctx.lineTo(tip, y + h + 5);
    ctx.lineTo(tip + 4.5, y + h - 0.5);
    ctx.stroke();
    ctx.fillStyle = deliver ? "#17324f" : "#1d2330";
    const cy = y + h / 2 + 0.5;
    if (!b.chip && b.fitted && b.tone === "say") {
      ctx.font = FONTS.spoken;
      ctx.textAlign = "center";
      ctx.fillText(b.fitted, x + w / 2, cy);
    } else if (b.chip || !b.fitted) {
      ctx.font = FONTS.bubble;
      ctx.textAlign = "center";
      ctx.fillText(b.icon || ELLIPSIS, x + w / 2, cy);
    } else {
      ctx.font = FONTS.bubble;
      ctx.textAlign = "left";
      let tx = x + 7;
      if (b.icon) {
        ctx.fillText(b.icon, tx, cy);
        tx += this.measure(FONTS.bubble, b.icon) + 4;
      }
      ctx.fillText(b.fitted, tx, cy);
    }
    ctx.globalAlpha = 1;
  }

  // ── Name tags ──────────────────────────────────────────────────────────────────────────────────────────────

  #labelSize(l: LabelItem): number {
    const char = l.char;
    let w = this.measure(FONTS.name, char.info.name) + 10;
    if (this.sim.accounts.has(char.info.account)) w += 13;
    if (char.info.kind === "sub" && !l.compact) w += this.measure(FONTS.badge, "SUB") + 7 + 3;
    return w;
  }

  #placeLabel(l: LabelItem, now: number): boolean {
    const w = this.#labelSize(l);
    const h = 15;
    const x = this.sx(l.head.x) - w / 2;
    const below = this.sy(l.head.feetY) + 3;
    const above = this.sy(l.head.y) - this.#iconLift(l.char, now) * this.zoom - h - 3;
    const first = l.above ? above : below;
    const second = l.above ? below : above;
    let y: number;
    if (this.free(x, first, w, h)) y = first;
    else if (this.free(x, second, w, h)) y = second;
    else if (l.prio >= 90) y = first;
    else return false;
    l.box.x = x;
    l.box.y = y;
    l.box.w = w;
    l.box.h = h;
    this.place(x, y, w, h);
    return true;
  }

  #drawLabel(l: LabelItem): void {
    const ctx = this.ctx;
    const { x, y, w, h } = l.box;
    const char = l.char;
    const selected = l.prio === 100;
    ctx.globalAlpha = 1;
    ctx.fillStyle = selected ? "rgba(18,96,140,0.95)" : "rgba(22,26,38,0.82)";
    this.#roundRect(x, y, w, h, 7.5);
    ctx.fill();
    const cy = y + h / 2;
    let tx = x + 5;
    const account = this.sim.accounts.get(char.info.account);
    if (account) {
      ctx.fillStyle = account.color;
      ctx.beginPath();
      ctx.arc(tx + 5, cy, 5, 0, Math.PI * 2);
      ctx.fill();
      ctx.font = FONTS.badge;
      ctx.textAlign = "center";
      ctx.fillStyle = hexLuminance(account.color) > 0.62 ? "#1d2330" : "#ffffff";
      ctx.fillText(Array.from(account.short)[0] ?? "", tx + 5, cy + 0.5);
      tx += 13;
    }
    ctx.font = FONTS.name;
    ctx.textAlign = "left";
    ctx.fillStyle = "#f5f7fb";
    ctx.fillText(char.info.name, tx, cy + 0.5);
    if (char.info.kind !== "sub") return;
    const lanyard = char.appearance.lanyard || "#f2b33d";
    if (l.compact) {
      ctx.fillStyle = lanyard;
      ctx.beginPath();
      ctx.arc(x + w - 2.5, y + 2.5, 2.5, 0, Math.PI * 2);
      ctx.fill();
      return;
    }
    const subW = this.measure(FONTS.badge, "SUB") + 7;
    const bx = x + w - 5 - subW;
    ctx.fillStyle = lanyard;
    this.#roundRect(bx, y + 3, subW, h - 6, 4);
    ctx.fill();
    ctx.font = FONTS.badge;
    ctx.textAlign = "center";
    ctx.fillStyle = "#2a2000";
    ctx.fillText("SUB", bx + subW / 2, cy + 0.5);
  }

  // ── Room signs and pills ───────────────────────────────────────────────────────────────────────────────────

  #roomTexts(now: number): void {
    const W = this.camera.viewW;
    const H = this.camera.viewH;
    for (const area of this.renderer.areas.values()) {
      const room = area.room;
      const core = CORE_NAMES[area.id];
      const text = room ? room.info.name : area.id === RECEPTION ? RECEPTION_SIGN : null;
      let readable = false;
      let sign: Rect | null;
      try {
        sign = this.renderer.signRect(area);
      } catch {
        sign = null;
      }
      if (sign) readable = sign.h * this.k >= 14;
      const reveal = room ? constructionReveal(room, now) : { floor: 1, walls: 1, sign: 1 };
      if (readable && text && reveal.sign >= 1 && sign) this.#signText(area, sign, text);
      const pill = (room && !readable) || (!room && core !== undefined && this.zoom < 1.4);
      if (!pill) continue;
      if (room && (!room.present || room.ghost || reveal.walls < 0.6)) continue;
      const r = area.layout.rect;
      const x = this.sx((r.x + r.w / 2) * 16);
      const y = this.sy(r.y * 16 + 6);
      if (x < -200 || x > W + 200 || y < -40 || y > H + 40) continue;
      if (room) this.#roomPill(room, x, y);
      else if (core) this.#corePill(core, x, y);
    }
  }

  #signText(area: OverlayArea, sign: Rect, text: string): void {
    const x = this.sx(sign.x);
    const y = this.sy(sign.y);
    const w = sign.w * this.k;
    const h = sign.h * this.k;
    if (x + w < 0 || y + h < 0 || x > this.camera.viewW || y > this.camera.viewH) return;
    let size = Math.min(18, Math.max(7, Math.floor(0.72 * h)));
    while (size > 7 && this.measure(FONTS.sign(size), text) > w - 4) size--;
    const font = FONTS.sign(size);
    const fitted = this.fit(font, text, w - 4);
    let dark: boolean;
    try {
      dark = this.renderer.signIsDark(area);
    } catch {
      dark = false;
    }
    const ctx = this.ctx;
    ctx.globalAlpha = 1;
    ctx.font = font;
    ctx.textAlign = "center";
    const cx = x + w / 2;
    const cy = y + h / 2 + 0.5;
    if (fitted) {
      ctx.fillStyle = dark ? "rgba(0,0,0,0.35)" : "rgba(255,255,255,0.45)";
      ctx.fillText(fitted, cx, cy + 1);
      ctx.fillStyle = dark ? "#f5f1e6" : "#26303e";
      ctx.fillText(fitted, cx, cy);
    }
    this.place(x, y, w, h);
    const accounts = area.room?.accounts ?? [];
    const r = Math.min(4, Math.max(2.5, 0.22 * h));
    let dx = x + w + r + 3;
    for (const id of accounts) {
      const account = this.sim.accounts.get(id);
      if (!account) continue;
      ctx.fillStyle = account.color;
      ctx.strokeStyle = "rgba(20,24,36,0.65)";
      ctx.lineWidth = 1;
      ctx.beginPath();
      ctx.arc(dx, y + h / 2, r, 0, Math.PI * 2);
      ctx.fill();
      ctx.stroke();
      dx += 2 * r + 2;
    }
  }

  #roomPill(room: OverlayRoom, x: number, anchorY: number): void {
    const max = 256 * this.zoom - 8;
    const accounts = room.accounts
      .map((id) => this.sim.accounts.get(id))
      .filter((a): a is { short: string; color: string } => !!a);
    let count = 0;
    for (const c of this.sim.chars.values()) if (c.roomId === room.id && !c.leaving && !c.gone) count++;
    const countText = count > 0 ? String(count) : "";
    let badge = countText ? this.measure(FONTS.roomPill, countText) + 14 : 0;
    const name = room.info.name;
    let dots = accounts.length;
    let fitted = this.fit(FONTS.roomPill, name, Math.min(180, max - (18 + 10 * dots + badge)));
    const length = Array.from(name).length;
    if (Array.from(fitted.replace(ELLIPSIS, "")).length < Math.min(7, length)) {
      const alone = this.fit(FONTS.roomPill, name, max - 18);
      if (Array.from(alone.replace(ELLIPSIS, "")).length >= 4) {
        fitted = alone;
        dots = 0;
        badge = 0;
      }
    }
    const shown = fitted === name || Array.from(fitted.replace(ELLIPSIS, "")).length >= 4 ? fitted : "";
    const nameW = shown ? this.measure(FONTS.roomPill, shown) : 0;
    const w = shown ? nameW + 18 + 10 * dots + badge : Math.max(12, 10 + badge + 10 * dots);
    const h = 22;
    const left = x - w / 2;
    const top = anchorY - 26;
    const ctx = this.ctx;
    ctx.globalAlpha = room.lightOn ? 1 : 0.8;
    ctx.fillStyle = "rgba(16,20,32,0.28)";
    this.#roundRect(left, top + 2, w, h, 7);
    ctx.fill();
    ctx.fillStyle = "rgba(22,27,40,0.9)";
    this.#roundRect(left, top, w, h, 7);
    ctx.fill();
    ctx.save();
    this.#roundRect(left, top, w, h, 7);
    ctx.clip();
    ctx.fillStyle = accentOf(room.theme);
    ctx.fillRect(left, top, 4, h);
    ctx.restore();
    let cx = left + 10;
    if (shown) {
      ctx.font = FONTS.roomPill;
      ctx.textAlign = "left";
      ctx.fillStyle = "#f3f5fa";
      ctx.fillText(shown, cx, top + h / 2 + 0.5);
      cx += nameW + 8;
    }
    for (let i = 0; i < dots; i++) {
      ctx.fillStyle = accounts[i].color;
      ctx.beginPath();
      ctx.arc(cx + 3.5, top + h / 2, 3.5, 0, Math.PI * 2);
      ctx.fill();
      cx += 10;
    }
    if (badge > 0) {
      const bx = left + w - badge - 4;
      ctx.fillStyle = "rgba(255,255,255,0.14)";
      this.#roundRect(bx, top + 4, badge, 14, 5);
      ctx.fill();
      ctx.font = FONTS.roomPill;
      ctx.textAlign = "center";
      ctx.fillStyle = "#dfe5f2";
      ctx.fillText(countText, bx + badge / 2, top + h / 2 + 0.5);
    }
    ctx.globalAlpha = 1;
    this.place(left, top, w, h + 2);
  }

  #corePill(name: string, x: number, anchorY: number): void {
    const max = 256 * this.zoom - 8;
    const font = this.measure(FONTS.corePill, name) <= max - 14 ? FONTS.corePill : FONTS.corePillSmall;
    const fitted = this.fit(font, name, max - 14);
    if (Array.from(fitted.replace(ELLIPSIS, "")).length < 3) return;
    const w = this.measure(font, fitted) + 14;
    const h = 18;
    const left = x - w / 2;
    const top = anchorY - 22;
    const ctx = this.ctx;
    ctx.globalAlpha = 1;
    ctx.fillStyle = "rgba(22,27,40,0.62)";
    this.#roundRect(left, top, w, h, 6);
    ctx.fill();
    ctx.font = font;
    ctx.textAlign = "left";
    ctx.fillStyle = "#e8ecf5";
    ctx.fillText(fitted, left + 7, top + h / 2 + 0.5);
    this.place(left, top, w, h);
  }

  // ── Effect banners ─────────────────────────────────────────────────────────────────────────────────────────

  #banners(now: number): void {
    const W = this.camera.viewW;
    const H = this.camera.viewH;
    const ctx = this.ctx;
    for (const fx of this.sim.roomFx.byRoom.values()) {
      const room = this.sim.rooms.get(fx.roomId);
      if (!room || !room.present || now > fx.end) continue;
      const fade = Math.min(1, (now - fx.start) / 300, (fx.end - now) / 600);
      if (!(fade > 0)) continue;
      const r = room.layout.rect;
      const elapsed = now - fx.start;
      let x = this.sx((r.x + r.w / 2) * 16);
      let y = this.sy((r.y + 2) * 16 + 4);
      if (x < -200 || x > W + 200 || y < -40 || y > H + 40) continue;
      const party = fx.kind === "party";
      if (!this.reduced) {
        y -= 10 * (1 - easeOutCubic(clamp01(elapsed / 260)));
        if (party) x += 1.5 * Math.sin(elapsed / 320);
      }
      const icon = party ? "🎉" : "🚨";
      const room_w = r.w * 16 * this.zoom - 12;
      const text = room_w >= 70 ? this.fit(FONTS.banner, `${icon} ${fx.text}`, room_w - 36) : "";
      const fill = party ? "#ffcf3a" : !this.reduced && Math.floor(elapsed / 700) % 2 === 1 ? "#c8202e" : "#ef3340";
      const edge = party ? "#c98a12" : "#7a0d16";
      const ink = party ? "#3a2606" : "#ffffff";
      ctx.globalAlpha = fade;
      if (!text || text === ELLIPSIS) {
        ctx.fillStyle = "rgba(16,20,32,0.28)";
        ctx.beginPath();
        ctx.arc(x, y + 2, 11, 0, Math.PI * 2);
        ctx.fill();
        ctx.fillStyle = fill;
        ctx.strokeStyle = edge;
        ctx.lineWidth = 1;
        ctx.beginPath();
        ctx.arc(x, y, 11, 0, Math.PI * 2);
        ctx.fill();
        ctx.stroke();
        ctx.font = FONTS.banner;
        ctx.textAlign = "center";
        ctx.fillStyle = ink;
        ctx.fillText(icon, x, y + 0.5);
        this.place(x - 11, y - 11, 22, 24);
      } else {
        const w = this.measure(FONTS.banner, text) + 36;
        const h = 22;
        const left = x - w / 2;
        const top = y - h / 2;
        ctx.fillStyle = "rgba(16,20,32,0.28)";
        this.#ribbon(left, top + 2, w, h);
        ctx.fill();
        ctx.fillStyle = edge;
        this.#ribbon(left, top + 1, w, h);
        ctx.fill();
        ctx.fillStyle = fill;
        this.#ribbon(left, top, w, h - 1);
        ctx.fill();
        if (party) {
          let i = 0;
          for (let px = left + 10; px + 6 <= left + w - 10; px += 9, i++) {
            ctx.fillStyle = PENNANTS[i % PENNANTS.length];
            ctx.beginPath();
            ctx.moveTo(px, top);
            ctx.lineTo(px + 6, top);
            ctx.lineTo(px + 3, top + 4);
            ctx.closePath();
            ctx.fill();
          }
        }
        ctx.font = FONTS.banner;
        ctx.textAlign = "center";
        ctx.fillStyle = ink;
        ctx.fillText(text, x, top + h / 2 + 1);
        this.place(left, top, w, h + 2);
      }
      ctx.globalAlpha = 1;
    }
  }

  /** A ribbon: a rectangle whose two ends have 6 px notches cut in. */
  #ribbon(x: number, y: number, w: number, h: number): void {
    const ctx = this.ctx;
    ctx.beginPath();
    ctx.moveTo(x, y);
    ctx.lineTo(x + w, y);
    ctx.lineTo(x + w - 6, y + h / 2);
    ctx.lineTo(x + w, y + h);
    ctx.lineTo(x, y + h);
    ctx.lineTo(x + 6, y + h / 2);
    ctx.closePath();
  }

  // ── Emoji balloons and floaters ────────────────────────────────────────────────────────────────────────────

  #balloons(now: number): void {
    const ctx = this.ctx;
    for (const [id, seen] of this.balloonSeen)
      if (!this.sim.chars.get(id) || seen.until <= now) this.balloonSeen.delete(id);
    for (const char of this.sim.chars.values()) {
      if (!char.chatEmoji || char.chatUntil <= now) continue;
      const head = this.renderer.heads.get(char.id);
      if (!head || !head.visible) continue;
      let seen = this.balloonSeen.get(char.id);
      if (!seen || seen.until !== char.chatUntil) {
        seen = { until: char.chatUntil, at: now };
        this.balloonSeen.set(char.id, seen);
      }
      const o = balloonOpacity(now, char.chatUntil, seen.at);
      if (o <= 0) continue;
      const side = char.dir === "left" ? -1 : 1;
      const hx = this.sx(head.x);
      const hy = this.sy(head.y);
      const x = hx + 12 * side;
      const y = hy - 16 - (o < 1 ? 4 * (1 - o) : 0);
      ctx.globalAlpha = o;
      ctx.fillStyle = "rgba(16,20,32,0.2)";
      ctx.beginPath();
      ctx.arc(x, y + 1.5, 12, 0, Math.PI * 2);
      ctx.fill();
      ctx.fillStyle = "#ffffff";
      ctx.beginPath();
      ctx.arc(x, y, 12, 0, Math.PI * 2);
      ctx.fill();
      ctx.beginPath();
      ctx.moveTo(x - 4 * side, y + 9);
      ctx.lineTo(x - 9 * side, y + 15);
      ctx.lineTo(x + 1 * side, y + 11);
      ctx.closePath();
      ctx.fill();
      ctx.font = FONTS.emoji;
      ctx.textAlign = "center";
      ctx.fillStyle = "#1d2330";
      ctx.fillText(char.chatEmoji, x, y + 1);
    }
    ctx.globalAlpha = 1;
  }

  #floaters(now: number): void {
    if (this.zoom < 0.6) return;
    const ctx = this.ctx;
    ctx.font = FONTS.floater;
    ctx.textAlign = "center";
    ctx.lineJoin = "round";
    ctx.lineWidth = 3;
    ctx.strokeStyle = "rgba(20,24,36,0.85)";
    for (const f of this.sim.social.floaters) {
      if (now < f.at) continue;
      const head = this.renderer.heads.get(f.charId);
      if (!head || !head.visible) continue;
      const p = Math.min(1, (now - f.at) / Math.max(1, f.until - f.at));
      const alpha = p < 0.12 ? p / 0.12 : p > 0.6 ? (1 - p) / 0.4 : 1;
      if (alpha <= 0) continue;
      const x = this.sx(head.x) + 10 * this.zoom + 12;
      const y = this.sy(head.y) + 4 * this.zoom - 24 * p;
      ctx.globalAlpha = alpha;
      ctx.strokeText(f.text, x, y);
      ctx.fillStyle = f.color;
      ctx.fillText(f.text, x, y);
    }
    ctx.globalAlpha = 1;
  }

  #roundRect(x: number, y: number, w: number, h: number, r: number): void {
    roundRectPath(this.ctx, x, y, w, h, r);
  }
}

/** The engine's overlay for a canvas: its 2-D context, the world, the scene renderer and the camera. */
export function createOfficeOverlay(
  canvas: { getContext(kind: "2d"): unknown },
  renderer: OverlayScene,
  world: OverlayWorld,
  camera: OverlayCamera,
  deps: OverlayDeps = {},
): OverlayRenderer {
  const ctx = canvas.getContext("2d") as OverlayContext | null;
  if (!ctx) throw new Error("the office canvas has no 2-D context");
  return new OverlayRenderer(ctx, world, renderer, camera, deps);
}

/**
 * An emoji balloon's opacity: it pops in over 200 ms from when it was first shown and fades over its last 300 ms,
 * always within 0 … 1 (a long balloon otherwise stays invisible for most of its life).
 */
export function balloonOpacity(now: number, end: number, shownAt: number): number {
  return clamp01(Math.min(1, (end - now) / 300, (now - shownAt) / 200));
}

function accentOf(theme: object): string {
  const accent = (theme as { accent?: unknown }).accent;
  return typeof accent === "string" ? accent : DEFAULT_ACCENT;
}

function defaultReducedMotion(): boolean {
  try {
    return typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;
  } catch {
    return false;
  }
}

type PathContext = Pick<OverlayContext, "beginPath" | "moveTo" | "lineTo" | "arc" | "closePath">;

/** A rounded rectangle's path, drawn with arcs (no roundRect needed). */
export function roundRectPath(ctx: PathContext, x: number, y: number, w: number, h: number, r: number): void {
  const k = Math.max(0, Math.min(r, w / 2, h / 2));
  ctx.beginPath();
  ctx.moveTo(x + k, y);
  ctx.lineTo(x + w - k, y);
  ctx.arc(x + w - k, y + k, k, -Math.PI / 2, 0);
  ctx.lineTo(x + w, y + h - k);
  ctx.arc(x + w - k, y + h - k, k, 0, Math.PI / 2);
  ctx.lineTo(x + k, y + h);
  ctx.arc(x + k, y + h - k, k, Math.PI / 2, Math.PI);
  ctx.lineTo(x, y + k);
  ctx.arc(x + k, y + k, k, Math.PI, (3 * Math.PI) / 2);
  ctx.closePath();
}

// ── Room effects, for the scene renderer ─────────────────────────────────────────────────────────────────────

/** The part of a 2-D context the room effects draw with. */
export type EffectContext = Omit<LightContext, "transform">;

/** Where room effects emit confetti. */
export interface ConfettiSink {
  confettiFall(x: number, y: number, fall: number): void;
}

export interface RoomEffectsWorld {
  readonly rooms: ReadonlyMap<string, OverlayRoom>;
  readonly roomFx: { readonly byRoom: ReadonlyMap<string, OverlayEffect> };
}

export interface RoomEffectsDeps {
  canvasFactory: CanvasFactory;
  /** The random source of the confetti's positions. */
  random?: () => number;
  reducedMotion?: () => boolean;
}

const LAMP_FRAME0 = [
  "..kkkkk..",
  ".kRbwbrk.",
  "kRRbwbRrk",
  "kRRbwbRrk",
  "kRRRRRRrk",
  "kmmmmmmmk",
  "kMMMMMMMk",
  ".kkkkkkk.",
];
const LAMP_ROWS: ReadonlyArray<Record<number, string>> = [
  {},
  { 1: ".kRRRwbk.", 2: "kRRRRRwbk", 3: "kRRRRRwbk" },
  { 1: ".kddddek.", 2: "kdddddddk", 3: "kdddddddk", 4: "kdddddeek" },
  { 1: ".kbwRRrk.", 2: "kbwRRRRrk", 3: "kbwRRRRrk" },
];
const LAMP_COLOURS: Record<string, [number, number, number]> = {
  k: [0x3a, 0x10, 0x12],
  R: [0xff, 0x3b, 0x3b],
  r: [0xc4, 0x16, 0x1f],
  b: [0xff, 0x9a, 0x9a],
  w: [0xff, 0xf4, 0xf4],
  d: [0x9b, 0x16, 0x1d],
  e: [0x6d, 0x0d, 0x12],
  m: [0x8d, 0x96, 0xa6],
  M: [0x5c, 0x63, 0x72],
};

/** The rows of the alarm lamp's frame (0-3). */
export function lampFrameRows(frame: number): string[] {
  const rows = [...LAMP_FRAME0];
  for (const [i, row] of Object.entries(LAMP_ROWS[frame] ?? {})) rows[Number(i)] = row;
  return rows;
}

type Pic = Picture;

/** Alarms (red tint, beacons) and parties (confetti) of the rooms, at the renderer's floor, particle and light stages. */
export class RoomEffectsLayer {
  readonly sim: RoomEffectsWorld;
  readonly reduced: boolean;
  /** Confetti owed per party room. */
  readonly accumulators = new Map<string, number>();
  private readonly factory: CanvasFactory;
  private readonly random: () => number;
  private readonly glows = new Map<number, Pic | null>();
  private lamps: Array<Pic | null> | null = null;

  constructor(sim: RoomEffectsWorld, deps: RoomEffectsDeps) {
    this.sim = sim;
    this.factory = deps.canvasFactory;
    this.random = deps.random ?? Math.random;
    this.reduced = !!(deps.reducedMotion ?? defaultReducedMotion)();
  }

  /** The effects of rooms that are present, not being dismantled, and near the view. */
  private *visible(view: Rect, now: number): Generator<[OverlayEffect, OverlayRoom, Rect]> {
    for (const fx of this.sim.roomFx.byRoom.values()) {
      if (now > fx.end) continue;
      const room = this.sim.rooms.get(fx.roomId);
      if (!room || !room.present || room.phase === "dismantling") continue;
      const r = room.layout.rect;
      const px = { x: r.x * 16, y: r.y * 16, w: r.w * 16, h: r.h * 16 };
      if (px.x >= view.x + view.w || px.x + px.w <= view.x || px.y - 8 >= view.y + view.h || px.y + px.h <= view.y)
        continue;
      yield [fx, room, px];
    }
  }

  private static floorArea(px: Rect): Rect {
    return { x: px.x + 8, y: px.y + 32, w: px.w - 16, h: px.h - 48 };
  }

  private static fade(fx: OverlayEffect, now: number): number {
    return clamp01(Math.min(1, (now - fx.start) / 300, (fx.end - now) / 600));
  }

  drawFloor(ctx: EffectContext, view: Rect, now: number): void {
    for (const [fx, , px] of this.visible(view, now)) {
      if (fx.kind !== "alarm") continue;
      const s = this.reduced ? 0.5 : 0.5 + 0.5 * Math.sin(((now - fx.start) / 1100) * Math.PI * 2);
      const alpha = RoomEffectsLayer.fade(fx, now) * (0.08 + 0.09 * s);
      if (alpha <= 0) continue;
      const f = RoomEffectsLayer.floorArea(px);
      ctx.save();
      ctx.globalAlpha = alpha;
      ctx.fillStyle = "#ff2a36";
      ctx.fillRect(f.x, f.y, f.w, f.h);
      ctx.restore();
    }
  }

  emit(particles: ConfettiSink, view: Rect, now: number, dt: number): void {
    const live = new Set<string>();
    if (!this.reduced) {
      for (const [fx, room, px] of this.visible(view, now)) {
        if (fx.kind !== "party") continue;
        live.add(room.id);
        const rate = 42 * Math.min(1, (fx.end - now) / 2000) * (now - fx.start < 1500 ? 1.6 : 1);
        let acc = (this.accumulators.get(room.id) ?? 0) + Math.min(0.1, Math.max(0, dt)) * Math.max(0, rate);
        const f = RoomEffectsLayer.floorArea(px);
        while (acc >= 1) {
          acc -= 1;
          const x = f.x + 2 + this.random() * Math.max(0, f.w - 4);
          const y = px.y + 4 + 6 * this.random();
          particles.confettiFall(x, y, f.y + f.h - 4 - y);
        }
        this.accumulators.set(room.id, acc);
      }
    }
    for (const id of [...this.accumulators.keys()]) if (!live.has(id)) this.accumulators.delete(id);
  }

  drawLights(ctx: EffectContext, view: Rect, now: number): void {
    for (const [fx, , px] of this.visible(view, now)) {
      if (fx.kind !== "alarm") continue;
      const fade = RoomEffectsLayer.fade(fx, now);
      if (fade <= 0) continue;
      const q = this.reduced ? 0 : (now - fx.start) / 900;
      const f = RoomEffectsLayer.floorArea(px);
      ctx.save();
      ctx.globalCompositeOperation = "lighter";
      if (!this.reduced) {
        const big = this.glow(128);
        if (big) {
          ctx.save();
          ctx.beginPath();
          ctx.rect(px.x, px.y, px.w, px.h);
          ctx.clip();
          ctx.globalAlpha = 0.3 * fade;
          const a = q * Math.PI * 2;
          const cx = f.x + f.w / 2;
          const cy = f.y + f.h / 2;
          for (const s of [0, Math.PI]) {
            const gx = cx + Math.cos(a + s) * 0.3 * f.w;
            const gy = cy + Math.sin(a + s) * 0.3 * f.h;
            ctx.drawImage(big.canvas, 0, 0, big.w, big.h, gx - 64, gy - 64, 128, 128);
          }
          ctx.restore();
        }
      }
      const small = this.glow(48);
      const lamps = this.lampSprites();
      for (let i = 0; i < 2; i++) {
        const bx = i === 0 ? px.x + 4 : px.x + px.w - 4;
        const by = px.y + 3;
        const u = this.reduced ? 0.6 : Math.max(0, Math.cos((q + 0.5 * i) * Math.PI * 2));
        if (small) {
          ctx.globalCompositeOperation = "lighter";
          ctx.globalAlpha = (0.25 + 0.75 * u) * fade;
          ctx.drawImage(small.canvas, 0, 0, small.w, small.h, bx - 24, by - 24, 48, 48);
        }
        const frame = this.reduced ? 0 : Math.min(3, Math.floor(((((q + 0.5 * i + 0.125) % 1) + 1) % 1) * 4));
        const lamp = lamps[frame];
        ctx.globalCompositeOperation = "source-over";
        ctx.globalAlpha = fade;
        if (lamp) ctx.drawImage(lamp.canvas, 0, 0, 9, 8, Math.round(bx - 4.5), px.y + 7 - 8, 9, 8);
        if (u > 0.75) {
          ctx.fillStyle = "#ff6b6b";
          ctx.globalAlpha = fade * (u - 0.75) * 4;
          ctx.fillRect(Math.round(bx) - 10, by, 4, 1);
          ctx.fillRect(Math.round(bx) + 6, by, 4, 1);
          ctx.fillRect(Math.round(bx), by - 9, 1, 4);
        }
      }
      ctx.restore();
    }
  }

  /** A red glow of `size` px: a radial fade from 0.75 at the centre through 0.3 at 45 % to nothing. */
  glow(size: number): Pic | null {
    if (!this.glows.has(size)) {
      this.glows.set(
        size,
        paintPicture(this.factory, size, size, (x, y) => {
          const d = Math.hypot(x - size / 2, y - size / 2) / (size / 2);
          const a = d >= 1 ? 0 : d <= 0.45 ? 0.75 - (0.45 * d) / 0.45 : 0.3 * (1 - (d - 0.45) / 0.55);
          return [255, 36, 48, a];
        }),
      );
    }
    return this.glows.get(size) ?? null;
  }

  lampSprites(): Array<Pic | null> {
    if (!this.lamps) {
      this.lamps = [0, 1, 2, 3].map((frame) => {
        const rows = lampFrameRows(frame);
        return paintPicture(this.factory, 9, 8, (x, y) => {
          const c = LAMP_COLOURS[rows[Math.floor(y)][Math.floor(x)]];
          return c ? [c[0], c[1], c[2], 1] : [0, 0, 0, 0];
        });
      });
    }
    return this.lamps;
  }
}
