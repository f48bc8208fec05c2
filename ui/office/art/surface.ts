// The drawing surfaces the office's art needs: the small part of a 2-D canvas it uses, a factory that makes
// canvases (injected: the window's real canvases, or in-memory ones in Node), and the in-memory canvas itself.

import type { ArtCanvas, ArtContext, ArtImageData, CanvasFactory } from "./canvas";
import { PixelBuffer, parseColor } from "./core";

export type { ArtCanvas, ArtContext, ArtImageData, CanvasFactory } from "./canvas";

/**
 * A 2-D context over a pixel buffer: source-over fills and nearest-neighbour image copies, with a translation
 * (save/restore/translate/setTransform of an identity or translated matrix) and clips to rectangles. Enough for
 * the art, its tests and the PNG sheets.
 */
export class BufferContext implements ArtContext {
  fillStyle: unknown = "#000000";
  globalAlpha = 1;
  /** "source-over", or "multiply" for fills (a tint). */
  globalCompositeOperation = "source-over";
  imageSmoothingEnabled = false;
  private tx = 0;
  private ty = 0;
  /** A uniform scale (the camera's zoom); rotation and shear are not supported. */
  private k = 1;
  private stack: Array<[number, number, number, number]> = [];
  private ops: string[] = [];
  /** The clip in device pixels, [x0, y0, x1, y1], and the rectangles of the path being built. */
  private clipBox = [-Infinity, -Infinity, Infinity, Infinity];
  private clips: number[][] = [];
  private pathBoxes: number[][] = [];
  readonly canvas: BufferCanvas;

  constructor(canvas: BufferCanvas) {
    this.canvas = canvas;
  }

  private get buf(): PixelBuffer {
    return this.canvas.buffer;
  }

  save(): void {
    this.stack.push([this.tx, this.ty, this.globalAlpha, this.k]);
    this.ops.push(this.globalCompositeOperation);
    this.clips.push(this.clipBox);
  }

  restore(): void {
    const top = this.stack.pop();
    if (top) [this.tx, this.ty, this.globalAlpha, this.k] = top;
    const op = this.ops.pop();
    if (op) this.globalCompositeOperation = op;
    const clip = this.clips.pop();
    if (clip) this.clipBox = clip;
  }

  beginPath(): void {
    this.pathBoxes = [];
  }

  /** Only rectangles make paths here, and a clip to several is a clip to the box around them. */
  rect(x: number, y: number, w: number, h: number): void {
    const xs = [x * this.k + this.tx, (x + w) * this.k + this.tx];
    const ys = [y * this.k + this.ty, (y + h) * this.k + this.ty];
    this.pathBoxes.push([Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)]);
  }

  clip(): void {
    const [x0, y0, x1, y1] = this.clipBox;
    const box = [Infinity, Infinity, -Infinity, -Infinity];
    for (const b of this.pathBoxes) {
      box[0] = Math.min(box[0], b[0]);
      box[1] = Math.min(box[1], b[1]);
      box[2] = Math.max(box[2], b[2]);
      box[3] = Math.max(box[3], b[3]);
    }
    this.clipBox = [
      Math.max(x0, Math.round(box[0])),
      Math.max(y0, Math.round(box[1])),
      Math.min(x1, Math.round(box[2])),
      Math.min(y1, Math.round(box[3])),
    ];
  }

  private inClip(px: number, py: number): boolean {
    const c = this.clipBox;
    return px >= c[0] && px < c[2] && py >= c[1] && py < c[3];
  }

  translate(x: number, y: number): void {
    this.tx += x * this.k;
    this.ty += y * this.k;
  }

  setTransform(a = 1, _b = 0, _c = 0, _d = 1, e = 0, f = 0): void {
    this.k = a;
    this.tx = e;
    this.ty = f;
  }

  fillRect(x: number, y: number, w: number, h: number): void {
    if (typeof this.fillStyle !== "string") return;
    const c = parseColor(this.fillStyle);
    const alpha = Math.round(c[3] * this.globalAlpha);
    if (alpha <= 0) return;
    const colour = `rgba(${c[0]},${c[1]},${c[2]},${alpha / 255})`;
    const x0 = Math.round(x * this.k + this.tx);
    const y0 = Math.round(y * this.k + this.ty);
    const x1 = Math.round((x + w) * this.k + this.tx);
    const y1 = Math.round((y + h) * this.k + this.ty);
    const buf = this.buf;
    const multiply = this.globalCompositeOperation === "multiply";
    const saturation = this.globalCompositeOperation === "saturation";
    for (let py = Math.max(0, Math.min(y0, y1)); py < Math.min(buf.h, Math.max(y0, y1)); py++) {
      for (let px = Math.max(0, Math.min(x0, x1)); px < Math.min(buf.w, Math.max(x0, x1)); px++) {
        if (!this.inClip(px, py)) continue;
        if (saturation) {
          const i = (py * buf.w + px) * 4;
          const out = withSaturation(buf.data[i], buf.data[i + 1], buf.data[i + 2], c);
          const a = alpha / 255;
          for (let k = 0; k < 3; k++) buf.data[i + k] = buf.data[i + k] * (1 - a) + out[k] * a;
          continue;
        }
        if (multiply) {
          const i = (py * buf.w + px) * 4;
          const a = alpha / 255;
          for (let k = 0; k < 3; k++) buf.data[i + k] = buf.data[i + k] * (1 - a + (a * c[k]) / 255);
          continue;
        }
        if (alpha >= 255) buf.put(px - buf.ox, py - buf.oy, [c[0], c[1], c[2], 255]);
        else buf.set(px - buf.ox, py - buf.oy, colour);
      }
    }
  }

  clearRect(x: number, y: number, w: number, h: number): void {
    const buf = this.buf;
    const k = this.k;
    for (
      let py = Math.max(0, Math.round(y * k + this.ty));
      py < Math.min(buf.h, Math.round((y + h) * k + this.ty));
      py++
    ) {
      for (
        let px = Math.max(0, Math.round(x * k + this.tx));
        px < Math.min(buf.w, Math.round((x + w) * k + this.tx));
        px++
      ) {
        if (this.inClip(px, py)) buf.put(px - buf.ox, py - buf.oy, [0, 0, 0, 0]);
      }
    }
  }

  drawImage(image: unknown, ...args: number[]): void {
    const src: PixelBuffer | undefined = image instanceof BufferCanvas ? image.buffer : undefined;
    if (!src) return;
    // Without a source rectangle the whole image is drawn; without a size it keeps its own.
    let place: number[];
    if (args.length === 2) place = [0, 0, src.w, src.h, args[0], args[1], src.w, src.h];
    else if (args.length === 4) place = [0, 0, src.w, src.h, ...args];
    else if (args.length >= 8) place = args;
    else return;
    const [sx, sy, sw, sh, dx, dy, dw, dh] = place;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    const buf = this.buf;
    const x0 = Math.round(dx * this.k + this.tx);
    const y0 = Math.round(dy * this.k + this.ty);
    const ow = Math.round(dw * this.k);
    const oh = Math.round(dh * this.k);
    const s = src.data;
    const d = buf.data;
    const ga = this.globalAlpha;
    for (let j = 0; j < oh; j++) {
      const py = y0 + j;
      if (py < 0 || py >= buf.h) continue;
      const syy = Math.floor(sy + ((j + 0.5) * sh) / oh);
      if (syy < 0 || syy >= src.h) continue;
      for (let i = 0; i < ow; i++) {
        const px = x0 + i;
        if (px < 0 || px >= buf.w || !this.inClip(px, py)) continue;
        const sxx = Math.floor(sx + ((i + 0.5) * sw) / ow);
        if (sxx < 0 || sxx >= src.w) continue;
        const k = (syy * src.w + sxx) * 4;
        const alpha = s[k + 3] * ga;
        if (alpha <= 0) continue;
        const o = (py * buf.w + px) * 4;
        if (alpha >= 255) {
          d[o] = s[k];
          d[o + 1] = s[k + 1];
          d[o + 2] = s[k + 2];
          d[o + 3] = 255;
          continue;
        }
        const a = alpha / 255;
        const b = d[o + 3] / 255;
        const u = a + b * (1 - a);
        const f = b * (1 - a);
        d[o] = (s[k] * a + d[o] * f) / u;
        d[o + 1] = (s[k + 1] * a + d[o + 1] * f) / u;
        d[o + 2] = (s[k + 2] * a + d[o + 2] * f) / u;
        d[o + 3] = u * 255;
      }
    }
  }

  createImageData(sw: number, sh: number): ArtImageData {
    const width = Math.max(1, Math.floor(sw));
    const height = Math.max(1, Math.floor(sh));
    return { width, height, data: new Uint8ClampedArray(width * height * 4) };
  }

  putImageData(data: ArtImageData, dx: number, dy: number): void {
    const buf = this.buf;
    for (let j = 0; j < data.height; j++) {
      const py = dy + j;
      if (py < 0 || py >= buf.h) continue;
      for (let i = 0; i < data.width; i++) {
        const px = dx + i;
        if (px < 0 || px >= buf.w) continue;
        const k = (j * data.width + i) * 4;
        const o = (py * buf.w + px) * 4;
        buf.data[o] = data.data[k];
        buf.data[o + 1] = data.data[k + 1];
        buf.data[o + 2] = data.data[k + 2];
        buf.data[o + 3] = data.data[k + 3];
      }
    }
  }

  getImageData(x: number, y: number, w: number, h: number): ArtImageData {
    const crop = this.buf.crop(x, y, w, h);
    return { width: crop.w, height: crop.h, data: crop.data };
  }
}

/**
 * The "saturation" blend of a canvas: the backdrop's hue and luminosity with the source's saturation (a grey
 * source turns the backdrop grey at its own luminosity).
 */
function withSaturation(r: number, g: number, b: number, src: readonly number[]): [number, number, number] {
  const sat = Math.max(src[0], src[1], src[2]) - Math.min(src[0], src[1], src[2]);
  const lo = Math.min(r, g, b);
  const span = Math.max(r, g, b) - lo;
  const c = span > 0 ? [r, g, b].map((v) => ((v - lo) * sat) / span) : [0, 0, 0];
  const lum = (x: number[]) => 0.3 * x[0] + 0.59 * x[1] + 0.11 * x[2];
  const d = lum([r, g, b]) - lum(c);
  let out = c.map((v) => v + d);
  // Clip into range keeping the luminosity.
  const l = lum(out);
  const n = Math.min(...out);
  const x = Math.max(...out);
  if (n < 0) out = out.map((v) => l + ((v - l) * l) / (l - n));
  if (x > 255) out = out.map((v) => l + ((v - l) * (255 - l)) / (x - l));
  return [out[0], out[1], out[2]];
}

/** An in-memory canvas backed by a pixel buffer; resizing it clears it, as a real canvas does. */
export class BufferCanvas implements ArtCanvas {
  private buf: PixelBuffer;
  private ctx: BufferContext | null = null;

  constructor(w: number, h: number) {
    this.buf = new PixelBuffer(w, h);
  }

  get buffer(): PixelBuffer {
    return this.buf;
  }

  get width(): number {
    return this.buf.w;
  }

  set width(v: number) {
    this.buf = new PixelBuffer(v, this.buf.h);
  }

  get height(): number {
    return this.buf.h;
  }

  set height(v: number) {
    this.buf = new PixelBuffer(this.buf.w, v);
  }

  getContext(kind: "2d"): BufferContext | null {
    if (kind !== "2d") return null;
    if (!this.ctx) this.ctx = new BufferContext(this);
    return this.ctx;
  }
}

export const bufferCanvasFactory: CanvasFactory = (w, h) => new BufferCanvas(w, h);

/** The window's canvases: an offscreen canvas where there is one, else a detached canvas element. */
export const domCanvasFactory: CanvasFactory = (w, h) => {
  // Offscreen canvases blitted onto the page's canvas bring WebKitGTK's web process down (seen with its software
  // renderer): sprites are plain detached canvas elements, and OffscreenCanvas serves only where there is no page.
  if (typeof document === "undefined" && typeof OffscreenCanvas !== "undefined") {
    return new OffscreenCanvas(w, h) as unknown as ArtCanvas;
  }
  const canvas = document.createElement("canvas");
  canvas.width = w;
  canvas.height = h;
  return canvas as unknown as ArtCanvas;
};
