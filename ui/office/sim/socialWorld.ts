// What the social director reads of the world and asks of it. The director depends on this narrow view, which the
// world implements, and not on the world that owns it.
import type { FootballLance } from "../art/screens";
import type { BuildingLayout, OfficeSpot } from "../map/layout";
import type { OfficeCharacter, Step } from "./character";
import type { OfficeRoom } from "./rooms";
import type { SpotRegistry } from "./spots";

/** A visual effect the world queues for the renderer: a sparkle over a character, coins flying between two. */
export interface WorldEffect {
  kind: "sparkle" | "coins";
  charId: string;
  toId?: string;
  at: number;
}

export interface SocialWorld {
  readonly chars: ReadonlyMap<string, OfficeCharacter>;
  readonly rooms: ReadonlyMap<string, OfficeRoom>;
  readonly spots: SpotRegistry;
  readonly building: BuildingLayout;
  readonly random: () => number;
  /** The tiles other characters stand on or walk to, but for the two given. */
  busyTiles(exceptId?: string, exceptId2?: string): Set<number>;
  /** Drops a character's plan and what it reserved for it. */
  clearPlan(char: OfficeCharacter): void;
  /** The football match on the lounge's TV, when one is shown. */
  footballLance(now: number): FootballLance | undefined;
  pushEffect(effect: WorldEffect): void;
  /** The steps that take a character off the spot it occupies. */
  leaveSpotSteps(char: OfficeCharacter): Step[];
  /** The steps that take a character to a spot, holding an item or running. */
  toSpotSteps(spot: OfficeSpot, options?: { held?: string; run?: boolean }): Step[];
  /** Reserves a spot for a character's errand; whether it got it. */
  reserveTemp(char: OfficeCharacter, spot: OfficeSpot): boolean;
  /** After an outing: a free seat or spot to linger at when idle, else home. */
  comeBack(char: OfficeCharacter, held?: string): void;
}
