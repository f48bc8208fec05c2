// The office building: a row of 16 × 29-tile columns with the reception, restrooms, café and lounge in the
// first two, a corridor across the middle, and project rooms in slots above and below it. Every area is an
// AreaLayout (floors, rugs, walls, wall items, furniture, spots, walkable and blocked rectangles) from which
// the walk grid is derived.

import { mulberry32 } from "./art/core";
import { FURNITURE } from "./art/furniture";
import type { WallStyle } from "./art/surfaces";

export const TILE = 16;
export const ROOM_W = 16;
export const ROOM_H = 12;
export const BUILDING_ROWS = 29;
export const CORRIDOR_Y = 12;
export const SOUTH_Y = 17;

export type Dir = "up" | "down" | "left" | "right";
export type AreaKind = "reception" | "restroom" | "cafe" | "lounge" | "corridor" | "room";

export interface TileRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface FloorPatch {
  kind: string;
  x: number;
  y: number;
  w: number;
  h: number;
  seed: number;
  tint?: string;
  tint2?: string;
}

export interface RugLayout {
  x: number;
  y: number;
  w: number;
  h: number;
  color: string;
  seed: number;
}

export interface WallLayout {
  kind: "face" | "south" | "cap";
  x: number;
  y: number;
  w: number;
  h?: number;
  style: WallStyle;
  doorways?: Array<{ x: number; w: number }>;
}

export interface WallItemLayout {
  id: string;
  kind: string;
  variant?: string;
  cx: number;
  baseY: number;
  on: "face" | "south";
  order: number;
}

export interface FurnitureLayout {
  id: string;
  kind: string;
  variant?: string;
  tx: number;
  ty: number;
  dx?: number;
  dy?: number;
  order: number;
  seat?: string;
}

export interface OfficeSpot {
  id: string;
  kind: string;
  areaId: string;
  tx: number;
  ty: number;
  x: number;
  y: number;
  dir: Dir;
  seated: boolean;
  furnitureId?: string;
  sortY?: number;
  group?: string;
  deskId?: string;
  rank?: number;
}

export interface AreaLayout {
  id: string;
  kind: AreaKind;
  rect: TileRect;
  floors: FloorPatch[];
  rugs: RugLayout[];
  walls: WallLayout[];
  wallItems: WallItemLayout[];
  furniture: FurnitureLayout[];
  spots: OfficeSpot[];
  walkable: TileRect[];
  blocked: TileRect[];
  door?: TileRect;
  shade?: TileRect;
  side?: "north" | "south";
  floorTint?: string;
}

// ---------------------------------------------------------------------------------------------------------
// Building geometry.

/** The column and side of a project room slot. */
export function slotPlace(slot: number): { column: number; side: "north" | "south" } {
  return { column: 2 + Math.floor(slot / 2), side: slot % 2 === 0 ? "north" : "south" };
}

export function slotRect(slot: number): TileRect {
  const { column, side } = slotPlace(slot);
  return { x: ROOM_W * column, y: side === "north" ? 0 : SOUTH_Y, w: ROOM_W, h: ROOM_H };
}

export function slotAt(column: number, side: "north" | "south"): number {
  return (column - 2) * 2 + (side === "north" ? 0 : 1);
}

export function buildingCols(slots: Iterable<number>): number {
  let most = -1;
  for (const s of slots) most = Math.max(most, Math.floor(s / 2));
  return 3 + Math.max(0, most);
}

/** Moves a "#rrggbb" colour towards white (k > 0) or black (k < 0); any other text is returned unchanged. */
export function shadeHex(colour: string, k: number): string {
  const m = /^#?([0-9a-fA-F]{6})$/.exec(colour);
  if (!m) return colour;
  const n = parseInt(m[1], 16);
  const out = [16, 8, 0].map((s) => {
    const c = (n >> s) & 255;
    const v = Math.round(k > 0 ? c + (255 - c) * k : c + c * k);
    return Math.max(0, Math.min(255, v));
  });
  return "#" + out.map((v) => v.toString(16).padStart(2, "0")).join("");
}

// ---------------------------------------------------------------------------------------------------------
// Room builder.

interface SpotOptions {
  x?: number;
  y?: number;
  dx?: number;
  dy?: number;
  seated?: boolean;
  furnitureId?: string;
  sortY?: number;
  group?: string;
  deskId?: string;
  rank?: number;
}

interface SeatOptions extends SpotOptions {
  order?: number;
  noFurniture?: boolean;
}

export class RoomBuilder {
  readonly x0: number;
  readonly y0: number;
  private seq = 0;
  private readonly a: AreaLayout;

  constructor(id: string, kind: AreaKind, rect: TileRect) {
    this.x0 = rect.x;
    this.y0 = rect.y;
    this.a = { id, kind, rect: { ...rect }, floors: [], rugs: [], walls: [], wallItems: [], furniture: [], spots: [], walkable: [], blocked: [] };
  }

  get layout(): AreaLayout {
    return this.a;
  }

  px(lx: number): number {
    return (this.x0 + lx) * TILE;
  }

  py(ly: number): number {
    return (this.y0 + ly) * TILE;
  }

  floor(kind: string, lx: number, ly: number, w: number, h: number, seed: number, tint?: string, tint2?: string): void {
    const f: FloorPatch = { kind, x: this.px(lx), y: this.py(ly), w: TILE * w, h: TILE * h, seed };
    if (tint !== undefined) f.tint = tint;
    if (tint2 !== undefined) f.tint2 = tint2;
    this.a.floors.push(f);
  }

  rug(lx: number, ly: number, w: number, h: number, color: string, seed: number): void {
    this.a.rugs.push({
      x: Math.round(this.px(lx)),
      y: Math.round(this.py(ly)),
      w: Math.round(TILE * w),
      h: Math.round(TILE * h),
      color,
      seed,
    });
  }

  private doorways(list: Array<{ lx: number; w: number }>) {
    return list.length ? list.map((d) => ({ x: this.px(d.lx), w: TILE * d.w })) : undefined;
  }

  face(lx: number, w: number, style: WallStyle, doorways: Array<{ lx: number; w: number }> = [], ly = 0): void {
    const wall: WallLayout = { kind: "face", x: this.px(lx), y: this.py(ly), w: TILE * w, style };
    const d = this.doorways(doorways);
    if (d) wall.doorways = d;
    this.a.walls.push(wall);
  }

  south(lx: number, w: number, ly: number, style: WallStyle, doorways: Array<{ lx: number; w: number }> = []): void {
    const wall: WallLayout = { kind: "south", x: this.px(lx), y: this.py(ly), w: TILE * w, style };
    const d = this.doorways(doorways);
    if (d) wall.doorways = d;
    this.a.walls.push(wall);
  }

  cap(lx: number, ly: number, w: number, h: number, style: WallStyle): void {
    this.a.walls.push({ kind: "cap", x: this.px(lx), y: this.py(ly), w: TILE * w, h: TILE * h, style });
  }

  wall(kind: string, lx: number, variant?: string, opts: { ly?: number; on?: "face" | "south"; order?: number } = {}): string {
    const id = `${this.a.id}#w${this.seq++}:${kind}`;
    const item: WallItemLayout = { id, kind, cx: Math.round(this.px(lx)), baseY: this.py(opts.ly ?? 2), on: opts.on ?? "face", order: opts.order ?? 0.5 };
    if (variant !== undefined) item.variant = variant;
    this.a.wallItems.push(item);
    return id;
  }

  furn(kind: string, lx: number, ly: number, variant?: string, opts: { dx?: number; dy?: number; order?: number; seat?: string } = {}): string {
    const id = `${this.a.id}#f${this.seq++}:${kind}`;
    const f: FurnitureLayout = { id, kind, tx: Math.floor(this.x0 + lx), ty: Math.floor(this.y0 + ly), order: opts.order ?? 0.5 };
    if (variant !== undefined) f.variant = variant;
    if (opts.dx) f.dx = opts.dx;
    if (opts.dy) f.dy = opts.dy;
    if (opts.seat !== undefined) f.seat = opts.seat;
    this.a.furniture.push(f);
    return id;
  }

  spot(kind: string, lx: number, ly: number, dir: Dir, o: SpotOptions = {}): string {
    const id = `${this.a.id}#s${this.seq++}:${kind}`;
    const tx = Math.floor(this.x0 + lx);
    const ty = Math.floor(this.y0 + ly);
    const s: OfficeSpot = {
      id,
      kind,
      areaId: this.a.id,
      tx,
      ty,
      x: o.x ?? TILE * tx + 8 + (o.dx ?? 0),
      y: o.y ?? TILE * ty + 11 + (o.dy ?? 0),
      dir,
      seated: !!o.seated,
    };
    for (const k of ["furnitureId", "sortY", "group", "deskId", "rank"] as const) if (o[k] !== undefined) (s as unknown as Record<string, unknown>)[k] = o[k];
    this.a.spots.push(s);
    return id;
  }

  seat(spotKind: string, furnitureKind: string, lx: number, ly: number, dir: Dir, variant?: string, o: SeatOptions = {}): string {
    const dx = o.dx ?? 0;
    const furnitureId = o.noFurniture ? o.furnitureId : this.furn(furnitureKind, lx, ly, variant, { dx, order: o.order });
    return this.spot(spotKind, lx, ly, dir, {
      ...o,
      x: this.px(lx) + 8 + dx,
      y: this.py(ly + 1) - 3 + (o.dy ?? 0),
      sortY: this.py(ly + 1) + 0.25,
      seated: true,
      furnitureId,
    });
  }

  walk(lx: number, ly: number, w: number, h: number): void {
    this.a.walkable.push({ x: this.x0 + lx, y: this.y0 + ly, w, h });
  }

  block(lx: number, ly: number, w: number, h: number): void {
    this.a.blocked.push({ x: this.x0 + lx, y: this.y0 + ly, w, h });
  }

  set(fields: Partial<Pick<AreaLayout, "door" | "shade" | "side" | "floorTint">>): void {
    Object.assign(this.a, fields);
  }

  build(): AreaLayout {
    return this.a;
  }
}

// ---------------------------------------------------------------------------------------------------------
// The core rooms.

const style = (base: string, trim: string, pattern: string, exterior = false): WallStyle => (exterior ? { base, trim, pattern, exterior } : { base, trim, pattern });

function caps(b: RoomBuilder, s: WallStyle): void {
  b.cap(0, 0, 0.5, 12, s);
  b.cap(15.5, 0, 0.5, 12, s);
}

function reception(): AreaLayout {
  const b = new RoomBuilder("core:recepcao", "reception", { x: 0, y: 0, w: 16, h: 12 });
  const s = style("#e9e5dc", "#a88e6c", "wood_panel");
  b.floor("marble", 0, 0, 16, 12, 101);
  b.rug(1.5, 2.2, 6.5, 2.6, "#3d5a80", 102);
  b.rug(8.6, 6.4, 5.2, 3.2, "#b65f3a", 103);
  b.face(0.5, 15, s);
  caps(b, s);
  [3, 6.5].forEach((x, n) => {
    b.wall("elevator", x, undefined, { order: 0.2 + 0.1 * n });
    b.spot("elevator", Math.floor(x - 0.5), 2, "up", { x: b.px(x), y: b.py(2) + 2, group: "elevator:" + n });
  });
  b.wall("sign", 11, undefined, { order: 0.9 });
  b.wall("clock", 8.15, undefined, { order: 0.7 });
  b.wall("painting", 14.25, undefined, { order: 0.6 });
  b.furn("plant_tall", 1, 2, "monstera", { order: 0.2 });
  b.furn("plant_tall", 14, 4, "ficus", { order: 0.21 });
  b.furn("reception_desk", 9, 5, undefined, { order: 0.4 });
  b.furn("plant_small", 12, 5, "flower", { order: 0.45 });
  b.furn("filing_cabinet", 8, 5, undefined, { order: 0.42 });
  b.seat("armchair", "armchair", 9, 8, "right", "right", { order: 0.6 });
  b.furn("coffee_table", 10, 8, undefined, { order: 0.58 });
  b.seat("armchair", "armchair", 12, 8, "left", "left", { order: 0.61 });
  b.furn("plant_tall", 14, 9, "palm", { order: 0.22 });
  const bench = b.furn("bench", 2, 7, undefined, { order: 0.5 });
  b.seat("bench", "bench", 2, 7, "down", undefined, { noFurniture: true, furnitureId: bench });
  b.seat("bench", "bench", 3, 7, "down", undefined, { noFurniture: true, furnitureId: bench });
  b.furn("plant_small", 4, 7, "fern", { order: 0.52 });
  b.furn("water_cooler", 1, 7, undefined, { order: 0.53 });
  b.spot("water", 1, 8, "up", { dy: -3 });
  for (const x of [1, 2, 3, 12, 13, 14]) b.furn("glass_partition", x, 11, "h", { order: 0.15 });
  b.walk(1, 2, 14, 10);
  b.spot("talk", 6, 9, "right", { dx: -1, group: "talk:recepcao" });
  b.spot("talk", 7, 9, "left", { dx: 1, group: "talk:recepcao" });
  return b.build();
}

function restrooms(): AreaLayout {
  const b = new RoomBuilder("core:banheiros", "restroom", { x: 0, y: 17, w: 16, h: 12 });
  const s = style("#dce8ee", "#8fb0c0", "tiles");
  b.floor("tile_white", 0, 0, 16, 12, 201);
  b.rug(2, 3.15, 3, 0.85, "#6fa3b8", 202);
  b.rug(2.5, 9.9, 3, 0.9, "#9cc3cf", 203);
  b.face(0.5, 15, s, [{ lx: 7, w: 2 }]);
  b.wall("door_frame", 8, undefined, { order: 0.05 });
  b.south(0.5, 15, 11, { ...s, exterior: true });
  caps(b, s);
  b.walk(1, 2, 14, 9);
  b.walk(7, 0, 2, 2);
  b.set({ door: { x: 7, y: 17, w: 2, h: 2 } });
  for (let t = 0; t < 3; t++) {
    b.wall("mirror", 2.5 + t, undefined, { order: 0.3 });
    b.furn("sink", 2 + t, 2, undefined, { order: 0.35 });
    b.spot("sink", 2 + t, 3, "up", { dy: -3 });
  }
  b.furn("trash_bin", 5, 2, undefined, { order: 0.4 });
  b.furn("plant_small", 1, 2, "fern", { order: 0.2 });
  b.wall("clock", 6, undefined, { order: 0.5 });
  for (let t = 0; t < 3; t++) {
    const x = 9 + 2 * t;
    const stall = b.furn("toilet_stall", x, 2, undefined, { order: 0.3 + 0.05 * t });
    b.spot("stall", x, 4, "up", { furnitureId: stall, x: b.px(x + 1), y: b.py(4) - 3, sortY: b.py(4) - 0.5 });
  }
  b.wall("poster", 1.5, "cat", { order: 0.5 });
  b.furn("plant_small", 14, 6, "succulent", { order: 0.2 });
  b.furn("plant_tall", 1, 10, "ficus", { order: 0.21 });
  b.furn("plant_tall", 14, 10, "monstera", { order: 0.22 });
  const bench = b.furn("bench", 3, 9, undefined, { order: 0.5 });
  b.seat("bench", "bench", 3, 9, "down", undefined, { noFurniture: true, furnitureId: bench });
  b.seat("bench", "bench", 4, 9, "down", undefined, { noFurniture: true, furnitureId: bench });
  b.furn("trash_bin", 9, 10, undefined, { order: 0.6 });
  b.furn("plant_small", 1, 6, "flower", { order: 0.24 });
  b.furn("plant_small", 12, 10, "fern", { order: 0.25 });
  return b.build();
}

function cafe(): AreaLayout {
  const b = new RoomBuilder("core:copa", "cafe", { x: 16, y: 0, w: 16, h: 12 });
  const s = style("#eef0ee", "#9aa6ad", "plain");
  const splash = style("#d9dcdf", "#8d969e", "marble");
  b.floor("tile_check", 0, 0, 16, 12, 301);
  b.face(0.5, 9, splash);
  b.face(9.5, 6, s);
  caps(b, s);
  b.furn("fridge", 1, 2, undefined, { order: 0.2 });
  b.spot("fridge", 1, 3, "up", { dy: -3 });
  b.furn("counter", 2, 2, "drawers", { order: 0.22 });
  b.furn("counter_sink", 3, 2, undefined, { order: 0.24 });
  b.spot("sink", 3, 3, "up", { dy: -3 });
  b.furn("counter", 4, 2, "plain", { order: 0.26 });
  for (const x of [5, 6]) {
    const machine = b.furn("coffee_machine", x, 2, undefined, { order: 0.28 });
    b.spot("coffee", x, 3, "up", { dy: -3, furnitureId: machine });
  }
  b.furn("microwave", 7, 2, undefined, { order: 0.3 });
  b.furn("counter", 8, 2, "drawers", { order: 0.32 });
  const vending = b.furn("vending_machine", 9, 2, undefined, { order: 0.34 });
  b.spot("snack", 9, 3, "up", { dy: -3, furnitureId: vending });
  b.furn("water_cooler", 10, 2, undefined, { order: 0.36 });
  b.spot("water", 10, 3, "up", { dy: -3 });
  b.wall("shelf_wall", 3, undefined, { order: 0.4 });
  b.wall("poster", 5.5, "coffee", { order: 0.45 });
  b.wall("clock", 7.5, undefined, { order: 0.6 });
  b.wall("window", 12, undefined, { order: 0.4 });
  b.wall("window", 14.25, undefined, { order: 0.45 });
  b.spot("window", 11, 2, "up", { dx: 8, dy: 1 });
  b.spot("window", 13, 2, "up", { dx: 12, dy: 1 });
  b.rug(2.6, 4.15, 8.8, 3.7, "#b98a5e", 302);
  b.furn("meeting_table", 4, 5, undefined, { order: 0.5 });
  b.furn("meeting_table", 7, 5, undefined, { order: 0.51 });
  for (let t = 0; t < 6; t++) {
    const x = 4 + t;
    b.seat("cafe_seat", "cafe_chair", x, 4, "down", "down", { order: 0.55 + 0.01 * t });
    b.seat("cafe_seat", "cafe_chair", x, 7, "up", "up", { order: 0.62 + 0.01 * t });
  }
  b.furn("plant_small", 3, 5, "flower", { order: 0.52 });
  [5, 8].forEach((y, r) => {
    b.furn("cafe_table", 12, y, undefined, { order: 0.7 + 0.03 * r });
    b.seat("cafe_seat", "cafe_chair", 11, y, "right", "right", { order: 0.72 + 0.03 * r });
    b.seat("cafe_seat", "cafe_chair", 13, y, "left", "left", { order: 0.73 + 0.03 * r });
  });
  b.furn("plant_tall", 1, 10, "monstera", { order: 0.2 });
  b.furn("plant_tall", 14, 10, "ficus", { order: 0.21 });
  b.furn("trash_bin", 1, 6, undefined, { order: 0.6 });
  for (const x of [1, 2, 3, 4, 5, 10, 11, 12, 13, 14]) b.furn("glass_partition", x, 11, "h", { order: 0.15 });
  b.walk(1, 2, 14, 10);
  b.spot("talk", 7, 9, "right", { dx: -1, group: "talk:copa" });
  b.spot("talk", 8, 9, "left", { dx: 1, group: "talk:copa" });
  return b.build();
}

function lounge(): AreaLayout {
  const b = new RoomBuilder("core:lounge", "lounge", { x: 16, y: 17, w: 16, h: 12 });
  const s = style("#e6e2ea", "#8f8aa3", "plain");
  const glass = style("#cfe6f0", "#9fb9c6", "glass");
  b.floor("wood", 0, 0, 16, 12, 401);
  b.rug(1.5, 3.2, 7, 5.2, "#4f8a5b", 402);
  b.rug(9.2, 4.6, 5.6, 4.4, "#d7c8a8", 403);
  b.face(0.5, 6.5, s);
  b.face(10, 5.5, glass);
  b.south(0.5, 15, 11, { ...s, exterior: true });
  caps(b, s);
  b.walk(1, 2, 14, 9);
  b.walk(7, 0, 3, 2);
  b.set({ door: { x: 23, y: 17, w: 3, h: 2 } });
  b.wall("tv", 4.5, undefined, { order: 0.4 });
  b.wall("painting", 1.75, undefined, { order: 0.5 });
  const sofa = b.furn("sofa", 3, 6, "up", { order: 0.5 });
  for (const x of [3, 4, 5]) b.seat("sofa", "sofa", x, 6, "up", "up", { noFurniture: true, furnitureId: sofa });
  b.furn("coffee_table", 3, 4, undefined, { dx: 8, order: 0.45 });
  b.block(5, 4, 1, 1);
  b.seat("armchair", "armchair", 2, 4, "right", "right", { order: 0.55 });
  b.seat("armchair", "armchair", 6, 4, "left", "left", { order: 0.56 });
  b.furn("pingpong_table", 10, 6, undefined, { order: 0.4 });
  b.spot("pingpong", 9, 7, "right", { x: b.px(10) - 8, y: b.py(7) + 5, group: "pingpong", sortY: b.py(8) + 0.25 });
  b.spot("pingpong", 13, 7, "left", { x: b.px(13) + 8, y: b.py(7) + 5, group: "pingpong", sortY: b.py(8) + 0.25 });
  for (const x of [13, 14]) {
    b.furn("arcade", x, 2, undefined, { order: 0.3 });
    b.spot("arcade", x, 3, "up", { dy: -3 });
  }
  b.furn("bookshelf", 10, 2, undefined, { order: 0.3 });
  b.spot("shelf", 10, 3, "up", { dx: 8, dy: -2 });
  b.furn("binder_shelf", 12, 2, undefined, { order: 0.31 });
  b.furn("plant_small", 1, 2, "fern", { order: 0.2 });
  b.furn("plant_tall", 6, 2, "palm", { order: 0.21 });
  b.furn("printer", 1, 10, undefined, { order: 0.3 });
  b.furn("floor_lamp", 1, 7, undefined, { order: 0.32 });
  b.furn("plant_tall", 14, 10, "monstera", { order: 0.22 });
  ["red", "blue", "yellow"].forEach((c, n) => b.seat("beanbag", "beanbag", 6 + 2 * n, 9, "down", c, { order: 0.6 + 0.02 * n }));
  b.spot("talk", 11, 9, "right", { dx: -1, group: "talk:lounge" });
  b.spot("talk", 12, 9, "left", { dx: 1, group: "talk:lounge" });
  b.spot("watch", 10, 5, "down", { dx: 2, group: "watch:pingpong" });
  b.spot("watch", 12, 5, "down", { dx: -2, group: "watch:pingpong" });
  return b.build();
}

const SMALL_PLANTS = ["fern", "succulent", "flower"];
const TALL_PLANTS = ["ficus", "palm", "monstera", "bonsai"];

export function corridor(cols: number): AreaLayout {
  const W = ROOM_W * cols;
  const b = new RoomBuilder("core:corredor", "corridor", { x: 0, y: CORRIDOR_Y, w: W, h: 5 });
  b.floor("concrete", 0, 0, W, 5, 501);
  for (const x of [0, W - 1]) for (let y = 0; y < 5; y++) b.furn("glass_partition", x, y, y === 0 || y === 4 ? "end" : "v", { order: 0.1 });
  b.walk(1, 0, W - 2, 5);
  for (let t = 0; t < cols; t++) {
    const r = 16 * t;
    if (t === 0) {
      b.furn("plant_tall", r + 2, 4, "palm");
      b.furn("plant_small", r + 13, 4, "flower");
    } else if (t === 1) {
      const bench = b.furn("bench", r + 2, 0);
      b.seat("bench", "bench", r + 2, 0, "down", undefined, { noFurniture: true, furnitureId: bench });
      b.seat("bench", "bench", r + 3, 0, "down", undefined, { noFurniture: true, furnitureId: bench });
      b.furn("plant_tall", r + 13, 0, "monstera");
    } else {
      const e = t - 2;
      if (e % 2 === 0) {
        b.furn("water_cooler", r + 3, 0);
        b.spot("water", r + 3, 1, "up", { dy: -3 });
        b.furn("plant_small", r + 4, 0, SMALL_PLANTS[e % 3]);
      } else {
        const bench = b.furn("bench", r + 11, 0);
        b.seat("bench", "bench", r + 11, 0, "down", undefined, { noFurniture: true, furnitureId: bench });
        b.seat("bench", "bench", r + 12, 0, "down", undefined, { noFurniture: true, furnitureId: bench });
        b.furn("plant_tall", r + 13, 0, TALL_PLANTS[e % 4]);
        b.furn("plant_small", r + 12, 4, SMALL_PLANTS[(e + 1) % 3]);
      }
    }
    if (t % 2 === 1 && t !== cols - 1) b.furn("plant_tall", r + 15, 4, TALL_PLANTS[(t + 1) % 4]);
    b.rug(r + 2, 1.95, 12, 1.1, ["#8b9bb0", "#8597ab", "#909fb3"][t % 3], 502 + t);
    b.spot("talk", r + 5, 2, "right", { dx: -1, group: "talk:corredor:" + t });
    b.spot("talk", r + 6, 2, "left", { dx: 1, group: "talk:corredor:" + t });
  }
  return b.build();
}

let coreRooms: AreaLayout[] | null = null;

/** The four core rooms, built once. */
export function coreAreas(): AreaLayout[] {
  if (!coreRooms) coreRooms = [reception(), restrooms(), cafe(), lounge()];
  return coreRooms;
}

// ---------------------------------------------------------------------------------------------------------
// Project rooms.

export interface ProjectTheme {
  carpet: string;
  carpet2: string;
  wall: WallStyle;
  deskVariant: string;
  chairVariant: string;
}

export function projectRoom(id: string, slot: number, seed: number, theme: ProjectTheme): AreaLayout {
  const rect = slotRect(slot);
  const side = slotPlace(slot).side;
  const north = side === "north";
  const b = new RoomBuilder(id, "room", rect);
  const plan = mulberry32((seed ^ 31249) >>> 0);
  const mirror = plan() < 0.5;
  const mr = plan();
  const meeting = mr < 0.45 ? "table" : mr < 0.78 ? "round" : "lounge";
  const left = ["rest", "print", "green"][Math.floor(plan() * 3) % 3];
  let right = ["standdesk", "stands", "green"][Math.floor(plan() * 3) % 3];
  if (left === "green" && right === "green") right = "stands";
  const picks = mulberry32((seed ^ 24301) >>> 0);
  const pick = (list: readonly string[]) => list[Math.floor(picks() * list.length) % list.length];
  const posters = ["code", "coffee", "rocket", "cat", "bug", "ship_it"];
  const beanbags = ["red", "blue", "yellow", "green"];

  // Mirroring helpers: what the plan says for the unmirrored room, as placed in this one.
  const fw = (kind: string) => FURNITURE[kind]?.footprint.w ?? 1;
  const fx = (kind: string, x: number) => (mirror ? 16 - x - fw(kind) : x);
  const sx = (x: number) => (mirror ? 15 - x : x);
  const wx = (x: number) => (mirror ? 16 - x : x);
  const md = (d: Dir): Dir => (mirror && d === "left" ? "right" : mirror && d === "right" ? "left" : d);
  const mdx = (dx: number | undefined) => (dx === undefined ? undefined : mirror ? -dx : dx);
  const furn = (kind: string, x: number, y: number, variant?: string, o: { dx?: number; order?: number; seat?: string } = {}) =>
    b.furn(kind, fx(kind, x), y, variant, { ...o, dx: mdx(o.dx) });
  const spot = (kind: string, x: number, y: number, dir: Dir, o: SpotOptions = {}) => b.spot(kind, sx(x), y, md(dir), { ...o, dx: mdx(o.dx) });
  const seat = (kind: string, fk: string, x: number, y: number, dir: Dir, variant?: string, o: SeatOptions = {}) =>
    b.seat(kind, fk, sx(x), y, md(dir), variant, { ...o, dx: mdx(o.dx) });
  const wall = (kind: string, x: number, variant?: string, o: { ly?: number; on?: "face" | "south"; order?: number } = {}) => b.wall(kind, wx(x), variant, o);
  const rug = (x: number, y: number, w: number, h: number, color: string, s: number) => b.rug(mirror ? 16 - x - w : x, y, w, h, color, s);

  b.set({ side, floorTint: theme.carpet });
  b.floor("marble", 0, 0, 16, 12, seed);
  rug(1.5, 3.25, 7, 5.5, theme.carpet, seed);
  rug(6.75, north ? 9.5 : 2, 2.5, 1.25, shadeHex(theme.carpet2, -0.1), seed + 1);

  const s = theme.wall;
  if (north) {
    b.face(0.5, 15, s);
    b.south(0.5, 15, 11, s, [{ lx: 7, w: 2 }]);
  } else {
    b.face(0.5, 15, s, [{ lx: 7, w: 2 }]);
    b.south(0.5, 15, 11, { ...s, exterior: true });
    b.wall("door_frame", 8, undefined, { order: 0.05 });
  }
  caps(b, s);
  b.walk(1, 2, 14, 9);
  const door = north ? { x: rect.x + 7, y: rect.y + 11, w: 2, h: 1 } : { x: rect.x + 7, y: rect.y, w: 2, h: 2 };
  b.set({ door });
  b.layout.walkable.push({ ...door });
  wall("sign", north ? 8 : 10.5, undefined, { order: 0.95 });

  if (north) {
    wall("whiteboard", 4.5, undefined, { order: 0.6 });
    wall("clock", 10, undefined, { order: 0.7 });
    wall("poster", 11.1, pick(posters), { order: 0.5 });
    wall("window", 12.75, undefined, { order: 0.4 });
    wall("light_switch", 6.5, "on", { ly: 12, on: "south", order: 0.8 });
    spot("switch", 6, 10, "down", { dy: -1 });
  } else {
    wall("whiteboard", 2.5, undefined, { order: 0.6 });
    wall("light_switch", 6.5, "on", { order: 0.8 });
    wall("clock", 12.3, undefined, { order: 0.7 });
    wall("poster", 13.35, pick(posters), { order: 0.5 });
    spot("switch", 6, 2, "up", { dy: -3 });
  }
  spot("whiteboard", north ? 4 : 2, 2, "up", { dx: 8, dy: 2 });

  for (let e = 0; e < 3; e++) {
    const x = 2 + 2 * e;
    const back = furn("desk_back", x, 5, theme.deskVariant, { order: 0.35 + 0.05 * e, seat: "N" + e });
    const front = furn("desk", x, 6, undefined, { order: 0.4 + 0.05 * e, seat: "S" + e });
    seat("desk", "office_chair_front", x, 4, "down", theme.chairVariant, { dx: 8, deskId: back, rank: [3, 1, 5][e], order: 0.55 + 0.03 * e });
    seat("desk", "office_chair", x, 7, "up", theme.chairVariant, { dx: 8, deskId: front, rank: [2, 0, 4][e], order: 0.6 + 0.03 * e });
  }

  furn("trash_bin", 9, 6, undefined, { order: 0.7 });
  if (meeting === "table") {
    furn("meeting_table", 10, 5, undefined, { order: 0.45 });
    seat("stool", "stool", 10, 4, "down", undefined, { order: 0.65 });
    seat("stool", "stool", 12, 4, "down", undefined, { order: 0.66 });
    seat("stool", "stool", 10, 7, "up", undefined, { order: 0.67 });
    seat("stool", "stool", 12, 7, "up", undefined, { order: 0.68 });
  } else if (meeting === "round") {
    furn("cafe_table", 11, 4, undefined, { order: 0.45 });
    seat("stool", "stool", 10, 4, "right", undefined, { order: 0.65 });
    seat("stool", "stool", 12, 4, "left", undefined, { order: 0.66 });
    furn("cafe_table", 11, 7, undefined, { order: 0.46 });
    seat("stool", "stool", 10, 7, "right", undefined, { order: 0.67 });
    seat("stool", "stool", 12, 7, "left", undefined, { order: 0.68 });
    furn("plant_small", 12, 5, pick(SMALL_PLANTS), { order: 0.47 });
  } else {
    rug(9.6, 3.7, 4.8, 4.6, shadeHex(theme.carpet2, 0.25), seed + 2);
    furn("coffee_table", 10, 5, undefined, { order: 0.45 });
    seat("nook", "armchair", 9, 5, "right", md("right"), { order: 0.65 });
    seat("nook", "armchair", 12, 5, "left", md("left"), { order: 0.66 });
    seat("nook", "beanbag", 10, 7, "up", pick(beanbags), { order: 0.67 });
    seat("nook", "beanbag", 11, 7, "up", pick(beanbags), { order: 0.68 });
    seat("nook", "beanbag", 11, 3, "down", pick(beanbags), { order: 0.69 });
  }

  const tall = pick(TALL_PLANTS);
  furn("bookshelf", north ? 1 : 4, 2, undefined, { order: 0.25 });
  spot("shelf", north ? 1 : 4, 3, "up", { dx: 8, dy: -2 });
  furn("plant_tall", 14, 2, tall, { order: 0.2 });
  if (north) spot("window", 12, 2, "up", { dx: 12, dy: 1 });
  else furn("plant_small", 1, 2, pick(SMALL_PLANTS), { order: 0.22 });

  const east = Math.floor(picks() * 3) % 3;
  if (east === 0) {
    furn("binder_shelf", 14, 4, undefined, { order: 0.3 });
    furn("printer", 14, 6, undefined, { order: 0.32 });
    furn("floor_lamp", 14, 8, undefined, { order: 0.34 });
  } else if (east === 1) {
    furn("binder_shelf", 14, 4, undefined, { order: 0.3 });
    furn("binder_shelf", 14, 5, undefined, { order: 0.31 });
    furn("floor_lamp", 14, 8, undefined, { order: 0.34 });
  } else {
    furn("floor_lamp", 14, 4, undefined, { order: 0.3 });
    furn("filing_cabinet", 14, 6, undefined, { order: 0.32 });
    furn("plant_tall", 14, 8, pick(TALL_PLANTS), { order: 0.34 });
  }

  ([[left, 1, 0.2, true], [right, 10, 0.25, false]] as const).forEach(([corner, i, base, isLeft]) => {
    switch (corner) {
      case "rest":
        rug(i + 0.5, 8.85, 4, 2, shadeHex(theme.carpet, 0.35), seed + 3);
        seat("nook", "beanbag", i + 1, 10, "up", pick(beanbags), { order: base + 0.4 });
        seat("nook", "beanbag", i + 3, 10, "up", pick(beanbags), { order: base + 0.41 });
        furn("plant_small", i + 2, 10, pick(SMALL_PLANTS), { order: base });
        furn("plant_tall", isLeft ? i : i + 4, 10, pick(TALL_PLANTS), { order: base + 0.01 });
        break;
      case "print":
        furn("printer", i, 10, undefined, { order: base });
        furn("binder_shelf", i + 1, 10, undefined, { order: base + 0.01 });
        furn("binder_shelf", i + 2, 10, undefined, { order: base + 0.02 });
        furn("filing_cabinet", i + 3, 10, undefined, { order: base + 0.03 });
        furn("trash_bin", i + 4, 10, undefined, { order: base + 0.04 });
        break;
      case "green":
        furn("plant_tall", i, 10, pick(TALL_PLANTS), { order: base });
        furn("floor_lamp", i + 1, 10, undefined, { order: base + 0.01 });
        seat("nook", "armchair", i + 2, 10, "up", "up", { order: base + 0.4 });
        furn("plant_small", i + 3, 10, pick(SMALL_PLANTS), { order: base + 0.02 });
        furn("plant_tall", i + 4, 10, pick(TALL_PLANTS), { order: base + 0.03 });
        break;
      case "standdesk":
        furn("cafe_table", i + 2, 10, undefined, { order: base });
        spot("stand", i + 2, 9, "down", { dy: -1 });
        furn("plant_small", i + 4, 10, pick(SMALL_PLANTS), { order: base + 0.01 });
        furn("trash_bin", i, 10, undefined, { order: base + 0.02 });
        break;
      default:
        furn("filing_cabinet", i + 4, 10, undefined, { order: base });
        furn("plant_small", i, 10, pick(SMALL_PLANTS), { order: base + 0.01 });
        spot("stand", i + 1, 9, "up", { dy: -2 });
        spot("stand", i + 2, 9, "up", { dy: -2 });
    }
  });

  spot("stand", 9, 3, "left");
  spot("stand", 1, 7, "right");
  spot("stand", 13, 9, "up", { dy: -2 });
  const px = { x: rect.x * TILE, y: rect.y * TILE, w: rect.w * TILE, h: rect.h * TILE };
  b.set({ shade: north ? { ...px, h: px.h - TILE } : px });
  return b.build();
}

// ---------------------------------------------------------------------------------------------------------
// The walk grid and the building.

export class WalkGrid {
  readonly w: number;
  readonly h: number;
  readonly version: number;
  readonly cells: Uint8Array;

  constructor(w: number, h: number, version = 0) {
    this.w = w;
    this.h = h;
    this.version = version;
    this.cells = new Uint8Array(w * h);
  }

  inside(x: number, y: number): boolean {
    return Number.isInteger(x) && Number.isInteger(y) && x >= 0 && y >= 0 && x < this.w && y < this.h;
  }

  get(x: number, y: number): number {
    return this.inside(x, y) ? this.cells[y * this.w + x] : 0;
  }

  set(x: number, y: number, v: number): void {
    if (this.inside(x, y)) this.cells[y * this.w + x] = v;
  }

  walkable(x: number, y: number): boolean {
    return this.get(x, y) !== 0;
  }

  fill(x: number, y: number, w: number, h: number, v: number): void {
    for (let j = y; j < y + h; j++) for (let i = x; i < x + w; i++) this.set(i, j, v);
  }

  /** The tile itself, or the walkable tile of the nearest square border (smallest dx² + dy², first found). */
  nearestWalkable(x: number, y: number, maxRadius = 12): { x: number; y: number } | null {
    if (this.walkable(x, y)) return { x, y };
    for (let r = 1; r <= maxRadius; r++) {
      let best: { x: number; y: number } | null = null;
      let bestD = Infinity;
      for (let dy = -r; dy <= r; dy++) {
        for (let dx = -r; dx <= r; dx++) {
          if (Math.max(Math.abs(dx), Math.abs(dy)) !== r) continue;
          if (!this.walkable(x + dx, y + dy)) continue;
          const d = dx * dx + dy * dy;
          if (d < bestD) {
            bestD = d;
            best = { x: x + dx, y: y + dy };
          }
        }
      }
      if (best) return best;
    }
    return null;
  }

  applyArea(a: AreaLayout): void {
    for (const r of a.walkable) this.fill(r.x, r.y, r.w, r.h, 1);
    for (const r of a.blocked) this.fill(r.x, r.y, r.w, r.h, 0);
    for (const f of a.furniture) {
      const e = FURNITURE[f.kind];
      if (!e || e.mount !== "floor") continue;
      const { w, h } = e.footprint;
      if (e.blocks) this.fill(f.tx, f.ty, w, h, 0);
      else if (e.seat) {
        for (let j = f.ty; j < f.ty + h; j++) for (let i = f.tx; i < f.tx + w; i++) if (this.get(i, j) === 1) this.set(i, j, 2);
      }
    }
  }

  /** One character per tile: "#" blocked, "." floor, "s" seat. */
  ascii(): string {
    const rows: string[] = [];
    for (let y = 0; y < this.h; y++) {
      let row = "";
      for (let x = 0; x < this.w; x++) row += ["#", ".", "s"][this.cells[y * this.w + x]] ?? "?";
      rows.push(row);
    }
    return rows.join("\n");
  }
}

export interface BuildingLayout {
  cols: number;
  rect: TileRect;
  core: AreaLayout[];
  corridor: AreaLayout;
  rooms: AreaLayout[];
  grid: WalkGrid;
  spots: OfficeSpot[];
}

export function buildBuilding(cols: number, rooms: AreaLayout[], version = 0): BuildingLayout {
  const core = coreAreas();
  const hall = corridor(cols);
  const grid = new WalkGrid(ROOM_W * cols, BUILDING_ROWS, version);
  const areas = [...core, hall, ...rooms];
  for (const a of areas) grid.applyArea(a);
  return {
    cols,
    rect: { x: 0, y: 0, w: ROOM_W * cols, h: BUILDING_ROWS },
    core,
    corridor: hall,
    rooms,
    grid,
    spots: areas.flatMap((a) => a.spots),
  };
}

// ---------------------------------------------------------------------------------------------------------
// A* over the walk grid.

const STEPS: ReadonlyArray<readonly [number, number]> = [
  [1, 0],
  [-1, 0],
  [0, 1],
  [0, -1],
];

export class PathFinder {
  grid: WalkGrid;
  g = new Float32Array(0);
  f = new Float32Array(0);
  from = new Int32Array(0);
  dirIn = new Int8Array(0);
  stamp = new Uint32Array(0);
  closed = new Uint32Array(0);
  heap = new Int32Array(0);
  heapKey = new Float32Array(0);
  heapSize = 0;
  gen = 0;

  constructor(grid: WalkGrid) {
    this.grid = grid;
    this.allocate();
  }

  private allocate(): void {
    const n = this.grid.w * this.grid.h;
    this.g = new Float32Array(n);
    this.f = new Float32Array(n);
    this.from = new Int32Array(n);
    this.dirIn = new Int8Array(n);
    this.stamp = new Uint32Array(n);
    this.closed = new Uint32Array(n);
    this.heap = new Int32Array(4 * n + 8);
    this.heapKey = new Float32Array(4 * n + 8);
    this.heapSize = 0;
    this.gen = 0;
  }

  setGrid(grid: WalkGrid): void {
    const same = grid.w * grid.h === this.grid.w * this.grid.h;
    this.grid = grid;
    if (!same) this.allocate();
  }

  private push(cell: number, key: number): void {
    if (this.heapSize >= this.heap.length) {
      const heap = new Int32Array(this.heap.length * 2);
      const keys = new Float32Array(this.heap.length * 2);
      heap.set(this.heap);
      keys.set(this.heapKey);
      this.heap = heap;
      this.heapKey = keys;
    }
    let i = this.heapSize++;
    const k = Math.fround(key);
    while (i > 0) {
      const parent = (i - 1) >> 1;
      if (!(this.heapKey[parent] > k)) break;
      this.heap[i] = this.heap[parent];
      this.heapKey[i] = this.heapKey[parent];
      i = parent;
    }
    this.heap[i] = cell;
    this.heapKey[i] = k;
  }

  private pop(): number {
    const top = this.heap[0];
    const n = --this.heapSize;
    if (n > 0) {
      const cell = this.heap[n];
      const key = this.heapKey[n];
      let i = 0;
      for (;;) {
        const l = 2 * i + 1;
        if (l >= n) break;
        const r = l + 1;
        const c = r < n && this.heapKey[r] < this.heapKey[l] ? r : l;
        if (!(this.heapKey[c] < key)) break;
        this.heap[i] = this.heap[c];
        this.heapKey[i] = this.heapKey[c];
        i = c;
      }
      this.heap[i] = cell;
      this.heapKey[i] = key;
    }
    return top;
  }

  /** Fills `out` with x1, y1, x2, y2, … from the first step to the goal; false when there is no path. */
  find(sx: number, sy: number, gx: number, gy: number, out: number[]): boolean {
    out.length = 0;
    const grid = this.grid;
    if (!grid.inside(sx, sy) || !grid.walkable(gx, gy)) return false;
    if (sx === gx && sy === gy) return true;
    this.gen++;
    if (this.gen >= 4294967295) {
      this.stamp.fill(0);
      this.closed.fill(0);
      this.gen = 1;
    }
    const gen = this.gen;
    const w = grid.w;
    const start = sy * w + sx;
    const goal = gy * w + gx;
    this.heapSize = 0;
    this.stamp[start] = gen;
    this.g[start] = 0;
    this.from[start] = -1;
    this.dirIn[start] = -1;
    this.f[start] = Math.abs(sx - gx) + Math.abs(sy - gy);
    this.push(start, this.f[start]);
    while (this.heapSize > 0) {
      const cell = this.pop();
      if (cell === goal) {
        this.rebuild(start, goal, out);
        return true;
      }
      if (this.closed[cell] === gen) continue;
      this.closed[cell] = gen;
      const cx = cell % w;
      const cy = (cell - cx) / w;
      const gHere = this.g[cell];
      const dirHere = this.dirIn[cell];
      for (let d = 0; d < 4; d++) {
        const nx = cx + STEPS[d][0];
        const ny = cy + STEPS[d][1];
        if (nx < 0 || ny < 0 || nx >= w || ny >= grid.h) continue;
        const n = ny * w + nx;
        const v = grid.cells[n];
        if (v === 0 || this.closed[n] === gen) continue;
        let cost = v === 2 && n !== goal ? 6 : 1;
        if (dirHere >= 0 && dirHere !== d) cost += 0.35;
        const ng = Math.fround(gHere + cost);
        if (this.stamp[n] === gen && !(this.g[n] > ng)) continue;
        this.stamp[n] = gen;
        this.g[n] = ng;
        this.f[n] = ng + 1.001 * (Math.abs(nx - gx) + Math.abs(ny - gy));
        this.from[n] = cell;
        this.dirIn[n] = d;
        this.push(n, this.f[n]);
      }
    }
    return false;
  }

  private rebuild(start: number, goal: number, out: number[]): void {
    const w = this.grid.w;
    const cells: number[] = [];
    for (let c = goal; c !== start && c >= 0; c = this.from[c]) cells.push(c);
    for (let i = cells.length - 1; i >= 0; i--) out.push(cells[i] % w, Math.floor(cells[i] / w));
  }
}
