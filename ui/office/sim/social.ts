// Idle characters doing things together: television, videogames, the arcade, ping-pong, rock-paper-scissors, chats
// in the café, talks in pairs and the restroom mirror. The director starts each gathering, invites and seats its
// members, plays it in timed beats, settles bets through the wallets and ends it.
import { between, type OfficeCharacter, type Step } from "./character";
import type { Direction, OfficeSpot } from "../map/layout";
import {
  ANSWERS,
  CALLED_AWAY,
  CHAT_TOPICS,
  GAME_LINES,
  INVITATIONS,
  MIRROR_LINES,
  PINGPONG_LINES,
  RPS_LINES,
  TV_REACTIONS,
  pick,
  timeOfDayRemark,
  topicOfTrait,
  type PhraseValues,
} from "./phrases";
import {
  GESTURE_ICONS,
  MATCH_LENGTH,
  betOf,
  bondOf,
  gatheringKind,
  gatheringWeight,
  gestureOf,
  hasTrait,
  invitationScore,
  personalityOf,
  pickGathering,
  pickSoloOuting,
  rpsResult,
  televisionProgram,
  winProbability,
  GATHERING_KINDS,
  type GatheringKindId,
  type Gesture,
  type Personality,
  type SoloOuting,
  type TraitId,
  type TvProgram,
} from "./personality";
import { mulberry32 } from "../art/core";
import type { OfficeAgentRecord } from "./records";
import { WalletStore, type WalletStorage } from "./wallets";
import { FLOOR } from "../map/walkgrid";
import type { SocialWorld } from "./socialWorld";

export interface Floater {
  charId: string;
  text: string;
  color: string;
  at: number;
  until: number;
}

export type MemberRole = "player" | "watcher" | "talker";

export interface GatheringMember {
  id: string;
  role: MemberRole;
  spot: string | null;
  tile: { tx: number; ty: number; dir: Direction } | null;
  arrived: boolean;
  left: boolean;
  late: boolean;
  pose: string;
  held: string;
  actPose: string | null;
  actHeld: string;
  actUntil: number;
  carry: "none" | "coffee" | "water";
}

export interface Gathering {
  id: number;
  kind: GatheringKindId;
  host: string;
  members: GatheringMember[];
  phase: "gather" | "run" | "final" | "ended";
  createdAt: number;
  startAt: number;
  until: number;
  nextAt: number;
  step: number;
  seed: number;
  rng: () => number;
  program: TvProgram | null;
  bet: number;
  score: [number, number];
  gestures: [Gesture, Gesture] | null;
  ties: number;
  rematches: number;
  pool: string[];
  lastLine: string | null;
  lastSpeaker: string | null;
  /** Delayed lines (or, with `emoji`, emoji balloons). */
  pending: { id: string; at: number; text: string; emoji?: boolean }[];
}

interface Plan {
  seats: OfficeSpot[];
  pool: OfficeSpot[];
}

const FLOATER_MS = 1900;
const MOST_FLOATERS = 24;
const GATHER_TIMEOUT_MS = 35_000;
const TV_PROGRAM_SEEDS: Record<TvProgram, number> = { futebol: 0, novela: 1, desenho: 2 };
const MATCH_LABELS: Partial<Record<GatheringKindId, string>> = {
  rps: "no jokenpô",
  pingpong: "no pingue-pongue",
  videogame: "no videogame",
  arcade: "no fliperama",
};
const ROW_COST: Record<number, number> = { [-1]: 0, [-2]: 1.2, 0: 2, 1: 2.5, 2: 4 };

const pickOne = <T>(list: readonly T[], rng: () => number): T | undefined =>
  list.length ? list[Math.floor(rng() * list.length) % list.length] : undefined;

// One class for one schedule: every kind of gathering shares its seats, invitations and timed beats (short methods).
export class SocialDirector {
  readonly gatherings = new Set<Gathering>();
  readonly wallets: WalletStore;
  floaters: Floater[] = [];
  seq = 1;
  nextSaveAt = 0;

  constructor(
    readonly sim: SocialWorld,
    storage?: WalletStorage,
  ) {
    this.wallets = new WalletStore(storage);
  }

  personality(char: OfficeCharacter): Personality {
    return personalityOf(char.info.seed >>> 0);
  }

  hasTrait(char: OfficeCharacter, trait: TraitId): boolean {
    return hasTrait(this.personality(char), trait);
  }

  pickSoloOuting(char: OfficeCharacter, available: Partial<Record<SoloOuting, boolean>>): SoloOuting | undefined {
    return pickSoloOuting(this.personality(char), available, char.rng);
  }

  #byId(id: number): Gathering | undefined {
    for (const g of this.gatherings) if (g.id === id) return g;
    return undefined;
  }

  #char(id: string): OfficeCharacter | undefined {
    return this.sim.chars.get(id);
  }

  #active(g: Gathering): GatheringMember[] {
    return g.members.filter((m) => !m.left);
  }

  #players(g: Gathering): GatheringMember[] {
    return this.#active(g).filter((m) => m.role === "player");
  }

  // ── Who can take part ────────────────────────────────────────────────────────────────────────────────────────

  canJoin(char: OfficeCharacter, now: number): boolean {
    return (
      !char.gone &&
      !char.leaving &&
      !char.arriving &&
      !char.inside &&
      char.gathering === null &&
      char.mode === "idle" &&
      !char.step &&
      char.queue.length === 0 &&
      char.homeSpot !== null &&
      char.atSpot === char.homeSpot &&
      now >= char.reactUntil
    );
  }

  #candidates(host: OfficeCharacter, now: number): OfficeCharacter[] {
    return [...this.sim.chars.values()].filter((c) => c !== host && this.canJoin(c, now));
  }

  hasCompany(char: OfficeCharacter, now: number): boolean {
    if (this.#candidates(char, now).length > 0) return true;
    return [...this.gatherings].some((g) => this.#openSpot(g, char) !== undefined);
  }

  // ── Plans ────────────────────────────────────────────────────────────────────────────────────────────────────

  #usable(spot: OfficeSpot, host: OfficeCharacter): boolean {
    if (!this.sim.spots.isFree(spot, host.id)) return false;
    for (const g of this.gatherings) if (g.pool.includes(spot.id)) return false;
    return true;
  }

  plan(kind: GatheringKindId, count: number, host: OfficeCharacter, rng: () => number = host.rng): Plan | undefined {
    const spots = this.sim.spots;
    const usable = (spot: OfficeSpot) => this.#usable(spot, host);
    switch (kind) {
      case "tv":
      case "videogame": {
        const busy = [...this.gatherings].some(
          (g) => (g.kind === "tv" || g.kind === "videogame") && g.phase !== "ended",
        );
        if (busy) return undefined;
        const inLounge = (spot: OfficeSpot) => spot.areaId === "core:lounge" && usable(spot);
        const sofas = spots
          .ofKind("sofa")
          .filter(inLounge)
          .sort((a, b) => a.tx - b.tx);
        const armchairs = spots.ofKind("armchair").filter(inLounge);
        const all = [...sofas, ...armchairs];
        if (kind === "tv") return all.length >= count ? { seats: all.slice(0, count), pool: all } : undefined;
        const pairIndex = sofas.findIndex((s, i) => i + 1 < sofas.length && sofas[i + 1].tx === s.tx + 1);
        if (pairIndex < 0) return undefined;
        const pair = [sofas[pairIndex], sofas[pairIndex + 1]];
        const rest = all.filter((s) => !pair.includes(s));
        if (count > 2 + rest.length) return undefined;
        return { seats: [...pair, ...rest.slice(0, Math.max(0, count - 2))], pool: all };
      }
      case "arcade": {
        const arcades = spots.ofKind("arcade").filter(usable);
        if (arcades.length < 2 || count > 2) return undefined;
        return { seats: arcades.slice(0, 2), pool: arcades.slice(0, 2) };
      }
      case "pingpong": {
        const group = spots.findFreeGroup("pingpong", { filter: usable, rng: this.sim.random });
        if (!group) return undefined;
        const watch = spots.ofKind("watch").filter(usable);
        const all = [...group, ...watch];
        if (count > all.length) return undefined;
        return { seats: all.slice(0, count), pool: all };
      }
      case "talk":
      case "rps": {
        const group = spots.findFreeGroup("talk", { filter: usable, rng });
        return group ? { seats: group, pool: group } : undefined;
      }
      case "kitchen": {
        const seats = spots.ofKind("cafe_seat").filter((s) => s.areaId === "core:copa");
        const pairs: [OfficeSpot, OfficeSpot][] = [];
        for (const a of seats) {
          if (a.dir === "down") {
            const b = seats.find((s) => s.dir === "up" && s.tx === a.tx && s.ty === a.ty + 3);
            if (b) pairs.push([a, b]);
          }
          if (a.dir === "right") {
            const b = seats.find((s) => s.dir === "left" && s.ty === a.ty && s.tx === a.tx + 2);
            if (b) pairs.push([a, b]);
          }
        }
        const open = pairs.filter(([a, b]) => usable(a) && usable(b));
        if (count <= 2) {
          const pair = pickOne(open, rng);
          return pair ? { seats: pair.slice(0, Math.max(1, count)), pool: pair } : undefined;
        }
        const quads: OfficeSpot[][] = [];
        for (const [a, b] of open) {
          if (a.dir !== "down") continue;
          const next = open.find(([c]) => c.dir === "down" && c.tx === a.tx + 1 && c.ty === a.ty);
          if (next) quads.push([a, b, next[0], next[1]]);
        }
        const quad = pickOne(quads, rng);
        return quad ? { seats: quad.slice(0, count), pool: quad } : undefined;
      }
      case "mirror": {
        const sinks = spots
          .ofKind("sink")
          .filter((s) => s.areaId === "core:banheiros" && usable(s))
          .sort((a, b) => a.tx - b.tx);
        if (count <= 1) {
          const sink = pickOne(sinks, rng);
          return sink ? { seats: [sink], pool: [] } : undefined;
        }
        const i = sinks.findIndex((s, k) => k + 1 < sinks.length && sinks[k + 1].tx === s.tx + 1);
        return i >= 0 ? { seats: [sinks[i], sinks[i + 1]], pool: [] } : undefined;
      }
    }
  }

  // ── Starting ─────────────────────────────────────────────────────────────────────────────────────────────────

  tryInitiate(host: OfficeCharacter, now: number, _shell = false): boolean {
    if (!this.canJoin(host, now)) return false;
    const best = this.#bestJoinable(host);
    if (best && host.rng() < 0.4) return this.#join(best, host, now);
    const candidates = this.#candidates(host, now);
    const plannable = GATHERING_KINDS.filter(({ kind, min }) => {
      if (kind === "mirror") return !!this.plan("mirror", 1, host, () => 0);
      return candidates.length >= min - 1 && !!this.plan(kind, min, host, () => 0);
    }).map(({ kind }) => kind);
    const kind = pickGathering(this.personality(host), plannable, host.rng);
    if (kind && this.#start(kind, host, candidates, now)) return true;
    if (best) return this.#join(best, host, now);
    return false;
  }

  startSolo(kind: "mirror", host: OfficeCharacter, now: number): boolean {
    return this.#start(kind, host, [], now, 0);
  }

  #start(kind: GatheringKindId, host: OfficeCharacter, candidates: OfficeCharacter[], now: number, count?: number) {
    const entry = gatheringKind(kind);
    const hostP = this.personality(host);
    const rng = host.rng;
    let wanted: number;
    if (count !== undefined) {
      wanted = count;
    } else {
      if (kind === "tv") wanted = 1 + Math.floor(3 * rng());
      else if (kind === "kitchen") wanted = 1 + Math.floor(2.4 * rng());
      else if (kind === "mirror") wanted = candidates.some((c) => this.hasTrait(c, "vaidade")) && rng() < 0.5 ? 1 : 0;
      else wanted = entry.min - 1;
      if ((kind === "pingpong" || kind === "videogame" || kind === "rps") && rng() < 0.3) wanted++;
    }
    wanted = Math.max(0, Math.min(wanted, candidates.length, entry.max - 1));
    const now0 = now;
    const scored = candidates
      .map((c) => {
        let score = invitationScore(kind, this.personality(c), bondOf(host.info.seed, c.info.seed), rng);
        if (c.sleepy(now0)) score -= 1.5;
        if (kind === "mirror" && !this.hasTrait(c, "vaidade")) score -= 2;
        return { c, score };
      })
      .sort((a, b) => b.score - a.score)
      .slice(0, wanted)
      .map(({ c }) => c);
    const guests = scored.filter((c, i) => i < entry.min - 1 || !c.sleepy(now) || rng() < 0.35);
    const participants = [host, ...guests];
    const minimum = kind === "mirror" ? 1 : entry.min;
    if (participants.length < minimum) return false;
    const plan = this.plan(kind, participants.length, host);
    if (!plan) return false;

    const id = this.seq++;
    const g: Gathering = {
      id,
      kind,
      host: host.id,
      members: [],
      phase: "gather",
      createdAt: now,
      startAt: 0,
      until: 0,
      nextAt: 0,
      step: 0,
      seed: (host.info.seed ^ Math.imul(id, 2654435761)) >>> 0,
      rng: mulberry32((host.info.seed ^ Math.imul(id, 2246822507)) >>> 0),
      program: null,
      bet: 0,
      score: [0, 0],
      gestures: null,
      ties: 0,
      rematches: 0,
      pool: [],
      lastLine: null,
      lastSpeaker: null,
      pending: [],
    };
    for (const spot of plan.pool) if (this.sim.spots.reserve(spot, `g:${id}`)) g.pool.push(spot.id);
    if (kind === "tv") g.program = televisionProgram(hostP, rng);
    this.gatherings.add(g);
    participants.forEach((char, i) => {
      const role: MemberRole = entry.match
        ? i < 2
          ? "player"
          : "watcher"
        : kind === "kitchen" || kind === "talk"
          ? "talker"
          : "player";
      const seat = plan.seats[i];
      const member = this.#member(char.id, role, seat?.id ?? null);
      if (!seat && role === "watcher") member.tile = this.#standingTile(g, char);
      g.members.push(member);
    });
    if (entry.match && guests[0]) {
      g.bet = betOf({
        kind,
        host: hostP,
        guest: this.personality(guests[0]),
        hostCoins: this.wallets.coins(host.id),
        guestCoins: this.wallets.coins(guests[0].id),
        bond: bondOf(host.info.seed, guests[0].info.seed),
        random: g.rng,
      });
    }
    for (const member of g.members) this.#dispatch(g, member, now);
    this.#invite(g, host, guests, now);
    return true;
  }

  #member(id: string, role: MemberRole, spot: string | null): GatheringMember {
    return {
      id,
      role,
      spot,
      tile: null,
      arrived: false,
      left: false,
      late: false,
      pose: "stand",
      held: "none",
      actPose: null,
      actHeld: "none",
      actUntil: 0,
      carry: "none",
    };
  }

  #invite(g: Gathering, host: OfficeCharacter, guests: OfficeCharacter[], now: number) {
    const first = guests[0];
    const values: PhraseValues = { nome: first?.info.name, v: g.bet };
    let pool: readonly string[] | undefined;
    switch (g.kind) {
      case "tv":
        pool = g.rng() < 0.5 ? INVITATIONS.tv : INVITATIONS[g.program ?? "futebol"];
        break;
      case "pingpong":
        pool =
          first && bondOf(host.info.seed, first.info.seed) === "rivalidade"
            ? INVITATIONS.pingpongRival
            : INVITATIONS.pingpong;
        break;
      case "kitchen":
        pool = this.hasTrait(host, "fofoca") ? INVITATIONS.kitchenGossip : INVITATIONS.kitchen;
        break;
      case "rps":
        pool = g.bet > 0 ? INVITATIONS.rps : INVITATIONS.rpsHonor;
        break;
      case "mirror":
        pool = guests.length > 0 ? INVITATIONS.mirror : undefined;
        break;
      default:
        pool = INVITATIONS[g.kind];
    }
    if (pool) this.#say(g, host, pick(pool, g.rng, values), now);
    guests.forEach((guest, i) => {
      let answers: readonly string[];
      if (guest.sleepy(now)) answers = ANSWERS.acceptSleepy;
      else if (g.kind === "rps" && g.bet > 0)
        answers = first && this.hasTrait(first, "economia") ? ANSWERS.acceptThrifty : ANSWERS.acceptBet;
      else if (g.kind === "rps") answers = ANSWERS.acceptHonor;
      else answers = ANSWERS.accept;
      g.pending.push({ id: guest.id, at: now + 900 + 650 * i, text: pick(answers, g.rng, values) });
    });
  }

  /** Sends a member to its place, with a drink on the way for a café chat, and back once it ends. */
  #dispatch(g: Gathering, member: GatheringMember, now: number) {
    const char = this.#char(member.id);
    if (!char) return;
    char.gathering = g.id;
    if (char.icon === "zzz") char.setIcon(null, 0, now);
    const world = this.sim;
    const q: Step[] = [...world.leaveSpotSteps(char)];
    if (g.kind === "kitchen" && char.rng() < 0.8) {
      const first = this.hasTrait(char, "cafeina") || char.rng() < 0.65 ? "coffee" : "water";
      const other = first === "coffee" ? "water" : "coffee";
      const find = (kind: string) => world.spots.findFree(kind, { by: char.id, near: char, rng: char.rng });
      const spot = find(first) ?? find(other);
      if (spot && world.reserveTemp(char, spot)) {
        const drink = spot.kind as "coffee" | "water";
        q.push(...world.toSpotSteps(spot));
        q.push(
          drink === "coffee"
            ? { kind: "act", pose: "use", ms: 1500, machine: spot.furnitureId, icon: "coffee", dir: spot.dir }
            : { kind: "act", pose: "use", ms: 900, dir: spot.dir },
        );
        q.push(
          { kind: "exit" },
          {
            kind: "do",
            fn: () => {
              world.spots.release(spot, char.id);
              char.tempSpots.delete(spot.id);
              member.carry = drink;
            },
          },
        );
      }
    }
    const place = member.spot ? world.spots.get(member.spot) : undefined;
    if (place) {
      q.push(...world.toSpotSteps(place, { held: member.carry }));
    } else if (member.tile) {
      q.push({ kind: "go", tx: member.tile.tx, ty: member.tile.ty, dir: member.tile.dir });
    }
    q.push(
      { kind: "gather", g: g.id },
      { kind: "exit" },
      {
        kind: "do",
        fn: () => {
          if (char.gathering === g.id) char.gathering = null;
        },
      },
      { kind: "do", fn: () => world.comeBack(char, member.carry) },
    );
    char.queue.push(...q);
  }

  // ── Joining a running gathering ──────────────────────────────────────────────────────────────────────────────

  #openSpot(g: Gathering, char: OfficeCharacter): { spot?: string; standing?: boolean } | undefined {
    if (g.phase === "final" || g.phase === "ended") return undefined;
    if (g.kind === "talk" || g.kind === "arcade" || g.kind === "mirror") return undefined;
    const active = this.#active(g);
    if (active.length >= gatheringKind(g.kind).max) return undefined;
    const held = new Set(active.map((m) => m.spot));
    const free = g.pool.find((id) => !held.has(id));
    if (free) return { spot: free };
    if (g.kind === "rps" && this.#standingTile(g, char)) return { standing: true };
    return undefined;
  }

  #bestJoinable(char: OfficeCharacter): Gathering | undefined {
    let best: Gathering | undefined;
    let bestWeight = 0;
    const p = this.personality(char);
    for (const g of this.gatherings) {
      if (g.phase !== "gather" && g.phase !== "run") continue;
      if (!this.#openSpot(g, char)) continue;
      const entry = gatheringKind(g.kind);
      let weight = entry.match ? 0.8 : 1;
      if (g.kind === "tv") weight *= hasTrait(p, "series") ? 3 : 1.4;
      else if (g.kind === "kitchen") weight *= hasTrait(p, "fofoca") || hasTrait(p, "cafeina") ? 2.5 : 1;
      else if (hasTrait(p, "competicao") || hasTrait(p, "esporte") || hasTrait(p, "games")) weight *= 2;
      for (const m of this.#active(g)) {
        const other = this.#char(m.id);
        if (other && bondOf(char.info.seed, other.info.seed) === "amizade") weight += 0.8;
      }
      weight *= 0.6 + 0.8 * char.rng();
      if (weight > bestWeight) {
        bestWeight = weight;
        best = g;
      }
    }
    return best;
  }

  #join(g: Gathering, char: OfficeCharacter, now: number): boolean {
    const open = this.#openSpot(g, char);
    if (!open) return false;
    const role: MemberRole = g.kind === "kitchen" ? "talker" : gatheringKind(g.kind).match ? "watcher" : "player";
    const member = this.#member(char.id, role, open.spot ?? null);
    member.late = true;
    if (open.standing) {
      member.tile = this.#standingTile(g, char);
      if (!member.tile) return false;
    }
    g.members.push(member);
    if (g.phase === "run") this.#basePose(g, member);
    this.#dispatch(g, member, now);
    const line =
      g.kind === "tv"
        ? "Posso ver junto? 📺"
        : g.kind === "kitchen"
          ? "Tem lugar pra mais um? ☕"
          : "Quem tá ganhando?";
    this.#say(g, char, line, now);
    return true;
  }

  #standingTile(g: Gathering, char: OfficeCharacter): { tx: number; ty: number; dir: Direction } | null {
    const spots = this.#players(g)
      .map((m) => (m.spot ? this.sim.spots.get(m.spot) : undefined))
      .filter((s): s is OfficeSpot => !!s);
    if (spots.length === 0) return null;
    const cx = spots.reduce((sum, s) => sum + s.tx, 0) / spots.length;
    const cy = spots.reduce((sum, s) => sum + s.ty, 0) / spots.length;
    const grid = this.sim.building.grid;
    const busy = this.sim.busyTiles(char.id);
    const taken = new Set<number>();
    for (const m of this.#active(g)) if (m.tile) taken.add(m.tile.ty * grid.w + m.tile.tx);
    const playerTiles = new Set(spots.map((s) => s.ty * grid.w + s.tx));
    let best: { tx: number; ty: number } | null = null;
    let bestCost = Infinity;
    const rx = Math.round(cx);
    const ry = Math.round(cy);
    for (let y = ry - 2; y <= ry + 2; y++) {
      for (let x = rx - 2; x <= rx + 3; x++) {
        const key = y * grid.w + x;
        if (grid.get(x, y) !== FLOOR || busy.has(key) || taken.has(key) || playerTiles.has(key)) continue;
        let cost = Math.abs(x + 0.5 - cx) + (ROW_COST[y - ry] ?? 4);
        if (playerTiles.has((y + 1) * grid.w + x)) cost += 3;
        if (cost < bestCost) {
          bestCost = cost;
          best = { tx: x, ty: y };
        }
      }
    }
    if (!best) return null;
    const dx = cx - best.tx;
    const dy = cy - best.ty;
    const dir: Direction = Math.abs(dx) >= Math.abs(dy) ? (dx < 0 ? "left" : "right") : dy < 0 ? "up" : "down";
    return { ...best, dir };
  }

  // ── The gather step ──────────────────────────────────────────────────────────────────────────────────────────

  stepGather(char: OfficeCharacter, id: number, now: number): boolean {
    const g = this.#byId(id);
    const member = g?.members.find((m) => m.id === char.id);
    if (!g || !member || member.left || g.phase === "ended") return true;
    member.arrived = true;
    if (member.actPose && now < member.actUntil) {
      char.setPose(member.actPose, member.actHeld);
    } else if (g.phase === "gather") {
      char.setPose(char.seated ? "sit" : "stand", member.carry);
    } else {
      char.setPose(member.pose, member.held);
    }
    const spot = member.spot ? this.sim.spots.get(member.spot) : undefined;
    if (spot) char.dir = spot.dir;
    else if (member.tile) char.dir = member.tile.dir;
    return false;
  }

  // ── Each frame ───────────────────────────────────────────────────────────────────────────────────────────────

  update(now: number): void {
    for (const g of [...this.gatherings]) {
      if (g.phase === "ended") continue;
      const due = g.pending.filter((line) => line.at <= now);
      g.pending = g.pending.filter((line) => line.at > now);
      for (const line of due) {
        const char = this.#char(line.id);
        if (!char) continue;
        if (line.emoji) {
          if (!char.speaking(now)) char.emote(line.text, 1300, now);
        } else {
          this.#say(g, char, line.text, now);
        }
      }
      if (g.phase === "gather") this.#checkStart(g, now);
      else if (g.phase === "final") {
        if (now >= g.until) this.#end(g);
      } else if (g.phase === "run" && now >= g.nextAt) {
        this.#beat(g, now);
      }
    }
    this.floaters = this.floaters.filter((f) => f.until > now);
  }

  #checkStart(g: Gathering, now: number) {
    const needed = this.#active(g).filter((m) => m.role !== "watcher" && !m.late);
    const minimum = g.kind === "mirror" ? 1 : gatheringKind(g.kind).min;
    if (needed.length >= minimum && needed.every((m) => m.arrived)) {
      this.#begin(g, now);
      return;
    }
    if (now - g.createdAt < GATHER_TIMEOUT_MS) return;
    const arrived = needed.filter((m) => m.arrived);
    if (!gatheringKind(g.kind).match && arrived.length >= minimum) {
      for (const m of this.#active(g)) {
        if (m.arrived) continue;
        m.left = true;
        const char = this.#char(m.id);
        if (char && char.gathering === g.id) {
          char.gathering = null;
          this.sim.clearPlan(char);
        }
      }
      this.#begin(g, now);
      return;
    }
    this.#end(g);
  }

  #begin(g: Gathering, now: number) {
    g.phase = "run";
    g.startAt = now;
    for (const m of g.members) this.#basePose(g, m);
    const r = g.rng;
    switch (g.kind) {
      case "tv":
        g.until = now + between(r, 30000, 65000);
        g.nextAt = now + 1500;
        break;
      case "kitchen":
        g.until = now + between(r, 24000, 45000);
        g.nextAt = now + 500;
        break;
      case "talk":
        g.until = now + between(r, 10000, 18000);
        g.nextAt = now + 400;
        break;
      case "mirror":
        g.until = now + between(r, 6000, 11000);
        g.nextAt = now + between(r, 2000, 3500);
        break;
      case "videogame":
      case "arcade":
        g.until = now + between(r, 7000, 10000);
        g.nextAt = now + 1200;
        break;
      case "pingpong":
        g.until = Infinity;
        g.nextAt = now + between(r, 1800, 3000);
        break;
      case "rps":
        g.until = Infinity;
        g.nextAt = now + 600;
        break;
    }
  }

  #basePose(g: Gathering, m: GatheringMember) {
    const char = this.#char(m.id);
    const has = (trait: TraitId) => !!char && this.hasTrait(char, trait);
    switch (g.kind) {
      case "tv":
        if (has("series") || has("sonecas") || g.rng() < 0.3) [m.pose, m.held] = ["wait", "popcorn"];
        else [m.pose, m.held] = ["sit", "none"];
        break;
      case "videogame":
        [m.pose, m.held] = m.role === "player" ? ["game", "controller"] : ["sit", "none"];
        break;
      case "arcade":
        [m.pose, m.held] = ["use", "none"];
        break;
      case "pingpong":
        [m.pose, m.held] = m.role === "player" ? ["play", "paddle"] : ["stand", "none"];
        break;
      case "kitchen":
        [m.pose, m.held] = ["sit", m.carry];
        break;
      case "mirror":
        [m.pose, m.held] = ["groom", g.rng() < 0.5 ? "lipstick" : "comb"];
        break;
      default:
        [m.pose, m.held] = ["stand", "none"];
    }
  }

  #act(_g: Gathering, m: GatheringMember | undefined, pose: string, ms: number, now: number, held = "none") {
    if (!m) return;
    m.actPose = pose;
    m.actHeld = held;
    m.actUntil = now + ms;
  }

  #say(g: Gathering, char: OfficeCharacter | undefined, text: string, now: number, ms = 2600) {
    if (!char) return;
    char.say(text, ms, now);
    g.lastLine = text;
  }

  #sayMember(g: Gathering, m: GatheringMember | undefined, text: string, now: number, ms = 2600) {
    if (m) this.#say(g, this.#char(m.id), text, now, ms);
  }

  #emote(m: GatheringMember, emoji: string, now: number) {
    const char = this.#char(m.id);
    if (char && !char.speaking(now)) char.emote(emoji, 1300, now);
  }

  #icon(m: GatheringMember, icon: string, ms: number, now: number) {
    this.#char(m.id)?.setIcon(icon, ms, now);
  }

  #final(g: Gathering, ms: number, now: number) {
    g.phase = "final";
    g.until = now + ms;
  }

  #later(g: Gathering, m: GatheringMember | undefined, ms: number, text: string, now: number) {
    if (m) g.pending.push({ id: m.id, at: now + ms, text });
  }

  #beat(g: Gathering, now: number) {
    switch (g.kind) {
      case "tv":
        return this.#tvBeat(g, now);
      case "videogame":
      case "arcade":
        return this.#gameBeat(g, now);
      case "pingpong":
        return this.#pingpongBeat(g, now);
      case "kitchen":
      case "talk":
        return this.#chatBeat(g, now);
      case "rps":
        return this.#rpsBeat(g, now);
      case "mirror":
        return this.#mirrorBeat(g, now);
    }
  }

  #tvBeat(g: Gathering, now: number) {
    const r = g.rng;
    const active = this.#active(g);
    if (now >= g.until) {
      this.#sayMember(g, pickOne(active, r), pick(TV_REACTIONS.end, r), now);
      this.#final(g, 1400, now);
      return;
    }
    g.nextAt = now + between(r, 3500, 6500);
    const half = now - g.startAt > (g.until - g.startAt) / 2;
    for (const m of active) {
      const char = this.#char(m.id);
      if (char && half && this.hasTrait(char, "sonecas") && m.actPose !== "sleep") {
        const ms = Math.max(1000, g.until - now);
        this.#act(g, m, "sleep", ms, now);
        char.setIcon("zzz", ms, now);
      }
    }
    const awake = active.filter((m) => !(m.actPose === "sleep" && now < m.actUntil));
    const speaker = pickOne(awake, r);
    if (!speaker) return;
    const o = r();
    const others = awake.filter((m) => m !== speaker);
    if (g.program === "futebol") {
      const lance = this.sim.footballLance(now);
      let goal = false;
      let against = false;
      if (lance) {
        const reached = lance.progress >= lance.goalAt;
        if (reached && g.step !== lance.lance + 1) {
          goal = true;
          g.step = lance.lance + 1;
          against = !lance.right;
        }
        const ahead = (lance.goalAt - lance.progress + (reached ? 1 : 0)) * lance.period + 150;
        g.nextAt = Math.min(g.nextAt, now + ahead);
      } else {
        goal = o < 0.25;
      }
      if (goal && against) {
        for (const m of awake) this.#act(g, m, "sulk", 1600, now);
        this.#sayMember(g, speaker, pick(TV_REACTIONS.futebol.against, r), now);
      } else if (goal) {
        for (const m of awake) {
          this.#act(g, m, "cheer", 1900, now);
          const char = this.#char(m.id);
          if (char && this.hasTrait(char, "esporte")) char.setIcon("star", 1600, now);
        }
        this.#sayMember(g, speaker, pick(TV_REACTIONS.futebol.goal, r), now);
      } else if (o < 0.3) {
        this.#sayMember(g, speaker, pick(TV_REACTIONS.futebol.miss, r), now);
        for (const m of others) this.#emote(m, "😱", now);
      } else if (o < 0.75) {
        this.#sayMember(g, speaker, pick(TV_REACTIONS.futebol.talk, r, undefined, g.lastLine ?? undefined), now);
      }
    } else if (g.program === "novela") {
      if (o < 0.3) {
        this.#sayMember(g, speaker, pick(TV_REACTIONS.novela.twist, r), now);
        for (const m of others) this.#emote(m, "😱", now);
      } else if (o < 0.5) {
        this.#sayMember(g, speaker, pick(TV_REACTIONS.novela.love, r), now);
        for (const m of awake) this.#icon(m, "heart", 1600, now);
      } else {
        this.#sayMember(g, speaker, pick(TV_REACTIONS.novela.talk, r, undefined, g.lastLine ?? undefined), now);
      }
    } else if (o < 0.45) {
      for (const m of awake) this.#act(g, m, "laugh", 1600, now);
      this.#sayMember(g, speaker, pick(TV_REACTIONS.desenho.funny, r), now);
    } else {
      this.#sayMember(g, speaker, pick(TV_REACTIONS.desenho.talk, r, undefined, g.lastLine ?? undefined), now);
    }
  }

  #matchPlayers(g: Gathering): [GatheringMember, GatheringMember] | undefined {
    const players = this.#players(g);
    return players.length >= 2 ? [players[0], players[1]] : undefined;
  }

  #gameBeat(g: Gathering, now: number) {
    const r = g.rng;
    const pair = this.#matchPlayers(g);
    if (!pair) return this.#final(g, 1000, now);
    const [a, b] = pair;
    const watchers = this.#active(g).filter((m) => m.role === "watcher");
    if (now < g.until) {
      g.nextAt = now + between(r, 2000, 3400);
      const turn = g.step++ % 2 === 0 ? a : b;
      if (r() < 0.75) this.#sayMember(g, turn, pick(GAME_LINES.trash, r, undefined, g.lastLine ?? undefined), now);
      for (const w of watchers) {
        if (r() >= 0.35) continue;
        this.#act(g, w, "cheer", 1300, now);
        if (r() < 0.6) {
          const named = this.#char((r() < 0.5 ? a : b).id);
          this.#sayMember(g, w, pick(GAME_LINES.cheer, r, { nome: named?.info.name }), now);
        }
      }
      return;
    }
    const ca = this.#char(a.id);
    const cb = this.#char(b.id);
    const aWins = !!ca && !!cb && r() < winProbability(this.personality(ca), this.personality(cb));
    const [winner, loser, index] = aWins ? [a, b, 0] : [b, a, 1];
    g.score[index]++;
    const length = MATCH_LENGTH[g.kind as "videogame" | "arcade"];
    if (g.score[index] >= length) return this.#finishMatch(g, winner, loser, now);
    const held = g.kind === "videogame" ? "controller" : "none";
    this.#act(g, winner, "cheer", 1500, now, held);
    this.#act(g, loser, "sulk", 1500, now, held);
    this.#sayMember(g, winner, pick(GAME_LINES.round, r), now);
    g.until = now + 1500 + between(r, 7000, 10000);
    g.nextAt = now + 1900;
  }

  #pingpongBeat(g: Gathering, now: number) {
    const r = g.rng;
    const pair = this.#matchPlayers(g);
    if (!pair) return this.#final(g, 1000, now);
    const [a, b] = pair;
    g.nextAt = now + between(r, 2200, 3800);
    const ca = this.#char(a.id);
    const cb = this.#char(b.id);
    const aWins = !!ca && !!cb && r() < winProbability(this.personality(ca), this.personality(cb));
    const [winner, loser, index] = aWins ? [a, b, 0] : [b, a, 1];
    g.score[index]++;
    if (g.score[index] >= MATCH_LENGTH.pingpong) return this.#finishMatch(g, winner, loser, now);
    if (r() < 0.6) {
      const own = g.score[index];
      const theirs = g.score[1 - index];
      const line =
        r() < 0.5 ? `${own} × ${theirs} 🏓` : pick(PINGPONG_LINES.point, r, undefined, g.lastLine ?? undefined);
      this.#sayMember(g, winner, line, now);
    }
    const winnerName = this.#char(winner.id)?.info.name;
    for (const w of this.#active(g).filter((m) => m.role === "watcher")) {
      if (r() >= 0.4) continue;
      this.#act(g, w, "cheer", 1200, now);
      if (r() < 0.4) this.#sayMember(g, w, pick(PINGPONG_LINES.cheer, r, { nome: winnerName }), now);
    }
  }

  #finishMatch(g: Gathering, winner: GatheringMember, loser: GatheringMember, now: number) {
    const r = g.rng;
    const controller = g.kind === "videogame" ? "controller" : "none";
    this.#act(g, winner, "cheer", 3000, now, g.kind === "pingpong" ? "paddle" : controller);
    this.#act(g, loser, "sulk", 3000, now, controller);
    this.#icon(winner, "trophy", 3000, now);
    if (g.kind === "pingpong") {
      const high = Math.max(...g.score);
      const low = Math.min(...g.score);
      this.#sayMember(g, winner, pick(PINGPONG_LINES.final, r, { a: high, b: low }), now);
    } else {
      this.#sayMember(g, winner, pick(GAME_LINES.round, r), now);
    }
    this.#later(g, loser, 1000, pick(RPS_LINES.lose, r), now);
    for (const w of this.#active(g).filter((m) => m.role === "watcher")) {
      this.#act(g, w, r() < 0.5 ? "cheer" : "laugh", 1800, now);
    }
    this.#settle(g, winner, loser, now);
    this.#final(g, 3400, now);
  }

  #settle(g: Gathering, winner: GatheringMember, loser: GatheringMember, now: number) {
    const w = this.#char(winner.id);
    const l = this.#char(loser.id);
    if (!w || !l) return;
    this.wallets.recordMatch(w.id, l.id);
    if (g.bet <= 0) return;
    const entry = gatheringKind(g.kind);
    const moved = this.wallets.transfer(l.id, w.id, g.bet, entry.emoji, MATCH_LABELS[g.kind] ?? entry.label, now);
    if (moved <= 0) return;
    this.#floater(w.id, `+🪙${moved}`, "#ffd34d", now);
    this.#floater(l.id, `−🪙${moved}`, "#ff8a8a", now);
    this.sim.pushEffect({ kind: "coins", charId: l.id, toId: w.id, at: now });
  }

  #floater(charId: string, text: string, color: string, now: number) {
    this.floaters.push({ charId, text, color, at: now, until: now + FLOATER_MS });
    while (this.floaters.length > MOST_FLOATERS) this.floaters.shift();
  }

  #chatBeat(g: Gathering, now: number) {
    const r = g.rng;
    const active = this.#active(g);
    if (active.length < 2 || now >= g.until) return this.#final(g, 900, now);
    g.nextAt = now + between(r, 2400, 4200);
    let speaker: GatheringMember | undefined;
    let best = -Infinity;
    for (const m of active) {
      if (m.id === g.lastSpeaker) continue;
      const char = this.#char(m.id);
      if (!char) continue;
      const score = this.personality(char).sociability + r();
      if (score > best) {
        best = score;
        speaker = m;
      }
    }
    const char = speaker && this.#char(speaker.id);
    if (!speaker || !char) return;
    g.lastSpeaker = speaker.id;
    const inGathering = new Set(active.map((m) => m.id));
    const everyone = [...this.sim.chars.values()].filter((c) => !c.leaving && c !== char);
    const outside = everyone.filter((c) => !inGathering.has(c.id));
    const named = pickOne(outside.length ? outside : everyone, r);
    const ownRoom = this.sim.rooms.get(char.roomId);
    const listedRooms = [...this.sim.rooms.values()].filter((room) => room.listed);
    const room = r() < 0.6 ? ownRoom : (pickOne(listedRooms, r) ?? ownRoom);
    const values: PhraseValues = { nome: named?.info.name, sala: room?.info.name };
    const o = r();
    let topic: string;
    let line: string | undefined;
    const remark = o < 0.12 ? timeOfDayRemark(new Date(now)) : undefined;
    if (remark && remark !== g.lastLine) {
      topic = "time";
      line = remark;
    } else if (o < 0.2) {
      topic = "catchphrase";
      line = this.personality(char).catchphrase;
    } else {
      const topics = this.personality(char)
        .traits.map(topicOfTrait)
        .filter((t): t is keyof typeof CHAT_TOPICS => !!t);
      const chosen = topics.length && r() < 0.65 ? pickOne(topics, r)! : r() < 0.6 ? "work" : "generic";
      topic = chosen;
      line = pick(CHAT_TOPICS[chosen], r, values, g.lastLine ?? undefined);
    }
    this.#act(g, speaker, "talk", 1700, now, speaker.pose === "sit" ? speaker.carry : "none");
    this.#sayMember(g, speaker, line, now);
    const others = active.filter((m) => m !== speaker);
    if (topic === "piadas") {
      for (const m of others) this.#act(g, m, "laugh", 1600, now);
      this.#later(g, pickOne(others, r), 800, pick(CHAT_TOPICS.laugh, r), now);
    } else if (topic === "fofoca") {
      for (const m of others) g.pending.push({ id: m.id, at: now + 300, text: "👀", emoji: true });
    } else if (r() < 0.45) {
      this.#later(g, pickOne(others, r), 1100, pick(CHAT_TOPICS.react, r), now);
    }
    for (const m of others) {
      if ((m.carry === "coffee" || m.carry === "water") && r() < 0.2) this.#act(g, m, "drink", 1400, now, m.carry);
    }
  }

  #rpsBeat(g: Gathering, now: number) {
    const r = g.rng;
    const players = this.#players(g);
    const a = players.find((m) => m.id === g.host) ?? players[0];
    const b = players.find((m) => m !== a);
    if (!a || !b) return this.#final(g, 1000, now);
    const ca = this.#char(a.id);
    const cb = this.#char(b.id);
    if (!ca || !cb) return this.#final(g, 1000, now);
    if (g.step <= 2) {
      this.#act(g, a, "rps", 540, now);
      this.#act(g, b, "rps", 540, now);
      this.#sayMember(g, a, RPS_LINES.count[g.step], now, 700);
      if (g.step === 0) {
        this.#emote(a, "✊", now);
        this.#emote(b, "✊", now);
      }
      g.step++;
      g.nextAt = now + 540;
      return;
    }
    if (g.step === 3) {
      const gestures: [Gesture, Gesture] = [gestureOf(this.personality(ca), r), gestureOf(this.personality(cb), r)];
      g.gestures = gestures;
      [a, b].forEach((m, i) => {
        this.#act(g, m, "rps", 2200, now, gestures[i]);
        this.#icon(m, GESTURE_ICONS[gestures[i]], 2200, now);
      });
      g.step = 4;
      g.nextAt = now + 1500;
      return;
    }
    const [ga, gb] = g.gestures ?? ["rock", "rock"];
    const result = rpsResult(ga, gb);
    if (result === "tie") {
      this.#act(g, a, "laugh", 1000, now);
      this.#act(g, b, "laugh", 1000, now);
      g.ties++;
      if (g.ties >= 3) {
        this.#sayMember(g, a, pick(RPS_LINES.stalemate, r), now);
        return this.#final(g, 1600, now);
      }
      this.#sayMember(g, g.ties % 2 === 1 ? b : a, pick(RPS_LINES.tie, r), now);
      g.step = 0;
      g.nextAt = now + 1400;
      return;
    }
    const [winner, loser] = result === "a" ? [a, b] : [b, a];
    this.#act(g, winner, "cheer", 2600, now);
    this.#act(g, loser, "sulk", 2600, now);
    this.#icon(winner, g.bet > 0 ? "coin" : "trophy", 2600, now);
    this.#sayMember(g, winner, pick(g.bet > 0 ? RPS_LINES.win : RPS_LINES.winHonor, r), now);
    this.#later(g, loser, 1000, pick(RPS_LINES.lose, r), now);
    const watchers = this.#active(g).filter((m) => m.role === "watcher");
    for (const w of watchers) this.#act(g, w, "laugh", 1600, now);
    this.#later(g, watchers[0], 600, pick(RPS_LINES.watch, r), now);
    this.#settle(g, winner, loser, now);
    const loserChar = this.#char(loser.id)!;
    const keen = this.hasTrait(loserChar, "competicao") || this.hasTrait(loserChar, "apostas");
    const loserCoins = this.wallets.coins(loser.id);
    if (keen && g.rematches === 0 && r() < 0.6 && (g.bet === 0 || loserCoins >= 1)) {
      g.rematches++;
      g.bet = Math.min(g.bet, loserCoins, this.wallets.coins(winner.id));
      this.#later(g, loser, 2200, pick(RPS_LINES.rematch, r), now);
      g.step = 0;
      g.ties = 0;
      g.nextAt = now + 3400;
      return;
    }
    this.#final(g, 2900, now);
  }

  #mirrorBeat(g: Gathering, now: number) {
    const r = g.rng;
    const active = this.#active(g);
    if (now >= g.until) {
      for (const m of active) {
        this.#icon(m, "sparkle", 1800, now);
        this.sim.pushEffect({ kind: "sparkle", charId: m.id, at: now });
        const line = m.held === "lipstick" && r() < 0.6 ? pick(MIRROR_LINES.lipstick, r) : pick(MIRROR_LINES.solo, r);
        this.#sayMember(g, m, line, now);
        this.#act(g, m, "stand", 2000, now);
      }
      return this.#final(g, 1600, now);
    }
    g.nextAt = now + between(r, 2600, 3600);
    if (active.length >= 2) {
      const speaker = active[g.step++ % active.length];
      this.#sayMember(g, speaker, pick(MIRROR_LINES.duo, r, undefined, g.lastLine ?? undefined), now);
    } else if (active[0] && r() < 0.3) {
      this.#emote(active[0], r() < 0.5 ? "💅" : "✨", now);
    }
  }

  // ── Leaving and ending ───────────────────────────────────────────────────────────────────────────────────────

  leave(char: OfficeCharacter, now: number): void {
    const id = char.gathering;
    char.gathering = null;
    const g = id === null ? undefined : this.#byId(id);
    if (!g || g.phase === "ended") return;
    const member = g.members.find((m) => m.id === char.id && !m.left);
    if (!member) return;
    member.left = true;
    g.pending = g.pending.filter((line) => line.id !== char.id);
    const active = this.#active(g);
    if (active.length === 0) return this.#end(g);
    const entry = gatheringKind(g.kind);
    if (g.phase === "gather") {
      const short = entry.match ? this.#players(g).length < 2 : active.length < (g.kind === "mirror" ? 1 : entry.min);
      if (short) this.#end(g);
      return;
    }
    if (g.phase !== "run") return;
    if (entry.match && member.role === "player") {
      const remaining = this.#players(g)[0];
      if (remaining) {
        this.#sayMember(g, remaining, "Ganhei por W.O.! 😎", now);
        this.#act(g, remaining, "cheer", 1600, now);
      }
      this.#final(g, 1800, now);
      return;
    }
    if (active.length < Math.max(1, entry.min) || (active.length < 2 && g.kind !== "tv" && g.kind !== "mirror")) {
      g.until = Math.min(g.until, now + 4000);
      if (g.kind !== "tv") this.#final(g, 1200, now);
    }
  }

  calledAway(char: OfficeCharacter, _oldMode: string, now: number): void {
    char.say(pick(CALLED_AWAY, char.rng), 2600, now);
  }

  #end(g: Gathering) {
    g.phase = "ended";
    for (const id of g.pool) this.sim.spots.release(id, `g:${g.id}`);
    g.pool = [];
    for (const m of g.members) {
      if (m.left || m.arrived) continue;
      const char = this.#char(m.id);
      if (char && char.gathering === g.id) {
        char.gathering = null;
        this.sim.clearPlan(char);
      }
    }
  }

  reset(_now: number): void {
    for (const g of this.gatherings) this.#end(g);
    this.gatherings.clear();
    for (const char of this.sim.chars.values()) char.gathering = null;
    this.floaters = [];
  }

  housekeeping(now: number): void {
    for (const g of [...this.gatherings]) if (g.phase === "ended") this.gatherings.delete(g);
    if (now >= this.nextSaveAt) {
      this.wallets.save(now, this.sim.chars.keys());
      this.nextSaveAt = now + 5000;
    }
  }

  syncAgent(char: OfficeCharacter, agent: OfficeAgentRecord, now: number, _known: boolean): void {
    this.wallets.ensure({ id: char.id, name: agent.name, kind: agent.kind }, now);
  }

  delivered(char: OfficeCharacter, now: number): void {
    const credited = this.wallets.credit(char.id, 15, "📦", `Entregou: ${char.info.title || "resultado"}`, now);
    if (!credited) return;
    this.#floater(char.id, `+🪙${credited}`, "#ffd34d", now);
    if (!char.icon) char.setIcon("coin", 1400, now);
  }

  // ── For the renderer ─────────────────────────────────────────────────────────────────────────────────────────

  tvScreen(): { mode: "show" | "game"; seed: number } | null {
    for (const g of this.gatherings) {
      if (g.phase !== "run" && g.phase !== "final") continue;
      if (g.kind === "tv") return { mode: "show", seed: TV_PROGRAM_SEEDS[g.program ?? "futebol"] };
      if (g.kind === "videogame") return { mode: "game", seed: g.seed };
    }
    return null;
  }

  arcadeSeed(): number | null {
    for (const g of this.gatherings) {
      if ((g.phase === "run" || g.phase === "final") && g.kind === "arcade") return g.seed;
    }
    return null;
  }

  /** The gathering weight a host gives a kind (for tests and the overlay's legend). */
  weightOf(kind: GatheringKindId, char: OfficeCharacter): number {
    return gatheringWeight(kind, this.personality(char));
  }
}
