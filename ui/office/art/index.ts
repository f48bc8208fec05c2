// OfficeArt: the one object through which the office's world and renderer reach its procedural art.

import { type Rect, type Sprite, TILE, hash32 } from "./core";
import { type ArtEnv, type ArtLimits, type FurniturePair, createArtEnv } from "./env";
import {
  type Appearance,
  CHARACTER_SHEET,
  type CharacterRequest,
  type Look,
  appearanceFromSeed,
  characterSprite,
  poseFrameCount,
  poseFrameDuration,
} from "./characters";
import { FURNITURE, type FurnitureEntry, furnitureSprites } from "./furniture";
import { iconSprite } from "./icons";
import {
  type ClockTime,
  type FootballLance,
  drawBoard,
  drawClock,
  drawScreen,
  drawWindowView,
  footballLance,
} from "./screens";
import { type ArtContext, type CanvasFactory, domCanvasFactory } from "./surface";
import {
  type Doorway,
  type RoomTheme,
  type WallStyle,
  drawFloor,
  drawRug,
  drawSouthWall,
  drawWallFace,
  drawWallTop,
  roomTheme,
} from "./surfaces";

export interface OfficeArt {
  readonly TILE: number;
  readonly env: ArtEnv;
  readonly FURNITURE: Readonly<Record<string, FurnitureEntry>>;
  readonly CHARACTER_SHEET: { readonly w: number; readonly h: number };
  hash32(text: string): number;
  iconSprite(name: string): Sprite;
  appearanceFromSeed(seed: number, opts?: { look?: Look | string | null; sub?: boolean }): Appearance;
  characterSprite(request: CharacterRequest): Sprite;
  poseFrameCount(pose: string): number;
  poseFrameDuration(pose: string): number;
  furnitureSprites(
    kind: string,
    variant?: string | null,
    state?: number | null,
    opts?: { seed?: number },
  ): FurniturePair;
  drawFloor(ctx: ArtContext, kind: string, x: number, y: number, w: number, h: number, opts?: { seed?: number }): void;
  drawRug(ctx: ArtContext, x: number, y: number, w: number, h: number, colour: string, seed: number): void;
  drawWallFace(
    ctx: ArtContext,
    x: number,
    y: number,
    w: number,
    style: WallStyle,
    opts?: { doorways?: readonly Doorway[] },
  ): void;
  drawWallTop(ctx: ArtContext, x: number, y: number, w: number, h: number, style: WallStyle): void;
  drawSouthWall(
    ctx: ArtContext,
    x: number,
    y: number,
    w: number,
    style: WallStyle,
    opts?: { doorways?: readonly Doorway[] },
  ): void;
  roomTheme(seed: number): RoomTheme;
  drawScreen(ctx: ArtContext, rect: Rect, mode: string, now: number, seed: number): void;
  drawBoard(ctx: ArtContext, rect: Rect, items: readonly unknown[], now: number): void;
  drawClock(ctx: ArtContext, rect: Rect, date: ClockTime): void;
  drawWindowView(ctx: ArtContext, rect: Rect, hour: number, now: number, seed: number): void;
  footballLance(now: number, seed: number): FootballLance;
}

export interface OfficeArtOptions {
  /** Makes the offscreen canvases sprites are converted into (the window's canvases by default). */
  canvasFactory?: CanvasFactory;
  limits?: Partial<ArtLimits>;
}

export function createOfficeArt(options: OfficeArtOptions = {}): OfficeArt {
  const env = createArtEnv(options.canvasFactory ?? domCanvasFactory, options.limits);
  return {
    TILE,
    env,
    hash32,
    FURNITURE,
    CHARACTER_SHEET,
    appearanceFromSeed,
    characterSprite: (request) => characterSprite(env, request),
    poseFrameCount,
    poseFrameDuration,
    iconSprite: (name) => iconSprite(env, name),
    furnitureSprites: (kind, variant, state, opts) => furnitureSprites(env, kind, variant, state, opts),
    drawFloor: (ctx, kind, x, y, w, h, opts) => drawFloor(env, ctx, kind, x, y, w, h, opts),
    drawRug: (ctx, x, y, w, h, colour, seed) => drawRug(env, ctx, x, y, w, h, colour, seed),
    drawWallFace: (ctx, x, y, w, style, opts) => drawWallFace(env, ctx, x, y, w, style, opts),
    drawWallTop,
    drawSouthWall: (ctx, x, y, w, style, opts) => drawSouthWall(env, ctx, x, y, w, style, opts),
    roomTheme,
    drawScreen,
    drawBoard,
    drawClock,
    drawWindowView,
    footballLance,
  };
}

export * from "./core";
export * from "./surface";
export { ICON_NAMES } from "./icons";
export { FLOOR_KINDS, WALL_PATTERNS, ROOM_THEME_COUNT, type RoomTheme, type WallStyle, type Doorway } from "./surfaces";
export { SCREEN_MODES, type FootballLance, type ClockTime, nightLevel, dayLevel } from "./screens";
export type { ArtLimits, FurniturePair } from "./env";
export {
  CHARACTER_SHEET,
  POSE_NAMES,
  ITEMS,
  type Appearance,
  type CharacterRequest,
  type Direction,
  type Look,
} from "./characters";
export { FURNITURE, FURNITURE_KINDS, SEED_VARIANTS, type FurnitureEntry } from "./furniture";
