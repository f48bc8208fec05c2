// A contact sheet for looking at the office's art: pictures placed on a large in-memory canvas with small
// pixel-font captions, written out as a PNG. Used by the sheet scripts only.

import { mkdirSync, writeFileSync } from "node:fs";
import { dirname } from "node:path";
import { PNG } from "pngjs";
import { BufferCanvas, type BufferContext } from "../art/surface";

const FONT: Record<string, string> = {
  A: "010101111101101",
  B: "110101110101110",
  C: "011100100100011",
  D: "110101101101110",
  E: "111100110100111",
  F: "111100110100100",
  G: "011100101101011",
  H: "101101111101101",
  I: "111010010010111",
  J: "001001001101010",
  K: "101101110101101",
  L: "100100100100111",
  M: "101111111101101",
  N: "110101101101101",
  O: "010101101101010",
  P: "110101110100100",
  Q: "010101101110011",
  R: "110101110101101",
  S: "011100010001110",
  T: "111010010010010",
  U: "101101101101111",
  V: "101101101101010",
  W: "101101111111101",
  X: "101101010101101",
  Y: "101101010010010",
  Z: "111001010100111",
  "0": "111101101101111",
  "1": "010110010010111",
  "2": "110001010100111",
  "3": "110001010001110",
  "4": "101101111001001",
  "5": "111100110001110",
  "6": "011100111101111",
  "7": "111001010010010",
  "8": "111101111101111",
  "9": "111101111001110",
  "-": "000000111000000",
  _: "000000000000111",
  ".": "000000000000010",
  ":": "000010000010000",
  "/": "001001010100100",
  "|": "010010010010010",
  "#": "101111101111101",
  "=": "000111000111000",
  "+": "000010111010000",
  "(": "010100100100010",
  ")": "010001001001010",
  x: "000101010101000",
};

export class Sheet {
  readonly canvas: BufferCanvas;
  readonly ctx: BufferContext;

  constructor(w: number, h: number, background = "#2a2e3a") {
    this.canvas = new BufferCanvas(w, h);
    this.ctx = this.canvas.getContext("2d")!;
    this.ctx.fillStyle = background;
    this.ctx.fillRect(0, 0, w, h);
  }

  text(x: number, y: number, text: string, colour = "#e8ecf4", scale = 1): void {
    this.ctx.fillStyle = colour;
    let cx = x;
    for (const ch of text.toUpperCase()) {
      const g = FONT[ch] ?? FONT[ch.toLowerCase()];
      if (g) {
        for (let i = 0; i < 15; i++)
          if (g[i] === "1") this.ctx.fillRect(cx + (i % 3) * scale, y + Math.floor(i / 3) * scale, scale, scale);
      }
      cx += 4 * scale;
    }
  }

  rect(x: number, y: number, w: number, h: number, colour: string): void {
    this.ctx.fillStyle = colour;
    this.ctx.fillRect(x, y, w, h);
  }

  /** A one-pixel outline of a rectangle. */
  frame(x: number, y: number, w: number, h: number, colour: string): void {
    this.rect(x, y, w, 1, colour);
    this.rect(x, y + h - 1, w, 1, colour);
    this.rect(x, y, 1, h, colour);
    this.rect(x + w - 1, y, 1, h, colour);
  }

  /** Draws a canvas scaled up by an integer factor (nearest neighbour). */
  blit(source: BufferCanvas, x: number, y: number, scale = 1): void {
    this.ctx.drawImage(source, 0, 0, source.width, source.height, x, y, source.width * scale, source.height * scale);
  }

  /** Paints with a callback onto a scratch canvas of w × h, then blits it scaled. */
  paint(
    x: number,
    y: number,
    w: number,
    h: number,
    scale: number,
    draw: (ctx: BufferContext) => void,
    background?: string,
  ): void {
    const scratch = new BufferCanvas(w, h);
    const ctx = scratch.getContext("2d")!;
    if (background) {
      ctx.fillStyle = background;
      ctx.fillRect(0, 0, w, h);
    }
    draw(ctx);
    this.blit(scratch, x, y, scale);
  }

  write(path: string): void {
    const buf = this.canvas.buffer;
    const png = new PNG({ width: buf.w, height: buf.h });
    png.data = Buffer.from(buf.data.buffer, buf.data.byteOffset, buf.data.byteLength);
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, PNG.sync.write(png));
  }
}

/** Where the sheets go: build/office-sheets/ at the top of the tree (not committed). */
export function sheetPath(name: string): string {
  return new URL(`../../../build/office-sheets/${name}`, import.meta.url).pathname;
}

export const sheetsWanted = !!process.env.OFFICE_SHEETS;
