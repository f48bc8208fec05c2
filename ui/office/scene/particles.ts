// Small pixel particles over the office: confetti falling in a celebrating room, coins flying between two people
// who pay each other, sparkles at the mirror. Fixed-size typed arrays, swap removal, nothing allocated per
// particle; every random choice comes from the injected source.

export const PARTICLE_CAPACITY = 600;

export const ParticleKind = { Confetti: 0, Coin: 1, Sparkle: 2 } as const;
export type ParticleKind = (typeof ParticleKind)[keyof typeof ParticleKind];

const GRAVITY = [150, 240, -14];
const DRAG = [2.2, 0, 3];
const CONFETTI_MAX_VY = 38;

export const CONFETTI_COLOURS = ["#ff4d6d", "#ffb11f", "#ffe14d", "#3ddc84", "#3fa7ff", "#b06bff", "#ff7ad9"];
export const SPARKLE_COLOURS = ["#ffffff", "#fff3a6", "#ffd1f0", "#bfe9ff"];
// Confetti colours first, then sparkles: `color` holds an index into this list.
const PALETTE = [...CONFETTI_COLOURS, ...SPARKLE_COLOURS];
const SPARKLE_BASE = CONFETTI_COLOURS.length;

/** What the particles draw with: a real 2-D context satisfies it. */
export interface ParticleContext {
  globalAlpha: number;
  fillStyle: unknown;
  fillRect(x: number, y: number, w: number, h: number): void;
}

export class ParticleSystem {
  readonly capacity = PARTICLE_CAPACITY;
  readonly x = new Float32Array(PARTICLE_CAPACITY);
  readonly y = new Float32Array(PARTICLE_CAPACITY);
  readonly vx = new Float32Array(PARTICLE_CAPACITY);
  readonly vy = new Float32Array(PARTICLE_CAPACITY);
  readonly age = new Float32Array(PARTICLE_CAPACITY);
  readonly life = new Float32Array(PARTICLE_CAPACITY);
  readonly ph = new Float32Array(PARTICLE_CAPACITY);
  readonly kind = new Uint8Array(PARTICLE_CAPACITY);
  readonly color = new Uint8Array(PARTICLE_CAPACITY);
  n = 0;

  constructor(private readonly random: () => number = Math.random) {}

  get count(): number {
    return this.n;
  }

  /** Adds one particle; a full pool drops it. */
  spawn(kind: ParticleKind, x: number, y: number, vx: number, vy: number, life: number, color = 0): boolean {
    if (this.n >= PARTICLE_CAPACITY) return false;
    const i = this.n++;
    this.x[i] = x;
    this.y[i] = y;
    this.vx[i] = vx;
    this.vy[i] = vy;
    this.age[i] = 0;
    this.life[i] = Math.max(0.01, life);
    this.ph[i] = this.random() * Math.PI * 2;
    this.kind[i] = kind;
    this.color[i] = color;
    return true;
  }

  /** One confetti piece that falls about `fall` pixels before it dies. */
  confettiFall(x: number, y: number, fall: number): void {
    const r = this.random;
    const vx = -12 + 24 * r();
    const vy = 8 + 16 * r();
    const life = Math.max(0.3, fall / 34) * (0.85 + 0.3 * r());
    const color = Math.floor(r() * CONFETTI_COLOURS.length) % CONFETTI_COLOURS.length;
    this.spawn(ParticleKind.Confetti, x, y, vx, vy, life, color);
  }

  /** A staggered stream of coins on ballistic arcs from (x0, y0) to (x1, y1). */
  coins(x0: number, y0: number, x1: number, y1: number, count = 7): void {
    const r = this.random;
    const g = GRAVITY[ParticleKind.Coin];
    for (let i = 0; i < count; i++) {
      const t = 0.55 + 0.07 * i + 0.06 * r();
      const sx = x0 - 2 + 4 * r();
      const ex = x1 - 3 + 6 * r();
      const ey = y1 - 1 + 3 * r();
      this.spawn(ParticleKind.Coin, sx, y0, (ex - sx) / t, (ey - y0) / t - 0.5 * g * t, t);
    }
  }

  /** A ring of sparkles drifting up around (x, y). */
  sparkle(x: number, y: number, count = 9): void {
    const r = this.random;
    for (let i = 0; i < count; i++) {
      const a = (Math.PI * 2 * i) / count + 0.5 * r();
      const radius = 5 + 6 * r();
      const c = Math.cos(a);
      const s = Math.sin(a);
      const vy = -10 - 8 * r();
      const life = 0.8 + 0.6 * r();
      const color = SPARKLE_BASE + (Math.floor(r() * SPARKLE_COLOURS.length) % SPARKLE_COLOURS.length);
      this.spawn(ParticleKind.Sparkle, x + c * radius, y + 0.8 * s * radius - 6, 6 * c, vy, life, color);
    }
  }

  update(dt: number): void {
    const step = Math.min(0.1, Math.max(0, dt || 0));
    let i = 0;
    while (i < this.n) {
      this.age[i] += step;
      if (this.age[i] >= this.life[i]) {
        this.#remove(i);
        continue;
      }
      const k = this.kind[i];
      this.vy[i] += GRAVITY[k] * step;
      this.vx[i] *= Math.max(0, 1 - DRAG[k] * step);
      if (k === ParticleKind.Confetti && this.vy[i] > CONFETTI_MAX_VY) this.vy[i] = CONFETTI_MAX_VY;
      this.x[i] += this.vx[i] * step;
      this.y[i] += this.vy[i] * step;
      i++;
    }
  }

  /** Draws the particles within the world rectangle (x0, y0)–(x1, y1), with a 2-pixel margin. */
  draw(ctx: ParticleContext, x0: number, y0: number, x1: number, y1: number, now: number): void {
    const alpha = ctx.globalAlpha;
    for (let i = 0; i < this.n; i++) {
      const px = this.x[i];
      const py = this.y[i];
      if (px < x0 - 2 || px > x1 + 2 || py < y0 - 2 || py > y1 + 2) continue;
      const x = Math.round(px);
      const y = Math.round(py);
      const r = 1 - this.age[i] / this.life[i];
      const ph = this.ph[i];
      switch (this.kind[i]) {
        case ParticleKind.Confetti:
          ctx.globalAlpha = alpha * Math.min(1, 3.5 * r);
          ctx.fillStyle = PALETTE[this.color[i]];
          if (Math.sin(now / 90 + ph) > 0) ctx.fillRect(x, y, 2, 1);
          else ctx.fillRect(x, y, 1, 2);
          break;
        case ParticleKind.Coin:
          ctx.globalAlpha = alpha;
          if (Math.sin(now / 70 + ph) > -0.3) {
            ctx.fillStyle = "#c98a12";
            ctx.fillRect(x - 1, y - 1, 3, 3);
            ctx.fillStyle = "#ffcf3a";
            ctx.fillRect(x - 1, y - 1, 2, 2);
            ctx.fillStyle = "#fff6c2";
            ctx.fillRect(x - 1, y - 1, 1, 1);
          } else {
            ctx.fillStyle = "#ffcf3a";
            ctx.fillRect(x, y - 1, 1, 3);
          }
          break;
        default:
          ctx.globalAlpha = alpha * Math.min(1, 2.5 * r);
          ctx.fillStyle = PALETTE[this.color[i]];
          if (Math.sin(now / 90 + ph) > 0) {
            ctx.fillRect(x - 1, y, 3, 1);
            ctx.fillRect(x, y - 1, 1, 3);
          } else {
            ctx.fillRect(x, y, 1, 1);
          }
      }
    }
    ctx.globalAlpha = alpha;
  }

  clear(): void {
    this.n = 0;
  }

  #remove(i: number): void {
    const last = --this.n;
    if (i === last) return;
    this.x[i] = this.x[last];
    this.y[i] = this.y[last];
    this.vx[i] = this.vx[last];
    this.vy[i] = this.vy[last];
    this.age[i] = this.age[last];
    this.life[i] = this.life[last];
    this.ph[i] = this.ph[last];
    this.kind[i] = this.kind[last];
    this.color[i] = this.color[last];
  }
}
