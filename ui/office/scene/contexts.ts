// The 2-D contexts the scene's stages draw with; a real one satisfies each.
import type { ArtContext } from "../art/surface";

/** The 2-D context the light draws with; a real one satisfies it. */
export interface LightContext extends Pick<ArtContext, "fillStyle" | "fillRect" | "drawImage"> {
  globalAlpha: number;
  globalCompositeOperation: string;
  save(): void;
  restore(): void;
  beginPath(): void;
  rect(x: number, y: number, w: number, h: number): void;
  clip(): void;
  transform(a: number, b: number, c: number, d: number, e: number, f: number): void;
}
