// The office's camera: the world point at the view's centre, the zoom in CSS pixels per world pixel, snapping to
// crisp zoom levels, animations between views, following a character and staying inside the world's bounds.

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

interface CameraAnimation {
  fromX: number;
  fromY: number;
  fromZoom: number;
  toX: number;
  toY: number;
  toZoom: number;
  start: number;
  duration: number;
}

export interface Transform {
  scale: number;
  ox: number;
  oy: number;
}

const MAX_ZOOM = 6;
const easeInOutCubic = (p: number) => (p < 0.5 ? 4 * p * p * p : 1 - (2 - 2 * p) ** 3 / 2);

export class OfficeCamera {
  x = 0;
  y = 0;
  zoom = 2;
  viewW = 800;
  viewH = 600;
  dpr = 1;
  minZoom = 1;
  bounds: Rect = { x: 0, y: 0, w: 0, h: 0 };
  follow: string | null = null;
  anim: CameraAnimation | null = null;
  freeZoom = false;

  setView(w: number, h: number, dpr?: number): void {
    this.viewW = Math.max(1, w);
    this.viewH = Math.max(1, h);
    this.dpr = dpr || 1;
  }

  /** The zoom levels, ascending: whole device pixels per world pixel, and the half steps from 2 to 6. */
  levels(): number[] {
    const low = Math.min(this.minZoom, 1);
    const candidates = new Set<number>();
    for (let k = 1; k <= 6 * this.dpr; k++) candidates.add(Math.round((k / this.dpr) * 1000) / 1000);
    for (let z = 2; z <= MAX_ZOOM; z += 0.5) candidates.add(z);
    const levels = [...candidates].filter((z) => z >= low - 1e-6 && z <= MAX_ZOOM + 1e-6).sort((a, b) => a - b);
    if (levels.length === 0 || levels[0] > low) levels.unshift(low);
    return levels;
  }

  snapZoom(z: number, mode: "down" | "up" | "nearest" = "nearest"): number {
    const levels = this.levels();
    if (mode === "down") return [...levels].reverse().find((level) => level <= z) ?? levels[0];
    if (mode === "up") return levels.find((level) => level >= z) ?? levels[levels.length - 1];
    let best = levels[0];
    for (const level of levels) if (Math.abs(level - z) < Math.abs(best - z)) best = level;
    return best;
  }

  /** The level `k` steps from the one nearest to the current zoom, or to the running animation's target. */
  stepZoom(k: number): number {
    const levels = this.levels();
    const nearest = this.snapZoom(this.anim ? this.anim.toZoom : this.zoom);
    const index = levels.indexOf(nearest) + k;
    return levels[Math.min(levels.length - 1, Math.max(0, index))];
  }

  #clampZoom(z: number): number {
    return Math.min(MAX_ZOOM, Math.max(Math.min(this.minZoom, 1), z));
  }

  animateTo(x: number, y: number, zoom: number, now: number, duration = 400): void {
    this.anim = {
      fromX: this.x,
      fromY: this.y,
      fromZoom: this.zoom,
      toX: x,
      toY: y,
      toZoom: this.#clampZoom(zoom),
      start: now,
      duration,
    };
  }

  stop(): void {
    this.anim = null;
  }

  /** Moves the view by a drag of (dx, dy) CSS pixels. */
  panBy(dx: number, dy: number): void {
    this.stop();
    this.x -= dx / this.zoom;
    this.y -= dy / this.zoom;
    this.clamp();
  }

  /** Zooms keeping the world point under the screen point (sx, sy) where it is. */
  zoomAt(z: number, sx: number, sy: number, now: number, animate = true): void {
    const zoom = this.#clampZoom(z);
    const wx = this.x + (sx - this.viewW / 2) / this.zoom;
    const wy = this.y + (sy - this.viewH / 2) / this.zoom;
    const x = wx - (sx - this.viewW / 2) / zoom;
    const y = wy - (sy - this.viewH / 2) / zoom;
    if (animate) {
      this.animateTo(x, y, zoom, now, 160);
      return;
    }
    this.anim = null;
    this.zoom = zoom;
    this.x = x;
    this.y = y;
    this.freeZoom = true;
    this.clamp();
  }

  /** After a continuous zoom, snaps to the nearest level about the view's centre. */
  settle(now: number): void {
    if (!this.freeZoom) return;
    this.freeZoom = false;
    this.zoomAt(this.snapZoom(this.zoom), this.viewW / 2, this.viewH / 2, now, true);
  }

  update(now: number, target: { x: number; y: number } | null, dt: number): void {
    if (this.anim) {
      const a = this.anim;
      const p = a.duration > 0 ? Math.min(1, (now - a.start) / a.duration) : 1;
      const e = easeInOutCubic(Math.max(0, p));
      this.zoom = a.fromZoom + (a.toZoom - a.fromZoom) * e;
      this.x = a.fromX + (a.toX - a.fromX) * e;
      this.y = a.fromY + (a.toY - a.fromY) * e;
      if (p >= 1) this.anim = null;
    } else if (target) {
      const f = 1 - Math.exp(-6 * dt);
      this.x += (target.x - this.x) * f;
      this.y += (target.y - this.y) * f;
    }
    this.clamp();
  }

  clamp(): void {
    const hw = this.viewW / 2 / this.zoom;
    const hh = this.viewH / 2 / this.zoom;
    const b = this.bounds;
    this.x = b.w < 2 * hw ? b.x + b.w / 2 : Math.min(b.x + b.w - hw, Math.max(b.x + hw, this.x));
    this.y = b.h < 2 * hh ? b.y + b.h / 2 : Math.min(b.y + b.h - hh, Math.max(b.y + hh, this.y));
  }

  transform(): Transform {
    const scale = this.zoom * this.dpr;
    return {
      scale,
      ox: Math.round((this.viewW * this.dpr) / 2 - this.x * scale),
      oy: Math.round((this.viewH * this.dpr) / 2 - this.y * scale),
    };
  }

  /** A world point in CSS pixels of the view. */
  worldToScreen(wx: number, wy: number): { x: number; y: number } {
    const t = this.transform();
    return { x: (wx * t.scale + t.ox) / this.dpr, y: (wy * t.scale + t.oy) / this.dpr };
  }

  screenToWorld(sx: number, sy: number): { x: number; y: number } {
    const t = this.transform();
    return { x: (sx * this.dpr - t.ox) / t.scale, y: (sy * this.dpr - t.oy) / t.scale };
  }

  fitZoom(rect: Rect, pad = 24): number {
    return Math.min((Math.max(80, this.viewW) - 2 * pad) / rect.w, (Math.max(80, this.viewH) - 2 * pad) / rect.h);
  }

  /** The zoom and centre that show the whole world rectangle, with room for names above and shadows below. */
  overviewFit(world: Rect): { zoom: number; x: number; y: number } {
    const wide = { x: world.x - 8, y: world.y - 24, w: world.w + 16, h: world.h + 56 };
    const zoom = Math.min(Math.max(80, this.viewW - 32) / wide.w, Math.max(80, this.viewH - 44) / wide.h);
    return { zoom, x: wide.x + wide.w / 2, y: wide.y + wide.h / 2 };
  }

  /** Where the overview puts the camera: the fit, snapped down to a crisp level when that loses little. */
  overview(world: Rect): { zoom: number; x: number; y: number } {
    const fit = this.overviewFit(world);
    const t = Math.max(this.minZoom, fit.zoom);
    const n = this.snapZoom(t, "down");
    const zoom = Math.min(4, n >= 0.82 * t ? n : t);
    return { zoom, x: fit.x, y: fit.y - 12 / zoom };
  }
}

/** The world rectangle of a building of `columns` columns, in pixels. */
export function worldRect(columns: number): Rect {
  return { x: 0, y: 0, w: 256 * columns, h: 464 };
}

/** The bounds the camera keeps within, and the smallest zoom that still shows the whole building. */
export function cameraLimits(camera: OfficeCamera, columns: number): { bounds: Rect; minZoom: number } {
  const world = worldRect(columns);
  return {
    bounds: { x: world.x - 112, y: world.y - 96, w: world.w + 224, h: world.h + 288 },
    minZoom: Math.min(1, Math.max(0.25, camera.fitZoom(world, 16))),
  };
}
