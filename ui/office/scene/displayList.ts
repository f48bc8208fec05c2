// A frame of the office recorded instead of drawn: every drawing call with the state it was made in, its bounds on
// the canvas and a key. Presenting the frame compares it with the one before and paints again only the regions
// where a call appeared, went away or moved in the drawing order, each region from the frame's first call (the
// clear) up, so a region comes out as a whole frame would draw it. A frame that changes nothing paints nothing, and
// large pictures are cut to the region they are painted into, so that the page only updates the pixels that
// changed.

/** The real 2-D context that recorded frames are painted onto. */
export interface PaintContext {
  fillStyle: unknown;
  strokeStyle: unknown;
  globalAlpha: number;
  globalCompositeOperation: string;
  font: string;
  textAlign: string;
  textBaseline: string;
  lineWidth: number;
  lineJoin: string;
  imageSmoothingEnabled: boolean;
  save(): void;
  restore(): void;
  setTransform(a: number, b: number, c: number, d: number, e: number, f: number): void;
  fillRect(x: number, y: number, w: number, h: number): void;
  clearRect(x: number, y: number, w: number, h: number): void;
  drawImage(
    image: unknown,
    sx: number,
    sy: number,
    sw: number,
    sh: number,
    dx: number,
    dy: number,
    dw: number,
    dh: number,
  ): void;
  fillText(text: string, x: number, y: number): void;
  strokeText(text: string, x: number, y: number): void;
  measureText(text: string): { width: number };
  beginPath(): void;
  closePath(): void;
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
  arc(x: number, y: number, r: number, a0: number, a1: number, ccw?: boolean): void;
  rect(x: number, y: number, w: number, h: number): void;
  clip(): void;
  fill(): void;
  stroke(): void;
  createImageData(w: number, h: number): { width: number; height: number; data: Uint8ClampedArray };
}

export interface PaintCanvas {
  width: number;
  height: number;
  getContext(kind: "2d", options?: { alpha?: boolean }): unknown;
}

/** What one present did: for tests and measurements. */
export interface PresentStats {
  full: boolean;
  regions: Array<{ x: number; y: number; w: number; h: number }>;
}

const FILL_RECT = 1;
const CLEAR_RECT = 2;
const DRAW_IMAGE = 3;
const FILL_TEXT = 4;
const STROKE_TEXT = 5;
const FILL = 6;
const STROKE = 7;

const MOVE = 1;
const LINE = 2;
const ARC = 3;
const RECT = 4;
const CLOSE = 5;

/** Composite operations that only touch pixels under what is drawn; any other touches the whole clip. */
const BOUNDED = new Set([
  "source-over",
  "source-atop",
  "destination-over",
  "destination-out",
  "lighter",
  "xor",
  "multiply",
  "screen",
  "overlay",
  "darken",
  "lighten",
  "color-dodge",
  "color-burn",
  "hard-light",
  "soft-light",
  "difference",
  "exclusion",
  "hue",
  "saturation",
  "color",
  "luminosity",
]);

/** Regions closer than this are painted as one. */
const MERGE_GAP = 8;
/** Beyond this many regions, or this share of the canvas, the whole frame is painted. */
const MAX_REGIONS = 48;
const FULL_SHARE = 0.5;

// ── Keys ───────────────────────────────────────────────────────────────────────────────────────────────────────
// Two independent 32-bit hashes of everything a call depends on, joined into one 53-bit number: two different
// calls share a key with a chance of about 2^-53 per comparison.

const f64 = new Float64Array(1);
const u32 = new Uint32Array(f64.buffer);
let h1 = 0;
let h2 = 0;

function start(a: number, b: number): void {
  h1 = a;
  h2 = b;
}

function num(v: number): void {
  f64[0] = v;
  const lo = u32[0];
  const hi = u32[1];
  h1 = Math.imul(h1 ^ lo, 0x9e3779b1);
  h1 = Math.imul(h1 ^ hi, 0x85ebca77);
  h1 ^= h1 >>> 13;
  h2 = Math.imul(h2 + lo, 0xc2b2ae35) ^ hi;
  h2 = Math.imul(h2 ^ (h2 >>> 16), 0x27d4eb2f);
}

function str(s: string): void {
  num(s.length);
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    h1 = Math.imul(h1 ^ c, 0x9e3779b1);
    h2 = Math.imul(h2 + c, 0xc2b2ae35) ^ (h2 >>> 15);
  }
}

/** The hashes of a value on their own; the few colours and fonts of a frame are worked out once. */
const valueKeys = new Map<string, [number, number]>();

function valueKey(v: unknown): [number, number] {
  if (typeof v === "string") {
    const hit = valueKeys.get(v);
    if (hit) return hit;
  }
  const [a, b] = [h1, h2];
  start(1, 2);
  value(v);
  const pair: [number, number] = [h1, h2];
  [h1, h2] = [a, b];
  if (typeof v === "string") {
    if (valueKeys.size > 1000) valueKeys.clear();
    valueKeys.set(v, pair);
  }
  return pair;
}

function pair(p: [number, number]): void {
  num(p[0]);
  num(p[1]);
}

const key = () => (h1 >>> 0) * 2097152 + (h2 >>> 11);

const ids = new WeakMap<object, number>();
const versions = new WeakMap<object, number>();
let nextId = 1;

function objectId(o: object): number {
  let id = ids.get(o);
  if (id === undefined) {
    id = nextId++;
    ids.set(o, id);
  }
  return id;
}

/**
 * Tells recorded frames that a picture was painted over in place: calls that draw it no longer match the calls
 * of earlier frames. Pictures that are made once and never changed need nothing.
 */
export function repainted(picture: object): void {
  versions.set(picture, (versions.get(picture) ?? 0) + 1);
}

function value(v: unknown): void {
  if (typeof v === "string") str(v);
  else if (typeof v === "number") num(v);
  else if (v && typeof v === "object") {
    num(objectId(v));
    num(versions.get(v) ?? 0);
  } else num(-1);
}

// ── Recorded state ─────────────────────────────────────────────────────────────────────────────────────────────

/** A path as recorded: segments of [kind, a, b, c, d, e, f, ...arguments], each with the transform it was added in. */
type Path = number[][];

interface Clip {
  parent: Clip | null;
  path: Path;
  length: number;
  x0: number;
  y0: number;
  x1: number;
  y1: number;
  h1: number;
  h2: number;
}

interface State {
  fill: unknown;
  stroke: unknown;
  alpha: number;
  composite: string;
  font: string;
  align: string;
  baseline: string;
  lineWidth: number;
  lineJoin: string;
  smoothing: boolean;
  a: number;
  b: number;
  c: number;
  d: number;
  e: number;
  f: number;
  clip: Clip | null;
}

/** A state as calls were recorded in it, with the hashes of its parts worked out once. */
interface Recorded extends State {
  /** Alpha, composite operation, transform and clip: what every call depends on. */
  common: [number, number];
  bounded: boolean;
}

interface Op {
  code: number;
  state: Recorded;
  key: number;
  x0: number;
  y0: number;
  x1: number;
  y1: number;
  n: number[];
  obj: unknown;
  length: number;
  fill: unknown;
  stroke: unknown;
  alpha: number;
}

interface Box {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

const fontSizes = new Map<string, number>();

function fontSize(font: string): number {
  let size = fontSizes.get(font);
  if (size === undefined) {
    const m = /(\d+(?:\.\d+)?)px/.exec(font);
    size = m ? Number(m[1]) : 16;
    if (fontSizes.size > 200) fontSizes.clear();
    fontSizes.set(font, size);
  }
  return size;
}

/**
 * The recording 2-D context. Drawing calls are kept, not drawn, until `present()`; `measureText` asks the real
 * context. The frame is recorded from its first call each time, so every frame must start by covering the
 * canvas (the office clears it to its lawn colour).
 */
// Long because it stands in for the whole 2-D context: one short method per drawing call, plus the presenting.
export class DisplayList {
  readonly canvas: PaintCanvas;
  readonly target: PaintContext;
  /** What the last present painted. */
  readonly stats: PresentStats = { full: false, regions: [] };

  private fillValue: unknown = "#000000";
  private strokeValue: unknown = "#000000";
  private alphaValue = 1;
  private compositeValue = "source-over";
  private fontValue = "10px sans-serif";
  private alignValue = "start";
  private baselineValue = "alphabetic";
  private lineWidthValue = 1;
  private lineJoinValue = "miter";
  private smoothingValue = true;
  private ta = 1;
  private tb = 0;
  private tc = 0;
  private td = 1;
  private te = 0;
  private tf = 0;
  private clipValue: Clip | null = null;
  private state: Recorded | null = null;
  private readonly stack: State[] = [];
  private path: Path = [];

  private ops: Op[] = [];
  private previous: Op[] = [];
  private spare: Op[] = [];
  private paintedW = -1;
  private paintedH = -1;
  private whole = true;
  private readonly widths = new Map<string, number>();

  constructor(canvas: PaintCanvas) {
    this.canvas = canvas;
    const ctx = (canvas.getContext("2d", { alpha: false }) ?? canvas.getContext("2d")) as PaintContext | null;
    if (!ctx) throw new Error("the office canvas has no 2-D context");
    this.target = ctx;
  }

  /** The next present paints the whole frame (the canvas lost its pixels, or they are not to be trusted). */
  invalidate(): void {
    this.whole = true;
  }

  // ── State ──────────────────────────────────────────────────────────────────────────────────────────────────

  get fillStyle(): unknown {
    return this.fillValue;
  }
  set fillStyle(v: unknown) {
    this.fillValue = v;
  }
  get strokeStyle(): unknown {
    return this.strokeValue;
  }
  set strokeStyle(v: unknown) {
    this.strokeValue = v;
  }
  get globalAlpha(): number {
    return this.alphaValue;
  }
  set globalAlpha(v: number) {
    if (!Number.isFinite(v) || v < 0 || v > 1) return;
    this.alphaValue = v;
  }
  get globalCompositeOperation(): string {
    return this.compositeValue;
  }
  set globalCompositeOperation(v: string) {
    if (v !== this.compositeValue) {
      this.compositeValue = v;
      this.state = null;
    }
  }
  get font(): string {
    return this.fontValue;
  }
  set font(v: string) {
    if (v !== this.fontValue) {
      this.fontValue = v;
      this.state = null;
    }
  }
  get textAlign(): string {
    return this.alignValue;
  }
  set textAlign(v: string) {
    if (v !== this.alignValue) {
      this.alignValue = v;
      this.state = null;
    }
  }
  get textBaseline(): string {
    return this.baselineValue;
  }
  set textBaseline(v: string) {
    if (v !== this.baselineValue) {
      this.baselineValue = v;
      this.state = null;
    }
  }
  get lineWidth(): number {
    return this.lineWidthValue;
  }
  set lineWidth(v: number) {
    if (!Number.isFinite(v) || v <= 0) return;
    if (v !== this.lineWidthValue) {
      this.lineWidthValue = v;
      this.state = null;
    }
  }
  get lineJoin(): string {
    return this.lineJoinValue;
  }
  set lineJoin(v: string) {
    if (v !== this.lineJoinValue) {
      this.lineJoinValue = v;
      this.state = null;
    }
  }
  get imageSmoothingEnabled(): boolean {
    return this.smoothingValue;
  }
  set imageSmoothingEnabled(v: boolean) {
    if (v !== this.smoothingValue) {
      this.smoothingValue = v;
      this.state = null;
    }
  }

  save(): void {
    this.stack.push(this.snapshot());
  }

  restore(): void {
    const s = this.stack.pop();
    if (!s) return;
    this.fillValue = s.fill;
    this.strokeValue = s.stroke;
    this.alphaValue = s.alpha;
    this.compositeValue = s.composite;
    this.fontValue = s.font;
    this.alignValue = s.align;
    this.baselineValue = s.baseline;
    this.lineWidthValue = s.lineWidth;
    this.lineJoinValue = s.lineJoin;
    this.smoothingValue = s.smoothing;
    [this.ta, this.tb, this.tc, this.td, this.te, this.tf] = [s.a, s.b, s.c, s.d, s.e, s.f];
    this.clipValue = s.clip;
    this.state = null;
  }

  setTransform(a: number, b: number, c: number, d: number, e: number, f: number): void {
    [this.ta, this.tb, this.tc, this.td, this.te, this.tf] = [a, b, c, d, e, f];
    this.state = null;
  }

  transform(a: number, b: number, c: number, d: number, e: number, f: number): void {
    const { ta, tb, tc, td, te, tf } = this;
    this.setTransform(
      ta * a + tc * b,
      tb * a + td * b,
      ta * c + tc * d,
      tb * c + td * d,
      ta * e + tc * f + te,
      tb * e + td * f + tf,
    );
  }

  translate(x: number, y: number): void {
    this.transform(1, 0, 0, 1, x, y);
  }

  scale(x: number, y: number): void {
    this.transform(x, 0, 0, y, 0, 0);
  }

  private snapshot(): State {
    return {
      fill: this.fillValue,
      stroke: this.strokeValue,
      alpha: this.alphaValue,
      composite: this.compositeValue,
      font: this.fontValue,
      align: this.alignValue,
      baseline: this.baselineValue,
      lineWidth: this.lineWidthValue,
      lineJoin: this.lineJoinValue,
      smoothing: this.smoothingValue,
      a: this.ta,
      b: this.tb,
      c: this.tc,
      d: this.td,
      e: this.te,
      f: this.tf,
      clip: this.clipValue,
    };
  }

  private current(): Recorded {
    if (this.state) return this.state;
    const s = this.snapshot() as Recorded;
    start(0x2545f491, 0x6c8e9cf5);
    pair(valueKey(s.composite));
    num(s.a);
    num(s.b);
    num(s.c);
    num(s.d);
    num(s.e);
    num(s.f);
    num(s.clip ? s.clip.h1 : 0);
    num(s.clip ? s.clip.h2 : 0);
    s.common = [h1, h2];
    s.bounded = BOUNDED.has(s.composite);
    this.state = s;
    return s;
  }

  // ── Recording ──────────────────────────────────────────────────────────────────────────────────────────────

  private op(code: number, obj: unknown = null, length = 0): Op {
    const state = this.current();
    const op = this.spare.pop() ?? ({ n: [] as number[] } as unknown as Op);
    op.code = code;
    op.state = state;
    op.obj = obj;
    op.length = length;
    op.n.length = 0;
    // Colours and alpha change from call to call; they are the call's own, not part of the shared state.
    op.fill = this.fillValue;
    op.stroke = this.strokeValue;
    op.alpha = this.alphaValue;
    // The key holds only what the call depends on: a change of font does not make a rectangle new.
    start(state.common[0], state.common[1]);
    num(code);
    num(op.alpha);
    if (code === FILL_RECT || code === FILL || code === FILL_TEXT) pair(valueKey(op.fill));
    if (code === STROKE || code === STROKE_TEXT) {
      pair(valueKey(op.stroke));
      num(state.lineWidth);
      pair(valueKey(state.lineJoin));
    }
    if (code === FILL_TEXT || code === STROKE_TEXT) {
      pair(valueKey(state.font));
      pair(valueKey(state.align));
      pair(valueKey(state.baseline));
    }
    return op;
  }

  /**
   * Keeps the call when it can show on the canvas: its key, and its bounds (set by `box` or `pathBox` into the
   * call) grown by `margin` device pixels and cut to its clip.
   */
  private keep(op: Op, margin: number): void {
    const n = op.n;
    for (let i = 0; i < n.length; i++) num(n[i]);
    op.key = key();
    const s = op.state;
    let { x0, y0, x1, y1 } = op;
    if (!s.bounded) [x0, y0, x1, y1] = [-Infinity, -Infinity, Infinity, Infinity];
    const clip = s.clip;
    if (clip) {
      if (clip.x0 > x0) x0 = clip.x0;
      if (clip.y0 > y0) y0 = clip.y0;
      if (clip.x1 < x1) x1 = clip.x1;
      if (clip.y1 < y1) y1 = clip.y1;
    }
    op.x0 = Math.max(0, Math.floor(x0) - margin);
    op.y0 = Math.max(0, Math.floor(y0) - margin);
    op.x1 = Math.min(this.canvas.width, Math.ceil(x1) + margin);
    op.y1 = Math.min(this.canvas.height, Math.ceil(y1) + margin);
    if (op.x1 > op.x0 && op.y1 > op.y0 && op.alpha > 0) this.ops.push(op);
    else {
      op.obj = null;
      this.spare.push(op);
    }
  }

  /** Sets a call's bounds to the device bounds of a user-space rectangle under its transform. */
  private box(op: Op, x: number, y: number, w: number, h: number): void {
    const s = op.state;
    if (s.b === 0 && s.c === 0) {
      const xa = s.a * x + s.e;
      const xb = s.a * (x + w) + s.e;
      const ya = s.d * y + s.f;
      const yb = s.d * (y + h) + s.f;
      op.x0 = xa < xb ? xa : xb;
      op.x1 = xa < xb ? xb : xa;
      op.y0 = ya < yb ? ya : yb;
      op.y1 = ya < yb ? yb : ya;
      return;
    }
    op.x0 = op.y0 = Infinity;
    op.x1 = op.y1 = -Infinity;
    const xs = [x, x + w, x, x + w];
    const ys = [y, y, y + h, y + h];
    for (let i = 0; i < 4; i++) grow(op, s.a * xs[i] + s.c * ys[i] + s.e, s.b * xs[i] + s.d * ys[i] + s.f);
  }

  fillRect(x: number, y: number, w: number, h: number): void {
    const op = this.op(FILL_RECT);
    op.n.push(x, y, w, h);
    this.box(op, x, y, w, h);
    this.keep(op, 1);
  }

  clearRect(x: number, y: number, w: number, h: number): void {
    const op = this.op(CLEAR_RECT);
    op.n.push(x, y, w, h);
    this.box(op, x, y, w, h);
    this.keep(op, 1);
  }

  drawImage(
    image: unknown,
    a: number,
    b: number,
    c?: number,
    d?: number,
    e?: number,
    f?: number,
    g?: number,
    h?: number,
  ): void {
    if (!image || typeof image !== "object") return;
    const size = image as { width?: unknown; height?: unknown };
    const iw = Number(size.width) || 0;
    const ih = Number(size.height) || 0;
    let n: number[];
    if (h !== undefined) n = [a, b, c!, d!, e!, f!, g!, h];
    else if (d !== undefined) n = [0, 0, iw, ih, a, b, c!, d];
    else n = [0, 0, iw, ih, a, b, iw, ih];
    const op = this.op(DRAW_IMAGE, image);
    for (let i = 0; i < 8; i++) op.n.push(n[i]);
    num(objectId(image));
    num(versions.get(image) ?? 0);
    num(op.state.smoothing ? 1 : 0);
    this.box(op, n[4], n[5], n[6], n[7]);
    this.keep(op, op.state.smoothing ? 2 : 1);
  }

  measureText(text: string): { width: number } {
    this.target.font = this.fontValue;
    return this.target.measureText(text);
  }

  private textWidth(text: string): number {
    const k = this.fontValue + "\u0000" + text;
    let w = this.widths.get(k);
    if (w === undefined) {
      w = this.measureText(text).width;
      if (this.widths.size > 4000) this.widths.clear();
      this.widths.set(k, w);
    }
    return w;
  }

  private text(code: number, text: string, x: number, y: number): void {
    const s = String(text);
    const op = this.op(code, s);
    op.n.push(x, y);
    str(s);
    const w = this.textWidth(s);
    const size = fontSize(op.state.font);
    const align = op.state.align;
    // Generous bounds: whatever the baseline, the glyphs stay within 1.5 em of y, and a wide emoji within half an
    // em of the measured width.
    const left = align === "center" ? x - w / 2 : align === "right" || align === "end" ? x - w : x;
    const pad = size / 2 + (code === STROKE_TEXT ? op.state.lineWidth : 0);
    this.box(op, left - pad, y - 1.5 * size, w + 2 * pad, 3 * size);
    this.keep(op, 2);
  }

  fillText(text: string, x: number, y: number): void {
    this.text(FILL_TEXT, text, x, y);
  }

  strokeText(text: string, x: number, y: number): void {
    this.text(STROKE_TEXT, text, x, y);
  }

  beginPath(): void {
    this.path = [];
  }

  private segment(kind: number, ...args: number[]): void {
    this.path.push([kind, this.ta, this.tb, this.tc, this.td, this.te, this.tf, ...args]);
  }

  moveTo(x: number, y: number): void {
    this.segment(MOVE, x, y);
  }
  lineTo(x: number, y: number): void {
    this.segment(LINE, x, y);
  }
  arc(x: number, y: number, r: number, a0: number, a1: number, ccw = false): void {
    this.segment(ARC, x, y, r, a0, a1, ccw ? 1 : 0);
  }
  rect(x: number, y: number, w: number, h: number): void {
    this.segment(RECT, x, y, w, h);
  }
  closePath(): void {
    this.segment(CLOSE);
  }

  /** Sets `box` to the device bounds of the first `length` segments of a path, mixing them into the running hash. */
  private pathBox(path: Path, length: number, box: Box): void {
    box.x0 = box.y0 = Infinity;
    box.x1 = box.y1 = -Infinity;
    for (let i = 0; i < length; i++) {
      const g = path[i];
      for (const v of g) num(v);
      const kind = g[0];
      if (kind === CLOSE) continue;
      let x0 = g[7];
      let y0 = g[8];
      let x1 = x0;
      let y1 = y0;
      if (kind === ARC) {
        const r = Math.abs(g[9]);
        [x0, y0, x1, y1] = [x0 - r, y0 - r, x0 + r, y0 + r];
      } else if (kind === RECT) {
        x1 = x0 + g[9];
        y1 = y0 + g[10];
      }
      const [a, b, c, d, e, f] = [g[1], g[2], g[3], g[4], g[5], g[6]];
      grow(box, a * x0 + c * y0 + e, b * x0 + d * y0 + f);
      grow(box, a * x1 + c * y0 + e, b * x1 + d * y0 + f);
      grow(box, a * x0 + c * y1 + e, b * x0 + d * y1 + f);
      grow(box, a * x1 + c * y1 + e, b * x1 + d * y1 + f);
    }
  }

  fill(): void {
    const op = this.op(FILL, this.path, this.path.length);
    this.pathBox(this.path, this.path.length, op);
    this.keep(op, 2);
  }

  stroke(): void {
    const op = this.op(STROKE, this.path, this.path.length);
    const s = op.state;
    const scale = Math.max(Math.hypot(s.a, s.b), Math.hypot(s.c, s.d));
    // A mitred corner reaches up to five line widths out.
    const reach = s.lineWidth * scale * (s.lineJoin === "miter" ? 5 : 1);
    this.pathBox(this.path, this.path.length, op);
    this.keep(op, Math.ceil(reach) + 2);
  }

  clip(): void {
    const parent = this.clipValue;
    start(parent ? parent.h1 : 0x1b873593, parent ? parent.h2 : 0xe6546b64);
    const box = { x0: 0, y0: 0, x1: 0, y1: 0 };
    this.pathBox(this.path, this.path.length, box);
    this.clipValue = {
      parent,
      path: this.path,
      length: this.path.length,
      x0: Math.max(box.x0, parent?.x0 ?? -Infinity),
      y0: Math.max(box.y0, parent?.y0 ?? -Infinity),
      x1: Math.min(box.x1, parent?.x1 ?? Infinity),
      y1: Math.min(box.y1, parent?.y1 ?? Infinity),
      h1,
      h2,
    };
    this.state = null;
  }

  createImageData(w: number, h: number): { width: number; height: number; data: Uint8ClampedArray } {
    return this.target.createImageData(w, h);
  }

  putImageData(): void {
    throw new Error("pixels cannot be put into a recorded frame");
  }

  // ── Presenting ─────────────────────────────────────────────────────────────────────────────────────────────

  /** Paints what changed since the last present and starts recording the next frame. */
  present(): PresentStats {
    const { width, height } = this.canvas;
    const resized = width !== this.paintedW || height !== this.paintedH;
    const regions = this.whole || resized ? null : this.changedRegions(width, height);
    this.stats.full = regions === null;
    this.stats.regions = regions ? regions.map((r) => ({ x: r.x0, y: r.y0, w: r.x1 - r.x0, h: r.y1 - r.y0 })) : [];
    const t = this.target;
    if (regions === null) {
      t.save();
      new Painter(t, null).all(this.ops);
      t.restore();
    } else {
      for (const r of regions) {
        t.save();
        t.setTransform(1, 0, 0, 1, 0, 0);
        t.beginPath();
        t.rect(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
        t.clip();
        new Painter(t, r).all(this.ops);
        t.restore();
      }
    }
    this.paintedW = width;
    this.paintedH = height;
    this.whole = false;
    for (const op of this.previous) {
      op.obj = null;
      this.spare.push(op);
    }
    this.previous = this.ops;
    this.ops = [];
    return this.stats;
  }

  /**
   * The regions to paint again, or null for the whole frame. A call of this frame that the last one did not make,
   * a call of the last frame that this one does not make, and a call made again but out of the last frame's
   * order all mark their bounds: everywhere else the same calls draw in the same order.
   */
  private changedRegions(width: number, height: number): Box[] | null {
    const ops = this.ops;
    const old = this.previous;
    const regions: Box[] = [];
    let i = 0;
    let j = 0;
    while (i < ops.length || j < old.length) {
      if (regions.length > MAX_REGIONS) return null;
      if (i < ops.length && j < old.length && ops[i].key === old[j].key) {
        i++;
        j++;
        continue;
      }
      // Calls inserted or dropped here: the nearest point where both frames draw the same call again.
      const [di, dj] = resync(ops, i, old, j);
      for (const end = i + di; i < end; i++) mark(regions, ops[i]);
      for (const end = j + dj; j < end; j++) mark(regions, old[j]);
    }
    let area = 0;
    for (const r of regions) area += (r.x1 - r.x0) * (r.y1 - r.y0);
    if (regions.length > MAX_REGIONS || area > FULL_SHARE * width * height) return null;
    return regions;
  }
}

/** How far to look ahead for the point where two frames draw the same call again. */
const RESYNC_WINDOW = 24;

/**
 * How many calls of each frame to skip (and paint again) before both draw the same call: the pair of skips with
 * the smallest sum within the window, or one call of each when there is none.
 */
function resync(ops: readonly Op[], i: number, old: readonly Op[], j: number): [number, number] {
  if (i >= ops.length) return [0, old.length - j];
  if (j >= old.length) return [ops.length - i, 0];
  for (let sum = 1; sum <= 2 * RESYNC_WINDOW; sum++) {
    for (let di = Math.max(0, sum - RESYNC_WINDOW); di <= Math.min(sum, RESYNC_WINDOW); di++) {
      const dj = sum - di;
      if (i + di < ops.length && j + dj < old.length && ops[i + di].key === old[j + dj].key) return [di, dj];
    }
  }
  return [1, 1];
}

function grow(box: Box, x: number, y: number): void {
  if (x < box.x0) box.x0 = x;
  if (x > box.x1) box.x1 = x;
  if (y < box.y0) box.y0 = y;
  if (y > box.y1) box.y1 = y;
}

/** Adds a call's bounds to the regions, joining every region it comes near. */
function mark(regions: Box[], b: Box): void {
  let r = { x0: b.x0, y0: b.y0, x1: b.x1, y1: b.y1 };
  for (let k = 0; k < regions.length; k++) {
    const o = regions[k];
    if (r.x0 - MERGE_GAP < o.x1 && o.x0 - MERGE_GAP < r.x1 && r.y0 - MERGE_GAP < o.y1 && o.y0 - MERGE_GAP < r.y1) {
      r = { x0: Math.min(r.x0, o.x0), y0: Math.min(r.y0, o.y0), x1: Math.max(r.x1, o.x1), y1: Math.max(r.y1, o.y1) };
      regions.splice(k, 1);
      k = -1;
    }
  }
  regions.push(r);
}

/** Paints recorded calls onto the real context, setting only the state that differs from what it last set. */
class Painter {
  private last: State | null = null;
  private fill: unknown = null;
  private stroke: unknown = null;
  private alpha = NaN;
  private clip: Clip | null | undefined = undefined;
  private t: number[] = [NaN];

  constructor(
    private readonly ctx: PaintContext,
    private readonly region: Box | null,
  ) {}

  all(ops: readonly Op[]): void {
    const r = this.region;
    this.ctx.save();
    for (const op of ops) {
      if (r && (op.x1 <= r.x0 || op.x0 >= r.x1 || op.y1 <= r.y0 || op.y0 >= r.y1)) continue;
      this.paint(op);
    }
    this.ctx.restore();
  }

  private transform(a: number, b: number, c: number, d: number, e: number, f: number): void {
    const t = this.t;
    if (t[0] === a && t[1] === b && t[2] === c && t[3] === d && t[4] === e && t[5] === f) return;
    this.t = [a, b, c, d, e, f];
    this.ctx.setTransform(a, b, c, d, e, f);
  }

  /** The recorded clip of a call: set afresh inside the region's own clip whenever it changes. */
  private clipTo(clip: Clip | null): void {
    if (clip === this.clip) return;
    const ctx = this.ctx;
    ctx.restore();
    ctx.save();
    this.last = null;
    this.t = [NaN];
    const chain: Clip[] = [];
    for (let c = clip; c; c = c.parent) chain.unshift(c);
    for (const c of chain) {
      this.trace(c.path, c.length);
      ctx.clip();
    }
    this.clip = clip;
  }

  private trace(path: Path, length: number): void {
    const ctx = this.ctx;
    ctx.beginPath();
    for (let i = 0; i < length; i++) {
      const g = path[i];
      this.transform(g[1], g[2], g[3], g[4], g[5], g[6]);
      if (g[0] === MOVE) ctx.moveTo(g[7], g[8]);
      else if (g[0] === LINE) ctx.lineTo(g[7], g[8]);
      else if (g[0] === ARC) ctx.arc(g[7], g[8], g[9], g[10], g[11], g[12] === 1);
      else if (g[0] === RECT) ctx.rect(g[7], g[8], g[9], g[10]);
      else ctx.closePath();
    }
  }

  private apply(op: Op): void {
    const s = op.state;
    this.clipTo(s.clip);
    const ctx = this.ctx;
    const l = this.last;
    const fresh = !l;
    if (fresh || this.fill !== op.fill) ctx.fillStyle = this.fill = op.fill;
    if (fresh || this.stroke !== op.stroke) ctx.strokeStyle = this.stroke = op.stroke;
    if (fresh || this.alpha !== op.alpha) ctx.globalAlpha = this.alpha = op.alpha;
    if (l !== s) {
      if (!l || l.composite !== s.composite) ctx.globalCompositeOperation = s.composite;
      if (!l || l.font !== s.font) ctx.font = s.font;
      if (!l || l.align !== s.align) ctx.textAlign = s.align;
      if (!l || l.baseline !== s.baseline) ctx.textBaseline = s.baseline;
      if (!l || l.lineWidth !== s.lineWidth) ctx.lineWidth = s.lineWidth;
      if (!l || l.lineJoin !== s.lineJoin) ctx.lineJoin = s.lineJoin;
      if (!l || l.smoothing !== s.smoothing) ctx.imageSmoothingEnabled = s.smoothing;
      this.last = s;
    }
    this.transform(s.a, s.b, s.c, s.d, s.e, s.f);
  }

  private paint(op: Op): void {
    const s = op.state;
    const ctx = this.ctx;
    const n = op.n;
    switch (op.code) {
      case FILL_RECT:
      case CLEAR_RECT: {
        const cut = this.cut(s, n[0], n[1], n[2], n[3]);
        if (!cut) return;
        this.apply(op);
        if (op.code === FILL_RECT) ctx.fillRect(cut[0], cut[1], cut[2] - cut[0], cut[3] - cut[1]);
        else ctx.clearRect(cut[0], cut[1], cut[2] - cut[0], cut[3] - cut[1]);
        return;
      }
      case DRAW_IMAGE: {
        const [sx, sy, sw, sh, dx, dy, dw, dh] = n;
        const whole = s.smoothing || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0;
        const cut = whole ? [dx, dy, dx + dw, dy + dh] : this.cut(s, dx, dy, dw, dh);
        if (!cut) return;
        this.apply(op);
        const kx = sw / dw;
        const ky = sh / dh;
        const x0 = cut[0] === dx ? sx : sx + (cut[0] - dx) * kx;
        const y0 = cut[1] === dy ? sy : sy + (cut[1] - dy) * ky;
        const x1 = cut[2] === dx + dw ? sx + sw : sx + (cut[2] - dx) * kx;
        const y1 = cut[3] === dy + dh ? sy + sh : sy + (cut[3] - dy) * ky;
        ctx.drawImage(op.obj, x0, y0, x1 - x0, y1 - y0, cut[0], cut[1], cut[2] - cut[0], cut[3] - cut[1]);
        return;
      }
      case FILL_TEXT:
      case STROKE_TEXT:
        this.apply(op);
        if (op.code === FILL_TEXT) ctx.fillText(op.obj as string, n[0], n[1]);
        else ctx.strokeText(op.obj as string, n[0], n[1]);
        return;
      default:
        this.apply(op);
        this.trace(op.obj as Path, op.length);
        this.transform(s.a, s.b, s.c, s.d, s.e, s.f);
        if (op.code === FILL) ctx.fill();
        else ctx.stroke();
    }
  }

  /**
   * A user-space rectangle cut to the region painted, plus a device pixel on each side so that its cut edges fall
   * outside the region's clip: [x0, y0, x1, y1], or null when nothing of it is in the region. Edges that were not
   * cut keep their recorded values, so what is drawn inside the region is what the whole call draws there. Under a
   * rotation or a mirror the rectangle stays whole (the clip still holds it to the region).
   */
  private cut(s: State, x: number, y: number, w: number, h: number): number[] | null {
    let [x0, x1] = w < 0 ? [x + w, x] : [x, x + w];
    let [y0, y1] = h < 0 ? [y + h, y] : [y, y + h];
    const r = this.region;
    if (!r || s.b !== 0 || s.c !== 0 || s.a <= 0 || s.d <= 0) return [x0, y0, x1, y1];
    const left = (r.x0 - 1 - s.e) / s.a;
    const right = (r.x1 + 1 - s.e) / s.a;
    const top = (r.y0 - 1 - s.f) / s.d;
    const bottom = (r.y1 + 1 - s.f) / s.d;
    if (x0 < left) x0 = left;
    if (x1 > right) x1 = right;
    if (y0 < top) y0 = top;
    if (y1 > bottom) y1 = bottom;
    return x1 > x0 && y1 > y0 ? [x0, y0, x1, y1] : null;
  }
}
