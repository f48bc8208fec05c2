// The simulation behind the office tab: it merges each snapshot into rooms and characters, builds and dismantles
// project rooms, runs the elevators, lights and room effects, and moves every character through its plans.
import {
  INTERRUPTIBLE,
  OfficeCharacter,
  between,
  type Appearance,
  type Mode,
  type Step,
  type TileTarget,
} from "./character";
import {
  buildingLayout,
  columnsFor,
  projectRoomLayout,
  type BuildingLayout,
  type FurnitureCatalogue,
  type OfficeSpot,
  type AreaLayout,
  type RoomTheme,
} from "../map/layout";
import { hash32 } from "../art/core";
import type { FootballLance } from "../art/screens";
import {
  DEFAULT_ROOM_THEME,
  ElevatorState,
  OfficeRoom,
  RoomEffects,
  STEADY_LIGHT_MS,
  type SnapshotRoomEffect,
} from "./rooms";
import { SocialDirector } from "./social";
import type { WorldEffect } from "./socialWorld";
import { CharacterPlanner, type PlannerWorld } from "./planner";
import { SEAT_KINDS, insideRect, insideTileRect, manhattan } from "./places";
import { SpotRegistry } from "./spots";
import { completeStep, runStep } from "./steps";
import type { OfficeAgentRecord, OfficeSnapshot } from "./records";
import { PathFinder, FLOOR } from "../map/walkgrid";
import type { WalletStorage } from "./wallets";

/** What the world asks of the office's art. Any member may throw; the world then falls back. */
export interface WorldArt {
  roomTheme(seed: number): RoomTheme | null | undefined;
  appearanceFromSeed(seed: number, options: { look?: string; sub?: boolean }): Appearance;
  footballLance(now: number, seed: number): FootballLance;
}

export type { WorldEffect } from "./socialWorld";

export interface WorldOptions {
  art: WorldArt;
  catalogue: FurnitureCatalogue;
  /** The browser's storage for the wallets, or none. */
  storage?: WalletStorage;
  /** The unseeded random source (fall-backs and the choice of groups). */
  random?: () => number;
  options?: () => { liveliness: string };
}

const MISSING_MS = 3000;
const IDLE_SPOT_KINDS = ["arcade", "window", "shelf", "coffee", "water", "snack"];
const MOVE_MARKER = "move:";

// One class for the state every step reads and changes (rooms, characters, elevators); each step is a short method.
export class OfficeWorld implements PlannerWorld {
  readonly art: WorldArt;
  readonly options: () => { liveliness: string };
  readonly catalogue: FurnitureCatalogue;
  readonly random: () => number;
  readonly chars = new Map<string, OfficeCharacter>();
  readonly rooms = new Map<string, OfficeRoom>();
  readonly spots = new SpotRegistry();
  elevators: ElevatorState[] = [];
  building: BuildingLayout;
  layoutVersion = 0;
  readonly finder: PathFinder;
  now = 0;
  initialized = false;
  readonly machineUntil = new Map<string, number>();
  readonly stallBusy = new Set<string>();
  readonly social: SocialDirector;
  readonly planner: CharacterPlanner;
  accounts = new Map<string, { short: string; color: string; name: string }>();
  readonly effects: WorldEffect[] = [];
  readonly roomFx = new RoomEffects();
  lastSnapshot: OfficeSnapshot | null = null;
  moveSeq = 0;
  shrinkPending = false;
  nextHousekeeping = 0;

  constructor({
    art,
    catalogue,
    storage,
    random = Math.random,
    options = () => ({ liveliness: "normal" }),
  }: WorldOptions) {
    this.art = art;
    this.catalogue = catalogue;
    this.random = random;
    this.options = options;
    this.building = buildingLayout(3, [], 0, catalogue);
    this.finder = new PathFinder(this.building.grid);
    this.spots.setSpots(this.building.spots);
    this.elevators = this.building.spots
      .filter((spot) => spot.kind === "elevator")
      .map((spot, index) => new ElevatorState(index, spot.id));
    this.social = new SocialDirector(this, storage);
    this.planner = new CharacterPlanner(this);
  }

  // ── Snapshots ────────────────────────────────────────────────────────────────────────────────────────────────

  applySnapshot(snapshot: OfficeSnapshot, now: number): void {
    this.lastSnapshot = snapshot;
    this.now = now;
    const initial = !this.initialized;
    this.initialized = true;
    this.accounts = new Map(snapshot.accounts.map((a) => [a.id, { short: a.short, color: a.color, name: a.name }]));
    this.#mergeRooms(snapshot, now, initial);
    const effects = new Map<string, SnapshotRoomEffect>();
    for (const record of snapshot.rooms) if (record.effect) effects.set(record.id, record.effect);
    this.roomFx.sync(effects, snapshot.serverTime, now);
    this.#mergeAgents(snapshot, now, initial);
  }

  /** New rooms are created (and the building rebuilt), listed ones take their records, the others are unlisted. */
  #mergeRooms(snapshot: OfficeSnapshot, now: number, initial: boolean) {
    const listed = new Set<string>();
    let created = false;
    for (const record of [...snapshot.rooms].sort((a, b) => a.slot - b.slot)) {
      listed.add(record.id);
      const known = this.rooms.get(record.id);
      if (!known) {
        this.#createRoom(record, now, initial);
        created = true;
        continue;
      }
      known.takeInfo(record);
      if (!known.listed) {
        known.listed = true;
        known.readyToDismantleAt = 0;
        if (known.phase === "dismantling" || known.phase === "gone") known.rebuild(now);
      }
    }
    for (const room of this.rooms.values()) {
      if (room.listed && !listed.has(room.id)) {
        room.listed = false;
        room.unlistedAt = now;
      }
    }
    if (created) this.rebuildBuilding(now);
  }

  /**
   * Known characters take their records; new ones arrive (through the elevators, or placed at once in the first
   * snapshot, working ones first); characters the snapshot no longer lists start to be missed.
   */
  #mergeAgents(snapshot: OfficeSnapshot, now: number, initial: boolean) {
    const seen = new Set<string>();
    const fresh: OfficeCharacter[] = [];
    for (const agent of snapshot.agents) {
      seen.add(agent.id);
      const known = this.chars.get(agent.id);
      if (known) {
        this.#updateCharacter(known, agent, now);
        this.social.syncAgent(known, agent, now, true);
        continue;
      }
      if (agent.status === "done") continue;
      const parent = agent.parentId ? this.chars.get(agent.parentId) : undefined;
      if (agent.kind === "sub" && parent && (parent.leaving || parent.gone)) continue;
      const char = this.#createCharacter(agent);
      if (!char) continue;
      this.chars.set(agent.id, char);
      this.social.syncAgent(char, agent, now, false);
      fresh.push(char);
      if (!initial) this.#spawn(char, now);
    }
    for (const char of this.chars.values()) {
      if (!seen.has(char.id) && !char.leaving && char.missingSince === null) char.missingSince = now;
    }
    for (const char of fresh) char.mode = this.modeOf(char, now);
    if (initial) {
      const ordered = [...fresh.filter((c) => c.mode !== "idle"), ...fresh.filter((c) => c.mode === "idle")];
      for (const char of ordered) this.#placeInitially(char, now);
    }
  }

  #createRoom(record: OfficeSnapshot["rooms"][number], now: number, initial: boolean) {
    let theme: RoomTheme;
    try {
      theme = this.art.roomTheme(record.seed) ?? DEFAULT_ROOM_THEME;
    } catch {
      theme = DEFAULT_ROOM_THEME;
    }
    const used = new Set([...this.rooms.values()].filter((r) => r.phase !== "gone").map((r) => r.slot));
    let slot = 0;
    while (used.has(slot)) slot++;
    const layout = projectRoomLayout(record.id, slot, record.seed, theme, this.catalogue);
    const room = new OfficeRoom({ ...record }, record.seed, slot, theme, layout, now, initial);
    this.rooms.set(record.id, room);
    return room;
  }

  #createCharacter(agent: OfficeAgentRecord): OfficeCharacter | undefined {
    try {
      const appearance = this.art.appearanceFromSeed(agent.seed >>> 0, { look: agent.look, sub: agent.kind === "sub" });
      return new OfficeCharacter(agent, appearance);
    } catch {
      return undefined;
    }
  }

  #updateCharacter(char: OfficeCharacter, agent: OfficeAgentRecord, now: number) {
    const statusChanged = agent.status !== char.info.status;
    char.info = agent;
    char.missingSince = null;
    if (agent.roomId !== char.roomId && !char.leaving) {
      if (char.homeSpot) this.spots.release(char.homeSpot, char.id);
      char.homeSpot = null;
      char.roomId = agent.roomId;
      this.interrupt(char);
    }
    if (statusChanged) this.refreshMode(char, now);
  }

  // ── Modes ────────────────────────────────────────────────────────────────────────────────────────────────────

  modeOf(char: OfficeCharacter, now: number): Mode {
    if (char.leaving) return "leave";
    if (char.missingSince !== null && now - char.missingSince >= MISSING_MS) return "leave";
    if (char.isSub && char.info.status === "done") return char.delivered ? "leave" : "deliver";
    if (char.isSub) {
      const parent = char.info.parentId ? this.chars.get(char.info.parentId) : undefined;
      if (parent && (parent.leaving || parent.gone)) return "leave";
    }
    return char.info.status === "working" ? "work" : "idle";
  }

  refreshMode(char: OfficeCharacter, now: number): void {
    if (char.leaving) return;
    const mode = this.modeOf(char, now);
    if (mode === char.mode) return;
    const old = char.mode;
    char.mode = mode;
    if (old === "idle" && mode !== "idle") char.nextOutingAt = 0;
    if (char.icon === "zzz") char.setIcon(null, 0, now);
    if (char.gathering !== null) this.social.calledAway(char, old, now);
    const reacting = now < char.reactUntil;
    if (!reacting || mode === "leave" || mode === "deliver") {
      this.interrupt(char);
      char.reactUntil = 0;
    }
  }

  // ── Elevator arrivals and placement ─────────────────────────────────────────────────────────────────────────

  chooseElevator(char: OfficeCharacter): ElevatorState | undefined {
    let choice: ElevatorState | undefined;
    for (const elevator of this.elevators) {
      if (!choice || elevator.load < choice.load || (elevator.load === choice.load && char.rng() < 0.5)) {
        choice = elevator;
      }
    }
    return choice;
  }

  #spawn(char: OfficeCharacter, now: number) {
    const elevator = this.chooseElevator(char);
    const spot = elevator && this.spots.get(elevator.spotId);
    if (!elevator || !spot) {
      this.#placeInitially(char, now);
      return;
    }
    char.tx = spot.tx;
    char.ty = spot.ty;
    char.x = spot.x;
    char.y = spot.y - 6;
    char.dir = "down";
    char.alpha = 0;
    char.inside = true;
    char.arriving = true;
    char.hiddenUntil = elevator.reserveAppear(now) + (char.isSub ? Math.floor(600 * char.rng()) : 0);
    char.queue = [{ kind: "elevOut", elev: elevator.index }];
  }

  #placeInitially(char: OfficeCharacter, now: number) {
    this.assignHome(char);
    if (char.mode === "idle") {
      char.nextOutingAt = now + between(char.rng, 1000, 3000);
      const seat = this.randomFree(SEAT_KINDS, char);
      if (seat && this.reserveTemp(char, seat)) {
        char.occupy(seat);
        char.setPose("sit", seat.kind === "cafe_seat" ? "coffee" : "none");
        char.queue = [
          { kind: "until", minMs: 0, maxMs: between(char.rng, 6000, 16000), pose: "sit", held: char.held },
          { kind: "exit" },
          { kind: "do", fn: () => this.releaseTemp(char) },
        ];
        return;
      }
      const spot = this.randomFree(IDLE_SPOT_KINDS, char);
      if (spot && this.reserveTemp(char, spot)) {
        char.occupy(spot);
        const pose = spot.kind === "shelf" ? "read" : spot.kind === "arcade" ? "use" : "stand";
        char.setPose(pose, spot.kind === "shelf" ? "book" : "none");
        char.queue = [
          { kind: "until", minMs: 0, maxMs: between(char.rng, 4000, 10000), pose, held: char.held },
          { kind: "do", fn: () => this.#leaveSpot(char) },
          { kind: "do", fn: () => this.releaseTemp(char) },
        ];
        return;
      }
      const lobby = this.lobbyTile(char);
      char.placeAtTile(lobby.tx, lobby.ty);
      return;
    }
    char.nextOutingAt = now + 5000 + this.livelinessInterval(char) * char.rng();
    const home = char.homeSpot ? this.spots.get(char.homeSpot) : undefined;
    if (home) {
      char.occupy(home);
      char.setPose(home.seated ? "sit" : "stand");
      return;
    }
    const tile = this.planner.overflowTile(char) ?? this.lobbyTile(char);
    char.placeAtTile(tile.tx, tile.ty);
    char.standTile = { ...tile };
  }

  livelinessInterval(char: OfficeCharacter): number {
    return between(char.rng, 6000, 20000);
  }

  /** Keeps a home that still exists; otherwise the free desk of lowest rank, then a stool, a nook or a stand. */
  assignHome(char: OfficeCharacter): OfficeSpot | undefined {
    if (char.homeSpot) {
      const home = this.spots.get(char.homeSpot);
      if (home && this.spots.ownerOf(home) === char.id) return home;
      char.homeSpot = null;
    }
    const room = this.rooms.get(char.roomId);
    if (!room || !room.present) return undefined;
    const inRoom = (spot: OfficeSpot) => spot.areaId === room.layout.id && this.spots.isFree(spot, char.id);
    const desks = this.spots
      .ofKind("desk")
      .filter(inRoom)
      .sort((a, b) => (a.rank ?? 99) - (b.rank ?? 99));
    const choice =
      desks[0] ??
      ["stool", "nook", "stand"].map((kind) => this.spots.ofKind(kind).find(inRoom)).find((spot) => spot !== undefined);
    if (!choice || !this.spots.reserve(choice, char.id)) return undefined;
    char.homeSpot = choice.id;
    char.standTile = null;
    return choice;
  }

  // ── Building ─────────────────────────────────────────────────────────────────────────────────────────────────

  /** The building's width for the present rooms, kept while someone stands in a column that would go. */
  #targetColumns(): { cols: number; blocked: boolean } {
    const present = [...this.rooms.values()].filter((room) => room.present);
    const cols = columnsFor(present.map((room) => room.slot));
    if (cols >= this.building.cols) return { cols, blocked: false };
    const edge = cols * 16 * 16 - 16;
    const blocked = [...this.chars.values()].some((char) => !char.gone && char.x >= edge);
    return blocked ? { cols: this.building.cols, blocked } : { cols, blocked };
  }

  /** Retries a shrink that someone held up: only once the width really changes is the building rebuilt. */
  #retryShrink(now: number) {
    const { cols, blocked } = this.#targetColumns();
    if (blocked || cols === this.building.cols) {
      this.shrinkPending = blocked;
      return;
    }
    this.rebuildBuilding(now);
  }

  rebuildBuilding(now: number): void {
    const present = [...this.rooms.values()].filter((room) => room.present);
    const { cols, blocked } = this.#targetColumns();
    this.shrinkPending = blocked;
    this.layoutVersion++;
    this.building = buildingLayout(
      cols,
      present.sort((a, b) => a.slot - b.slot).map((room) => room.layout),
      this.layoutVersion,
      this.catalogue,
    );
    this.finder.setGrid(this.building.grid);
    const dropped = this.spots.setSpots(this.building.spots);
    for (const [spotId, owner] of dropped) {
      const char = this.chars.get(owner);
      if (!char) continue;
      if (char.homeSpot === spotId) char.homeSpot = null;
      char.tempSpots.delete(spotId);
    }
    const grid = this.building.grid;
    for (const char of this.chars.values()) {
      if (char.atSpot && !this.spots.get(char.atSpot)) {
        char.atSpot = null;
        char.seated = false;
        char.sortY = null;
      }
      const steps = [char.step, ...char.queue].filter((s): s is Step & { kind: "go" } => s?.kind === "go");
      let lost = false;
      for (const step of steps) {
        step.path = undefined;
        if (!grid.nearestWalkable(step.tx, step.ty, 4)) lost = true;
      }
      if (lost) this.interrupt(char);
      if (!char.atSpot && !char.inside && !grid.walkable(char.tx, char.ty)) {
        const near = grid.nearestWalkable(char.tx, char.ty);
        if (near) {
          char.tx = near.x;
          char.ty = near.y;
        }
      }
    }
    void now;
  }

  // ── Frame update ─────────────────────────────────────────────────────────────────────────────────────────────

  update(dt: number, now: number): void {
    this.now = now;
    for (const elevator of this.elevators) elevator.update(dt, now);
    this.#updateRooms(now);
    this.social.update(now);
    this.roomFx.update(now);
    this.#cheerParties(now);
    for (const char of [...this.chars.values()]) {
      if (char.missingSince !== null && now - char.missingSince >= MISSING_MS && !char.leaving)
        this.refreshMode(char, now);
      this.#runCharacter(char, dt, now);
    }
    for (const char of [...this.chars.values()]) {
      if (!char.gone) continue;
      this.spots.releaseAll(char.id);
      this.chars.delete(char.id);
    }
    if (now >= this.nextHousekeeping) {
      this.nextHousekeeping = now + 1000;
      this.#housekeeping(now);
    }
  }

  #occupants(room: OfficeRoom): OfficeCharacter[] {
    const rect = room.layout.rect;
    return [...this.chars.values()].filter(
      (char) => !char.gone && ((char.roomId === room.id && !char.leaving) || insideRect(char, rect)),
    );
  }

  switchClaimValid(room: OfficeRoom): boolean {
    if (!room.switchClaim) return false;
    const char = this.chars.get(room.switchClaim);
    return !!char && !char.gone;
  }

  #updateRooms(now: number) {
    let goneAny = false;
    for (const room of this.rooms.values()) {
      if (room.phase === "building" && room.progress(now) >= 1) room.setPhase("ready", now);
      else if (room.phase === "dismantling" && room.progress(now) >= 1) {
        room.setPhase("gone", now);
        goneAny = true;
      }
      if (!room.listed && (room.phase === "ready" || room.phase === "building")) {
        const occupants = this.#occupants(room);
        if (occupants.length === 0 && room.lightOn && !this.switchClaimValid(room) && now - room.unlistedAt > 2500) {
          room.setLight(false, now);
        }
        if (occupants.length === 0 && !room.lightOn && room.light(now) <= 0.01) {
          if (!room.readyToDismantleAt) room.readyToDismantleAt = now;
          else if (now - room.readyToDismantleAt >= 1500) room.setPhase("dismantling", now);
        } else {
          room.readyToDismantleAt = 0;
        }
      }
    }
    for (const [id, room] of this.rooms) if (room.phase === "gone") this.rooms.delete(id);
    if (goneAny) this.rebuildBuilding(now);
    this.#compact(now);
  }

  #compactSince = 0;

  #compact(now: number) {
    const used = new Set([...this.rooms.values()].filter((r) => r.present).map((r) => r.slot));
    let free = 0;
    while (used.has(free)) free++;
    const movable = [...this.rooms.values()]
      .filter((room) => room.listed && room.phase === "ready" && !room.ghost && room.slot > free)
      .sort((a, b) => b.slot - a.slot)[0];
    if (!movable) {
      this.#compactSince = 0;
      return;
    }
    if (!this.#compactSince) this.#compactSince = now;
    if (now - this.#compactSince < 1200) return;
    this.#compactSince = 0;
    this.#moveRoom(movable, free, now);
  }

  #moveRoom(room: OfficeRoom, slot: number, now: number) {
    const oldLayout = room.layout;
    const ghost = this.#leaveGhost(room, now);
    room.slot = slot;
    room.layout = projectRoomLayout(room.id, slot, room.seed, room.theme, this.catalogue);
    room.setPhase("building", now);
    room.lightOn = false;
    room.lightAt = now;
    room.switchClaim = null;
    room.readyToDismantleAt = 0;
    room.version++;
    const owners = new Map(oldLayout.spots.map((spot) => [spot.id, this.spots.ownerOf(spot)]));
    this.rebuildBuilding(now);
    this.#moveOccupants(room, ghost, oldLayout, owners);
  }

  /** A ghost of the room stays where it stood, to be dismantled, while the room itself is built anew elsewhere. */
  #leaveGhost(room: OfficeRoom, now: number): OfficeRoom {
    const ghostId = `${room.id}${MOVE_MARKER}${++this.moveSeq}`;
    const ghostLayout = projectRoomLayout(ghostId, room.slot, room.seed, room.theme, this.catalogue);
    const ghost = new OfficeRoom(
      { ...room.info, id: ghostId },
      room.seed,
      room.slot,
      room.theme,
      ghostLayout,
      now,
      true,
      true,
    );
    ghost.listed = false;
    ghost.unlistedAt = now;
    ghost.lightOn = room.lightOn;
    ghost.lightAt = room.lightAt;
    this.rooms.set(ghostId, ghost);
    return ghost;
  }

  /**
   * The ghost's spots stand where the old ones were: people there move over to them, and anyone whose plan led
   * into the old room stops and plans again.
   */
  #moveOccupants(room: OfficeRoom, ghost: OfficeRoom, oldLayout: AreaLayout, owners: Map<string, unknown>) {
    const oldSpots = oldLayout.spots;
    const ghostSpots = ghost.layout.spots;
    const marker = `${MOVE_MARKER}${ghost.id}`;
    for (const spot of ghostSpots) this.spots.reserve(spot, marker);
    const counterpart = (id: string | null | undefined) => {
      const index = oldSpots.findIndex((spot) => spot.id === id);
      const twin = index >= 0 ? ghostSpots[index] : undefined;
      return twin && twin.kind === oldSpots[index].kind ? twin : undefined;
    };
    const oldRect = oldLayout.rect;
    for (const char of this.chars.values()) {
      const twin = counterpart(char.atSpot);
      if (twin) {
        this.spots.release(twin, marker);
        this.spots.reserve(twin, char.id);
        char.tempSpots.add(twin.id);
        char.atSpot = twin.id;
      }
      let affected = false;
      for (const step of [char.step, ...char.queue]) {
        if (!step) continue;
        if (step.kind === "enter" && owners.has(step.spot)) {
          const moved = counterpart(step.spot);
          if (moved) step.spot = moved.id;
          affected = true;
        }
        if (step.kind === "switch" && step.room === room.id) {
          step.room = ghost.id;
          affected = true;
        }
        if (step.kind === "go" && insideTileRect(step.tx, step.ty, oldRect)) affected = true;
      }
      if ([...char.tempSpots].some((id) => owners.has(id))) affected = true;
      if (insideTileRect(char.tx, char.ty, oldRect)) affected = true;
      if (char.roomId === room.id && char.standTile) affected = true;
      if (affected) {
        char.standTile = null;
        this.interrupt(char);
      }
    }
  }

  #cheerParties(now: number) {
    for (const effect of this.roomFx.byRoom.values()) {
      if (effect.kind !== "party" || effect.end - now < 3000) continue;
      const room = this.rooms.get(effect.roomId);
      for (const char of this.chars.values()) {
        if (effect.cheered.has(char.id)) continue;
        const belongs = char.roomId === effect.roomId || (room && insideRect(char, room.layout.rect));
        if (!belongs || char.gone || char.leaving || char.inside || char.arriving || now < char.hiddenUntil) continue;
        if (char.alpha < 0.5 || char.mode === "deliver" || char.mode === "leave") continue;
        if (now - effect.start < hash32(char.id) % 700) continue;
        effect.cheered.add(char.id);
        const atHome = char.atSpot !== null && char.atSpot === char.homeSpot;
        if (atHome && !char.step && char.queue.length === 0 && char.gathering === null) {
          char.reactUntil = now + 3160;
          const seated = char.seated;
          const home = char.atSpot!;
          char.queue = [
            ...(seated ? [{ kind: "exit" } as Step] : []),
            { kind: "act", pose: "cheer", ms: 2600 },
            ...(seated ? [{ kind: "enter", spot: home } as Step] : []),
          ];
        } else {
          char.emote("🎉", 2400, now);
        }
      }
    }
  }

  #housekeeping(now: number) {
    for (const char of this.chars.values()) {
      if (char.isSub && !char.leaving) this.refreshMode(char, now);
      if (
        char.mode === "idle" &&
        char.sleepy(now) &&
        char.pose === "sleep" &&
        char.atSpot === char.homeSpot &&
        char.icon !== "zzz"
      ) {
        char.setIcon("zzz", Number.MAX_SAFE_INTEGER / 2, now);
      }
    }
    if (this.shrinkPending) this.#retryShrink(now);
    this.social.housekeeping(now);
    for (const [id, until] of this.machineUntil) if (until <= now) this.machineUntil.delete(id);
    for (const room of this.rooms.values()) {
      const accounts = new Set<string>();
      for (const char of this.chars.values())
        if (char.roomId === room.id && !char.leaving) accounts.add(char.info.account);
      room.accounts = [...accounts].sort();
    }
  }

  pushEffect(effect: WorldEffect): void {
    this.effects.push(effect);
    while (this.effects.length > 32) this.effects.shift();
  }

  footballLance(now: number): FootballLance | undefined {
    try {
      return this.art.footballLance(now, 0);
    } catch {
      return undefined;
    }
  }

  // ── Plans ────────────────────────────────────────────────────────────────────────────────────────────────────

  /** Empties the plan and lets go of what it held: temporary spots, a switch claim, a gathering. */
  clearPlan(char: OfficeCharacter): void {
    char.queue = [];
    char.step = null;
    char.replan = false;
    char.thinkAt = 0;
    this.releaseTemp(char);
    const room = this.rooms.get(char.roomId);
    if (room?.switchClaim === char.id) room.switchClaim = null;
    for (const other of this.rooms.values()) if (other.switchClaim === char.id) other.switchClaim = null;
    if (char.gathering !== null) this.social.leave(char, this.now);
    char.chatEmoji = null;
  }

  /** Stops what the character does: at once when the step allows it, else when the step ends. */
  interrupt(char: OfficeCharacter): void {
    const step = char.step;
    if (!step || INTERRUPTIBLE.has(step.kind)) {
      this.clearPlan(char);
      return;
    }
    char.replan = true;
    if (step.kind === "stall" && (step.stage ?? 0) < 2) {
      step.ms = Math.min(step.ms, Math.max(0, this.now - (step.busyUntil ?? this.now) + 2000));
      if (step.busyUntil !== undefined) step.busyUntil = Math.min(step.busyUntil, this.now + 2000);
    }
  }

  reserveTemp(char: OfficeCharacter, spot: OfficeSpot): boolean {
    if (!this.spots.reserve(spot, char.id)) return false;
    if (spot.id !== char.homeSpot) char.tempSpots.add(spot.id);
    return true;
  }

  releaseTemp(char: OfficeCharacter): void {
    for (const id of char.tempSpots) this.spots.release(id, char.id);
    char.tempSpots.clear();
  }

  /** Each character's tile, the target of its current or next walk, and its stand tile. */
  busyTiles(exceptId?: string, exceptId2?: string): Set<number> {
    const w = this.building.grid.w;
    const tiles = new Set<number>();
    for (const char of this.chars.values()) {
      if (char.gone || char.id === exceptId || char.id === exceptId2) continue;
      tiles.add(char.ty * w + char.tx);
      const go = [char.step, ...char.queue].find((s) => s?.kind === "go") as (Step & { kind: "go" }) | undefined;
      if (go) tiles.add(go.ty * w + go.tx);
      if (char.standTile) tiles.add(char.standTile.ty * w + char.standTile.tx);
    }
    return tiles;
  }

  lobbyTile(char: OfficeCharacter): TileTarget {
    const grid = this.building.grid;
    for (let i = 0; i < 20; i++) {
      const tx = 2 + Math.floor(12 * char.rng());
      const ty = 3 + Math.floor(7 * char.rng());
      if (grid.get(tx, ty) === FLOOR) return { tx, ty };
    }
    return { tx: 6, ty: 9 };
  }

  randomFree(kinds: readonly string[], char: OfficeCharacter): OfficeSpot | undefined {
    const free = kinds.flatMap((kind) => this.spots.ofKind(kind)).filter((spot) => this.spots.isFree(spot, char.id));
    return free.length ? free[Math.floor(char.rng() * free.length) % free.length] : undefined;
  }

  #firstFree(kinds: readonly string[], char: OfficeCharacter): OfficeSpot | undefined {
    for (const kind of kinds) {
      const spot = this.spots.findFree(kind, { by: char.id });
      if (spot) return spot;
    }
    return undefined;
  }

  /** Steps that leave the spot the character occupies, if any. */
  leaveSpotSteps(char: OfficeCharacter): Step[] {
    return char.atSpot ? [{ kind: "exit" }] : [];
  }

  #leaveSpot(char: OfficeCharacter) {
    if (!char.atSpot) return;
    const spot = this.spots.get(char.atSpot);
    char.atSpot = null;
    char.seated = false;
    char.sortY = null;
    if (spot) char.placeAtTile(spot.tx, spot.ty);
  }

  /** A walk to a spot followed by entering it (seats) or standing at its point with its facing. */
  toSpotSteps(spot: OfficeSpot, options: { held?: string; run?: boolean } = {}): Step[] {
    if (spot.seated) {
      return [
        { kind: "go", tx: spot.tx, ty: spot.ty, held: options.held, run: options.run },
        { kind: "enter", spot: spot.id },
      ];
    }
    return [
      {
        kind: "go",
        tx: spot.tx,
        ty: spot.ty,
        fx: spot.x,
        fy: spot.y,
        dir: spot.dir,
        held: options.held,
        run: options.run,
      },
      { kind: "enter", spot: spot.id },
    ];
  }

  /** Going home: leave, walk (running to a far desk when working), enter, and wait before the next outing. */
  pushHome(char: OfficeCharacter, held = "none", now = this.now): boolean {
    const home = this.assignHome(char);
    if (!home) return false;
    const run = char.mode === "work" && manhattan(char, home) > 12 && !char.arriving;
    char.queue.push(...this.leaveSpotSteps(char), ...this.toSpotSteps(home, { held, run }), {
      kind: "do",
      fn: () => {
        if (char.mode === "idle") char.nextOutingAt = this.now + this.livelinessInterval(char);
      },
    });
    void now;
    return true;
  }

  /** After an outing: a free seat or spot to linger at when idle, else home. */
  comeBack(char: OfficeCharacter, held = "none"): void {
    char.queue.push({ kind: "do", fn: () => this.releaseTemp(char) });
    if (char.mode === "idle") {
      const linger = (spot: OfficeSpot, stay: Step, carried: string) => {
        char.queue.push(
          ...this.toSpotSteps(spot, { held: carried }),
          stay,
          { kind: "exit" },
          {
            kind: "do",
            fn: () => {
              this.releaseTemp(char);
              char.nextOutingAt = this.now + between(char.rng, 800, 3000);
            },
          },
        );
      };
      const seat = this.randomFree(SEAT_KINDS, char);
      if (seat && this.reserveTemp(char, seat)) {
        const keep = seat.kind === "cafe_seat" || seat.kind === "sofa" ? held : "none";
        const maxMs = between(char.rng, 6000, 18000);
        return linger(seat, { kind: "until", minMs: 0, maxMs, pose: "sit", held: keep }, keep);
      }
      const spot = this.#firstFree(["arcade", "window", "shelf"], char);
      if (spot && this.reserveTemp(char, spot)) {
        const shelf = spot.kind === "shelf";
        const stay: Step = {
          kind: "until",
          minMs: 0,
          maxMs: between(char.rng, 4000, 9000),
          pose: shelf ? "read" : "stand",
          held: shelf ? "book" : held,
        };
        return linger(spot, stay, held);
      }
    }
    if (!this.pushHome(char, held)) char.queue.push({ kind: "do", fn: () => undefined });
  }

  // ── Running a character ──────────────────────────────────────────────────────────────────────────────────────

  #runCharacter(char: OfficeCharacter, dt: number, now: number) {
    char.animT += dt * 1000;
    char.updateLane(dt);
    if (char.icon && char.iconUntil && now >= char.iconUntil) char.setIcon(null, 0, now);
    if (char.icon === "zzz" && char.pose !== "sleep") char.setIcon(null, 0, now);
    if (char.sayText && now >= char.sayUntil) char.sayText = null;
    if (char.chatEmoji && now >= char.chatUntil) char.chatEmoji = null;

    if (!char.step) {
      if (char.replan) this.clearPlan(char);
      const next = char.queue.shift();
      if (next) {
        char.step = next;
        char.stepT = 0;
        char.stepStarted = false;
      }
    }
    if (char.step) {
      const step = char.step;
      let finished: boolean;
      try {
        finished = runStep(this, char, step, dt, now);
      } catch {
        finished = true;
      }
      char.stepStarted = true;
      char.stepT += dt * 1000;
      if (finished && char.step === step) {
        char.step = null;
        if (char.replan) this.clearPlan(char);
      }
      return;
    }
    if (now >= char.thinkAt) {
      this.planner.think(char, now);
      if (!char.step && char.queue.length === 0) char.thinkAt = now + 400;
    }
    if (!char.step && char.queue.length === 0) this.planner.rest(char, now);
  }

  // ── Catching up after the page was hidden ────────────────────────────────────────────────────────────────────

  fastForward(now: number): void {
    this.now = now;
    this.#settleRooms(now);
    for (const char of [...this.chars.values()]) this.#settleCharacter(char, now);
    for (const room of this.rooms.values()) {
      if (room.present && this.#occupants(room).length > 0) {
        room.lightOn = true;
        room.lightAt = now - STEADY_LIGHT_MS;
      }
      room.switchClaim = null;
    }
    this.stallBusy.clear();
  }

  /** Rooms being built stand, rooms being dismantled are gone, lights are steady, machines and elevators idle. */
  #settleRooms(now: number) {
    for (const room of this.rooms.values()) {
      if (room.phase === "building") room.setPhase("ready", now);
      if (room.phase === "dismantling") room.setPhase("gone", now);
      room.lightAt = now - STEADY_LIGHT_MS;
    }
    this.#updateRooms(now);
    for (const elevator of this.elevators) elevator.reset();
    this.machineUntil.clear();
    this.social.reset(now);
  }

  /** A character's plan completed at once; it is gone, or settles at its desk, a spot to stand at, or a seat. */
  #settleCharacter(char: OfficeCharacter, now: number) {
    for (let i = 0; i < 60; i++) {
      const step = char.step ?? char.queue.shift();
      char.step = null;
      if (!step) break;
      completeStep(this, char, step, now);
      if (char.gone) break;
    }
    char.queue = [];
    char.step = null;
    if (char.gathering !== null) this.social.leave(char, now);
    if (char.leaving) char.gone = true;
    if (char.gone) {
      this.spots.releaseAll(char.id);
      this.chars.delete(char.id);
      return;
    }
    char.alpha = 1;
    char.inside = false;
    char.arriving = false;
    char.hiddenUntil = 0;
    char.reactUntil = 0;
    this.releaseTemp(char);
    if (char.mode === "work") this.#settleAtWork(char, now);
    else this.#settleIdle(char, now);
  }

  #settleAtWork(char: OfficeCharacter, now: number) {
    const home = this.assignHome(char);
    if (home) {
      char.occupy(home);
      char.setPose(home.seated ? "type" : "stand");
    } else {
      const tile = this.planner.overflowTile(char) ?? this.lobbyTile(char);
      char.atSpot = null;
      char.seated = false;
      char.placeAtTile(tile.tx, tile.ty);
      char.standTile = { ...tile };
    }
    char.nextOutingAt = now + this.livelinessInterval(char);
  }

  #settleIdle(char: OfficeCharacter, now: number) {
    const seat = this.randomFree(SEAT_KINDS, char);
    if (seat && this.reserveTemp(char, seat)) {
      char.occupy(seat);
      char.setPose("sit");
    } else {
      const lobby = this.lobbyTile(char);
      char.atSpot = null;
      char.seated = false;
      char.placeAtTile(lobby.tx, lobby.ty);
    }
    char.nextOutingAt = now + between(char.rng, 1000, 3000);
  }
}
