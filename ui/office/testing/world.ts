// A small world for tests: the real furniture catalogue, a fixed theme and art that draws nothing.
import { appearanceFromSeed } from "../art/characters";
import { FURNITURE } from "../art/furniture";
import { footballLance } from "../art/screens";
import { roomTheme } from "../art/surfaces";
import type { FurnitureCatalogue, RoomTheme } from "../map/layout";
import { buildOfficeSnapshot, type SnapshotAgent } from "../engine/snapshot";
import { OfficeWorld, type WorldArt } from "../sim/world";

/** The real catalogue: the layouts' tests walk the building as it is drawn. */
export const CATALOGUE: FurnitureCatalogue = FURNITURE;

export const TEST_THEME: RoomTheme = {
  carpet: "#5b7fa6",
  carpet2: "#a65b5b",
  wall: { base: "#eeeeee", trim: "#999999", pattern: "plain" },
  deskVariant: "wood",
  chairVariant: "black",
};

/** The art's pure parts: real looks, themes and football; nothing is drawn. */
export const TEST_ART: WorldArt = { roomTheme, appearanceFromSeed, footballLance };

/** A world with a seeded random source, advanced in frames of 1/60 s. */
export class WorldHarness {
  readonly world: OfficeWorld;
  now: number;

  constructor(start = Date.UTC(2026, 11, 30, 15, 0)) {
    let seed = 12345;
    const random = () => (seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) / 4294967296;
    this.world = new OfficeWorld({ art: TEST_ART, catalogue: CATALOGUE, random });
    this.now = start;
  }

  snapshot(
    agents: SnapshotAgent[],
    options: {
      squad?: string;
      folder?: string;
      isDeploying?: boolean;
      squads?: Record<string, { role: string }[]>;
    } = {},
  ) {
    const snapshot = buildOfficeSnapshot(
      {
        agents,
        squad: options.squad ?? null,
        squads: options.squads ?? {},
        isDeploying: options.isDeploying ?? false,
        folder: options.folder ?? "/p",
      },
      this.now,
    );
    this.world.applySnapshot(snapshot, this.now);
    return snapshot;
  }

  /** Runs the world for `ms` of simulated time; `each` sees every frame. */
  run(ms: number, each?: (now: number) => void) {
    const end = this.now + ms;
    while (this.now < end) {
      this.now += 1000 / 60;
      this.world.update(1 / 60, this.now);
      each?.(this.now);
    }
  }

  char(id: string) {
    return this.world.chars.get(id);
  }
}
