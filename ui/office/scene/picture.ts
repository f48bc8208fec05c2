// A small picture painted pixel by pixel into a canvas of the injected factory: light pools, glows and balloons.
import type { CanvasFactory } from "../art/surface";
import { clamp01 } from "../art/core";

export type Picture = { canvas: unknown; w: number; h: number };

/** Paints `pixel(x, y)` (RGB 0-255, alpha 0-1, at each pixel's centre) into a new canvas; null when that fails. */
export function paintPicture(
  factory: CanvasFactory,
  w: number,
  h: number,
  pixel: (x: number, y: number) => [number, number, number, number],
): Picture | null {
  try {
    const canvas = factory(w, h);
    const ctx = canvas.getContext("2d");
    if (!ctx) return null;
    const image = ctx.createImageData(w, h);
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        const p = pixel(x + 0.5, y + 0.5);
        const o = (y * w + x) * 4;
        image.data[o] = p[0];
        image.data[o + 1] = p[1];
        image.data[o + 2] = p[2];
        image.data[o + 3] = Math.round(255 * clamp01(p[3]));
      }
    }
    ctx.putImageData(image, 0, 0);
    return { canvas, w, h };
  } catch {
    return null;
  }
}
