// A small world for tests: the furniture footprints the layouts place, a fixed theme and art that draws nothing.
import type { FurnitureCatalogue, RoomTheme } from "../layout";
import { buildOfficeSnapshot, type SnapshotAgent } from "../snapshot";
import { OfficeWorld, type WorldArt } from "../world";

// The footprints of the furniture the layouts place.
const floor = (w: number, h: number, blocks: boolean, seat = false) => ({
  mount: "floor" as const,
  footprint: { w, h },
  blocks,
  seat,
});
export const CATALOGUE: FurnitureCatalogue = {
  desk: floor(2, 1, true),
  desk_back: floor(2, 1, true),
  office_chair_front: floor(1, 1, false, true),
  office_chair: floor(1, 1, false, true),
  bookshelf: floor(2, 1, true),
  filing_cabinet: floor(1, 1, true),
  printer: floor(1, 1, true),
  trash_bin: floor(1, 1, true),
  plant_small: floor(1, 1, true),
  plant_tall: floor(1, 1, true),
  glass_partition: floor(1, 1, true),
  binder_shelf: floor(1, 1, true),
  meeting_table: floor(3, 2, true),
  stool: floor(1, 1, false, true),
  floor_lamp: floor(1, 1, true),
  water_cooler: floor(1, 1, true),
  counter: floor(1, 1, true),
  counter_sink: floor(1, 1, true),
  coffee_machine: floor(1, 1, true),
  microwave: floor(1, 1, true),
  fridge: floor(1, 1, true),
  vending_machine: floor(1, 1, true),
  cafe_table: floor(1, 1, true),
  cafe_chair: floor(1, 1, false, true),
  sofa: floor(3, 1, false, true),
  armchair: floor(1, 1, false, true),
  coffee_table: floor(2, 1, true),
  pingpong_table: floor(3, 2, true),
  beanbag: floor(1, 1, false, true),
  arcade: floor(1, 1, true),
  toilet_stall: floor(2, 2, true),
  sink: floor(1, 1, true),
  reception_desk: floor(3, 1, true),
  bench: floor(2, 1, false, true),
};

export const TEST_THEME: RoomTheme = {
  carpet: "#5b7fa6",
  carpet2: "#a65b5b",
  wall: { base: "#eeeeee", trim: "#999999", pattern: "plain" },
  deskVariant: "wood",
  chairVariant: "black",
};

export const TEST_ART: WorldArt = {
  roomTheme: () => TEST_THEME,
  appearanceFromSeed: (seed, options) => ({ seed, ...options }),
  footballLance: (now, seed) => {
    const t = now + (seed % 997) * 13;
    return {
      lance: Math.floor(t / 7000),
      progress: (t / 7000) % 1,
      right: Math.floor(t / 7000) % 2 === 1,
      period: 7000,
      goalAt: 0.8,
    };
  },
};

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
