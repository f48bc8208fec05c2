// What a character does when its plan runs out: it goes home or to the light switch, stands aside when no desk is
// left, goes on an outing, delivers its work, or leaves through an elevator; and how it rests where it is.
import type { Direction, OfficeSpot } from "../map/layout";
import { FLOOR, SEAT } from "../map/walkgrid";
import { type OfficeCharacter, type Step, type TileTarget, between } from "./character";
import { SEAT_KINDS, insideRect, manhattan } from "./places";
import type { ElevatorState, OfficeRoom } from "./rooms";
import type { SocialDirector } from "./social";
import type { SocialWorld } from "./socialWorld";

/** What planning reads of the world and asks of it. */
export interface PlannerWorld extends SocialWorld {
  readonly social: SocialDirector;
  readonly now: number;
  /** Where a character waits in the reception. */
  lobbyTile(char: OfficeCharacter): TileTarget;
  /** The character's desk, kept or newly assigned, or none when the room has no free one. */
  assignHome(char: OfficeCharacter): OfficeSpot | undefined;
  /** Queues the way home; whether there is a home to go to. */
  pushHome(char: OfficeCharacter, held?: string, now?: number): boolean;
  /** Gives back the spots reserved for the character's errands. */
  releaseTemp(char: OfficeCharacter): void;
  /** The elevator a character leaves by, or none. */
  chooseElevator(char: OfficeCharacter): ElevatorState | undefined;
  /** Whether someone already claimed the room's light switch and is still on the way. */
  switchClaimValid(room: OfficeRoom): boolean;
  /** How long an idle character waits between outings. */
  livelinessInterval(char: OfficeCharacter): number;
  /** A free spot of one of the kinds, at random, or none. */
  randomFree(kinds: readonly string[], char: OfficeCharacter): OfficeSpot | undefined;
}

/**
 * What an outing's plan is made with: the character, the steps that take it off its spot, the steps queued so far,
 * the reservation of a spot for it, and the item it carries back.
 */
interface Outing {
  char: OfficeCharacter;
  rng: () => number;
  q: Step[];
  leave: Step[];
  reserve(spot: OfficeSpot | undefined): OfficeSpot | undefined;
  held: string;
  now: number;
}

/** false: no outing; true: the queued steps, then back; "queued": the outing queued its own way back. */
type OutingResult = boolean | "queued";

// One class for the plans that share the world's view and a character's bookkeeping; each plan is a short method.
export class CharacterPlanner {
  constructor(private readonly world: PlannerWorld) {}

  // ── Thinking ─────────────────────────────────────────────────────────────────────────────────────────────────

  /** A character without steps decides what to do next. */
  think(char: OfficeCharacter, now: number): void {
    if (char.mode === "leave") return this.#planDeparture(char, now);
    if (char.mode === "deliver") return this.#planDelivery(char, now);
    const room = this.world.rooms.get(char.roomId);
    if (!room || !room.present) return this.#waitInLobby(char);
    const home = this.world.assignHome(char);
    if (!home) return this.#planOverflow(char, room, now);
    if (char.mode === "work") {
      if (!room.lightOn && room.phase !== "dismantling" && !this.world.switchClaimValid(room)) {
        if (this.#switchLightOn(char, room)) return;
      }
      if (char.atSpot !== home.id) {
        this.world.pushHome(char, "none", now);
        return;
      }
      char.arriving = false;
      return;
    }
    char.arriving = false;
    if (char.sleepy(now)) {
      // A sleepy character sleeps where it sits; standing, it goes home, or to a free seat, and sits down.
      const spot = char.atSpot ? this.world.spots.get(char.atSpot) : undefined;
      if (spot?.seated) return;
      if (this.world.pushHome(char, "none", now)) return;
      const seat = this.world.randomFree(SEAT_KINDS, char);
      if (seat && this.world.reserveTemp(char, seat))
        char.queue.push(...this.world.leaveSpotSteps(char), ...this.world.toSpotSteps(seat));
      return;
    }
    if (!char.nextOutingAt) char.nextOutingAt = now;
    if (now < char.nextOutingAt) return;
    if (!this.#tryOuting(char, now)) char.nextOutingAt = now + between(char.rng, 1000, 3000);
  }
  /** Without its room, a character waits in the reception until the room stands. */
  #waitInLobby(char: OfficeCharacter) {
    const lobby = this.world.lobbyTile(char);
    char.queue.push(
      ...this.world.leaveSpotSteps(char),
      { kind: "go", tx: lobby.tx, ty: lobby.ty },
      {
        kind: "until",
        minMs: 800,
        maxMs: 4000,
        dir: "down",
        cond: () => !!this.world.rooms.get(char.roomId)?.present,
      },
    );
  }

  /** The first to work in a dark room claims its switch and turns the light on once the room is ready. */
  #switchLightOn(char: OfficeCharacter, room: OfficeRoom): boolean {
    const switchSpot = room.layout.spots.find((spot) => spot.kind === "switch");
    if (!switchSpot) return false;
    room.switchClaim = char.id;
    char.queue.push(
      ...this.world.leaveSpotSteps(char),
      { kind: "go", tx: switchSpot.tx, ty: switchSpot.ty, fx: switchSpot.x, fy: switchSpot.y, dir: switchSpot.dir },
      { kind: "until", minMs: 0, maxMs: 6000, cond: () => room.phase === "ready" },
      { kind: "switch", room: room.id, on: true },
      {
        kind: "do",
        fn: () => {
          if (room.switchClaim === char.id) room.switchClaim = null;
        },
      },
    );
    return true;
  }

  /** The pose of a character with nothing to do, where it is. */
  rest(char: OfficeCharacter, now: number): void {
    const spot = char.atSpot ? this.world.spots.get(char.atSpot) : undefined;
    const working = char.mode === "work";
    if (!spot) {
      const onStandTile = char.standTile && char.standTile.tx === char.tx && char.standTile.ty === char.ty;
      if (working && onStandTile) char.setPose("read", "laptop");
      else char.setPose("stand");
      return;
    }
    if (spot.kind === "stand") {
      char.dir = spot.dir;
      if (working) char.setPose("read", "laptop");
      else char.setPose("stand");
      return;
    }
    if (!spot.seated) {
      char.setPose("stand", char.held);
      return;
    }
    char.dir = spot.dir;
    if (spot.id === char.homeSpot && working) {
      char.setPose("type", spot.kind === "stool" || spot.kind === "nook" ? "laptop" : "none");
    } else if (char.mode === "idle" && char.sleepy(now)) {
      char.setPose("sleep");
    } else {
      char.setPose("sit", char.held);
    }
  }

  // ── Overflow ─────────────────────────────────────────────────────────────────────────────────────────────────

  /** A free floor tile in the character's room to stand at when no desk is left, or none. */
  overflowTile(char: OfficeCharacter): TileTarget | undefined {
    const room = this.world.rooms.get(char.roomId);
    if (!room) return undefined;
    const grid = this.world.building.grid;
    const rect = room.layout.rect;
    const busy = this.world.busyTiles(char.id);
    const spotTiles = new Set(this.world.building.spots.map((spot) => spot.ty * grid.w + spot.tx));
    const door = room.layout.door;
    let best: TileTarget | undefined;
    let bestScore = -Infinity;
    for (let ly = 2; ly <= 10; ly++) {
      for (let lx = 1; lx <= 14; lx++) {
        const x = rect.x + lx;
        const y = rect.y + ly;
        const key = y * grid.w + x;
        if (grid.get(x, y) !== FLOOR || busy.has(key) || spotTiles.has(key)) continue;
        if (door && Math.abs(x - (door.x + door.w / 2 - 0.5)) <= 1.5 && Math.abs(y - (door.y + door.h / 2 - 0.5)) <= 2)
          continue;
        const blocked = (dx: number, dy: number) => !grid.walkable(x + dx, y + dy);
        const vertical = blocked(0, -1) || blocked(0, 1);
        const horizontal = blocked(-1, 0) || blocked(1, 0);
        let score = vertical ? 2 : horizontal ? 1 : 0;
        if ((blocked(-1, 0) && blocked(1, 0)) || (blocked(0, -1) && blocked(0, 1))) score -= 3;
        for (const [dx, dy] of [
          [1, 0],
          [-1, 0],
          [0, 1],
          [0, -1],
        ])
          if (busy.has((y + dy) * grid.w + x + dx)) score -= 3;
        score -= 0.05 * (Math.abs(x - char.tx) + Math.abs(y - char.ty));
        score += 0.8 * char.rng();
        if (score > bestScore) {
          bestScore = score;
          best = { tx: x, ty: y };
        }
      }
    }
    return best;
  }

  #planOverflow(char: OfficeCharacter, room: OfficeRoom, now: number) {
    const grid = this.world.building.grid;
    let tile: TileTarget | undefined;
    const standing = char.standTile;
    if (
      standing &&
      standing.tx === char.tx &&
      standing.ty === char.ty &&
      !char.atSpot &&
      grid.get(standing.tx, standing.ty) === FLOOR &&
      !this.world.busyTiles(char.id).has(standing.ty * grid.w + standing.tx)
    ) {
      tile = standing;
    } else {
      tile = this.overflowTile(char);
    }
    if (!tile) {
      const lobby = this.world.lobbyTile(char);
      char.queue.push(...this.world.leaveSpotSteps(char), { kind: "go", tx: lobby.tx, ty: lobby.ty });
      return;
    }
    char.standTile = { ...tile };
    const rect = room.layout.rect;
    const focus = { x: rect.x + 5, y: rect.y + 6 };
    const dx = focus.x - tile.tx;
    const dy = focus.y - tile.ty;
    const dir: Direction = Math.abs(dx) >= Math.abs(dy) ? (dx < 0 ? "left" : "right") : dy < 0 ? "up" : "down";
    const run = char.mode === "work" && manhattan(char, tile) > 12 && !char.arriving;
    char.queue.push(
      ...this.world.leaveSpotSteps(char),
      { kind: "go", tx: tile.tx, ty: tile.ty, dir, run },
      {
        kind: "until",
        minMs: 1500,
        maxMs: 12000,
        dir,
        pose: char.mode === "work" ? "read" : "stand",
        held: char.mode === "work" ? "laptop" : "none",
        cond: () => this.#homeAvailable(char),
      },
    );
    void now;
  }

  #homeAvailable(char: OfficeCharacter): boolean {
    const room = this.world.rooms.get(char.roomId);
    if (!room?.present) return false;
    return ["desk", "stool", "nook", "stand"].some((kind) =>
      this.world.spots
        .ofKind(kind)
        .some((spot) => spot.areaId === room.layout.id && this.world.spots.isFree(spot, char.id)),
    );
  }

  // ── Leaving and delivering ───────────────────────────────────────────────────────────────────────────────────

  #planDeparture(char: OfficeCharacter, now: number) {
    char.leaving = true;
    char.arriving = false;
    char.mode = "leave";
    const room = this.world.rooms.get(char.roomId);
    if (char.gathering !== null) this.world.social.leave(char, now);
    this.world.releaseTemp(char);
    char.queue.push(...this.world.leaveSpotSteps(char), {
      kind: "do",
      fn: () => {
        this.world.spots.releaseAll(char.id);
        char.homeSpot = null;
      },
    });
    const last =
      room &&
      ![...this.world.chars.values()].some(
        (other) => other !== char && other.roomId === room.id && !other.leaving && !other.gone,
      );
    if (room && room.present && room.lightOn && !this.world.switchClaimValid(room) && last) {
      const switchSpot = room.layout.spots.find((spot) => spot.kind === "switch");
      if (switchSpot) {
        room.switchClaim = char.id;
        char.queue.push(
          { kind: "go", tx: switchSpot.tx, ty: switchSpot.ty, fx: switchSpot.x, fy: switchSpot.y, dir: switchSpot.dir },
          {
            kind: "until",
            minMs: 250,
            maxMs: 9000,
            cond: () =>
              ![...this.world.chars.values()].some((o) => o !== char && !o.gone && insideRect(o, room.layout.rect)),
          },
          { kind: "switch", room: room.id, on: false, onlyIfLast: true },
          {
            kind: "do",
            fn: () => {
              if (room.switchClaim === char.id) room.switchClaim = null;
            },
          },
        );
      }
    }
    const elevator = this.world.chooseElevator(char);
    const spot = elevator && this.world.spots.get(elevator.spotId);
    if (!elevator || !spot) {
      char.queue.push({ kind: "remove" });
      return;
    }
    const cx = 16 * spot.tx + 8;
    const cy = 16 * spot.ty + 11;
    char.queue.push(
      { kind: "go", tx: spot.tx, ty: spot.ty, fx: cx + (spot.x - cx) / 2, fy: cy + (spot.y - cy) / 2 - 2, dir: "up" },
      { kind: "elevIn", elev: elevator.index },
      { kind: "remove" },
    );
  }

  /** The tile beside a character where another can stand to talk to it. */
  tileBeside(target: OfficeCharacter, from: OfficeCharacter): TileTarget {
    const grid = this.world.building.grid;
    const busy = this.world.busyTiles(target.id, from.id);
    const offsets: [number, number, boolean][] = [
      [-1, 0, false],
      [1, 0, false],
      [0, 1, false],
      [0, -1, false],
      [-1, 1, true],
      [1, 1, true],
      [-1, -1, true],
      [1, -1, true],
    ];
    let best: TileTarget | undefined;
    let bestCost = Infinity;
    for (const [dx, dy, diagonal] of offsets) {
      const x = target.tx + dx;
      const y = target.ty + dy;
      if (!grid.walkable(x, y)) continue;
      let cost = Math.abs(x - from.tx) + Math.abs(y - from.ty);
      if (grid.get(x, y) === SEAT) cost += 20;
      if (busy.has(y * grid.w + x)) cost += 40;
      if (diagonal) cost += 3;
      if (cost < bestCost) {
        bestCost = cost;
        best = { tx: x, ty: y };
      }
    }
    if (best) return best;
    const near = grid.nearestWalkable(target.tx, target.ty);
    return near ? { tx: near.x, ty: near.y } : { tx: target.tx, ty: target.ty };
  }

  #planDelivery(char: OfficeCharacter, now: number) {
    const parent = char.info.parentId ? this.world.chars.get(char.info.parentId) : undefined;
    if (!parent || parent.leaving || parent.gone) {
      char.delivered = true;
      char.mode = "leave";
      this.#planDeparture(char, now);
      return;
    }
    const tile = this.tileBeside(parent, char);
    const held = char.rng() < 0.5 ? "papers" : "box";
    char.queue.push(
      ...this.world.leaveSpotSteps(char),
      { kind: "go", tx: tile.tx, ty: tile.ty, held },
      {
        kind: "do",
        fn: () => {
          const dx = parent.x - char.x;
          const dy = parent.y - char.y;
          char.dir = Math.abs(dx) >= Math.abs(dy) ? (dx < 0 ? "left" : "right") : dy < 0 ? "up" : "down";
          const t = this.world.now;
          char.showBubble("📦", `Entregando: ${char.info.title || "resultado"}`, 3000, t);
          char.setIcon("box", 2800, t);
          parent.setIcon(parent.rng() < 0.5 ? "heart" : "check", 2800, t);
        },
      },
      { kind: "act", pose: "talk", held, ms: 2700 },
      {
        kind: "do",
        fn: () => {
          char.delivered = true;
          char.mode = "leave";
          this.world.social.delivered(char, this.world.now);
        },
      },
    );
  }

  // ── Outings ──────────────────────────────────────────────────────────────────────────────────────────────────

  #tryOuting(char: OfficeCharacter, now: number): boolean {
    const personality = this.world.social.personality(char);
    if (this.world.social.hasCompany(char, now) && char.rng() < 0.45 + 0.4 * personality.sociability) {
      if (this.world.social.tryInitiate(char, now, false)) return true;
    }
    const free = (kind: string) => !!this.world.spots.findFree(kind, { by: char.id });
    const available = {
      coffee: free("coffee"),
      water: free("water"),
      bathroom: free("stall"),
      lounge: free("sofa") || free("armchair") || free("beanbag"),
      window: free("window"),
      shelf: free("shelf"),
      arcade: free("arcade"),
      snack: free("snack"),
      stretch: true,
      mirror: !!this.world.social.plan("mirror", 1, char),
      phone: SEAT_KINDS.some(free),
      pingpong: false,
      talk: false,
    };
    const outing = this.world.social.pickSoloOuting(char, available);
    if (!outing) return false;
    return this.#planOuting(char, outing, now);
  }

  #near(kind: string, char: OfficeCharacter, near?: TileTarget): OfficeSpot | undefined {
    return this.world.spots.findFree(kind, { by: char.id, near: near ?? char, rng: char.rng });
  }

  readonly #outings: Record<string, (o: Outing) => OutingResult> = {
    coffee: (o) => this.#coffee(o),
    water: (o) => this.#water(o),
    bathroom: (o) => this.#bathroom(o),
    lounge: (o) => this.#lounge(o),
    mirror: (o) => this.#mirror(o),
    phone: (o) => this.#phone(o),
    window: (o) => this.#window(o),
    shelf: (o) => this.#shelf(o),
    arcade: (o) => this.#arcade(o),
    snack: (o) => this.#snack(o),
    stretch: (o) => this.#stretch(o),
  };

  #planOuting(char: OfficeCharacter, outing: string, now: number): boolean {
    if (!Object.hasOwn(this.#outings, outing)) return false;
    const plan = this.#outings[outing];
    const o: Outing = {
      char,
      rng: char.rng,
      q: [],
      leave: this.world.leaveSpotSteps(char),
      reserve: (spot) => (spot && this.world.reserveTemp(char, spot) ? spot : undefined),
      held: "none",
      now,
    };
    const result = plan(o);
    if (result !== true) return result === "queued";
    char.queue.push(...o.q);
    const carried = o.held;
    char.queue.push({ kind: "do", fn: () => this.world.comeBack(char, carried) });
    return true;
  }

  /** A coffee from the machine, drunk there or at a café seat. */
  #coffee(o: Outing): OutingResult {
    const { char, rng, q, leave, reserve } = o;
    const spot = reserve(this.#near("coffee", char));
    if (!spot) return false;
    q.push(...leave, ...this.world.toSpotSteps(spot));
    q.push({ kind: "act", pose: "use", ms: 1900, icon: "coffee", machine: spot.furnitureId, dir: spot.dir });
    q.push({ kind: "act", pose: "drink", held: "coffee", ms: 2600 });
    o.held = "coffee";
    if (rng() < 0.45) {
      const seat = this.#near("cafe_seat", char, spot);
      if (seat) {
        q.push({ kind: "exit" }, { kind: "do", fn: () => this.world.spots.release(spot, char.id) });
        if (this.world.reserveTemp(char, seat)) {
          q.push(...this.world.toSpotSteps(seat, { held: "coffee" }));
          q.push({ kind: "until", minMs: 0, maxMs: between(rng, 6000, 15000), pose: "sit", held: "coffee" });
        }
      }
    }
    q.push({ kind: "exit" });
    return true;
  }

  /** A glass of water from the cooler. */
  #water(o: Outing): OutingResult {
    const { char, rng, q, leave, reserve } = o;
    const spot = reserve(this.#near("water", char));
    if (!spot) return false;
    q.push(...leave, ...this.world.toSpotSteps(spot));
    q.push({ kind: "act", pose: "use", ms: 1000, dir: spot.dir });
    q.push({ kind: "act", pose: "drink", held: "water", ms: 2500 }, { kind: "exit" });
    o.held = rng() < 0.4 ? "water" : "none";
    return true;
  }

  /** A toilet stall of the three nearest free ones, then a sink. */
  #bathroom(o: Outing): OutingResult {
    const { char, rng, q, leave, reserve } = o;
    const stalls = this.world.spots
      .ofKind("stall")
      .filter((s) => this.world.spots.isFree(s, char.id))
      .slice(0, 3);
    const stall = reserve(stalls.length ? stalls[Math.floor(rng() * stalls.length) % stalls.length] : undefined);
    if (!stall) return false;
    q.push(...leave, { kind: "go", tx: stall.tx, ty: stall.ty });
    q.push({ kind: "stall", spot: stall.id, ms: between(rng, 5000, 12000) });
    const sink = this.world.spots.findFree("sink", { by: char.id, near: stall });
    if (sink && this.world.reserveTemp(char, sink)) {
      q.push(...this.world.toSpotSteps(sink), { kind: "act", pose: "use", ms: 2200, dir: sink.dir }, { kind: "exit" });
    }
    return true;
  }

  /** A sofa, an armchair or a beanbag: sitting, or a nap for the sleepy. */
  #lounge(o: Outing): OutingResult {
    const { char, rng, q, leave, reserve } = o;
    const seat = reserve(this.world.randomFree(["sofa", "armchair", "beanbag"], char));
    if (!seat) return false;
    q.push(...leave, ...this.world.toSpotSteps(seat));
    if (rng() < (this.world.social.hasTrait(char, "sonecas") ? 0.7 : 0.25)) {
      q.push({ kind: "until", minMs: 0, maxMs: between(rng, 3000, 6000), pose: "sit" });
      q.push({ kind: "act", pose: "sleep", ms: between(rng, 8000, 16000), icon: "zzz" });
    } else {
      const ms = between(rng, 9000, 22000);
      q.push({ kind: "act", pose: "sit", ms, icon: rng() < 0.3 ? "music" : undefined });
    }
    q.push({ kind: "exit" });
    return true;
  }

  /** The mirror, run by the social director. */
  #mirror(o: Outing): OutingResult {
    const { char } = o;
    return this.world.social.startSolo("mirror", char, o.now) ? "queued" : false;
  }

  /** A look at the phone on a free seat. */
  #phone(o: Outing): OutingResult {
    const { char, rng, q, leave, reserve } = o;
    const seat = reserve(this.world.randomFree(SEAT_KINDS, char));
    if (!seat) return false;
    q.push(...leave, ...this.world.toSpotSteps(seat));
    q.push({ kind: "act", pose: "read", held: "phone", ms: between(rng, 8000, 18000) }, { kind: "exit" });
    return true;
  }

  /** A look out of a window, or at the room's whiteboard. */
  #window(o: Outing): OutingResult {
    const { char, rng, q, leave, reserve } = o;
    const ownRoom = this.world.rooms.get(char.roomId);
    let spot: OfficeSpot | undefined;
    if (rng() < 0.35 && ownRoom) {
      spot = reserve(
        this.world.spots.findFree("whiteboard", { by: char.id, filter: (s) => s.areaId === ownRoom.layout.id }),
      );
    }
    const board = !!spot;
    spot ??= reserve(this.#near("window", char));
    if (!spot) return false;
    q.push(...leave, ...this.world.toSpotSteps(spot));
    q.push({
      kind: "act",
      pose: board ? "read" : "stand",
      held: board ? "papers" : "none",
      ms: between(rng, 5000, 10000),
      icon: rng() < 0.3 ? "idea" : undefined,
      dir: spot.dir,
    });
    q.push({ kind: "exit" });
    return true;
  }

  /** A book from a shelf. */
  #shelf(o: Outing): OutingResult {
    const { char, rng, q, leave, reserve } = o;
    const spot = reserve(this.#near("shelf", char));
    if (!spot) return false;
    q.push(...leave, ...this.world.toSpotSteps(spot));
    q.push({ kind: "act", pose: "read", held: "book", ms: between(rng, 5000, 9000), dir: spot.dir }, { kind: "exit" });
    return true;
  }

  /** A game at the arcade. */
  #arcade(o: Outing): OutingResult {
    const { char, rng, q, leave, reserve } = o;
    const spot = reserve(this.#near("arcade", char));
    if (!spot) return false;
    q.push(...leave, ...this.world.toSpotSteps(spot));
    q.push({
      kind: "act",
      pose: "use",
      ms: between(rng, 6000, 12000),
      icon: rng() < 0.4 ? "star" : undefined,
      dir: spot.dir,
    });
    q.push({ kind: "exit" });
    return true;
  }

  /** A snack from the machine or the fridge. */
  #snack(o: Outing): OutingResult {
    const { char, rng, q, leave, reserve } = o;
    const first = rng() < 0.6 ? "snack" : "fridge";
    const spot = reserve(this.#near(first, char) ?? this.#near("snack", char));
    if (!spot) return false;
    q.push(...leave, ...this.world.toSpotSteps(spot));
    q.push(
      { kind: "act", pose: "use", ms: 1600, dir: spot.dir },
      { kind: "act", pose: "stand", ms: 900 },
      { kind: "exit" },
    );
    return true;
  }

  /** A stretch beside the desk, and back to it. */
  #stretch(o: Outing): OutingResult {
    const { char, leave } = o;
    const home = char.homeSpot ? this.world.spots.get(char.homeSpot) : undefined;
    if (!home) return false;
    char.queue.push(...leave, { kind: "act", pose: "stretch", ms: 2600 }, ...this.world.toSpotSteps(home), {
      kind: "do",
      fn: () => (char.nextOutingAt = this.world.now + this.world.livelinessInterval(char)),
    });
    return "queued";
  }
}
