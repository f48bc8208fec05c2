// @vitest-environment node
import { describe, expect, it } from "vitest";
import { PARTICLE_CAPACITY, ParticleKind, ParticleSystem } from "./particles";
import { FakeContext, seededRandom } from "../testing/fakeContext";

describe("ParticleSystem", () => {
  it("drops the 601st live particle and keeps the ones it has", () => {
    const p = new ParticleSystem(seededRandom(3));
    for (let i = 0; i < PARTICLE_CAPACITY; i++) expect(p.spawn(ParticleKind.Confetti, i, 0, 0, 0, 5)).toBe(true);
    expect(p.spawn(ParticleKind.Confetti, 999, 0, 0, 0, 5)).toBe(false);
    p.confettiFall(999, 0, 40);
    p.sparkle(999, 0);
    expect(p.count).toBe(PARTICLE_CAPACITY);
    expect([...p.x].includes(999)).toBe(false);
  });

  it("lands a coin arc of 7 at the receiver within about a second, in a staggered stream", () => {
    const p = new ParticleSystem(seededRandom(9));
    p.coins(0, 100, 60, 100);
    expect(p.count).toBe(7);
    const landedAt: number[] = [];
    let lastPos = new Map<number, [number, number]>();
    for (let t = 0; p.count > 0 && t < 2; t += 1 / 60) {
      const before = new Map(lastPos);
      p.update(1 / 60);
      lastPos = new Map();
      for (let i = 0; i < p.count; i++) lastPos.set(Math.round(p.life[i] * 1000), [p.x[i], p.y[i]]);
      for (const [key, pos] of before) {
        if (lastPos.has(key)) continue;
        landedAt.push(t);
        expect(Math.abs(pos[0] - 60)).toBeLessThan(5);
        expect(Math.abs(pos[1] - 100)).toBeLessThan(8);
      }
    }
    expect(p.count).toBe(0);
    expect(landedAt.length).toBe(7);
    expect(Math.max(...landedAt)).toBeLessThan(1.1);
    expect(Math.max(...landedAt) - Math.min(...landedAt)).toBeGreaterThan(0.3);
  });

  it("lets confetti fall about the asked distance, never faster than 38 px/s", () => {
    const p = new ParticleSystem(seededRandom(5));
    for (let i = 0; i < 200; i++) p.confettiFall(0, 0, 68);
    let maxY = 0;
    while (p.count > 0) {
      p.update(1 / 30);
      for (let i = 0; i < p.count; i++) {
        expect(p.vy[i]).toBeLessThanOrEqual(38 + 1e-3);
        maxY = Math.max(maxY, p.y[i]);
      }
    }
    expect(maxY).toBeGreaterThan(50);
    expect(maxY).toBeLessThan(100);
  });

  it("lets sparkles drift up and clamps a long frame to 0.1 s", () => {
    const p = new ParticleSystem(seededRandom(7));
    p.sparkle(50, 50, 9);
    const y0 = [...p.y.slice(0, 9)];
    p.update(5);
    expect(p.count).toBe(9);
    for (let i = 0; i < 9; i++) expect(p.y[i]).toBeLessThan(y0[i]);
  });

  it("draws only what lies in view and restores the context's alpha", () => {
    const p = new ParticleSystem(seededRandom(2));
    p.spawn(ParticleKind.Confetti, 10, 10, 0, 0, 1, 0);
    p.spawn(ParticleKind.Coin, 20, 10, 0, 0, 1);
    p.spawn(ParticleKind.Sparkle, 30, 10, 0, 0, 1, 8);
    p.spawn(ParticleKind.Confetti, 500, 10, 0, 0, 1, 0);
    const ctx = new FakeContext();
    ctx.globalAlpha = 0.5;
    p.draw(ctx, 0, 0, 100, 100, 0);
    const xs = ctx.ops("fillRect").map((c) => c.args[0] as number);
    expect(xs.some((x) => x >= 400)).toBe(false);
    expect(xs.some((x) => x >= 9 && x <= 11)).toBe(true);
    expect(ctx.globalAlpha).toBe(0.5);
    p.clear();
    expect(p.count).toBe(0);
  });
});
