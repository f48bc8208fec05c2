// Who the office's characters are: traits, sociability, skill and catchphrase from a seed, the bonds between pairs,
// and the weights with which they choose solo outings and gatherings, bets and gestures.
import { mulberry32 } from "../art/core";
import { CATCHPHRASES, type RandomSource } from "./phrases";

export const TRAITS = [
  {
    id: "competicao",
    emoji: "🏆",
    label: "Competição",
    description: "Adora competir: desafia os colegas no ping-pong, no videogame e no jokenpô.",
  },
  { id: "apostas", emoji: "🎲", label: "Apostas", description: "Topa qualquer aposta e aposta alto no jokenpô." },
  {
    id: "games",
    emoji: "🎮",
    label: "Games",
    description: "Vive no videogame do lounge e nos fliperamas — e costuma ganhar.",
  },
  {
    id: "series",
    emoji: "📺",
    label: "Séries e TV",
    description: "Não perde um programa na TV do lounge (de preferência com pipoca).",
  },
  {
    id: "fofoca",
    emoji: "🗣️",
    label: "Fofoca",
    description: "Puxa papo na copa e sabe de tudo o que acontece nas salas.",
  },
  {
    id: "vaidade",
    emoji: "💄",
    label: "Vaidade",
    description: "Passa no espelho do banheiro para se arrumar sempre que pode.",
  },
  { id: "cafeina", emoji: "☕", label: "Cafeína", description: "Movido a café: a cafeteira da copa é a segunda casa." },
  { id: "piadas", emoji: "😂", label: "Piadas", description: "Conta piada em toda conversa e faz a roda rir." },
  {
    id: "esporte",
    emoji: "🏓",
    label: "Esporte",
    description: "Joga ping-pong, se alonga e vibra com o futebol na TV.",
  },
  {
    id: "timidez",
    emoji: "🙈",
    label: "Timidez",
    description: "Prefere ficar na sua: lê, olha a janela e entra menos nas rodas.",
  },
  { id: "economia", emoji: "💰", label: "Economia", description: "Pão-duro: aposta pouco e às vezes foge da aposta." },
  { id: "sonecas", emoji: "😴", label: "Sonecas", description: "Qualquer sofá ou puff vira cama." },
  { id: "calma", emoji: "🧘", label: "Calma", description: "Zen: alongamentos, janela e conversas tranquilas." },
  {
    id: "leitura",
    emoji: "📚",
    label: "Leitura",
    description: "Sempre com um livro da estante (ou o celular) na mão.",
  },
] as const;

export type TraitId = (typeof TRAITS)[number]["id"];

/** Never together in one personality. */
export const INCOMPATIBLE_TRAITS: readonly (readonly [TraitId, TraitId])[] = [
  ["timidez", "piadas"],
  ["timidez", "fofoca"],
  ["apostas", "economia"],
  ["esporte", "sonecas"],
  ["calma", "competicao"],
];

export interface Personality {
  traits: TraitId[];
  sociability: number;
  skill: number;
  catchphrase: string;
}

export type Bond = "amizade" | "rivalidade" | null;

export const SOLO_OUTINGS = [
  "coffee",
  "water",
  "bathroom",
  "lounge",
  "pingpong",
  "talk",
  "window",
  "shelf",
  "stretch",
  "arcade",
  "snack",
  "mirror",
  "phone",
] as const;
export type SoloOuting = (typeof SOLO_OUTINGS)[number];

const SOLO_BASE: Record<SoloOuting, number> = {
  coffee: 18,
  water: 12,
  bathroom: 8,
  lounge: 12,
  pingpong: 9,
  talk: 13,
  window: 7,
  shelf: 6,
  stretch: 8,
  arcade: 5,
  snack: 5,
  mirror: 3,
  phone: 6,
};

const SOLO_MULTIPLIERS: Partial<Record<TraitId, Partial<Record<SoloOuting, number>>>> = {
  cafeina: { coffee: 3 },
  vaidade: { mirror: 5, bathroom: 1.3 },
  leitura: { shelf: 3, phone: 1.6, window: 1.2 },
  sonecas: { lounge: 2.5 },
  esporte: { stretch: 2.5, water: 1.5 },
  calma: { window: 2.5, stretch: 1.5 },
  games: { arcade: 3, phone: 1.4 },
  timidez: { window: 1.5, shelf: 1.5, phone: 1.5 },
  fofoca: { coffee: 1.4, phone: 1.4 },
  series: { phone: 1.5, lounge: 1.3 },
  economia: { snack: 0.4, water: 1.6 },
};

export interface GatheringKind {
  kind: "tv" | "videogame" | "arcade" | "pingpong" | "kitchen" | "talk" | "rps" | "mirror";
  label: string;
  emoji: string;
  /** Participants, the host included. */
  min: number;
  max: number;
  /** Won by one of two players; the others watch. */
  match: boolean;
  solo: boolean;
  weight: number;
}

export const GATHERING_KINDS: readonly GatheringKind[] = [
  { kind: "tv", label: "Vendo TV", emoji: "📺", min: 2, max: 5, match: false, solo: false, weight: 10 },
  { kind: "videogame", label: "Jogando videogame", emoji: "🎮", min: 2, max: 5, match: true, solo: false, weight: 9 },
  { kind: "arcade", label: "Duelo no fliperama", emoji: "👾", min: 2, max: 2, match: true, solo: false, weight: 5 },
  {
    kind: "pingpong",
    label: "Jogando pingue-pongue",
    emoji: "🏓",
    min: 2,
    max: 4,
    match: true,
    solo: false,
    weight: 9,
  },
  { kind: "kitchen", label: "Papo na copa", emoji: "☕", min: 2, max: 4, match: false, solo: false, weight: 12 },
  { kind: "talk", label: "Conversando", emoji: "💬", min: 2, max: 2, match: false, solo: false, weight: 8 },
  { kind: "rps", label: "Jokenpô", emoji: "✊", min: 2, max: 4, match: true, solo: false, weight: 8 },
  {
    kind: "mirror",
    label: "Se arrumando no espelho",
    emoji: "💄",
    min: 1,
    max: 2,
    match: false,
    solo: true,
    weight: 2,
  },
];
export type GatheringKindId = GatheringKind["kind"];

const GATHERING_MULTIPLIERS: Partial<Record<TraitId, Partial<Record<GatheringKindId, number>>>> = {
  series: { tv: 3 },
  games: { videogame: 3, arcade: 2.5 },
  esporte: { pingpong: 3, tv: 1.3 },
  competicao: { pingpong: 1.8, videogame: 1.8, rps: 1.8, arcade: 1.5 },
  apostas: { rps: 3.5 },
  fofoca: { kitchen: 2.5, talk: 1.8 },
  cafeina: { kitchen: 2.2 },
  piadas: { kitchen: 1.5, talk: 1.5 },
  vaidade: { mirror: 5 },
  timidez: { talk: 0.6, kitchen: 0.7, rps: 0.6, pingpong: 0.7, videogame: 0.8 },
  sonecas: { tv: 1.5, pingpong: 0.6 },
  economia: { rps: 0.4 },
  calma: { talk: 1.3, kitchen: 1.2, rps: 0.5, pingpong: 0.7 },
  leitura: { tv: 0.8 },
};

export const TV_PROGRAMS = ["futebol", "novela", "desenho"] as const;
export type TvProgram = (typeof TV_PROGRAMS)[number];

/** Points needed to win. */
export const MATCH_LENGTH = { pingpong: 5, videogame: 2, arcade: 1 } as const;

export const GESTURES = ["rock", "paper", "scissors"] as const;
export type Gesture = (typeof GESTURES)[number];
export const GESTURE_ICONS: Record<Gesture, string> = {
  rock: "hand_rock",
  paper: "hand_paper",
  scissors: "hand_scissors",
};

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/** The seed mixer of personalities and bonds. */
export function mixPersonalitySeed(seed: number): number {
  let x = (seed ^ 1540483477) >>> 0;
  x = Math.imul(x ^ (x >>> 15), 739982445) >>> 0;
  x = Math.imul(x ^ (x >>> 12), 695872825) >>> 0;
  return (x ^ (x >>> 15)) >>> 0;
}

const incompatible = (a: TraitId, b: TraitId) =>
  INCOMPATIBLE_TRAITS.some(([x, y]) => (x === a && y === b) || (x === b && y === a));

function makePersonality(seed: number): Personality {
  const draw = mulberry32(mixPersonalitySeed(seed));
  const count = draw() < 0.55 ? 2 : 3;
  const traits: TraitId[] = [];
  for (let attempt = 0; attempt < 40 && traits.length < count; attempt++) {
    const trait = TRAITS[Math.floor(draw() * 14) % 14].id;
    if (traits.includes(trait) || traits.some((chosen) => incompatible(chosen, trait))) continue;
    traits.push(trait);
  }
  const has = (trait: TraitId) => traits.includes(trait);
  let sociability = 0.45 + 0.3 * draw();
  if (has("timidez")) sociability -= 0.3;
  if (has("fofoca")) sociability += 0.2;
  if (has("piadas")) sociability += 0.12;
  let skill = 0.3 + 0.4 * draw();
  if (has("games")) skill += 0.2;
  if (has("esporte")) skill += 0.15;
  if (has("sonecas")) skill -= 0.1;
  const catchphrase = CATCHPHRASES[Math.floor(draw() * 12) % 12];
  return { traits, sociability: clamp(sociability, 0.05, 0.95), skill: clamp(skill, 0.05, 0.95), catchphrase };
}

const personalities = new Map<number, Personality>();

/** The personality of a 32-bit seed; the same seed always gives the same one. */
export function personalityOf(seed: number): Personality {
  const key = seed >>> 0;
  const known = personalities.get(key);
  if (known) return known;
  if (personalities.size > 500) personalities.clear();
  const made = makePersonality(key);
  personalities.set(key, made);
  return made;
}

export function hasTrait(personality: Personality, trait: TraitId): boolean {
  return personality.traits.includes(trait);
}

/** The bond of two characters, the same both ways; none with oneself. */
export function bondOf(a: number, b: number): Bond {
  const ua = a >>> 0;
  const ub = b >>> 0;
  if (ua === ub) return null;
  const lo = Math.min(ua, ub);
  const hi = Math.max(ua, ub);
  const draw = mulberry32(mixPersonalitySeed((lo ^ Math.imul(hi, 2654435761)) >>> 0))();
  const pa = personalityOf(ua);
  const pb = personalityOf(ub);
  const rivalry = 0.12 + (hasTrait(pa, "competicao") && hasTrait(pb, "competicao") ? 0.18 : 0);
  const lively = (p: Personality) => hasTrait(p, "fofoca") || hasTrait(p, "piadas");
  const friendship = 0.22 + (lively(pa) || lively(pb) ? 0.08 : 0);
  if (draw < rivalry) return "rivalidade";
  if (draw < rivalry + friendship) return "amizade";
  return null;
}

function weighted<Kind extends string>(
  weights: Record<Kind, number>,
  order: readonly Kind[],
  available: (kind: Kind) => boolean,
  random: RandomSource,
): Kind | undefined {
  const kinds = order.filter(available);
  const sum = kinds.reduce((total, kind) => total + weights[kind], 0);
  if (!(sum > 0)) return undefined;
  let left = random() * sum;
  for (const kind of kinds) {
    left -= weights[kind];
    if (left < 0) return kind;
  }
  // Rounding can leave a residue at the end of the walk: the last kind takes it.
  return kinds.at(-1);
}

export function soloOutingWeights(personality: Personality): Record<SoloOuting, number> {
  const weights = { ...SOLO_BASE };
  for (const trait of personality.traits) {
    for (const [kind, factor] of Object.entries(SOLO_MULTIPLIERS[trait] ?? {}) as [SoloOuting, number][]) {
      weights[kind] *= factor;
    }
  }
  return weights;
}

/** A solo outing among the available ones, by weight; undefined when none is available. */
export function pickSoloOuting(
  personality: Personality,
  available: Partial<Record<SoloOuting, boolean>>,
  random: RandomSource,
): SoloOuting | undefined {
  return weighted(soloOutingWeights(personality), SOLO_OUTINGS, (kind) => available[kind] === true, random);
}

export function gatheringKind(kind: GatheringKindId): GatheringKind {
  return GATHERING_KINDS.find((entry) => entry.kind === kind)!;
}

export function gatheringWeight(kind: GatheringKindId, personality: Personality): number {
  let weight = gatheringKind(kind).weight;
  for (const trait of personality.traits) weight *= GATHERING_MULTIPLIERS[trait]?.[kind] ?? 1;
  return weight;
}

/** A gathering among those that can be planned, by weight, falling back to the last one available. */
export function pickGathering(
  personality: Personality,
  plannable: readonly GatheringKindId[],
  random: RandomSource,
): GatheringKindId | undefined {
  const order = GATHERING_KINDS.map((entry) => entry.kind);
  const can = (kind: GatheringKindId) => plannable.includes(kind);
  const weights = Object.fromEntries(order.map((kind) => [kind, gatheringWeight(kind, personality)])) as Record<
    GatheringKindId,
    number
  >;
  return weighted(weights, order, can, random);
}

/** How keen a candidate is on the host's gathering; higher is better. */
export function invitationScore(
  kind: GatheringKindId,
  candidate: Personality,
  bond: Bond,
  random: RandomSource,
): number {
  const entry = gatheringKind(kind);
  let score = gatheringWeight(kind, candidate) / entry.weight + candidate.sociability;
  if (bond === "amizade") score += 1.2;
  if (bond === "rivalidade") score += entry.match ? 1.6 : -0.8;
  return score + 1.2 * random();
}

export function televisionProgram(host: Personality, random: RandomSource): TvProgram {
  if (hasTrait(host, "esporte") && random() < 0.7) return "futebol";
  if (hasTrait(host, "series") && random() < 0.6) return "novela";
  const r = random();
  return r < 0.4 ? "futebol" : r < 0.75 ? "novela" : "desenho";
}

export interface BetTerms {
  kind: GatheringKindId;
  host: Personality;
  guest: Personality;
  hostCoins: number;
  guestCoins: number;
  bond: Bond;
  random: RandomSource;
}

/** The coins at stake in a match; 0 is a game for honour only. */
export function betOf({ kind, host, guest, hostCoins, guestCoins, bond, random }: BetTerms): number {
  const cap = Math.min(hostCoins, guestCoins, 50);
  if (!(cap >= 1)) return 0;
  const either = (trait: TraitId) => hasTrait(host, trait) || hasTrait(guest, trait);
  let amount: number;
  if (kind === "rps") {
    amount = (either("apostas") ? 20 : 10) + (hasTrait(host, "competicao") ? 5 : 0);
  } else if (gatheringKind(kind).match) {
    const eager = bond === "rivalidade" || either("apostas");
    if (!eager) {
      if (!(hasTrait(host, "competicao") && random() < 0.35)) return 0;
    } else if (random() < 0.3) {
      return 0;
    }
    amount = bond === "rivalidade" ? 15 : 10;
  } else {
    return 0;
  }
  if (either("economia")) amount = 5;
  return Math.max(1, Math.min(Math.floor(cap), amount));
}

export function gestureOf(personality: Personality, random: RandomSource): Gesture {
  if (hasTrait(personality, "competicao") && random() < 0.2) return "rock";
  return GESTURES[Math.floor(random() * 3) % 3];
}

const BEATS: Record<Gesture, Gesture> = { rock: "scissors", scissors: "paper", paper: "rock" };

/** "a" or "b" for the winner, or "tie". */
export function rpsResult(a: Gesture, b: Gesture): "a" | "b" | "tie" {
  if (a === b) return "tie";
  return BEATS[a] === b ? "a" : "b";
}

export function winProbability(a: Personality, b: Personality): number {
  return clamp(0.5 + 0.6 * (a.skill - b.skill), 0.15, 0.85);
}
