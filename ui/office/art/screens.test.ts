// @vitest-environment node
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { type PixelBuffer, hash32, parseColor } from "./core";
import {
  dayLevel,
  drawBoard,
  drawClock,
  drawScreen,
  drawWindowView,
  footballLance,
  nightLevel,
  skyAt,
} from "./screens";
import { BufferCanvas } from "./surface";

function paint(
  w: number,
  h: number,
  draw: (ctx: ReturnType<BufferCanvas["getContext"]> & object) => void,
): PixelBuffer {
  const c = new BufferCanvas(w, h);
  draw(c.getContext("2d")!);
  return c.buffer;
}
const hexAt = (b: PixelBuffer, x: number, y: number) =>
  "#" +
  b
    .get(x, y)
    .slice(0, 3)
    .map((v) => v.toString(16).padStart(2, "0"))
    .join("");
const digest = (b: PixelBuffer) => hash32(Array.from(b.data, (v) => String.fromCharCode(v)).join("")).toString(16);
const screen = (mode: string, now: number, seed: number, w = 14, h = 9) =>
  paint(w, h, (ctx) => drawScreen(ctx, { x: 0, y: 0, w, h }, mode, now, seed));
const hasColour = (b: PixelBuffer, colour: string) => {
  const [r, g, bl] = parseColor(colour);
  for (let i = 0; i < b.data.length; i += 4)
    if (b.data[i] === r && b.data[i + 1] === g && b.data[i + 2] === bl && b.data[i + 3] > 0) return true;
  return false;
};
/** Whether the dark backdrop of "GOL" or "KO" shows: no picture of those modes is that dark otherwise. */
const hasBackdrop = (b: PixelBuffer) => {
  for (let i = 0; i < b.data.length; i += 4)
    if (b.data[i + 3] > 0 && b.data[i] + b.data[i + 1] + b.data[i + 2] < 100) return true;
  return false;
};

describe("screens", () => {
  it("keeps golden pictures of every mode at fixed times", () => {
    const cases: Array<[string, number, number]> = [
      ["off", 0, 1],
      ["idle", 1234, 5],
      ["code", 9000, 5],
      ["browser", 4000, 6],
      ["chat", 2500, 7],
      ["show", 3000, 0],
      ["show", 3000, 1],
      ["show", 3000, 2],
      ["game", 5000, 2],
      ["game", 5000, 3],
    ];
    // A switched-off screen: "#22324f", a lighter top row and a darker bottom row.
    const off = screen("off", 0, 1, 28, 15);
    expect([hexAt(off, 0, 0), hexAt(off, 0, 7), hexAt(off, 0, 14)]).toEqual(["#2a3d5f", "#22324f", "#1d2b45"]);
    expect(cases.map(([m, now, seed]) => `${m} ${seed}: ${digest(screen(m, now, seed, 28, 15))}`))
      .toMatchInlineSnapshot(`
      [
        "off 1: c6c3db0c",
        "idle 5: 6e55140d",
        "code 5: 4a5ae2d7",
        "browser 6: fb19e140",
        "chat 7: bbb0c000",
        "show 0: 3e1dc2f0",
        "show 1: 898ee035",
        "show 2: 7e7ff5c2",
        "game 2: 9036350a",
        "game 3: 58fea688",
      ]
    `);
  });

  it("is a function of time and seed", () => {
    expect(digest(screen("code", 5000, 11))).toBe(digest(screen("code", 5000, 11)));
    expect(digest(screen("code", 5000, 11))).not.toBe(digest(screen("code", 5000, 12)));
    expect(digest(screen("code", 5000, 11))).not.toBe(digest(screen("code", 5500, 11)));
    expect(digest(screen("code", 5000, -1))).toBe(digest(screen("code", 5000, 4294967295)));
  });

  it.each([
    ["nothing for an unknown mode", () => screen("matrix", 0, 1)],
    [
      "nothing for an empty rectangle",
      () => paint(4, 4, (ctx) => drawScreen(ctx, { x: 1, y: 1, w: 0, h: 3 }, "code", 0, 1)),
    ],
  ])("draws %s", (_, make) => {
    expect(make().countOpaque()).toBe(0);
  });

  it("clips to its rounded rectangle", () => {
    const b = paint(30, 20, (ctx) => drawScreen(ctx, { x: 5.4, y: 3.6, w: 14, h: 9 }, "show", 6000, 0));
    expect(b.bounds()).toEqual({ x: 5, y: 4, w: 14, h: 9 });
  });

  it.each([
    [0, 0, { lance: 0, progress: 0 }],
    [5600, 0, { lance: 0, progress: 0.8 }],
    [7000, 0, { lance: 1, progress: 0 }],
    [0, 1, { lance: 0, progress: 13 / 7000 }],
  ])("footballLance(%d, %d)", (now, seed, expected) => {
    const l = footballLance(now, seed);
    expect(l.lance).toBe(expected.lance);
    expect(l.progress).toBeCloseTo(expected.progress, 10);
    expect([l.period, l.goalAt]).toEqual([7000, 0.8]);
  });

  it("resets the scoreboard every fourth lance", () => {
    // Seed 0: the lance number is floor(now / 7000). At the start of lance 4 no goal of lances 4-7 is counted.
    const start = screen("show", 4 * 7000 + 100, 0, 28, 15);
    const later = screen("show", 7 * 7000 + 100, 0, 28, 15);
    const scored = (b: PixelBuffer) => [2, 3, 4, 6, 7, 8].filter((x) => b.data[(1 * 28 + x) * 4] > 140).length;
    expect(scored(start)).toBe(0);
    expect(scored(later)).toBe(3);
  });

  it.each([
    ["GOL", "show", 5700, 0, 15, 9, true],
    ["GOL", "show", 5700, 0, 14, 9, false],
    ["KO", "game", 8000, 1, 12, 9, true],
    ["KO", "game", 8000, 1, 10, 7, false],
  ])("writes %s on a %s screen only when it fits", (_t, mode, now, seed, w, h, shown) => {
    // Find a time in the goal or knock-out phase that also shows the flashing text.
    let found = false;
    for (let t = now; t < now + 9000 && !found; t += 50) {
      const b = screen(mode, t, seed, w, h);
      if (hasBackdrop(b)) found = true;
    }
    expect(found).toBe(shown);
  });
});

describe("the window", () => {
  it.each([
    [3, 1, 0],
    [5, 1, 0],
    [6.2, 0, 0.2],
    [12, 0, 1],
    [17.75, 0, 0.5],
    [19.5, 0.5 / 1.2, 0],
    [20, 1 / 1.2, 0],
    [20.1, 1.1 / 1.2, 0],
    [20.2, 1, 0],
    [22.5, 1, 0],
  ])("at %d h the night is %d and the day %d", (hour, night, day) => {
    expect(nightLevel(hour)).toBeCloseTo(night, 10);
    expect(dayLevel(hour)).toBeCloseTo(day, 10);
  });

  it("darkens the evening without a jump", () => {
    for (let t = 18; t < 21; t += 0.01) expect(Math.abs(nightLevel(t + 0.01) - nightLevel(t))).toBeLessThan(0.01);
  });

  it("follows the sky keyframes, wrapping the hour", () => {
    expect(skyAt(0)).toEqual(["#0b1230", "#1f2b57"]);
    expect(skyAt(8)).toEqual(["#79b8eb", "#d2ebfa"]);
    expect(skyAt(32)).toEqual(skyAt(8));
    expect(skyAt(23.99)[0]).not.toBe("#111b42");
  });

  it.each([
    [13.5, true, false],
    [22.5, false, true],
  ])("at %d h shows the sun (%s) or the stars and moon (%s)", (hour, sun, stars) => {
    const b = paint(24, 15, (ctx) => drawWindowView(ctx, { x: 0, y: 0, w: 24, h: 15 }, hour, 1000, 3));
    expect(hasColour(b, "#fff6c8")).toBe(sun);
    expect(hasColour(b, "#f4efd2")).toBe(stars);
    expect(hasColour(b, "#f2f4ff") || hasColour(b, "#8090c0")).toBe(stars);
    expect(b.countOpaque()).toBe(24 * 15);
  });
});

describe("the board and the clock", () => {
  const zone = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = "America/Sao_Paulo";
  });
  afterAll(() => {
    process.env.TZ = zone;
  });

  it("draws the board's three columns", () => {
    const b = paint(40, 15, (ctx) => drawBoard(ctx, { x: 0, y: 0, w: 40, h: 15 }, [], 0));
    expect([...b.get(1, 1)].slice(0, 3)).toEqual([...parseColor("#f2b33d")].slice(0, 3));
    expect([...b.get(14, 1)].slice(0, 3)).toEqual([...parseColor("#3f7fd8")].slice(0, 3));
    expect(b.alphaAt(13, 5)).toBe(255);
  });

  it("points the hands at the local time", () => {
    // 15:00:00 local: the hour hand points right, the minute and second hands up.
    const date = new Date("2026-03-02T15:00:00-03:00");
    expect(date.getHours()).toBe(15);
    const b = paint(20, 20, (ctx) => drawClock(ctx, { x: 0, y: 0, w: 20, h: 20 }, date));
    expect(hasColour(b, "#e05a5a")).toBe(true);
    expect(b.alphaAt(14, 10)).toBe(255);
    expect(b.alphaAt(10, 3)).toBe(255);
    expect(b.alphaAt(10, 16)).toBe(0);
    expect(b.alphaAt(5, 10)).toBe(0);
  });
});
