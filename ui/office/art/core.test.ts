// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  PixelBuffer,
  SpriteCache,
  hash2,
  hash3,
  hash32,
  hash4,
  mixSeed,
  mod,
  mulberry32,
  objectStream,
  parseColor,
  rgbToHsl,
  shade,
  toHex,
} from "./core";
import { createArtEnv } from "./env";
import { ICON_NAMES, iconSprite } from "./icons";
import { BufferCanvas, bufferCanvasFactory } from "./surface";

// Reference versions with exact integer arithmetic: the production code must agree with them on large seeds,
// which a plain `*` (a rounded double product) would not.
const M = 1n << 32n;
const u = (v: number | bigint) => ((BigInt(v) % M) + M) % M;
const mul = (a: number | bigint, b: number | bigint) => (u(a) * u(b)) % M;
const shr = (a: bigint, n: number) => a >> BigInt(n);
function refHash4(a: number, b: number, c: number, d: number): number {
  let n = mul(a, 2654435761) ^ mul(b, 2246822519) ^ mul(c, 3266489917) ^ mul(d, 668265263);
  n ^= shr(n, 15);
  n = mul(n, 739982445);
  n ^= shr(n, 12);
  n = mul(n, 695872825);
  n ^= shr(n, 15);
  return Number(n);
}
function refHash2(a: number, b: number): number {
  let n = mul(a, 668265261) ^ mul(b, 374761393);
  n ^= shr(n, 15);
  n = mul(n, 2246822507);
  n ^= shr(n, 13);
  return Number(n);
}
function refHash3(a: number, b: number, c: number): number {
  let n = mul(b, 2654435761) ^ mul(c, 2246822519) ^ mul(a, 3266489917);
  n ^= shr(n, 15);
  n = mul(n, 739982445);
  n ^= shr(n, 12);
  return Number(n);
}
function refMulberry(seed: number, count: number): number[] {
  let state = u(seed);
  const out: number[] = [];
  for (let i = 0; i < count; i++) {
    state = (state + 1831565813n) % M;
    let s = state;
    s = mul(s ^ shr(s, 15), s | 1n);
    s = s ^ ((s + mul(s ^ shr(s, 7), s | 61n)) % M);
    out.push(Number(s ^ shr(s, 14)) / 4294967296);
  }
  return out;
}

describe("hashes and streams", () => {
  it.each([
    ["", 2166136261],
    ["a", 0xe40c292c],
    ["foobar", 0xbf9cf968],
  ])("hash32(%j) is %i", (text, value) => {
    expect(hash32(text)).toBe(value);
  });

  it("hashes UTF-16 code units, accents included", () => {
    expect(hash32("ção")).not.toBe(hash32("cao"));
    expect(hash32("agent-1")).toBe(hash32("agent-1"));
  });

  it("gives mulberry32's fixed sequence", () => {
    const a = mulberry32(42);
    const seq = [a(), a(), a(), a()];
    expect(seq).toEqual(refMulberry(42, 4));
    expect(seq.map((v) => Math.floor(v * 1e6))).toMatchInlineSnapshot(`
      [
        601103,
        448290,
        852465,
        669734,
      ]
    `);
  });

  it("agrees with exact integer arithmetic on large seeds", () => {
    const r = mulberry32(7);
    for (let i = 0; i < 300; i++) {
      const a = Math.floor(r() * 4294967296);
      const b = Math.floor(r() * 4294967296) - 2147483648;
      const c = Math.floor(r() * 1000);
      const d = Math.floor(r() * 4294967296);
      expect(hash4(a, b, c, d)).toBe(refHash4(a, b, c, d));
      expect(hash2(a, d)).toBe(refHash2(a, d));
      expect(hash3(c, a, b)).toBe(refHash3(c, a, b));
      expect(mulberry32(a)()).toBe(refMulberry(a, 1)[0]);
    }
    const seed = 4000000000;
    const salt = 12;
    const mixed = Number(mul(seed, 2654435761) ^ mul(salt, 40503) ^ 1540483477n);
    expect(objectStream(seed, salt)()).toBe(refMulberry(mixed, 1)[0]);
    expect(mixSeed(0)).toBe(mixSeed(0));
    expect(mixSeed(1)).not.toBe(mixSeed(2));
  });

  it("takes the mathematical modulo", () => {
    expect([mod(-20, 128), mod(-1, 16), mod(17, 16), mod(-16, 16)]).toEqual([108, 15, 1, 0]);
  });
});

describe("colours", () => {
  it.each([
    ["#abc", [170, 187, 204, 255]],
    ["#aabbcc", [170, 187, 204, 255]],
    ["#abcd", [170, 187, 204, 221]],
    ["#11223380", [17, 34, 51, 128]],
    ["rgba(40,46,70,0.3)", [40, 46, 70, 77]],
    ["rgb(100% 0% 50%)", [255, 0, 128, 255]],
    ["rgba(10 20 30 / 50%)", [10, 20, 30, 128]],
    ["hsl(120, 100%, 50%)", [0, 255, 0, 255]],
    ["hsl(480 100% 50%)", [0, 255, 0, 255]],
    ["hsla(0, 100%, 50%, 2)", [255, 0, 0, 255]],
    ["transparent", [0, 0, 0, 0]],
    ["#12", [255, 0, 255, 255]],
    ["red", [255, 0, 255, 255]],
    ["rgb(1,2)", [255, 0, 255, 255]],
  ])("parses %s", (text, rgba) => {
    expect([...parseColor(text)]).toEqual(rgba);
  });

  it("writes six digits when opaque and eight otherwise", () => {
    expect(toHex(255, 0, 16.4)).toBe("#ff0010");
    expect(toHex(300, -5, 1, 128)).toBe("#ff000180");
  });

  it("shades with a hue shift", () => {
    const c = "#c0392b";
    expect(shade(c, 0)).toBe(c);
    expect(shade("#ffffff", 0.2)).toBe("#ffffff");
    const [h0] = rgbToHsl(255, 0, 0);
    const [r, g, b] = parseColor(shade("#ff0000", -0.3));
    const [h1, , l1] = rgbToHsl(r, g, b);
    // Red turns towards magenta-blue (hue below 360 going down), not only darker.
    expect(h0).toBe(0);
    expect(h1).toBeGreaterThan(300);
    expect(l1).toBeLessThan(0.5);
  });
});

describe("PixelBuffer", () => {
  const at = (b: PixelBuffer, x: number, y: number) => [...b.get(x, y)];

  it("blends, skips alpha 0 and paints under only where not opaque", () => {
    const b = new PixelBuffer(3, 1);
    b.set(0, 0, "#ff0000");
    b.set(0, 0, "rgba(0,0,255,0)");
    expect(at(b, 0, 0)).toEqual([255, 0, 0, 255]);
    b.under(0, 0, "#00ff00");
    expect(at(b, 0, 0)).toEqual([255, 0, 0, 255]);
    b.under(1, 0, "rgba(0,255,0,0.5)");
    expect(at(b, 1, 0)).toEqual([0, 255, 0, 128]);
    b.set(2, 0, "rgba(255,0,0,0.5)");
    b.set(2, 0, "rgba(0,0,255,0.5)");
    expect(at(b, 2, 0)).toEqual([85, 0, 170, 192]);
    b.set(5, 5, "#fff");
    b.set(-1, 0, "#fff");
  });

  it("outlines the four neighbours of one pixel, and a second pass adds one more band", () => {
    const b = new PixelBuffer(7, 7);
    b.set(3, 3, "#ffffff");
    b.outline();
    expect(b.countOpaque()).toBe(5);
    expect(b.alphaAt(2, 2)).toBe(0);
    expect(b.alphaAt(3, 2)).toBe(255);
    b.outline();
    expect(b.countOpaque()).toBe(13);
  });

  it("outlines nothing outside the buffer and respects a region", () => {
    const edge = new PixelBuffer(2, 1);
    edge.set(0, 0, "#ffffff");
    edge.outline();
    expect(edge.countOpaque()).toBe(2);
    const region = new PixelBuffer(5, 1);
    region.set(2, 0, "#ffffff");
    region.outline({ x: 0, y: 0, w: 2, h: 1 });
    expect([region.alphaAt(1, 0), region.alphaAt(3, 0)]).toEqual([255, 0]);
    const faint = new PixelBuffer(3, 1);
    faint.set(1, 0, "rgba(255,255,255,0.5)");
    faint.outline();
    expect(faint.countOpaque()).toBe(1);
  });

  it("stamps mirrored rows and honours the origin", () => {
    const b = new PixelBuffer(3, 1);
    b.stamp(["ab."], 0, 0, { a: "#ff0000", b: "#00ff00" }, true);
    expect([b.alphaAt(0, 0), at(b, 1, 0), at(b, 2, 0)]).toEqual([0, [0, 255, 0, 255], [255, 0, 0, 255]]);
    const o = new PixelBuffer(4, 4);
    o.ox = 2;
    o.oy = 3;
    o.set(-2, -3, "#fff");
    expect(o.data[3]).toBe(255);
  });

  it("measures bounds and crops", () => {
    const b = new PixelBuffer(8, 8);
    expect(b.bounds()).toBeNull();
    b.rect(2, 3, 3, 2, "#123456");
    expect(b.bounds()).toEqual({ x: 2, y: 3, w: 3, h: 2 });
    const c = b.crop(1, 2, 5, 5);
    expect(c.bounds()).toEqual({ x: 1, y: 1, w: 3, h: 2 });
    expect(b.flipped().bounds()).toEqual({ x: 3, y: 3, w: 3, h: 2 });
  });
});

describe("caches", () => {
  it("empties completely on the miss after reaching its limit", () => {
    const released: number[] = [];
    const cache = new SpriteCache<number>(3, (v) => released.push(v));
    let made = 0;
    const get = (k: string) => cache.get(k, () => ++made);
    get("a");
    get("b");
    get("c");
    get("a");
    expect([cache.size, made, released]).toEqual([3, 3, []]);
    get("d");
    expect([cache.size, made, released]).toEqual([1, 4, [1, 2, 3]]);
    expect(get("a")).toBe(5);
  });

  it("gives the pixels of wiped floor chunks back and keeps handed-out sprites", () => {
    const env = createArtEnv(bufferCanvasFactory, { floors: 2, icons: 1 });
    const first = env.caches.floors.get("x", () => new BufferCanvas(128, 128));
    env.caches.floors.get("y", () => new BufferCanvas(128, 128));
    env.caches.floors.get("z", () => new BufferCanvas(128, 128));
    expect([first.width, first.height, env.caches.floors.size]).toEqual([0, 0, 1]);
    const star = iconSprite(env, "star");
    iconSprite(env, "heart");
    expect(star.canvas.width).toBe(11);
  });
});

describe("icons", () => {
  it("builds every icon anchored at its bottom centre", () => {
    const env = createArtEnv(bufferCanvasFactory);
    for (const name of ICON_NAMES) {
      const s = iconSprite(env, name);
      expect(s.ax).toBe(Math.floor(s.canvas.width / 2));
      expect(s.ay).toBe(s.canvas.height);
      expect((s.canvas as BufferCanvas).buffer.countOpaque()).toBeGreaterThan(20);
    }
    expect(iconSprite(env, "zzz").canvas.width).toBe(11);
    expect(() => iconSprite(env, "nope")).toThrow();
    expect(() => iconSprite(env, "toString")).toThrow();
  });
});

describe("sprites", () => {
  it("carry their alpha bounds and the luminance of their named rectangles, measured from the buffer", async () => {
    const { toSprite } = await import("./core");
    const b = new PixelBuffer(10, 8);
    b.set(1, 1, "rgba(0,0,0,0.05)");
    b.rect(3, 2, 4, 3, "#ffffff");
    b.rect(3, 2, 2, 3, "#000000");
    const s = toSprite(b, 5, 8, bufferCanvasFactory, {
      panel: { x: 3, y: 2, w: 4, h: 3 },
      empty: { x: 0, y: 6, w: 2, h: 2 },
    });
    expect(s.bounds).toEqual({ x: 3, y: 2, w: 4, h: 3 });
    expect(s.rectLuma!.panel).toBeCloseTo(127.5, 5);
    expect(s.rectLuma!.empty).toBe(255);
    expect(toSprite(new PixelBuffer(3, 3), 0, 0, bufferCanvasFactory).bounds).toBeNull();
  });
});
