// OfficeRenderer paints one frame of the office: the pre-rendered grounds, each area's cached floor and walls,
// the depth-sorted furniture, people, outdoor props and cars, then the icons above heads. It reads the world and
// changes it only by draining its queue of visual effects. Every call into the art is guarded: a throw draws
// nothing for that item (or a flat fill where said) and the frame goes on.

import type { OfficeArt } from "../art";
import type { Rect, Sprite } from "../art/core";
import { type ArtCanvas, type ArtContext, BufferCanvas, type CanvasFactory, domCanvasFactory } from "../art/surface";
import type { OfficeCamera } from "./camera";
import type { OfficeCharacter } from "../sim/character";
import {
  type ExteriorPlan,
  type PlotGarden,
  type Prop,
  carSprite,
  exteriorPlan,
  groundShadow,
  plotGarden,
  propSprite,
} from "../map/exterior";
import type { AreaLayout, Wall, WallItem } from "../map/layout";
import { LightingModel, prefersReducedMotion } from "./lighting";
import { type RevealFactors, RoomEffectsLayer, constructionReveal, floorTileShown, furnitureReveal } from "./overlay";
import { ParticleSystem } from "./particles";
import type { OfficeRoom } from "../sim/rooms";
import type { OfficeWorld } from "../sim/world";

/** What the renderer draws with: the art's context plus transforms, alpha, smoothing and clearing. */
export interface RenderContext extends ArtContext {
  globalAlpha: number;
  globalCompositeOperation: string;
  imageSmoothingEnabled: boolean;
  save(): void;
  restore(): void;
  setTransform(a: number, b: number, c: number, d: number, e: number, f: number): void;
  translate(x: number, y: number): void;
  clearRect(x: number, y: number, w: number, h: number): void;
  beginPath(): void;
  rect(x: number, y: number, w: number, h: number): void;
  clip(): void;
  transform(a: number, b: number, c: number, d: number, e: number, f: number): void;
}

export interface RenderCanvas {
  width: number;
  height: number;
  getContext(kind: "2d", options?: { alpha?: boolean }): unknown;
}

export interface HeadRecord {
  x: number;
  y: number;
  feetY: number;
  visible: boolean;
  bx: number;
  by: number;
  bw: number;
  bh: number;
  depth: number;
}

export interface FurnitureEntry {
  id: string;
  kind: string;
  variant?: string;
  seed: number;
  ax: number;
  ay: number;
  order: number;
  areaId: string;
  seatSpot?: string;
  states: Array<{ base: Sprite; front?: Sprite } | null | undefined>;
}

export interface WallItemEntry {
  id: string;
  kind: string;
  variant?: string;
  seed: number;
  cx: number;
  baseY: number;
  on: "face" | "south";
  order: number;
  areaId: string;
}

export interface AreaView {
  id: string;
  layout: AreaLayout;
  room: OfficeRoom | null;
  px: Rect;
  floor: ArtCanvas | null;
  walls: ArtCanvas | null;
  furniture: FurnitureEntry[];
  wallItems: WallItemEntry[];
  sign: WallItemEntry | null;
  version: number;
}

export interface Car {
  x: number;
  y: number;
  dir: 1 | -1;
  speed: number;
  variant: number;
}

interface Entity {
  k: 0 | 1 | 2 | 3 | 4;
  y: number;
  ref: unknown;
  area: AreaView | null;
  scale: number;
}

export interface IconRecord {
  x: number;
  y: number;
  name: string;
  bounce: number;
  alpha: number;
}

export interface WallArtEntry {
  id: string;
  kind: "painting" | "poster";
  image: unknown;
  tiles: number;
  variant?: string;
  framed?: unknown;
}

export interface OfficeAssets {
  wallArt: WallArtEntry[];
  signage?: unknown;
}

export interface Selection {
  agent?: string | null;
  room?: string | null;
  hover?: string | null;
}

export interface RendererOptions {
  /** The wall clock in milliseconds. */
  clock?: () => number;
  /** The random source of the cars. */
  random?: () => number;
  /** Makes the renderer's own offscreen canvases (floors, walls, grounds). */
  canvasFactory?: CanvasFactory;
  /** The hour set by the page address, or null to follow the clock. */
  hourOverride?: number | null;
  /** Whether the user prefers reduced motion (the light jumps, no confetti falls, effects spawn no particles). */
  reducedMotion?: () => boolean;
}

const FULL_REVEAL: RevealFactors = { floor: 1, walls: 1, sign: 1 };
const DARK_GREEN = [18, 40, 26] as const;

/** The lawn beyond the grounds is blitted in tiles of this size, made of the seamless 128-pixel pattern. */
const GRASS_TILE = 512;

export const MAX_ICONS = 256;
const LIVE_WALL_ITEMS = new Set(["window", "clock", "whiteboard", "tv", "elevator", "light_switch", "mirror"]);
const WALL_ORDER: Record<Wall["kind"], number> = { face: 0, south: 1, cap: 2 };
const TV_CYCLE = ["browser", "idle", "chat", "code"];

const overlaps = (a: Rect, b: Rect) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;

function guard<T>(fn: () => T): T | null {
  try {
    return fn();
  } catch {
    return null;
  }
}

export class OfficeRenderer {
  readonly canvas: RenderCanvas;
  readonly art: OfficeArt;
  readonly sim: OfficeWorld;
  readonly camera: OfficeCamera;
  readonly ctx: RenderContext;
  readonly areas = new Map<string, AreaView>();
  readonly heads = new Map<string, HeadRecord>();
  exterior: ExteriorPlan;
  shells: PlotGarden[] = [];
  shellWindows: WallItemEntry[] = [];
  base: ArtCanvas | null = null;
  baseX = 0;
  baseY = 0;
  baseCols = -1;
  layoutVersion = -1;
  assetsVersion = 0;
  builtAssetsVersion = 0;
  cars: Car[] = [];
  nextCarAt = 0;
  readonly ents: Entity[] = [];
  private readonly pool: Entity[] = [];
  date = new Date(0);
  readonly icons: IconRecord[] = [];
  iconCount = 0;
  dt = 0;
  elevatorVis: WallItemEntry[] = [];
  occupiedSlots = new Set<number>();
  hourOverride: number | null;
  readonly clock: () => number;
  assets: OfficeAssets | null = null;
  night = 0;
  clearColor = "#7fae62";
  /** The lawn beyond the grounds: a seamless tile, repeated from the grounds' corner (none without pixels). */
  grass: ArtCanvas | null = null;
  private readonly pavings = new Map<string, ArtCanvas | null>();
  readonly particles: ParticleSystem;
  readonly roomFx: RoomEffectsLayer;
  readonly lighting: LightingModel;
  private readonly random: () => number;
  private readonly factory: CanvasFactory;
  private view: Rect = { x: 0, y: 0, w: 0, h: 0 };

  constructor(
    canvas: RenderCanvas,
    art: OfficeArt,
    sim: OfficeWorld,
    camera: OfficeCamera,
    options: RendererOptions = {},
  ) {
    this.canvas = canvas;
    this.art = art;
    this.sim = sim;
    this.camera = camera;
    this.ctx = (canvas.getContext("2d", { alpha: false }) ?? canvas.getContext("2d")) as RenderContext;
    this.clock = options.clock ?? Date.now;
    this.random = options.random ?? Math.random;
    this.factory = options.canvasFactory ?? domCanvasFactory;
    this.hourOverride = options.hourOverride ?? null;
    this.exterior = exteriorPlan(sim.building.cols);
    const reducedMotion = options.reducedMotion ?? prefersReducedMotion;
    this.particles = new ParticleSystem(this.random);
    this.roomFx = new RoomEffectsLayer(sim, { canvasFactory: this.factory, random: this.random, reducedMotion });
    this.lighting = new LightingModel(art, sim, { canvasFactory: this.factory, reducedMotion });
    for (let i = 0; i < MAX_ICONS; i++) this.icons.push({ x: 0, y: 0, name: "", bounce: 0, alpha: 1 });
  }

  setAssets(assets: OfficeAssets | null): void {
    this.assets = assets;
    this.assetsVersion++;
  }

  // ── Keeping the pictures in line with the world ────────────────────────────────────────────────────────────

  sync(): void {
    const building = this.sim.building;
    const newAssets = this.builtAssetsVersion !== this.assetsVersion;
    if (building.cols !== this.baseCols || newAssets) this.buildGrounds();
    const version = building.grid.version;
    if (version !== this.layoutVersion || newAssets) {
      this.layoutVersion = version;
      const keep = new Set<string>();
      for (const layout of [...building.core, building.corridor]) {
        keep.add(layout.id);
        const view = this.areas.get(layout.id);
        if (!view || view.layout !== layout || newAssets) this.areas.set(layout.id, this.buildArea(layout, null));
      }
      const present = new Set([...this.sim.rooms.values()].filter((r) => r.present).map((r) => r.layout.id));
      for (const id of [...this.areas.keys()]) if (!keep.has(id) && !present.has(id)) this.areas.delete(id);
      this.elevatorVis = this.areas.get("core:recepcao")?.wallItems.filter((w) => w.kind === "elevator") ?? [];
    }
    this.occupiedSlots.clear();
    const present = new Set<string>();
    for (const room of this.sim.rooms.values()) {
      if (!room.present) continue;
      this.occupiedSlots.add(room.slot);
      const id = room.layout.id;
      present.add(id);
      const view = this.areas.get(id);
      if (!view || view.layout !== room.layout || view.version !== room.version || newAssets)
        this.areas.set(id, this.buildArea(room.layout, room));
      else view.room = room;
    }
    for (const [id, view] of this.areas) if (view.room && !present.has(id)) this.areas.delete(id);
    this.builtAssetsVersion = this.assetsVersion;
  }

  private drawWall(ctx: ArtContext, w: Wall): void {
    const ok = guard(() => {
      if (w.kind === "face") this.art.drawWallFace(ctx, w.x, w.y, w.w, w.style, { doorways: w.doorways });
      else if (w.kind === "south") this.art.drawSouthWall(ctx, w.x, w.y, w.w, w.style, { doorways: w.doorways });
      else this.art.drawWallTop(ctx, w.x, w.y, w.w, w.h ?? 16, w.style);
      return true;
    });
    if (!ok) {
      ctx.fillStyle = w.style.base;
      ctx.fillRect(w.x, w.y, w.w, w.kind === "face" ? 32 : w.kind === "south" ? 16 : (w.h ?? 16));
    }
  }

  private offscreen(w: number, h: number): { canvas: ArtCanvas; ctx: RenderContext } | null {
    const canvas = guard(() => this.factory(Math.max(1, Math.round(w)), Math.max(1, Math.round(h))));
    const ctx = canvas ? (canvas.getContext("2d") as RenderContext | null) : null;
    if (!canvas || !ctx) return null;
    ctx.imageSmoothingEnabled = false;
    return { canvas, ctx };
  }

  private buildGrounds(): void {
    const cols = this.sim.building.cols;
    this.baseCols = cols;
    this.exterior = exteriorPlan(cols);
    const b = this.exterior.bounds;
    this.baseX = b.x * 16;
    this.baseY = b.y * 16;
    const made = this.offscreen(b.w * 16, b.h * 16);
    this.shells = [];
    this.shellWindows = [];
    for (let column = 2; column < cols; column++) {
      for (const side of [0, 1]) this.shells.push(plotGarden((column - 2) * 2 + side, column === cols - 1));
    }
    for (const g of this.shells) {
      for (const w of g.windows) {
        this.shellWindows.push({
          id: w.id,
          kind: w.kind,
          seed: this.art.hash32(w.id),
          cx: w.cx,
          baseY: w.baseY,
          on: "face",
          order: 0,
          areaId: "shell:" + g.slot,
        });
      }
    }
    if (!made) {
      this.base = null;
      return;
    }
    const { canvas, ctx } = made;
    ctx.translate(-this.baseX, -this.baseY);
    for (const f of this.exterior.floors) {
      if (!guard(() => (this.art.drawFloor(ctx, f.kind, f.x, f.y, f.w, f.h, { seed: f.seed }), true))) {
        ctx.fillStyle = "#9fc77f";
        ctx.fillRect(f.x, f.y, f.w, f.h);
      }
    }
    ctx.fillStyle = "rgba(255,236,170,0.75)";
    const lineY = this.exterior.streetY + Math.round(this.exterior.streetH / 2) - 1;
    for (let x = this.baseX + 4; x < this.baseX + b.w * 16; x += 24) ctx.fillRect(x, lineY, 12, 2);
    for (const g of this.shells) {
      for (const f of g.floors) guard(() => this.art.drawFloor(ctx, f.kind, f.x, f.y, f.w, f.h, { seed: f.seed }));
      for (const w of g.walls) this.drawWall(ctx, w);
    }
    // A little less saturated than the art, so that the building stands out.
    ctx.save();
    ctx.globalCompositeOperation = "saturation";
    ctx.fillStyle = "rgba(128,128,128,0.16)";
    ctx.fillRect(this.baseX, this.baseY, b.w * 16, b.h * 16);
    ctx.restore();
    this.makeGrass();
    // The corridor's west entrance: a slatted panel.
    ctx.fillStyle = "#3f4652";
    ctx.fillRect(-28, 212, 24, 40);
    ctx.fillStyle = "#596170";
    ctx.fillRect(-26, 214, 20, 36);
    ctx.fillStyle = "#4b525f";
    for (let y = 216; y <= 246; y += 3) ctx.fillRect(-26, y, 20, 1);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    this.edgeShade(ctx, cols);
    this.base = canvas;
  }

  /**
   * The lawn beyond the grounds: the grounds' top-left 64 × 64 pixels mirrored into a seamless 128 × 128 tile,
   * toned towards its own average and a dark green. The clear colour is 0.8 of that average and 0.2 of the green.
   * The corner is painted again in memory rather than read back from the grounds' canvas (the page never reads
   * pixels back from a canvas), and the tile is repeated into one larger canvas that frames blit like any other
   * picture. When the corner cannot be painted there is no lawn and the clear colour is a flat green.
   */
  private makeGrass(): void {
    this.grass = null;
    this.clearColor = "#6f9a5a";
    const corner = guard(() => {
      const canvas = new BufferCanvas(64, 64);
      const ctx = canvas.getContext("2d")!;
      ctx.translate(-this.baseX, -this.baseY);
      const area = { x: this.baseX, y: this.baseY, w: 64, h: 64 };
      for (const f of this.exterior.floors) {
        const x = Math.max(f.x, area.x);
        const y = Math.max(f.y, area.y);
        const w = Math.min(f.x + f.w, area.x + 64) - x;
        const h = Math.min(f.y + f.h, area.y + 64) - y;
        if (w <= 0 || h <= 0) continue;
        if (!guard(() => (this.art.drawFloor(ctx, f.kind, x, y, w, h, { seed: f.seed }), true))) {
          ctx.fillStyle = "#9fc77f";
          ctx.fillRect(x, y, w, h);
        }
      }
      ctx.globalCompositeOperation = "saturation";
      ctx.fillStyle = "rgba(128,128,128,0.16)";
      ctx.fillRect(area.x, area.y, 64, 64);
      return ctx.getImageData(0, 0, 64, 64).data;
    });
    if (!corner || corner.length < 64 * 64 * 4) return;
    const sum = [0, 0, 0];
    for (let i = 0; i < corner.length; i += 4) for (let k = 0; k < 3; k++) sum[k] += corner[i + k];
    const avg = sum.map((v) => v / (64 * 64));
    this.clearColor = `rgb(${avg.map((v, k) => Math.round(0.8 * v + 0.2 * DARK_GREEN[k])).join(",")})`;
    const lawn = this.offscreen(GRASS_TILE, GRASS_TILE);
    const image = lawn ? guard(() => lawn.ctx.createImageData(GRASS_TILE, GRASS_TILE)) : null;
    if (!lawn || !image) return;
    // 0.6 of the average over the mirrored corner, then the dark green at 0.2 over that.
    const tone = (v: number, k: number) => Math.round((v * 0.4 + avg[k] * 0.6) * 0.8 + DARK_GREEN[k] * 0.2);
    for (let y = 0; y < GRASS_TILE; y++) {
      const ty = y % 128;
      const sy = ty < 64 ? ty : 127 - ty;
      for (let x = 0; x < GRASS_TILE; x++) {
        const tx = x % 128;
        const sx = tx < 64 ? tx : 127 - tx;
        const i = (sy * 64 + sx) * 4;
        const o = (y * GRASS_TILE + x) * 4;
        for (let k = 0; k < 3; k++) image.data[o + k] = tone(corner[i + k], k);
        image.data[o + 3] = 255;
      }
    }
    if (guard(() => (lawn.ctx.putImageData(image, 0, 0), true))) this.grass = lawn.canvas;
  }

  /** The world darkens smoothly towards the grounds' rim: one pixel per tile, stretched over the grounds. */
  private edgeShade(ctx: RenderContext, cols: number): void {
    const b = this.exterior.bounds;
    const made = this.offscreen(b.w, b.h);
    if (!made) return;
    const W = 16 * cols;
    const smooth = (v: number) => {
      const t = Math.min(1, Math.max(0, v));
      return t * t * (3 - 2 * t);
    };
    for (let ty = 0; ty < b.h; ty++) {
      for (let tx = 0; tx < b.w; tx++) {
        const x = b.x + tx + 0.5;
        const y = b.y + ty + 0.5;
        let h = 0;
        if (x < 0) h = smooth((-x - 6) / (-b.x - 6));
        else if (x > W) h = smooth((x - W - 6) / (b.x + b.w - W - 6));
        let v = 0;
        if (y < -5) v = smooth((-5 - y) / (-5 - b.y));
        else if (y > 29 + 12) v = smooth((y - 41) / (b.y + b.h - 41));
        const a = 0.2 * Math.max(h, v);
        if (a <= 0) continue;
        made.ctx.fillStyle = `rgba(18,40,26,${a})`;
        made.ctx.fillRect(tx, ty, 1, 1);
      }
    }
    ctx.save();
    ctx.imageSmoothingEnabled = true;
    ctx.drawImage(made.canvas, 0, 0, b.w, b.h, 0, 0, b.w * 16, b.h * 16);
    ctx.restore();
    ctx.imageSmoothingEnabled = false;
  }

  private buildArea(layout: AreaLayout, room: OfficeRoom | null): AreaView {
    const px = { x: layout.rect.x * 16, y: layout.rect.y * 16, w: layout.rect.w * 16, h: layout.rect.h * 16 };
    const view: AreaView = {
      id: layout.id,
      layout,
      room,
      px,
      floor: null,
      walls: null,
      furniture: [],
      wallItems: [],
      sign: null,
      version: room?.version ?? 0,
    };
    const floor = this.offscreen(px.w, px.h);
    if (floor) {
      const { ctx } = floor;
      ctx.translate(-px.x, -px.y);
      for (const f of layout.floors) {
        if (!guard(() => (this.art.drawFloor(ctx, f.kind, f.x, f.y, f.w, f.h, { seed: f.seed }), true))) {
          ctx.fillStyle = "#d9dde2";
          ctx.fillRect(f.x, f.y, f.w, f.h);
        }
      }
      if (layout.floorTint && /^#[0-9a-fA-F]{6}$/.test(layout.floorTint)) {
        // The carpet's colour at a tenth of its strength, multiplied in: 255 + (c - 255) × 0.1 per channel.
        const n = parseInt(layout.floorTint.slice(1), 16);
        const tint = [16, 8, 0].map((sh) => Math.round(255 + (((n >> sh) & 255) - 255) * 0.1));
        ctx.save();
        ctx.globalCompositeOperation = "multiply";
        ctx.fillStyle = `rgb(${tint.join(",")})`;
        ctx.fillRect(px.x, px.y, px.w, px.h);
        ctx.restore();
      }
      for (const rug of layout.rugs) {
        if (!guard(() => (this.art.drawRug(ctx, rug.x, rug.y, rug.w, rug.h, rug.color, rug.seed), true))) {
          ctx.fillStyle = rug.color;
          ctx.fillRect(rug.x, rug.y, rug.w, rug.h);
        }
      }
      view.floor = floor.canvas;
    }
    const walls = this.offscreen(px.w, px.h + 16);
    if (walls) {
      const { ctx } = walls;
      ctx.translate(-px.x, -(px.y - 16));
      for (const w of [...layout.walls].sort((a, b) => WALL_ORDER[a.kind] - WALL_ORDER[b.kind])) this.drawWall(ctx, w);
      view.walls = walls.canvas;
    }
    for (const item of layout.wallItems) {
      const entry: WallItemEntry = {
        id: item.id,
        kind: item.kind,
        variant: item.variant,
        seed: this.art.hash32(item.id),
        cx: item.cx,
        baseY: item.baseY,
        on: item.on,
        order: item.order,
        areaId: layout.id,
      };
      if (item.kind === "sign") view.sign = entry;
      else if (LIVE_WALL_ITEMS.has(item.kind)) view.wallItems.push(entry);
      else if (walls) this.bakeWallItem(walls.ctx, item, entry.seed);
    }
    view.wallItems.sort((a, b) => a.order - b.order);
    const seatOf = new Map<string, string>();
    for (const s of layout.spots) if (s.deskId) seatOf.set(s.deskId, s.id);
    for (const f of layout.furniture) {
      const e = this.art.FURNITURE[f.kind];
      const w = e?.footprint.w ?? 1;
      const h = e?.footprint.h ?? 1;
      view.furniture.push({
        id: f.id,
        kind: f.kind,
        variant: f.variant,
        seed: this.art.hash32(f.id),
        ax: (f.tx + w / 2) * 16 + (f.dx ?? 0),
        ay: (f.ty + h) * 16 + (f.dy ?? 0),
        order: f.order,
        areaId: layout.id,
        seatSpot: seatOf.get(f.id),
        states: [],
      });
    }
    return view;
  }

  /** A baked wall item; with wall art present, a poster or painting shows one of the manifest's pictures. */
  private bakeWallItem(ctx: RenderContext, item: WallItem, seed: number): void {
    const art = this.assets?.wallArt ?? [];
    const kind = item.kind;
    if ((kind === "poster" || kind === "painting") && art.length) {
      const tiles = kind === "poster" ? 1 : 2;
      let pool = art.filter((a) => a.kind === kind && a.tiles === tiles);
      if (kind === "poster" && pool.some((a) => a.variant === item.variant))
        pool = pool.filter((a) => a.variant === item.variant);
      const pick = pool.length ? pool[seed % pool.length] : null;
      const img = pick
        ? ((item.on === "face" ? (pick.framed ?? (kind === "poster" ? pick.image : null)) : null) as {
            width: number;
            height: number;
          } | null)
        : null;
      if (pick && img && item.on === "face") {
        const x = Math.round(item.cx - img.width / 2);
        const y = item.baseY - 28;
        ctx.fillStyle = "rgba(30,34,52,0.16)";
        ctx.fillRect(x + img.width, y + 1, 1, img.height);
        ctx.fillRect(x + 1, y + img.height, img.width, 1);
        guard(() => ctx.drawImage(img, 0, 0, img.width, img.height, x, y, img.width, img.height));
        return;
      }
      const sprite = guard(() => this.art.furnitureSprites(kind, item.variant, 0, { seed }).base);
      if (!sprite) return;
      const p = this.placeWallSprite(ctx, sprite, item);
      const image = pick?.image as { width: number; height: number } | undefined;
      if (kind === "painting" && image) {
        const r =
          sprite.rects?.art ??
          (sprite.bounds
            ? { x: sprite.bounds.x + 2, y: sprite.bounds.y + 2, w: sprite.bounds.w - 4, h: sprite.bounds.h - 4 }
            : null);
        if (r) {
          const w = Math.min(r.w, image.width);
          const h = Math.min(r.h, image.height);
          const sx = Math.floor((image.width - w) / 2);
          const sy = Math.floor((image.height - h) / 2);
          guard(() =>
            ctx.drawImage(
              image,
              sx,
              sy,
              w,
              h,
              p.x + r.x + Math.floor((r.w - w) / 2),
              p.y + r.y + Math.floor((r.h - h) / 2),
              w,
              h,
            ),
          );
        }
      }
      return;
    }
    const sprite = guard(() => this.art.furnitureSprites(kind, item.variant, 0, { seed }).base);
    if (sprite) this.placeWallSprite(ctx, sprite, item);
  }

  /** A wall sprite: its anchor on (cx, baseY) on a face wall; its opaque bounds centred on (cx, baseY - 7) on a south wall. */
  private wallSpritePos(
    sprite: Sprite,
    item: { cx: number; baseY: number; on: "face" | "south" },
  ): { x: number; y: number } {
    if (item.on === "south") {
      const b = sprite.bounds ?? { x: 0, y: 0, w: sprite.canvas.width, h: sprite.canvas.height };
      return { x: Math.round(item.cx - b.x - b.w / 2), y: Math.round(item.baseY - 7 - b.y - b.h / 2) };
    }
    return { x: Math.round(item.cx - sprite.ax), y: Math.round(item.baseY - sprite.ay) };
  }

  private placeWallSprite(
    ctx: ArtContext,
    sprite: Sprite,
    item: { cx: number; baseY: number; on: "face" | "south" },
    dy = 0,
  ): { x: number; y: number } {
    const p = this.wallSpritePos(sprite, item);
    this.blit(ctx, sprite, p.x, p.y + dy);
    return { x: p.x, y: p.y + dy };
  }

  private blit(ctx: ArtContext, sprite: Sprite, x: number, y: number, scale = 1, ax = 0, ay = 0): void {
    const c = sprite.canvas;
    if (scale === 1) ctx.drawImage(c, 0, 0, c.width, c.height, Math.round(x), Math.round(y), c.width, c.height);
    else
      ctx.drawImage(
        c,
        0,
        0,
        c.width,
        c.height,
        ax + (x - ax) * scale,
        ay + (y - ay) * scale,
        c.width * scale,
        c.height * scale,
      );
  }

  roomInSlot(slot: number): OfficeRoom | null {
    for (const room of this.sim.rooms.values()) if (room.present && room.slot === slot) return room;
    return null;
  }

  private signSprite(view: AreaView): Sprite | null {
    if (!view.sign) return null;
    const sign = view.sign;
    return guard(() => this.art.furnitureSprites("sign", sign.variant, 0, { seed: sign.seed }).base);
  }

  signRect(view: AreaView): Rect | null {
    if (view.id === "core:recepcao" && !view.room && this.assets?.signage) return null;
    const sprite = this.signSprite(view);
    if (!sprite || !view.sign) return null;
    const p = this.wallSpritePos(sprite, view.sign);
    const r =
      sprite.rects?.sign ??
      (sprite.bounds
        ? { x: sprite.bounds.x + 3, y: sprite.bounds.y + 3, w: sprite.bounds.w - 6, h: sprite.bounds.h - 6 }
        : null);
    return r ? { x: p.x + r.x, y: p.y + r.y, w: r.w, h: r.h } : null;
  }

  signIsDark(view: AreaView): boolean {
    const sprite = this.signSprite(view);
    return (sprite?.rectLuma?.sign ?? 255) < 120;
  }

  /** Whether particles are still in the air, which keeps the engine's loop awake. */
  animating(): boolean {
    return this.particles.count > 0;
  }

  pruneHeads(): void {
    for (const id of [...this.heads.keys()]) if (!this.sim.chars.has(id)) this.heads.delete(id);
  }

  // ── One frame ──────────────────────────────────────────────────────────────────────────────────────────────

  frame(now: number, dt: number, options: unknown, selection: Selection = {}): void {
    this.date = new Date(this.clock());
    this.dt = dt;
    this.updateCars(now, dt);
    this.clearAndAim();
    this.drawGrounds();
    const hour = this.lightHour(now, options);
    this.drawShellWindows(now, hour);
    this.drawAreas(now, hour);
    this.stage(() => this.roomFx.drawFloor(this.ctx, this.view, now));
    this.drawEntities(now, dt, selection);
    this.drawLights(now, dt);
    this.drawIcons();
  }

  /** Clears the canvas and sets the camera's transform and the view it sees. */
  private clearAndAim(): void {
    const ctx = this.ctx;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.imageSmoothingEnabled = false;
    ctx.globalAlpha = 1;
    ctx.fillStyle = this.clearColor;
    ctx.fillRect(0, 0, this.canvas.width, this.canvas.height);
    const t = this.camera.transform();
    ctx.setTransform(t.scale, 0, 0, t.scale, t.ox, t.oy);
    this.view = {
      x: -t.ox / t.scale,
      y: -t.oy / t.scale,
      w: this.canvas.width / t.scale,
      h: this.canvas.height / t.scale,
    };
  }

  /** The lawn where the view reaches beyond the grounds, then the visible part of the grounds. */
  private drawGrounds(): void {
    const { x: x0, y: y0, w, h } = this.view;
    const gw = this.exterior.bounds.w * 16;
    const gh = this.exterior.bounds.h * 16;
    const beyond = x0 < this.baseX || y0 < this.baseY || x0 + w > this.baseX + gw || y0 + h > this.baseY + gh;
    if (beyond && this.grass) this.drawLawn(this.grass, gw, gh);
    if (!this.base) return;
    // Only the visible part of the grounds, with a pixel of margin.
    const sx = Math.max(0, Math.floor(x0 - this.baseX) - 1);
    const sy = Math.max(0, Math.floor(y0 - this.baseY) - 1);
    const ex = Math.min(this.base.width, Math.ceil(x0 + w - this.baseX) + 3);
    const ey = Math.min(this.base.height, Math.ceil(y0 + h - this.baseY) + 3);
    if (ex > sx && ey > sy)
      this.ctx.drawImage(this.base, sx, sy, ex - sx, ey - sy, this.baseX + sx, this.baseY + sy, ex - sx, ey - sy);
  }

  /** Updates the lighting and answers the hour it shows; wall clocks agree with it. */
  private lightHour(now: number, options: unknown): number {
    if (this.hourOverride !== null) {
      const h = Math.floor(this.hourOverride);
      const d = new Date(this.date.getTime());
      d.setHours(h, Math.floor((this.hourOverride - h) * 60), 0, 0);
      this.date = d;
    }
    return (
      guard(() => this.lighting.update(now, options, this.hourOverride, this.date)) ??
      this.date.getHours() + this.date.getMinutes() / 60 + this.date.getSeconds() / 3600
    );
  }

  /** The windows of the building's shell over slots whose room is not ready. */
  private drawShellWindows(now: number, hour: number): void {
    for (const w of this.shellWindows) {
      const slot = Number(w.areaId.slice(6));
      const room = this.roomInSlot(slot);
      if (room && room.phase === "ready") continue;
      if (!overlaps({ x: w.cx - 24, y: w.baseY - 40, w: 48, h: 44 }, this.view)) continue;
      this.drawLiveWallItem(w, null, now, hour, 0);
    }
  }

  /** The visible areas' floors, then their walls. */
  private drawAreas(now: number, hour: number): void {
    const views = [...this.areas.values()].filter((v) =>
      overlaps({ x: v.px.x, y: v.px.y - 16, w: v.px.w, h: v.px.h + 16 }, this.view),
    );
    for (const v of views) this.drawFloorOf(v, this.reveal(v, now).floor);
    for (const v of views) this.drawWallsOf(v, now, hour);
  }

  /** Walls fade in and settle into place; the sign drops in last. */
  private drawWallsOf(v: AreaView, now: number, hour: number): void {
    const ctx = this.ctx;
    const r = this.reveal(v, now);
    if (r.walls <= 0) return;
    const dy = Math.round((1 - r.walls) * 10);
    ctx.globalAlpha = r.walls;
    if (v.walls)
      ctx.drawImage(
        v.walls,
        0,
        0,
        v.walls.width,
        v.walls.height,
        v.px.x,
        v.px.y - 16 + dy,
        v.walls.width,
        v.walls.height,
      );
    for (const item of v.wallItems) this.drawLiveWallItem(item, v, now, hour, dy);
    ctx.globalAlpha = 1;
    if (r.sign <= 0 || !v.sign) return;
    ctx.globalAlpha = r.sign;
    this.drawSignOf(v, Math.round((1 - r.sign) * 18));
    ctx.globalAlpha = 1;
  }

  /** An area's sign, `lift` pixels above its place: the reception's own signage when there is one. */
  private drawSignOf(v: AreaView, lift: number): void {
    const ctx = this.ctx;
    const signage =
      v.id === "core:recepcao" && !v.room
        ? (this.assets?.signage as { width: number; height: number } | undefined)
        : undefined;
    if (!signage) {
      const sign = this.signSprite(v);
      if (sign) this.placeWallSprite(ctx, sign, v.sign!, -lift);
      return;
    }
    const k = Math.min(80 / signage.width, 24 / signage.height);
    const scale = k >= 1 ? Math.floor(k) : k;
    const w = signage.width * scale;
    const h = signage.height * scale;
    ctx.imageSmoothingEnabled = scale < 1;
    guard(() =>
      ctx.drawImage(
        signage,
        0,
        0,
        signage.width,
        signage.height,
        Math.round(v.sign!.cx - w / 2),
        Math.round(v.sign!.baseY - 8 - h) - lift,
        w,
        h,
      ),
    );
    ctx.imageSmoothingEnabled = false;
  }

  /** Characters and furniture in depth order, then the effects and particles among them. */
  private drawEntities(now: number, dt: number, selection: Selection): void {
    const { x: x0, y: y0, w, h } = this.view;
    this.collect(now);
    this.ents.sort((a, b) => a.y - b.y || a.k - b.k);
    this.iconCount = 0;
    for (const e of this.ents) this.drawEntity(e, now, selection);
    this.drawPingPong(now);
    this.drainEffects(now);
    guard(() => this.roomFx.emit(this.particles, this.view, now, dt));
    this.particles.update(dt);
    this.stage(() => this.particles.draw(this.ctx, x0, y0, x0 + w, y0 + h, now));
  }

  private drawLights(now: number, dt: number): void {
    const ctx = this.ctx;
    this.night = this.lighting.night;
    this.stage(() => this.lighting.drawAmbient(ctx, this, this.view, now, dt));
    this.shadeRooms(now);
    this.stage(() => this.lighting.drawGlows(ctx, this, this.view, now));
    this.stage(() => this.roomFx.drawLights(ctx, this.view, now));
  }

  /** The icons the entities queued, over everything. */
  private drawIcons(): void {
    const ctx = this.ctx;
    for (let i = 0; i < this.iconCount; i++) {
      const icon = this.icons[i];
      const sprite = guard(() => this.art.iconSprite(icon.name));
      if (!sprite) continue;
      ctx.globalAlpha = icon.alpha;
      this.blit(ctx, sprite, Math.round(icon.x - sprite.ax), Math.round(icon.y - sprite.ay - icon.bounce));
      ctx.globalAlpha = 1;
    }
  }

  /** The lawn over the view where it reaches beyond the grounds, tiled from the grounds' corner. */
  private drawLawn(grass: ArtCanvas, gw: number, gh: number): void {
    const v = this.view;
    const T = GRASS_TILE;
    const fx = this.baseX + Math.floor((v.x - this.baseX) / T) * T;
    const fy = this.baseY + Math.floor((v.y - this.baseY) / T) * T;
    const grounds = { x: this.baseX, y: this.baseY, w: gw, h: gh };
    for (let y = fy; y < v.y + v.h; y += T) {
      for (let x = fx; x < v.x + v.w; x += T) {
        // Tiles wholly under the grounds are covered by them anyway.
        if (x >= grounds.x && y >= grounds.y && x + T <= grounds.x + gw && y + T <= grounds.y + gh) continue;
        this.ctx.drawImage(grass, 0, 0, T, T, x, y, T, T);
      }
    }
  }

  /** A stage drawn by another module: its state changes stay inside, and a throw only loses that stage. */
  private stage(draw: () => void): void {
    const ctx = this.ctx;
    ctx.save();
    guard(draw);
    ctx.restore();
    ctx.globalAlpha = 1;
    ctx.globalCompositeOperation = "source-over";
  }

  /** How much of an area shows: a room being built or dismantled shows part of it, every other area all. */
  reveal(view: AreaView, now: number): RevealFactors {
    const room = view.room;
    if (!room || (room.phase !== "building" && room.phase !== "dismantling")) return FULL_REVEAL;
    return guard(() => constructionReveal(room, now)) ?? FULL_REVEAL;
  }

  /** An area's floor: whole, or while a room is built only the tiles laid so far, diagonally from the top-left. */
  private drawFloorOf(v: AreaView, factor: number): void {
    const floor = v.floor;
    if (!floor || factor <= 0) return;
    if (factor >= 1) {
      this.ctx.drawImage(floor, 0, 0, floor.width, floor.height, v.px.x, v.px.y, v.px.w, v.px.h);
      return;
    }
    const tw = Math.ceil(v.px.w / 16);
    const th = Math.ceil(v.px.h / 16);
    for (let j = 0; j < th; j++) {
      for (let i = 0; i < tw; i++) {
        if (!floorTileShown(i, j, tw, th, factor)) continue;
        this.ctx.drawImage(floor, i * 16, j * 16, 16, 16, v.px.x + i * 16, v.px.y + j * 16, 16, 16);
      }
    }
  }

  private drawLiveWallItem(item: WallItemEntry, view: AreaView | null, now: number, hour: number, dy: number): void {
    const ctx = this.ctx;
    let variant = item.variant;
    let state = 0;
    if (item.kind === "elevator") {
      const index = this.elevatorVis.indexOf(item);
      state = index >= 0 ? (this.sim.elevators[index]?.state ?? 0) : 0;
    }
    if (item.kind === "light_switch") variant = !view?.room || view.room.lightOn ? "on" : "off";
    const sprite = guard(() => this.art.furnitureSprites(item.kind, variant, state, { seed: item.seed }).base);
    if (!sprite) return;
    // The walls' own fade while a room is built.
    const alpha = ctx.globalAlpha;
    const p = this.wallSpritePos(sprite, item);
    p.y += dy;
    const rect = (name: string, inset = 2): Rect | null => {
      const r = sprite.rects?.[name];
      if (r) return { x: p.x + r.x, y: p.y + r.y, w: r.w, h: r.h };
      const b = sprite.bounds;
      return b ? { x: p.x + b.x + inset, y: p.y + b.y + inset, w: b.w - 2 * inset, h: b.h - 2 * inset } : null;
    };
    if (item.kind === "window") {
      const glass = rect("glass");
      if (glass) guard(() => this.art.drawWindowView(ctx, glass, hour, now, item.seed));
    }
    this.blit(ctx, sprite, p.x, p.y);
    if (item.kind === "clock") {
      const face = sprite.rects?.face;
      if (face)
        guard(() => this.art.drawClock(ctx, { x: p.x + face.x, y: p.y + face.y, w: face.w, h: face.h }, this.date));
    } else if (item.kind === "whiteboard") {
      const board = sprite.rects?.board;
      if (board)
        guard(() =>
          this.art.drawBoard(
            ctx,
            { x: p.x + board.x, y: p.y + board.y, w: board.w, h: board.h },
            view?.room?.board ?? [],
            now,
          ),
        );
    } else if (item.kind === "tv") {
      const tv = sprite.rects?.tv;
      if (tv) {
        const live = guard(() => this.sim.social.tvScreen());
        const mode = live ? live.mode : TV_CYCLE[Math.floor(now / 9000) % 4];
        guard(() =>
          this.art.drawScreen(
            ctx,
            { x: p.x + tv.x, y: p.y + tv.y, w: tv.w, h: tv.h },
            mode,
            now,
            live ? live.seed : item.seed,
          ),
        );
      }
    } else if (item.kind === "mirror") {
      const glass = sprite.rects?.glass;
      if (glass) {
        this.drawReflection(item, { x: p.x + glass.x, y: p.y + glass.y, w: glass.w, h: glass.h }, alpha);
        ctx.globalAlpha = 0.28 * alpha;
        ctx.fillStyle = "#cfe6f2";
        ctx.fillRect(p.x + glass.x, p.y + glass.y, glass.w, glass.h);
        ctx.globalAlpha = alpha;
      }
    }
  }

  /**
   * The first standing character facing the mirror just below it, seen facing the viewer: grooming with its
   * item, else standing; drawn through the glass only (the sprite's source rectangle is cut to it).
   */
  private drawReflection(item: WallItemEntry, glass: Rect, alpha: number): void {
    const ctx = this.ctx;
    for (const c of this.sim.chars.values()) {
      if (c.inside || c.alpha < 0.5 || c.dir !== "up" || c.seated) continue;
      if (Math.abs(c.x - item.cx) > 5) continue;
      const below = c.y - item.baseY;
      if (below < 14 || below > 30) continue;
      const grooming = c.pose === "groom";
      const pose = grooming ? "groom" : "stand";
      const frame =
        Math.floor(c.animT / Math.max(30, this.art.poseFrameDuration(pose))) %
        Math.max(1, this.art.poseFrameCount(pose));
      const sprite = guard(() =>
        this.art.characterSprite({
          appearance: c.appearance,
          dir: "down",
          pose,
          frame,
          held: grooming ? c.held : "none",
          seated: false,
        }),
      );
      if (!sprite) return;
      const x = Math.round(glass.x + glass.w / 2 - sprite.ax);
      const y = glass.y - 6;
      const sx = Math.max(0, glass.x - x);
      const sy = Math.max(0, glass.y - y);
      const ex = Math.min(sprite.canvas.width, glass.x + glass.w - x);
      const ey = Math.min(sprite.canvas.height, glass.y + glass.h - y);
      if (ex <= sx || ey <= sy) return;
      ctx.globalAlpha = 0.8 * c.alpha * alpha;
      ctx.drawImage(sprite.canvas, sx, sy, ex - sx, ey - sy, x + sx, y + sy, ex - sx, ey - sy);
      ctx.globalAlpha = alpha;
      return;
    }
  }

  private entity(k: Entity["k"], y: number, ref: unknown, area: AreaView | null, scale = 1): void {
    const e = this.pool.pop() ?? { k, y, ref, area, scale };
    e.k = k;
    e.y = y;
    e.ref = ref;
    e.area = area;
    e.scale = scale;
    this.ents.push(e);
  }

  private pair(f: FurnitureEntry, state: number) {
    if (f.states[state] === undefined)
      f.states[state] = guard(() => this.art.furnitureSprites(f.kind, f.variant, state, { seed: f.seed }));
    return f.states[state] ?? null;
  }

  private furnitureState(f: FurnitureEntry, now: number): number {
    if (f.kind === "coffee_machine") return (this.sim.machineUntil.get(f.id) ?? 0) > now ? 1 : 0;
    if (f.kind === "toilet_stall") return this.sim.stallBusy.has(f.id) ? 1 : 0;
    return 0;
  }

  private collect(now: number): void {
    for (const e of this.ents) this.pool.push(e);
    this.ents.length = 0;
    for (const v of this.areas.values()) {
      if (!overlaps({ x: v.px.x - 16, y: v.px.y - 48, w: v.px.w + 32, h: v.px.h + 64 }, this.view)) continue;
      const room = v.room;
      const building = !!room && (room.phase === "building" || room.phase === "dismantling");
      for (const f of v.furniture) {
        // Furniture pops in by its build order while a room is built, and shrinks away while it is dismantled.
        const scale = building ? (guard(() => furnitureReveal(room!, now, f.order)) ?? 1) : 1;
        if (scale <= 0.01) continue;
        if (!overlaps({ x: f.ax - 48, y: f.ay - 64, w: 96, h: 68 }, this.view)) continue;
        const pair = this.pair(f, this.furnitureState(f, now));
        if (!pair) continue;
        this.entity(0, f.ay, f, v, scale);
        if (pair.front) this.entity(1, f.ay + 0.5, f, v, scale);
      }
    }
    for (const c of this.sim.chars.values()) {
      let head = this.heads.get(c.id);
      if (!head) {
        head = {
          x: c.x,
          y: c.y - 26,
          feetY: c.y,
          visible: false,
          bx: c.x - 7,
          by: c.y - 26,
          bw: 14,
          bh: 26,
          depth: c.y,
        };
        this.heads.set(c.id, head);
      }
      head.visible = false;
      if (c.inside || c.alpha <= 0.01 || now < c.hiddenUntil) continue;
      if (!overlaps({ x: c.x - 24, y: c.y - 48, w: 48, h: 56 }, this.view)) {
        head.x = c.x;
        head.y = c.y - 26;
        head.feetY = c.y;
        continue;
      }
      this.entity(2, c.sortY ?? c.y, c, null);
    }
    const propInView = (p: Prop) => overlaps({ x: p.x - 24, y: p.y - 56, w: 48, h: 60 }, this.view);
    for (const p of this.exterior.props) {
      if (!propInView(p)) continue;
      let scale = 1;
      if (p.whenRoom !== undefined) {
        const room = this.roomInSlot(p.whenRoom);
        if (!room) continue;
        const pr = room.progress(now);
        if (room.phase === "building") scale = Math.min(1, 3 * pr);
        else if (room.phase === "dismantling") scale = 1 - Math.min(1, Math.max(0, (pr - 0.75) * 4));
      }
      if (scale < 0.02) continue;
      this.entity(3, p.y, p, null, scale);
    }
    for (const g of this.shells) {
      const room = this.roomInSlot(g.slot);
      let scale = 1;
      if (room) {
        const pr = room.progress(now);
        if (room.phase === "building") scale = 1 - Math.min(1, 3 * pr);
        else if (room.phase === "dismantling") scale = Math.min(1, Math.max(0, (pr - 0.75) * 4));
        else continue;
      }
      if (scale < 0.02) continue;
      for (const p of g.props) if (propInView(p)) this.entity(3, p.y, p, null, scale);
    }
    for (const car of this.cars)
      if (overlaps({ x: car.x - 24, y: car.y - 24, w: 48, h: 28 }, this.view)) this.entity(4, car.y, car, null);
  }

  private drawEntity(e: Entity, now: number, selection: Selection): void {
    const ctx = this.ctx;
    switch (e.k) {
      case 0:
      case 1: {
        const f = e.ref as FurnitureEntry;
        const state = this.furnitureState(f, now);
        const pair = this.pair(f, state);
        const sprite = e.k === 0 ? pair?.base : pair?.front;
        if (!sprite) return;
        const x = Math.round(f.ax - sprite.ax);
        const y = Math.round(f.ay - sprite.ay);
        if (e.scale !== 1) {
          // Scaled about its anchor; a piece still growing carries no screen, steam or game.
          this.blit(ctx, sprite, x, y, e.scale, f.ax, f.ay);
          return;
        }
        this.blit(ctx, sprite, x, y);
        if (e.k !== 0) return;
        if (f.kind === "desk" && sprite.rects?.screen) {
          const r = sprite.rects.screen;
          guard(() =>
            this.art.drawScreen(
              ctx,
              { x: x + r.x, y: y + r.y, w: r.w, h: r.h },
              this.deskMode(f, e.area, now),
              now,
              f.seed,
            ),
          );
        } else if (f.kind === "coffee_machine" && state === 1) {
          const top = y + (sprite.bounds?.y ?? 0);
          for (let i = 0; i < 3; i++) {
            const p = (((now / 900 + i / 3 + (f.seed % 7) / 7) % 1) + 1) % 1;
            ctx.globalAlpha = 0.75 * (1 - p);
            ctx.fillStyle = "#ffffff";
            ctx.fillRect(
              Math.round(f.ax - 1 + 1.5 * Math.sin(6 * p + 2 * i) + (i - 1)),
              Math.round(top + 2 - 9 * p),
              1,
              2,
            );
          }
          ctx.globalAlpha = 1;
        } else if (f.kind === "arcade" && sprite.rects?.screen) {
          const seed = guard(() => this.sim.social.arcadeSeed());
          const r = sprite.rects.screen;
          if (seed !== null && seed !== undefined)
            guard(() => this.art.drawScreen(ctx, { x: x + r.x, y: y + r.y, w: r.w, h: r.h }, "game", now, seed));
        }
        return;
      }
      case 2:
        this.drawCharacter(e.ref as OfficeCharacter, now, selection);
        return;
      case 3: {
        const p = e.ref as Prop;
        ctx.globalAlpha = e.scale < 1 ? e.scale : 1;
        if (p.kind === "paving") {
          const paving = this.paving(p.x, p.y);
          if (paving) ctx.drawImage(paving, 0, 0, 32, 32, p.x, p.y, 32, 32);
        } else {
          const s = guard(() => propSprite(this.art.env, p));
          if (s) this.blit(ctx, s, Math.round(p.x - s.ax), Math.round(p.y - s.ay));
        }
        ctx.globalAlpha = 1;
        return;
      }
      default: {
        const car = e.ref as Car;
        const s = guard(() => carSprite(this.art.env, car.variant, car.dir < 0));
        if (s) this.blit(ctx, s, Math.round(car.x - s.ax), Math.round(car.y - s.ay));
      }
    }
  }

  /**
   * A paving stone's own 32 × 32 canvas of sidewalk, painted once per position. The page's canvas never draws the
   * art's floor chunks itself: the art releases them when its cache fills, and a chunk released while the page's
   * canvas still refers to it has brought WebKitGTK's web process down.
   */
  private paving(x: number, y: number): ArtCanvas | null {
    const key = x + "," + y;
    let canvas = this.pavings.get(key);
    if (canvas === undefined) {
      const made = this.offscreen(32, 32);
      canvas = null;
      if (made) {
        made.ctx.translate(-x, -y);
        if (guard(() => (this.art.drawFloor(made.ctx, "sidewalk", x, y, 32, 32, { seed: 0 }), true)))
          canvas = made.canvas;
      }
      this.pavings.set(key, canvas);
    }
    return canvas;
  }

  /** A desk's screen: off in a dark room or without its owner, code while the owner works there, else idle. */
  private deskMode(f: FurnitureEntry, view: AreaView | null, now: number): string {
    if (view?.room && view.room.light(now) < 0.3) return "off";
    if (!f.seatSpot) return "off";
    for (const c of this.sim.chars.values()) {
      if (c.homeSpot !== f.seatSpot || c.leaving) continue;
      return c.atSpot === f.seatSpot && c.mode === "work" ? "code" : "idle";
    }
    return "off";
  }

  private drawCharacter(c: OfficeCharacter, now: number, selection: Selection): void {
    const ctx = this.ctx;
    const a = Math.round(c.x + c.offX);
    const o = Math.round(c.y + c.offY);
    ctx.globalAlpha = c.alpha;
    if (selection.agent === c.id || selection.hover === c.id)
      this.ring(
        a,
        o,
        selection.agent === c.id ? 1 + 0.08 * Math.sin(now / 220) : 1,
        selection.agent === c.id ? "#7fe3ff" : "#ffffff",
        selection.agent === c.id ? 0.95 : 0.6,
      );
    ctx.globalAlpha = c.alpha;
    if (!c.seated) {
      const shadow = guard(() => groundShadow(this.art.env));
      if (shadow) this.blit(ctx, shadow, a - shadow.ax, o - shadow.ay);
    }
    const frame = (pose: string) =>
      Math.floor(c.animT / Math.max(30, this.art.poseFrameDuration(pose))) % Math.max(1, this.art.poseFrameCount(pose));
    let sprite = guard(() =>
      this.art.characterSprite({
        appearance: c.appearance,
        dir: c.dir,
        pose: c.pose,
        frame: frame(c.pose),
        held: c.held,
        seated: c.seated,
      }),
    );
    if (!sprite && (c.pose === "wait" || c.held === "popcorn")) {
      sprite = guard(() =>
        this.art.characterSprite({
          appearance: c.appearance,
          dir: c.dir,
          pose: "sit",
          frame: frame("sit"),
          held: "none",
          seated: c.seated,
        }),
      );
    }
    const head = this.heads.get(c.id)!;
    if (sprite) {
      this.blit(ctx, sprite, a - sprite.ax, o - sprite.ay);
      const b = sprite.bounds ?? { x: sprite.ax - 7, y: sprite.ay - 26, w: 14, h: 26 };
      head.bx = a - sprite.ax + b.x;
      head.by = o - sprite.ay + b.y;
      head.bw = b.w;
      head.bh = b.h;
    } else {
      head.bx = a - 7;
      head.by = o - 26;
      head.bw = 14;
      head.bh = 26;
    }
    ctx.globalAlpha = 1;
    head.x = a;
    head.y = head.by;
    head.feetY = o;
    head.visible = true;
    head.depth = c.sortY ?? c.y;
    if (c.icon && this.iconCount < MAX_ICONS) {
      const icon = this.icons[this.iconCount++];
      icon.x = a;
      icon.y = head.y - 2;
      icon.name = c.icon;
      icon.alpha = c.alpha;
      icon.bounce =
        c.icon === "zzz"
          ? Math.round(1.5 * Math.sin(now / 500))
          : Math.round(Math.max(0, 1 - (now - c.iconAt) / 250) * 4);
    }
  }

  private ring(x: number, y: number, k: number, colour: string, alpha: number): void {
    const ctx = this.ctx;
    ctx.globalAlpha = alpha;
    ctx.fillStyle = colour;
    const rx = 8 * k;
    const ry = 3.5 * k;
    for (let i = 0; i < 48; i++) {
      const t = (i / 48) * Math.PI * 2;
      ctx.fillRect(Math.round(x + Math.cos(t) * rx), Math.round(y + Math.sin(t) * ry), 1, 1);
    }
    ctx.globalAlpha = 1;
  }

  /** The ball of every running ping-pong match with both players present, hopping twice per crossing. */
  private drawPingPong(now: number): void {
    const ctx = this.ctx;
    const gatherings = guard(() => [...this.sim.social.gatherings]) ?? [];
    for (const g of gatherings) {
      if (g.kind !== "pingpong" || g.phase !== "run") continue;
      const players = g.members
        .filter((m) => m.role === "player" && !m.left)
        .map((m) => this.sim.chars.get(m.id))
        .filter((c): c is OfficeCharacter => !!c);
      if (players.length < 2) continue;
      const [L, R] = players[0].x <= players[1].x ? [players[0], players[1]] : [players[1], players[0]];
      const c = ((((now - g.startAt) % 2200) + 2200) % 2200) / 1100;
      const l = c < 1 ? c : 2 - c;
      const x = L.x + 9 + (R.x - L.x - 18) * l;
      const y = (L.y + R.y) / 2 - 9;
      const f = 6 * Math.sin(Math.PI * ((2 * l) % 1));
      ctx.fillStyle = "rgba(30,40,60,0.35)";
      ctx.fillRect(Math.round(x - 1), Math.round(y + 1), 2, 1);
      ctx.fillStyle = "#ffffff";
      ctx.fillRect(Math.round(x - 1), Math.round(y - f - 1), 2, 2);
    }
  }

  /**
   * Darkens each project room by its own light: (1 - light) × k × cover, with k 0.5 while building, else 0.74,
   * plus 0.1 × night; cover is how much of a room being built or dismantled stands.
   */
  private shadeRooms(now: number): void {
    const ctx = this.ctx;
    for (const v of this.areas.values()) {
      const room = v.room;
      const shade = v.layout.shade;
      if (!room || !shade || !overlaps(shade, this.view)) continue;
      const light = guard(() => room.light(now)) ?? 1;
      const changing = room.phase === "building" || room.phase === "dismantling";
      const cover = changing ? this.reveal(v, now).floor : 1;
      const k = (room.phase === "building" ? 0.5 : 0.74) + 0.1 * this.night;
      const darkness = (1 - light) * k * cover;
      if (darkness <= 0.01) continue;
      ctx.fillStyle = `rgba(8,12,36,${Math.min(1, darkness)})`;
      ctx.fillRect(shade.x, shade.y, shade.w, shade.h);
    }
  }

  /**
   * Turns the world's queued effects into particles: a sparkle burst over a visible head, coins flying to a
   * visible receiver. Effects older than 1.5 s are dropped, and with reduced motion none spawn.
   */
  private drainEffects(now: number): void {
    const effects = this.sim.effects;
    if (!this.lighting.reduced) {
      for (const fx of effects) {
        if (now - fx.at > 1500) continue;
        const head = this.heads.get(fx.charId);
        if (!head?.visible) continue;
        if (fx.kind === "sparkle") this.particles.sparkle(head.x, head.y + 4);
        else if (fx.kind === "coins" && fx.toId) {
          const to = this.heads.get(fx.toId);
          if (to?.visible) this.particles.coins(head.x, head.y + 2, to.x, to.y + 2);
        }
      }
    }
    effects.length = 0;
  }

  /** A desk's screen mode, shared with the lighting so that glows follow the screens. */
  screenMode(view: AreaView, desk: FurnitureEntry, now: number): string {
    return this.deskMode(desk, view, now);
  }

  // ── Street traffic ─────────────────────────────────────────────────────────────────────────────────────────

  private updateCars(now: number, dt: number): void {
    const b = this.exterior.bounds;
    const west = b.x * 16;
    const east = (b.x + b.w) * 16;
    if (now >= this.nextCarAt) {
      this.nextCarAt = now + 4000 + this.random() * 9000;
      const lane = this.exterior.lanes[Math.floor(this.random() * 2) % 2];
      const speed = 38 + this.random() * 30;
      const variant = Math.floor(this.random() * 6);
      this.cars.push({ x: lane.dir > 0 ? west - 40 : east + 40, y: lane.y, dir: lane.dir, speed, variant });
    }
    const step = Math.min(dt, 0.1);
    for (const car of this.cars) car.x += car.dir * car.speed * step;
    for (let i = this.cars.length - 1; i >= 0; i--) {
      const car = this.cars[i];
      if (car.x < west - 50 || car.x > east + 50) this.cars.splice(i, 1);
    }
  }
}

/** Loads the optional wall art: "/assets/manifest.json" and its images. Any failure means no assets. */
export async function loadOfficeAssets(
  fetchFn: (
    url: string,
    init: { cache: "no-store"; signal?: AbortSignal },
  ) => Promise<{ ok: boolean; headers: { get(name: string): string | null }; json(): Promise<unknown> }>,
  loadImage: (url: string) => Promise<{ width: number } | null>,
  signal?: AbortSignal,
): Promise<OfficeAssets | null> {
  try {
    const res = await fetchFn("/assets/manifest.json", { cache: "no-store", signal });
    if (!res.ok || !(res.headers.get("content-type") ?? "").includes("json")) return null;
    const manifest = (await res.json()) as { wallArt?: unknown; brand?: { signage?: { file?: unknown } } };
    const url = (file: unknown): string | null =>
      typeof file === "string" && file.length > 0 && !file.includes("..")
        ? "/assets/" + file.replace(/^\/+/, "")
        : null;
    const image = async (file: unknown) => {
      const u = url(file);
      if (!u) return null;
      const img = await loadImage(u).catch(() => null);
      return img && img.width > 0 ? img : null;
    };
    const wallArt: WallArtEntry[] = [];
    for (const raw of Array.isArray(manifest.wallArt) ? manifest.wallArt : []) {
      const e = raw as {
        id?: unknown;
        kind?: unknown;
        file?: unknown;
        tiles?: unknown;
        variant?: unknown;
        framed?: { file?: unknown };
      };
      if (e.kind !== "painting" && e.kind !== "poster") continue;
      const img = await image(e.file);
      if (!img) continue;
      const tiles =
        typeof e.tiles === "number" && e.tiles > 0 ? e.tiles : e.kind === "poster" ? 1 : img.width > 40 ? 4 : 2;
      const entry: WallArtEntry = { id: String(e.id ?? ""), kind: e.kind, image: img, tiles };
      if (typeof e.variant === "string") entry.variant = e.variant;
      const framed = e.framed ? await image(e.framed.file) : null;
      if (framed) entry.framed = framed;
      wallArt.push(entry);
    }
    const signage = await image(manifest.brand?.signage?.file);
    return signage ? { wallArt, signage } : { wallArt };
  } catch {
    return null;
  }
}

/** Loads an image of the app's own assets in the window (asynchronous decoding); null when it fails. */
export function loadImageElement(url: string): Promise<HTMLImageElement | null> {
  return new Promise((resolve) => {
    const img = new Image();
    img.decoding = "async";
    img.onload = () => resolve(img.width > 0 ? img : null);
    img.onerror = () => resolve(null);
    img.src = url;
  });
}
