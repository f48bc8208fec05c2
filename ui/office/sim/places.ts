// Where characters are: tile distances, the inside of a room's rectangle, the seats an idle character rests on.
import type { TileRect } from "../map/layout";
import type { TileTarget } from "./character";

export const SEAT_KINDS = ["sofa", "armchair", "beanbag", "cafe_seat", "bench"];

export const manhattan = (a: TileTarget, b: TileTarget) => Math.abs(a.tx - b.tx) + Math.abs(a.ty - b.ty);

/** Whether a point in pixels lies on a tile of the rectangle. */
export function insideRect(char: { x: number; y: number }, rect: TileRect): boolean {
  const tx = Math.floor(char.x / 16);
  const ty = Math.floor(char.y / 16);
  return insideTileRect(tx, ty, rect);
}

export function insideTileRect(tx: number, ty: number, rect: TileRect): boolean {
  return tx >= rect.x && ty >= rect.y && tx < rect.x + rect.w && ty < rect.y + rect.h;
}
