// What every painter of the office art shares: the injected canvas factory and the bounded picture caches.

import { type Sprite, SpriteCache, releaseCanvas } from "./core";
import type { ArtCanvas, CanvasFactory } from "./surface";

/**
 * Cache limits. Floor chunks and rugs are only copied into the renderer's area canvases, so once those are
 * baked they are dead weight: a few hundred chunks (64 KiB each) and rugs cover any building on screen.
 */
export interface ArtLimits {
  characters: number;
  furniture: number;
  walls: number;
  floors: number;
  rugs: number;
  icons: number;
}

export const DEFAULT_LIMITS: ArtLimits = {
  characters: 4000,
  furniture: 4000,
  walls: 2000,
  floors: 256,
  rugs: 64,
  icons: 64,
};

export interface FurniturePair {
  base: Sprite;
  front?: Sprite;
}

export interface ArtCaches {
  characters: SpriteCache<Sprite>;
  furniture: SpriteCache<FurniturePair>;
  walls: SpriteCache<ArtCanvas>;
  floors: SpriteCache<ArtCanvas>;
  rugs: SpriteCache<ArtCanvas>;
  icons: SpriteCache<Sprite>;
}

export interface ArtEnv {
  canvas: CanvasFactory;
  caches: ArtCaches;
  /** Outdoor props, cars and the ground shadow: a few dozen pictures, kept for the page's lifetime. */
  props: Map<string, Sprite>;
}

export function createArtEnv(canvas: CanvasFactory, limits: Partial<ArtLimits> = {}): ArtEnv {
  const l = { ...DEFAULT_LIMITS, ...limits };
  // Wall segments, floor chunks and rugs never leave the art module (they are copied, not handed out), so a
  // wipe gives their pixels back at once. Sprites are handed to the renderer, which may still hold them.
  return {
    canvas,
    props: new Map(),
    caches: {
      characters: new SpriteCache<Sprite>(l.characters),
      furniture: new SpriteCache<FurniturePair>(l.furniture),
      walls: new SpriteCache<ArtCanvas>(l.walls, releaseCanvas),
      floors: new SpriteCache<ArtCanvas>(l.floors, releaseCanvas),
      rugs: new SpriteCache<ArtCanvas>(l.rugs, releaseCanvas),
      icons: new SpriteCache<Sprite>(l.icons),
    },
  };
}
