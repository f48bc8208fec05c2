// A 2-D context over an RGBA buffer for the PNG sheets of the light and the overlay: affine transforms, rectangle
// clips, the composite operations the light uses (source-over, multiply, lighter, lighten), paths filled with
// 4 × 4 coverage, strokes, and text drawn by a Skia canvas from the npm registry (Node has no font engine of its own).
// Sheet scripts only: it is slow and draws nothing the tests rely on.

import { createCanvas } from "@napi-rs/canvas";
import { parseColor } from "../art/core";

type Matrix = [number, number, number, number, number, number];

interface Pixels {
  w: number;
  h: number;
  data: Uint8ClampedArray;
}

interface State {
  m: Matrix;
  globalAlpha: number;
  globalCompositeOperation: string;
  fillStyle: unknown;
  strokeStyle: unknown;
  lineWidth: number;
  font: string;
  textAlign: string;
  textBaseline: string;
  clip: [number, number, number, number] | null;
}

type Point = [number, number];

interface Glyphs {
  w: number;
  h: number;
  baseline: number;
  width: number;
  data: Uint8Array;
}

const glyphCache = new Map<string, Glyphs>();

/** One line of text in DejaVu Sans, drawn by a Skia canvas: straight RGBA pixels, one pixel of margin on the left. */
function renderText(px: number, weight: number, colour: string, text: string): Glyphs {
  const key = `${px}|${weight}|${colour}|${text}`;
  const hit = glyphCache.get(key);
  if (hit) return hit;
  const font = `${weight} ${px}px "DejaVu Sans"`;
  const probe = createCanvas(1, 1).getContext("2d");
  probe.font = font;
  const metrics = probe.measureText(text || " ");
  const baseline = Math.ceil(metrics.fontBoundingBoxAscent);
  const logical = Math.ceil(metrics.width);
  const w = logical > 0 ? logical + 2 : 1;
  const h = Math.max(1, baseline + Math.ceil(metrics.fontBoundingBoxDescent));
  const ctx = createCanvas(w, h).getContext("2d");
  ctx.font = font;
  ctx.fillStyle = colour;
  ctx.textBaseline = "alphabetic";
  ctx.fillText(text, 1, baseline);
  const data = new Uint8Array(ctx.getImageData(0, 0, w, h).data);
  const glyphs = { w, h, baseline, width: text ? metrics.width : 0, data };
  glyphCache.set(key, glyphs);
  return glyphs;
}

function parseFont(font: string): { px: number; weight: number } {
  const m = /(?:(\d{3})\s+)?([\d.]+)px/.exec(font);
  return { px: m ? Number(m[2]) : 10, weight: m && m[1] ? Number(m[1]) : 400 };
}

const hex2 = (v: number) =>
  Math.max(0, Math.min(255, Math.round(v)))
    .toString(16)
    .padStart(2, "0");

export class RasterCanvas {
  private pixels: Pixels;
  private ctx: RasterContext | null = null;

  constructor(w: number, h: number) {
    this.pixels = {
      w: Math.max(1, w),
      h: Math.max(1, h),
      data: new Uint8ClampedArray(Math.max(1, w) * Math.max(1, h) * 4),
    };
  }

  get buffer(): Pixels {
    return this.pixels;
  }

  get width(): number {
    return this.pixels.w;
  }

  set width(v: number) {
    this.pixels = { w: v, h: this.pixels.h, data: new Uint8ClampedArray(v * this.pixels.h * 4) };
  }

  get height(): number {
    return this.pixels.h;
  }

  set height(v: number) {
    this.pixels = { w: this.pixels.w, h: v, data: new Uint8ClampedArray(this.pixels.w * v * 4) };
  }

  getContext(_kind?: string): RasterContext {
    if (!this.ctx) this.ctx = new RasterContext(this);
    return this.ctx;
  }
}

export const rasterCanvasFactory = (w: number, h: number) => new RasterCanvas(w, h);

// Long because it stands in for the 2-D context the sheets use: one short method per call over one buffer.
export class RasterContext {
  globalAlpha = 1;
  globalCompositeOperation = "source-over";
  fillStyle: unknown = "#000000";
  strokeStyle: unknown = "#000000";
  lineWidth = 1;
  lineJoin = "miter";
  font = "10px sans-serif";
  textAlign = "start";
  textBaseline = "alphabetic";
  imageSmoothingEnabled = false;
  private m: Matrix = [1, 0, 0, 1, 0, 0];
  private clipBox: [number, number, number, number] | null = null;
  private stack: State[] = [];
  private paths: Point[][] = [];
  private current: Point[] | null = null;

  constructor(readonly canvas: RasterCanvas) {}

  private get px(): Pixels {
    return this.canvas.buffer;
  }

  // ── State and transforms ─────────────────────────────────────────────────────────────────────────────────

  save(): void {
    this.stack.push({
      m: [...this.m],
      globalAlpha: this.globalAlpha,
      globalCompositeOperation: this.globalCompositeOperation,
      fillStyle: this.fillStyle,
      strokeStyle: this.strokeStyle,
      lineWidth: this.lineWidth,
      font: this.font,
      textAlign: this.textAlign,
      textBaseline: this.textBaseline,
      clip: this.clipBox ? [...this.clipBox] : null,
    });
  }

  restore(): void {
    const s = this.stack.pop();
    if (!s) return;
    this.m = s.m;
    this.globalAlpha = s.globalAlpha;
    this.globalCompositeOperation = s.globalCompositeOperation;
    this.fillStyle = s.fillStyle;
    this.strokeStyle = s.strokeStyle;
    this.lineWidth = s.lineWidth;
    this.font = s.font;
    this.textAlign = s.textAlign;
    this.textBaseline = s.textBaseline;
    this.clipBox = s.clip;
  }

  setTransform(a = 1, b = 0, c = 0, d = 1, e = 0, f = 0): void {
    this.m = [a, b, c, d, e, f];
  }

  transform(a: number, b: number, c: number, d: number, e: number, f: number): void {
    const [A, B, C, D, E, F] = this.m;
    this.m = [A * a + C * b, B * a + D * b, A * c + C * d, B * c + D * d, A * e + C * f + E, B * e + D * f + F];
  }

  translate(x: number, y: number): void {
    this.transform(1, 0, 0, 1, x, y);
  }

  scale(x: number, y: number): void {
    this.transform(x, 0, 0, y, 0, 0);
  }

  private apply(x: number, y: number): Point {
    const [a, b, c, d, e, f] = this.m;
    return [a * x + c * y + e, b * x + d * y + f];
  }

  // ── Pixels ───────────────────────────────────────────────────────────────────────────────────────────────

  private bounds(): [number, number, number, number] {
    const c = this.clipBox;
    const x0 = Math.max(0, c ? c[0] : 0);
    const y0 = Math.max(0, c ? c[1] : 0);
    const x1 = Math.min(this.px.w, c ? c[2] : this.px.w);
    const y1 = Math.min(this.px.h, c ? c[3] : this.px.h);
    return [x0, y0, x1, y1];
  }

  private blend(o: number, r: number, g: number, b: number, a: number): void {
    if (a <= 0) return;
    const d = this.px.data;
    const op = this.globalCompositeOperation;
    if (op === "multiply") {
      d[o] = d[o] * (1 - a) + ((r * d[o]) / 255) * a;
      d[o + 1] = d[o + 1] * (1 - a) + ((g * d[o + 1]) / 255) * a;
      d[o + 2] = d[o + 2] * (1 - a) + ((b * d[o + 2]) / 255) * a;
      return;
    }
    if (op === "lighter") {
      d[o] = d[o] + r * a;
      d[o + 1] = d[o + 1] + g * a;
      d[o + 2] = d[o + 2] + b * a;
      d[o + 3] = Math.max(d[o + 3], 255 * a);
      return;
    }
    if (op === "lighten") {
      d[o] = d[o] * (1 - a) + Math.max(r, d[o]) * a;
      d[o + 1] = d[o + 1] * (1 - a) + Math.max(g, d[o + 1]) * a;
      d[o + 2] = d[o + 2] * (1 - a) + Math.max(b, d[o + 2]) * a;
      return;
    }
    const da = d[o + 3] / 255;
    const u = a + da * (1 - a);
    if (u <= 0) return;
    d[o] = (r * a + d[o] * da * (1 - a)) / u;
    d[o + 1] = (g * a + d[o + 1] * da * (1 - a)) / u;
    d[o + 2] = (b * a + d[o + 2] * da * (1 - a)) / u;
    d[o + 3] = u * 255;
  }

  private colourOf(style: unknown): [number, number, number, number] | null {
    if (typeof style !== "string") return null;
    const c = parseColor(style);
    return [c[0], c[1], c[2], (c[3] / 255) * this.globalAlpha];
  }

  fillRect(x: number, y: number, w: number, h: number): void {
    const [a, b, c, d] = this.m;
    if (b === 0 && c === 0) {
      const colour = this.colourOf(this.fillStyle);
      if (!colour) return;
      const p0 = this.apply(x, y);
      const p1 = this.apply(x + w, y + h);
      const [bx0, by0, bx1, by1] = this.bounds();
      const x0 = Math.max(bx0, Math.round(Math.min(p0[0], p1[0])));
      const x1 = Math.min(bx1, Math.round(Math.max(p0[0], p1[0])));
      const y0 = Math.max(by0, Math.round(Math.min(p0[1], p1[1])));
      const y1 = Math.min(by1, Math.round(Math.max(p0[1], p1[1])));
      for (let py = y0; py < y1; py++)
        for (let px = x0; px < x1; px++)
          this.blend((py * this.px.w + px) * 4, colour[0], colour[1], colour[2], colour[3]);
      return;
    }
    void a;
    void d;
    const saved = this.paths;
    this.paths = [[this.apply(x, y), this.apply(x + w, y), this.apply(x + w, y + h), this.apply(x, y + h)]];
    this.fill();
    this.paths = saved;
  }

  clearRect(x: number, y: number, w: number, h: number): void {
    const p0 = this.apply(x, y);
    const p1 = this.apply(x + w, y + h);
    for (let py = Math.max(0, Math.round(p0[1])); py < Math.min(this.px.h, Math.round(p1[1])); py++) {
      for (let px = Math.max(0, Math.round(p0[0])); px < Math.min(this.px.w, Math.round(p1[0])); px++)
        this.px.data.fill(0, (py * this.px.w + px) * 4, (py * this.px.w + px) * 4 + 4);
    }
  }

  drawImage(image: unknown, ...args: number[]): void {
    const src = (image as { buffer?: Pixels }).buffer;
    if (!src || !src.data) return;
    let [sx, sy, sw, sh, dx, dy, dw, dh] = [0, 0, src.w, src.h, 0, 0, src.w, src.h];
    if (args.length === 2) [dx, dy] = args;
    else if (args.length === 4) [dx, dy, dw, dh] = args;
    else if (args.length >= 8) [sx, sy, sw, sh, dx, dy, dw, dh] = args;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    const corners = [
      this.apply(dx, dy),
      this.apply(dx + dw, dy),
      this.apply(dx, dy + dh),
      this.apply(dx + dw, dy + dh),
    ];
    const [bx0, by0, bx1, by1] = this.bounds();
    const x0 = Math.max(bx0, Math.floor(Math.min(...corners.map((p) => p[0]))));
    const x1 = Math.min(bx1, Math.ceil(Math.max(...corners.map((p) => p[0]))));
    const y0 = Math.max(by0, Math.floor(Math.min(...corners.map((p) => p[1]))));
    const y1 = Math.min(by1, Math.ceil(Math.max(...corners.map((p) => p[1]))));
    const [a, b, c, d, e, f] = this.m;
    const det = a * d - b * c;
    if (det === 0) return;
    const ga = this.globalAlpha;
    const s = src.data;
    for (let py = y0; py < y1; py++) {
      for (let px = x0; px < x1; px++) {
        const X = px + 0.5 - e;
        const Y = py + 0.5 - f;
        const u = (d * X - c * Y) / det;
        const v = (-b * X + a * Y) / det;
        if (u < dx || u >= dx + dw || v < dy || v >= dy + dh) continue;
        const ix = Math.floor(sx + ((u - dx) / dw) * sw);
        const iy = Math.floor(sy + ((v - dy) / dh) * sh);
        if (ix < 0 || iy < 0 || ix >= src.w || iy >= src.h) continue;
        const k = (iy * src.w + ix) * 4;
        this.blend((py * this.px.w + px) * 4, s[k], s[k + 1], s[k + 2], (s[k + 3] / 255) * ga);
      }
    }
  }

  createImageData(w: number, h: number): { width: number; height: number; data: Uint8ClampedArray } {
    return { width: w, height: h, data: new Uint8ClampedArray(w * h * 4) };
  }

  putImageData(image: { width: number; height: number; data: Uint8ClampedArray }, dx: number, dy: number): void {
    for (let y = 0; y < image.height; y++) {
      const py = dy + y;
      if (py < 0 || py >= this.px.h) continue;
      for (let x = 0; x < image.width; x++) {
        const px = dx + x;
        if (px < 0 || px >= this.px.w) continue;
        const k = (y * image.width + x) * 4;
        this.px.data.set(image.data.subarray(k, k + 4), (py * this.px.w + px) * 4);
      }
    }
  }

  getImageData(x: number, y: number, w: number, h: number): { width: number; height: number; data: Uint8ClampedArray } {
    const out = this.createImageData(w, h);
    for (let j = 0; j < h; j++)
      for (let i = 0; i < w; i++) {
        const o = ((y + j) * this.px.w + x + i) * 4;
        out.data.set(this.px.data.subarray(o, o + 4), (j * w + i) * 4);
      }
    return out;
  }

  // ── Paths ────────────────────────────────────────────────────────────────────────────────────────────────

  beginPath(): void {
    this.paths = [];
    this.current = null;
  }

  moveTo(x: number, y: number): void {
    this.current = [this.apply(x, y)];
    this.paths.push(this.current);
  }

  lineTo(x: number, y: number): void {
    if (!this.current) return this.moveTo(x, y);
    this.current.push(this.apply(x, y));
  }

  closePath(): void {
    if (this.current && this.current.length) this.current.push([...this.current[0]] as Point);
  }

  rect(x: number, y: number, w: number, h: number): void {
    this.moveTo(x, y);
    this.lineTo(x + w, y);
    this.lineTo(x + w, y + h);
    this.lineTo(x, y + h);
    this.closePath();
  }

  arc(cx: number, cy: number, r: number, a0: number, a1: number): void {
    let sweep = a1 - a0;
    if (sweep < 0) sweep += Math.PI * 2;
    if (Math.abs(a1 - a0) >= Math.PI * 2) sweep = Math.PI * 2;
    const n = Math.max(4, Math.ceil((sweep * Math.max(1, r)) / 1.5));
    for (let i = 0; i <= n; i++) {
      const a = a0 + (sweep * i) / n;
      const x = cx + Math.cos(a) * r;
      const y = cy + Math.sin(a) * r;
      if (i === 0 && !this.current) this.moveTo(x, y);
      else this.lineTo(x, y);
    }
  }

  clip(): void {
    const pts = this.paths.flat();
    if (!pts.length) return;
    const box: [number, number, number, number] = [
      Math.min(...pts.map((p) => p[0])),
      Math.min(...pts.map((p) => p[1])),
      Math.max(...pts.map((p) => p[0])),
      Math.max(...pts.map((p) => p[1])),
    ];
    const c = this.clipBox;
    this.clipBox = c
      ? [Math.max(c[0], box[0]), Math.max(c[1], box[1]), Math.min(c[2], box[2]), Math.min(c[3], box[3])]
      : box;
  }

  fill(): void {
    const colour = this.colourOf(this.fillStyle);
    if (colour) this.fillPolygons(this.paths, colour);
  }

  stroke(): void {
    const colour = this.colourOf(this.strokeStyle);
    if (!colour) return;
    const [a, b] = this.m;
    const half = (this.lineWidth * Math.hypot(a, b)) / 2;
    const quads: Point[][] = [];
    for (const path of this.paths) {
      for (let i = 1; i < path.length; i++) {
        const [x0, y0] = path[i - 1];
        const [x1, y1] = path[i];
        const len = Math.hypot(x1 - x0, y1 - y0);
        if (len === 0) continue;
        const nx = (-(y1 - y0) / len) * half;
        const ny = ((x1 - x0) / len) * half;
        const ex = ((x1 - x0) / len) * half * 0.5;
        const ey = ((y1 - y0) / len) * half * 0.5;
        quads.push([
          [x0 + nx - ex, y0 + ny - ey],
          [x1 + nx + ex, y1 + ny + ey],
          [x1 - nx + ex, y1 - ny + ey],
          [x0 - nx - ex, y0 - ny - ey],
        ]);
      }
    }
    this.fillPolygons(quads, colour, true);
  }

  /** Fills polygons with the non-zero rule (or their union), 4 sub-rows per pixel and exact horizontal coverage. */
  private fillPolygons(polys: Point[][], colour: [number, number, number, number], union = false): void {
    const edges: Array<[number, number, number, number, number]> = [];
    for (const poly of polys) {
      if (poly.length < 2) continue;
      let area = 0;
      for (let i = 0; i < poly.length; i++) {
        const p = poly[i];
        const q = poly[(i + 1) % poly.length];
        area += p[0] * q[1] - q[0] * p[1];
      }
      const sign = union && area < 0 ? -1 : 1;
      for (let i = 0; i < poly.length; i++) {
        const p = poly[i];
        const q = poly[(i + 1) % poly.length];
        if (p[1] === q[1]) continue;
        const dir = (q[1] > p[1] ? 1 : -1) * sign;
        const [top, bottom] = p[1] < q[1] ? [p, q] : [q, p];
        edges.push([top[0], top[1], bottom[0], bottom[1], dir]);
      }
    }
    if (!edges.length) return;
    const [bx0, by0, bx1, by1] = this.bounds();
    const ys = edges.flatMap((e) => [e[1], e[3]]);
    const y0 = Math.max(by0, Math.floor(Math.min(...ys)));
    const y1 = Math.min(by1, Math.ceil(Math.max(...ys)));
    const W = this.px.w;
    const cover = new Float32Array(W + 1);
    for (let py = y0; py < y1; py++) {
      cover.fill(0);
      let minX = W;
      let maxX = 0;
      for (let k = 0; k < 4; k++) {
        const sy = py + (k + 0.5) / 4;
        const hits: Array<[number, number]> = [];
        for (const [ax, ay, cx, cy, dir] of edges) {
          if (sy < ay || sy >= cy) continue;
          hits.push([ax + ((sy - ay) / (cy - ay)) * (cx - ax), dir]);
        }
        hits.sort((p, q) => p[0] - q[0]);
        let winding = 0;
        for (let i = 0; i < hits.length - 1; i++) {
          winding += hits[i][1];
          if (winding === 0) continue;
          const xa = Math.max(bx0, hits[i][0]);
          const xb = Math.min(bx1, hits[i + 1][0]);
          if (xb <= xa) continue;
          minX = Math.min(minX, Math.floor(xa));
          maxX = Math.max(maxX, Math.ceil(xb));
          for (let px = Math.floor(xa); px < Math.ceil(xb); px++) {
            const overlap = Math.min(px + 1, xb) - Math.max(px, xa);
            if (overlap > 0) cover[px] += overlap / 4;
          }
        }
      }
      for (let px = Math.max(bx0, minX); px < Math.min(bx1, maxX); px++) {
        const cov = Math.min(1, cover[px]);
        if (cov > 0) this.blend((py * W + px) * 4, colour[0], colour[1], colour[2], colour[3] * cov);
      }
    }
  }

  // ── Text ─────────────────────────────────────────────────────────────────────────────────────────────────

  measureText(text: string): { width: number } {
    const { px, weight } = parseFont(this.font);
    return { width: renderText(px, weight, "#000000", text).width };
  }

  fillText(text: string, x: number, y: number): void {
    this.text(text, x, y, this.fillStyle, [[0, 0]]);
  }

  strokeText(text: string, x: number, y: number): void {
    const r = Math.max(1, Math.round(this.lineWidth / 2));
    const offsets: Array<[number, number]> = [];
    for (let dy = -r; dy <= r; dy++)
      for (let dx = -r; dx <= r; dx++) if (dx * dx + dy * dy <= r * r + 1) offsets.push([dx, dy]);
    this.text(text, x, y, this.strokeStyle, offsets);
  }

  private text(text: string, x: number, y: number, style: unknown, offsets: Array<[number, number]>): void {
    if (typeof style !== "string" || !text) return;
    const c = parseColor(style);
    const alpha = (c[3] / 255) * this.globalAlpha;
    const { px, weight } = parseFont(this.font);
    const g = renderText(px, weight, "#" + hex2(c[0]) + hex2(c[1]) + hex2(c[2]), text);
    const [ox, oy] = this.apply(x, y);
    const left =
      this.textAlign === "center"
        ? ox - g.width / 2
        : this.textAlign === "right" || this.textAlign === "end"
          ? ox - g.width
          : ox;
    const top = this.textBaseline === "middle" ? oy - g.h / 2 : this.textBaseline === "top" ? oy : oy - g.baseline;
    const [bx0, by0, bx1, by1] = this.bounds();
    for (const [dx, dy] of offsets) {
      const X = Math.round(left + dx) - 1;
      const Y = Math.round(top + dy);
      for (let j = 0; j < g.h; j++) {
        const py = Y + j;
        if (py < by0 || py >= by1) continue;
        for (let i = 0; i < g.w; i++) {
          const qx = X + i;
          if (qx < bx0 || qx >= bx1) continue;
          const k = (j * g.w + i) * 4;
          const a = g.data[k + 3];
          if (a) this.blend((py * this.px.w + qx) * 4, g.data[k], g.data[k + 1], g.data[k + 2], (a / 255) * alpha);
        }
      }
    }
  }
}
