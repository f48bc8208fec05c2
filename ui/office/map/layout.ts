// The building: columns of 16 × 29 tiles, the four core rooms, the corridor, the seeded project rooms, and the walk
// grid made from all of them. Positions are tiles unless marked px; the layouts store absolute ones.
import { TILE, mulberry32 } from "../art/core";
import { WalkGrid, FLOOR, BLOCKED, SEAT } from "./walkgrid";

export { TILE };
const ROOM_W = 16;
const ROOM_H = 12;
export const BUILDING_ROWS = 29;

export type Direction = "up" | "down" | "left" | "right";
export type AreaKind = "reception" | "restroom" | "cafe" | "lounge" | "corridor" | "room";

export interface TileRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface WallStyle {
  base: string;
  trim: string;
  pattern: string;
  exterior?: boolean;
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

export interface Rug {
  x: number;
  y: number;
  w: number;
  h: number;
  color: string;
  seed: number;
}

export interface Wall {
  kind: "face" | "south" | "cap";
  x: number;
  y: number;
  w: number;
  h?: number;
  style: WallStyle;
  doorways?: { x: number; w: number }[];
}

export interface WallItem {
  id: string;
  kind: string;
  variant?: string;
  cx: number;
  baseY: number;
  on: "face" | "south";
  order: number;
}

export interface PlacedFurniture {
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
  dir: Direction;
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
  rugs: Rug[];
  walls: Wall[];
  wallItems: WallItem[];
  furniture: PlacedFurniture[];
  spots: OfficeSpot[];
  walkable: TileRect[];
  blocked: TileRect[];
  door?: TileRect;
  shade?: TileRect;
  side?: "north" | "south";
  floorTint?: string;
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

/** What the layout reads of the furniture catalogue. */
export interface FurnitureFootprint {
  mount: "floor" | "wall";
  footprint: { w: number; h: number };
  blocks?: boolean;
  seat?: boolean;
}
export type FurnitureCatalogue = Readonly<Record<string, FurnitureFootprint>>;

/** The colours and furniture variants of a project room, from its theme. */
export interface RoomTheme {
  carpet: string;
  carpet2: string;
  wall: WallStyle;
  deskVariant: string;
  chairVariant: string;
}

interface ItemOptions {
  ly?: number;
  on?: "face" | "south";
  order?: number;
}
interface FurnitureOptions {
  dx?: number;
  dy?: number;
  order?: number;
  seat?: string;
}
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

/** Makes one area; local coordinates are relative to its top-left tile and may be fractional. */
export class RoomBuilder {
  readonly x0: number;
  readonly y0: number;
  #sequence = 0;
  readonly layout: AreaLayout;

  constructor(id: string, kind: AreaKind, rect: TileRect) {
    this.x0 = rect.x;
    this.y0 = rect.y;
    this.layout = {
      id,
      kind,
      rect,
      floors: [],
      rugs: [],
      walls: [],
      wallItems: [],
      furniture: [],
      spots: [],
      walkable: [],
      blocked: [],
    };
  }

  px(lx: number): number {
    return (this.x0 + lx) * TILE;
  }

  py(ly: number): number {
    return (this.y0 + ly) * TILE;
  }

  floor(kind: string, lx: number, ly: number, w: number, h: number, seed: number, tint?: string, tint2?: string): void {
    this.layout.floors.push({ kind, x: this.px(lx), y: this.py(ly), w: w * TILE, h: h * TILE, seed, tint, tint2 });
  }

  rug(lx: number, ly: number, w: number, h: number, color: string, seed: number): void {
    this.layout.rugs.push({
      x: Math.round(this.px(lx)),
      y: Math.round(this.py(ly)),
      w: Math.round(w * TILE),
      h: Math.round(h * TILE),
      color,
      seed,
    });
  }

  #doorways(doorways: { lx: number; w: number }[]) {
    return doorways.length ? doorways.map((d) => ({ x: this.px(d.lx), w: TILE * d.w })) : undefined;
  }

  face(lx: number, w: number, style: WallStyle, doorways: { lx: number; w: number }[] = [], ly = 0): void {
    this.layout.walls.push(this.#wall("face", lx, ly, w, style, doorways));
  }

  south(lx: number, w: number, ly: number, style: WallStyle, doorways: { lx: number; w: number }[] = []): void {
    this.layout.walls.push(this.#wall("south", lx, ly, w, style, doorways));
  }

  #wall(
    kind: "face" | "south",
    lx: number,
    ly: number,
    w: number,
    style: WallStyle,
    doorways: { lx: number; w: number }[],
  ) {
    const wall: Wall = { kind, x: this.px(lx), y: this.py(ly), w: w * TILE, style };
    const openings = this.#doorways(doorways);
    if (openings) wall.doorways = openings;
    return wall;
  }

  cap(lx: number, ly: number, w: number, h: number, style: WallStyle): void {
    this.layout.walls.push({ kind: "cap", x: this.px(lx), y: this.py(ly), w: w * TILE, h: h * TILE, style });
  }

  #id(letter: string, kind: string): string {
    return `${this.layout.id}#${letter}${this.#sequence++}:${kind}`;
  }

  wall(kind: string, lx: number, variant?: string, options: ItemOptions = {}): string {
    const id = this.#id("w", kind);
    this.layout.wallItems.push({
      id,
      kind,
      variant,
      cx: Math.round(this.px(lx)),
      baseY: this.py(options.ly ?? 2),
      on: options.on ?? "face",
      order: options.order ?? 0.5,
    });
    return id;
  }

  furn(kind: string, lx: number, ly: number, variant?: string, options: FurnitureOptions = {}): string {
    const id = this.#id("f", kind);
    const item: PlacedFurniture = {
      id,
      kind,
      variant,
      tx: Math.floor(this.x0 + lx),
      ty: Math.floor(this.y0 + ly),
      order: options.order ?? 0.5,
    };
    if (options.dx !== undefined) item.dx = options.dx;
    if (options.dy !== undefined) item.dy = options.dy;
    if (options.seat !== undefined) item.seat = options.seat;
    this.layout.furniture.push(item);
    return id;
  }

  spot(kind: string, lx: number, ly: number, dir: Direction, options: SpotOptions = {}): string {
    const id = this.#id("s", kind);
    const tx = Math.floor(this.x0 + lx);
    const ty = Math.floor(this.y0 + ly);
    const spot: OfficeSpot = {
      id,
      kind,
      areaId: this.layout.id,
      tx,
      ty,
      x: options.x ?? TILE * tx + 8 + (options.dx ?? 0),
      y: options.y ?? TILE * ty + 11 + (options.dy ?? 0),
      dir,
      seated: options.seated ?? false,
    };
    for (const key of ["furnitureId", "sortY", "group", "deskId", "rank"] as const) {
      if (options[key] !== undefined) (spot as unknown as Record<string, unknown>)[key] = options[key];
    }
    this.layout.spots.push(spot);
    return id;
  }

  /** A seated spot on a piece of furniture, adding the furniture too unless `noFurniture` is set. */
  seat(
    spotKind: string,
    furnitureKind: string,
    lx: number,
    ly: number,
    dir: Direction,
    variant?: string,
    options: SeatOptions = {},
  ): string {
    const { order, noFurniture, ...spotOptions } = options;
    const dx = options.dx ?? 0;
    const dy = options.dy ?? 0;
    const furnitureId = noFurniture
      ? options.furnitureId
      : this.furn(furnitureKind, lx, ly, variant, { dx: options.dx, order });
    return this.spot(spotKind, lx, ly, dir, {
      ...spotOptions,
      x: this.px(lx) + 8 + dx,
      y: this.py(ly + 1) - 3 + dy,
      sortY: this.py(ly + 1) + 0.25,
      seated: true,
      furnitureId,
    });
  }

  walk(lx: number, ly: number, w: number, h: number): void {
    this.layout.walkable.push({ x: this.x0 + lx, y: this.y0 + ly, w, h });
  }

  block(lx: number, ly: number, w: number, h: number): void {
    this.layout.blocked.push({ x: this.x0 + lx, y: this.y0 + ly, w, h });
  }

  build(): AreaLayout {
    return this.layout;
  }
}

/** The column and side of a project room's slot. */
export function slotPlace(slot: number): { column: number; side: "north" | "south"; rect: TileRect } {
  const column = 2 + Math.floor(slot / 2);
  const side = slot % 2 === 0 ? "north" : "south";
  return { column, side, rect: { x: ROOM_W * column, y: side === "north" ? 0 : 17, w: ROOM_W, h: ROOM_H } };
}

export function slotOf(column: number, side: "north" | "south"): number {
  return (column - 2) * 2 + (side === "north" ? 0 : 1);
}

export function columnsFor(slots: readonly number[]): number {
  return 3 + (slots.length ? Math.max(...slots.map((slot) => Math.floor(slot / 2))) : 0);
}

/** A "#rrggbb" colour moved towards white (k > 0) or black (k < 0); anything else unchanged. */
export function shadeHex(color: string, k: number): string {
  const match = /^#?([0-9a-fA-F]{6})$/.exec(color);
  if (!match) return color;
  const value = parseInt(match[1], 16);
  const channel = (c: number) => Math.min(255, Math.max(0, Math.round(k > 0 ? c + (255 - c) * k : c + c * k)));
  const parts = [(value >> 16) & 255, (value >> 8) & 255, value & 255].map(channel);
  return `#${parts.map((c) => c.toString(16).padStart(2, "0")).join("")}`;
}

const SMALL_PLANTS = ["fern", "succulent", "flower"];
const TALL_PLANTS = ["ficus", "palm", "monstera", "bonsai"];

function caps(b: RoomBuilder, style: WallStyle) {
  b.cap(0, 0, 0.5, 12, style);
  b.cap(15.5, 0, 0.5, 12, style);
}

function reception(): AreaLayout {
  const b = new RoomBuilder("core:recepcao", "reception", { x: 0, y: 0, w: 16, h: 12 });
  const style: WallStyle = { base: "#e9e5dc", trim: "#a88e6c", pattern: "wood_panel" };
  b.floor("marble", 0, 0, 16, 12, 101);
  b.rug(1.5, 2.2, 6.5, 2.6, "#3d5a80", 102);
  b.rug(8.6, 6.4, 5.2, 3.2, "#b65f3a", 103);
  b.face(0.5, 15, style);
  caps(b, style);
  [3, 6.5].forEach((x, n) => {
    b.wall("elevator", x, undefined, { order: 0.2 + 0.1 * n });
    b.spot("elevator", Math.floor(x - 0.5), 2, "up", { x: b.px(x), y: b.py(2) + 2, group: `elevator:${n}` });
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
  const style: WallStyle = { base: "#dce8ee", trim: "#8fb0c0", pattern: "tiles" };
  b.floor("tile_white", 0, 0, 16, 12, 201);
  b.rug(2, 3.15, 3, 0.85, "#6fa3b8", 202);
  b.rug(2.5, 9.9, 3, 0.9, "#9cc3cf", 203);
  b.face(0.5, 15, style, [{ lx: 7, w: 2 }]);
  b.wall("door_frame", 8, undefined, { order: 0.05 });
  b.south(0.5, 15, 11, { ...style, exterior: true });
  caps(b, style);
  b.walk(1, 2, 14, 9);
  b.walk(7, 0, 2, 2);
  b.layout.door = { x: 7, y: 17, w: 2, h: 2 };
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
  const style: WallStyle = { base: "#eef0ee", trim: "#9aa6ad", pattern: "plain" };
  const splash: WallStyle = { base: "#d9dcdf", trim: "#8d969e", pattern: "marble" };
  b.floor("tile_check", 0, 0, 16, 12, 301);
  b.face(0.5, 9, splash);
  b.face(9.5, 6, style);
  caps(b, style);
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
  const style: WallStyle = { base: "#e6e2ea", trim: "#8f8aa3", pattern: "plain" };
  const glass: WallStyle = { base: "#cfe6f0", trim: "#9fb9c6", pattern: "glass" };
  b.floor("wood", 0, 0, 16, 12, 401);
  b.rug(1.5, 3.2, 7, 5.2, "#4f8a5b", 402);
  b.rug(9.2, 4.6, 5.6, 4.4, "#d7c8a8", 403);
  b.face(0.5, 6.5, style);
  b.face(10, 5.5, glass);
  b.south(0.5, 15, 11, { ...style, exterior: true });
  caps(b, style);
  b.walk(1, 2, 14, 9);
  b.walk(7, 0, 3, 2);
  b.layout.door = { x: 23, y: 17, w: 3, h: 2 };
  b.wall("tv", 4.5, undefined, { order: 0.4 });
  b.wall("painting", 1.75, undefined, { order: 0.5 });
  const sofa = b.furn("sofa", 3, 6, "up", { order: 0.5 });
  for (const x of [3, 4, 5]) b.seat("sofa", "sofa", x, 6, "up", "up", { noFurniture: true, furnitureId: sofa });
  b.furn("coffee_table", 3, 4, undefined, { dx: 8, order: 0.45 });
  b.block(5, 4, 1, 1);
  b.seat("armchair", "armchair", 2, 4, "right", "right", { order: 0.55 });
  b.seat("armchair", "armchair", 6, 4, "left", "left", { order: 0.56 });
  b.furn("pingpong_table", 10, 6, undefined, { order: 0.4 });
  const rally = { group: "pingpong", sortY: b.py(8) + 0.25, y: b.py(7) + 5 };
  b.spot("pingpong", 9, 7, "right", { ...rally, x: b.px(10) - 8 });
  b.spot("pingpong", 13, 7, "left", { ...rally, x: b.px(13) + 8 });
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
  ["red", "blue", "yellow"].forEach((color, n) => {
    b.seat("beanbag", "beanbag", 6 + 2 * n, 9, "down", color, { order: 0.6 + 0.02 * n });
  });
  b.spot("talk", 11, 9, "right", { dx: -1, group: "talk:lounge" });
  b.spot("talk", 12, 9, "left", { dx: 1, group: "talk:lounge" });
  b.spot("watch", 10, 5, "down", { dx: 2, group: "watch:pingpong" });
  b.spot("watch", 12, 5, "down", { dx: -2, group: "watch:pingpong" });
  return b.build();
}

const corridors = new Map<number, AreaLayout>();

/** The corridor across the whole building, one per width. */
export function corridorLayout(cols: number): AreaLayout {
  let corridor = corridors.get(cols);
  if (!corridor) corridors.set(cols, (corridor = makeCorridor(cols)));
  return corridor;
}

function makeCorridor(cols: number): AreaLayout {
  const W = 16 * cols;
  const b = new RoomBuilder("core:corredor", "corridor", { x: 0, y: 12, w: W, h: 5 });
  b.floor("concrete", 0, 0, W, 5, 501);
  for (const x of [0, W - 1]) {
    for (let y = 0; y < 5; y++) b.furn("glass_partition", x, y, y === 0 || y === 4 ? "end" : "v", { order: 0.1 });
  }
  b.walk(1, 0, W - 2, 5);
  const small = (n: number) => SMALL_PLANTS[n % SMALL_PLANTS.length];
  const tall = (n: number) => TALL_PLANTS[n % TALL_PLANTS.length];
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
        b.furn("plant_small", r + 4, 0, small(e));
      } else {
        const bench = b.furn("bench", r + 11, 0);
        b.seat("bench", "bench", r + 11, 0, "down", undefined, { noFurniture: true, furnitureId: bench });
        b.seat("bench", "bench", r + 12, 0, "down", undefined, { noFurniture: true, furnitureId: bench });
        b.furn("plant_tall", r + 13, 0, tall(e));
        b.furn("plant_small", r + 12, 4, small(e + 1));
      }
    }
    if (t % 2 === 1 && t !== cols - 1) b.furn("plant_tall", r + 15, 4, tall(t + 1));
    b.rug(r + 2, 1.95, 12, 1.1, ["#8b9bb0", "#8597ab", "#909fb3"][t % 3], 502 + t);
    b.spot("talk", r + 5, 2, "right", { dx: -1, group: `talk:corredor:${t}` });
    b.spot("talk", r + 6, 2, "left", { dx: 1, group: `talk:corredor:${t}` });
  }
  return b.build();
}

let coreRooms: AreaLayout[] | undefined;

/** The four fixed rooms, built once: reception, restrooms, café and lounge. */
export function coreLayouts(): AreaLayout[] {
  coreRooms ??= [reception(), restrooms(), cafe(), lounge()];
  return coreRooms;
}

const MIRRORED_DIRECTION: Record<Direction, Direction> = { left: "right", right: "left", up: "up", down: "down" };

const ROOM_TALL_PLANTS = ["palm", "ficus", "monstera", "bonsai"];
const ROOM_SMALL_PLANTS = ["fern", "succulent", "flower"];
const ROOM_POSTERS = ["code", "coffee", "rocket", "cat", "bug", "ship_it"];
const ROOM_BEANBAGS = ["red", "blue", "yellow", "green"];

/**
 * A project room being placed. Everything is placed unmirrored; these methods mirror what mirrors, and `pick`
 * draws the room's decorations from its own random stream, so the order of the calls is the room's look.
 */
class ProjectRoomPlacer {
  readonly b: RoomBuilder;
  readonly theme: RoomTheme;
  readonly seed: number;
  readonly north: boolean;
  readonly picks: () => number;
  readonly #mirror: boolean;
  readonly #catalogue: FurnitureCatalogue;

  constructor(
    b: RoomBuilder,
    theme: RoomTheme,
    seed: number,
    north: boolean,
    mirror: boolean,
    catalogue: FurnitureCatalogue,
  ) {
    this.b = b;
    this.theme = theme;
    this.seed = seed;
    this.north = north;
    this.#mirror = mirror;
    this.#catalogue = catalogue;
    this.picks = mulberry32((seed ^ 24301) >>> 0);
  }

  pick(list: readonly string[]): string {
    return list[Math.floor(this.picks() * list.length) % list.length];
  }

  md(dir: Direction): Direction {
    return this.#mirror ? MIRRORED_DIRECTION[dir] : dir;
  }

  #mx(x: number): number {
    return this.#mirror ? 15 - x : x;
  }

  #mdx(dx: number | undefined): number | undefined {
    return this.#mirror && dx !== undefined ? -dx : dx;
  }

  furn(kind: string, lx: number, ly: number, variant?: string, options: FurnitureOptions = {}): string {
    const width = this.#catalogue[kind]?.footprint.w ?? 1;
    const x = this.#mirror ? 16 - lx - width : lx;
    return this.b.furn(kind, x, ly, variant, { ...options, dx: this.#mdx(options.dx) });
  }

  spot(kind: string, lx: number, ly: number, dir: Direction, options: SpotOptions = {}): string {
    return this.b.spot(kind, this.#mx(lx), ly, this.md(dir), { ...options, dx: this.#mdx(options.dx) });
  }

  seat(
    spotKind: string,
    kind: string,
    lx: number,
    ly: number,
    dir: Direction,
    variant?: string,
    options: SeatOptions = {},
  ) {
    const mirrored = { ...options, dx: this.#mdx(options.dx) };
    return this.b.seat(spotKind, kind, this.#mx(lx), ly, this.md(dir), variant, mirrored);
  }

  wall(kind: string, lx: number, variant?: string, options: ItemOptions = {}): string {
    return this.b.wall(kind, this.#mirror ? 16 - lx : lx, variant, options);
  }

  rug(lx: number, ly: number, w: number, h: number, color: string, rugSeed: number): void {
    this.b.rug(this.#mirror ? 16 - lx - w : lx, ly, w, h, color, rugSeed);
  }
}

function placeFloorAndWalls(m: ProjectRoomPlacer, rect: TileRect): void {
  const { b, theme, seed, north } = m;
  b.floor("marble", 0, 0, 16, 12, seed);
  m.rug(1.5, 3.25, 7, 5.5, theme.carpet, seed);
  m.rug(6.75, north ? 9.5 : 2, 2.5, 1.25, shadeHex(theme.carpet2, -0.1), seed + 1);

  const doorway = [{ lx: 7, w: 2 }];
  if (north) {
    b.face(0.5, 15, theme.wall);
    b.south(0.5, 15, 11, theme.wall, doorway);
  } else {
    b.face(0.5, 15, theme.wall, doorway);
    b.south(0.5, 15, 11, { ...theme.wall, exterior: true });
    b.wall("door_frame", 8, undefined, { order: 0.05 });
  }
  caps(b, theme.wall);
  b.walk(1, 2, 14, 9);
  const door = north ? { x: rect.x + 7, y: rect.y + 11, w: 2, h: 1 } : { x: rect.x + 7, y: rect.y, w: 2, h: 2 };
  b.layout.door = door;
  b.layout.walkable.push({ ...door });
  m.wall("sign", north ? 8 : 10.5, undefined, { order: 0.95 });
}

function placeWallItems(m: ProjectRoomPlacer): void {
  if (m.north) {
    m.wall("whiteboard", 4.5, undefined, { order: 0.6 });
    m.wall("clock", 10, undefined, { order: 0.7 });
    m.wall("poster", 11.1, m.pick(ROOM_POSTERS), { order: 0.5 });
    m.wall("window", 12.75, undefined, { order: 0.4 });
    m.wall("light_switch", 6.5, "on", { ly: 12, on: "south", order: 0.8 });
    m.spot("switch", 6, 10, "down", { dy: -1 });
  } else {
    m.wall("whiteboard", 2.5, undefined, { order: 0.6 });
    m.wall("light_switch", 6.5, "on", { order: 0.8 });
    m.wall("clock", 12.3, undefined, { order: 0.7 });
    m.wall("poster", 13.35, m.pick(ROOM_POSTERS), { order: 0.5 });
    m.spot("switch", 6, 2, "up", { dy: -3 });
  }
  m.spot("whiteboard", m.north ? 4 : 2, 2, "up", { dx: 8, dy: 2 });
}

/** The desks: the middle pair is taken first, the chair facing up before the one facing down. */
function placeDesks(m: ProjectRoomPlacer): void {
  const { theme } = m;
  for (let e = 0; e < 3; e++) {
    const x = 2 + 2 * e;
    const back = m.furn("desk_back", x, 5, theme.deskVariant, { order: 0.35 + 0.05 * e, seat: `N${e}` });
    const front = m.furn("desk", x, 6, undefined, { order: 0.4 + 0.05 * e, seat: `S${e}` });
    m.seat("desk", "office_chair_front", x, 4, "down", theme.chairVariant, {
      dx: 8,
      deskId: back,
      rank: [3, 1, 5][e],
      order: 0.55 + 0.03 * e,
    });
    m.seat("desk", "office_chair", x, 7, "up", theme.chairVariant, {
      dx: 8,
      deskId: front,
      rank: [2, 0, 4][e],
      order: 0.6 + 0.03 * e,
    });
  }
}

function placeMeetingCorner(m: ProjectRoomPlacer, meeting: string): void {
  m.furn("trash_bin", 9, 6, undefined, { order: 0.7 });
  if (meeting === "table") {
    m.furn("meeting_table", 10, 5, undefined, { order: 0.45 });
    m.seat("stool", "stool", 10, 4, "down", undefined, { order: 0.65 });
    m.seat("stool", "stool", 12, 4, "down", undefined, { order: 0.66 });
    m.seat("stool", "stool", 10, 7, "up", undefined, { order: 0.67 });
    m.seat("stool", "stool", 12, 7, "up", undefined, { order: 0.68 });
  } else if (meeting === "round") {
    m.furn("cafe_table", 11, 4, undefined, { order: 0.45 });
    m.seat("stool", "stool", 10, 4, "right", undefined, { order: 0.65 });
    m.seat("stool", "stool", 12, 4, "left", undefined, { order: 0.66 });
    m.furn("cafe_table", 11, 7, undefined, { order: 0.46 });
    m.seat("stool", "stool", 10, 7, "right", undefined, { order: 0.67 });
    m.seat("stool", "stool", 12, 7, "left", undefined, { order: 0.68 });
    m.furn("plant_small", 12, 5, m.pick(ROOM_SMALL_PLANTS), { order: 0.47 });
  } else {
    m.rug(9.6, 3.7, 4.8, 4.6, shadeHex(m.theme.carpet2, 0.25), m.seed + 2);
    m.furn("coffee_table", 10, 5, undefined, { order: 0.45 });
    m.seat("nook", "armchair", 9, 5, "right", m.md("right"), { order: 0.65 });
    m.seat("nook", "armchair", 12, 5, "left", m.md("left"), { order: 0.66 });
    m.seat("nook", "beanbag", 10, 7, "up", m.pick(ROOM_BEANBAGS), { order: 0.67 });
    m.seat("nook", "beanbag", 11, 7, "up", m.pick(ROOM_BEANBAGS), { order: 0.68 });
    m.seat("nook", "beanbag", 11, 3, "down", m.pick(ROOM_BEANBAGS), { order: 0.69 });
  }
}

function placeShelfAndPlants(m: ProjectRoomPlacer): void {
  const shelfPlant = m.pick(ROOM_TALL_PLANTS);
  const shelfX = m.north ? 1 : 4;
  m.furn("bookshelf", shelfX, 2, undefined, { order: 0.25 });
  m.spot("shelf", shelfX, 3, "up", { dx: 8, dy: -2 });
  m.furn("plant_tall", 14, 2, shelfPlant, { order: 0.2 });
  if (m.north) m.spot("window", 12, 2, "up", { dx: 12, dy: 1 });
  else m.furn("plant_small", 1, 2, m.pick(ROOM_SMALL_PLANTS), { order: 0.22 });
}

function placeEastWall(m: ProjectRoomPlacer): void {
  const east = Math.floor(m.picks() * 3);
  if (east === 0) {
    m.furn("binder_shelf", 14, 4, undefined, { order: 0.3 });
    m.furn("printer", 14, 6, undefined, { order: 0.32 });
    m.furn("floor_lamp", 14, 8, undefined, { order: 0.34 });
  } else if (east === 1) {
    m.furn("binder_shelf", 14, 4, undefined, { order: 0.3 });
    m.furn("binder_shelf", 14, 5, undefined, { order: 0.31 });
    m.furn("floor_lamp", 14, 8, undefined, { order: 0.34 });
  } else {
    m.furn("floor_lamp", 14, 4, undefined, { order: 0.3 });
    m.furn("filing_cabinet", 14, 6, undefined, { order: 0.32 });
    m.furn("plant_tall", 14, 8, m.pick(ROOM_TALL_PLANTS), { order: 0.34 });
  }
}

/** One of the two corners on row 10, from its left column `i`, drawn above `base`. */
type CornerPlacer = (m: ProjectRoomPlacer, i: number, base: number, isLeft: boolean) => void;

const CORNERS: Readonly<Record<string, CornerPlacer>> = {
  rest: (m, i, base, isLeft) => {
    m.rug(i + 0.5, 8.85, 4, 2, shadeHex(m.theme.carpet, 0.35), m.seed + 3);
    m.seat("nook", "beanbag", i + 1, 10, "up", m.pick(ROOM_BEANBAGS), { order: base + 0.4 });
    m.seat("nook", "beanbag", i + 3, 10, "up", m.pick(ROOM_BEANBAGS), { order: base + 0.41 });
    m.furn("plant_small", i + 2, 10, m.pick(ROOM_SMALL_PLANTS), { order: base });
    m.furn("plant_tall", isLeft ? i : i + 4, 10, m.pick(ROOM_TALL_PLANTS), { order: base + 0.01 });
  },
  print: (m, i, base) => {
    m.furn("printer", i, 10, undefined, { order: base });
    m.furn("binder_shelf", i + 1, 10, undefined, { order: base + 0.01 });
    m.furn("binder_shelf", i + 2, 10, undefined, { order: base + 0.02 });
    m.furn("filing_cabinet", i + 3, 10, undefined, { order: base + 0.03 });
    m.furn("trash_bin", i + 4, 10, undefined, { order: base + 0.04 });
  },
  green: (m, i, base) => {
    m.furn("plant_tall", i, 10, m.pick(ROOM_TALL_PLANTS), { order: base });
    m.furn("floor_lamp", i + 1, 10, undefined, { order: base + 0.01 });
    m.seat("nook", "armchair", i + 2, 10, "up", "up", { order: base + 0.4 });
    m.furn("plant_small", i + 3, 10, m.pick(ROOM_SMALL_PLANTS), { order: base + 0.02 });
    m.furn("plant_tall", i + 4, 10, m.pick(ROOM_TALL_PLANTS), { order: base + 0.03 });
  },
  standdesk: (m, i, base) => {
    m.furn("cafe_table", i + 2, 10, undefined, { order: base });
    m.spot("stand", i + 2, 9, "down", { dy: -1 });
    m.furn("plant_small", i + 4, 10, m.pick(ROOM_SMALL_PLANTS), { order: base + 0.01 });
    m.furn("trash_bin", i, 10, undefined, { order: base + 0.02 });
  },
  stands: (m, i, base) => {
    m.furn("filing_cabinet", i + 4, 10, undefined, { order: base });
    m.furn("plant_small", i, 10, m.pick(ROOM_SMALL_PLANTS), { order: base + 0.01 });
    m.spot("stand", i + 1, 9, "up", { dy: -2 });
    m.spot("stand", i + 2, 9, "up", { dy: -2 });
  },
};

/** A project room of a slot, laid out from its seed and theme. */
export function projectRoomLayout(
  id: string,
  slot: number,
  seed: number,
  theme: RoomTheme,
  catalogue: FurnitureCatalogue,
): AreaLayout {
  const { side, rect } = slotPlace(slot);
  const north = side === "north";
  const plan = mulberry32((seed ^ 31249) >>> 0);
  const mirror = plan() < 0.5;
  const r = plan();
  const meeting = r < 0.45 ? "table" : r < 0.78 ? "round" : "lounge";
  const leftCorner = ["rest", "print", "green"][Math.floor(plan() * 3) % 3];
  let rightCorner = ["standdesk", "stands", "green"][Math.floor(plan() * 3) % 3];
  if (leftCorner === "green" && rightCorner === "green") rightCorner = "stands";

  const b = new RoomBuilder(id, "room", rect);
  b.layout.side = side;
  b.layout.floorTint = theme.carpet;
  const m = new ProjectRoomPlacer(b, theme, seed, north, mirror, catalogue);
  placeFloorAndWalls(m, rect);
  placeWallItems(m);
  placeDesks(m);
  placeMeetingCorner(m, meeting);
  placeShelfAndPlants(m);
  placeEastWall(m);
  CORNERS[leftCorner](m, 1, 0.2, true);
  CORNERS[rightCorner](m, 10, 0.25, false);
  m.spot("stand", 9, 3, "left", { dy: -2 });
  m.spot("stand", 1, 7, "right", { dy: -2 });
  m.spot("stand", 13, 9, "up", { dy: -2 });
  // The shade over the room.
  b.layout.shade = {
    x: rect.x * TILE,
    y: rect.y * TILE,
    w: rect.w * TILE,
    h: rect.h * TILE - (north ? 16 : 0),
  };
  return b.build();
}

/** Marks an area's walkable floor, its blocked rectangles, its blocking furniture and its seat tiles. */
export function applyArea(grid: WalkGrid, area: AreaLayout, catalogue: FurnitureCatalogue): void {
  for (const r of area.walkable) grid.fill(r.x, r.y, r.w, r.h, FLOOR);
  for (const r of area.blocked) grid.fill(r.x, r.y, r.w, r.h, BLOCKED);
  for (const item of area.furniture) {
    const entry = catalogue[item.kind];
    if (!entry || entry.mount !== "floor") continue;
    const { w, h } = entry.footprint;
    if (entry.blocks) {
      grid.fill(item.tx, item.ty, w, h, BLOCKED);
    } else if (entry.seat) {
      for (let y = item.ty; y < item.ty + h; y++) {
        for (let x = item.tx; x < item.tx + w; x++) if (grid.get(x, y) === FLOOR) grid.set(x, y, SEAT);
      }
    }
  }
}

/** The whole building for `cols` columns and the project rooms' layouts. */
export function buildingLayout(
  cols: number,
  rooms: AreaLayout[],
  version: number,
  catalogue: FurnitureCatalogue,
): BuildingLayout {
  const core = coreLayouts();
  const corridor = corridorLayout(cols);
  const grid = new WalkGrid(16 * cols, BUILDING_ROWS, version);
  const areas = [...core, corridor, ...rooms];
  for (const area of areas) applyArea(grid, area, catalogue);
  return {
    cols,
    rect: { x: 0, y: 0, w: 16 * cols, h: BUILDING_ROWS },
    core,
    corridor,
    rooms,
    grid,
    spots: areas.flatMap((area) => area.spots),
  };
}
