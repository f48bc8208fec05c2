// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  INCOMPATIBLE_TRAITS,
  TRAITS,
  betOf,
  bondOf,
  gatheringWeight,
  mixPersonalitySeed,
  personalityOf,
  pickGathering,
  pickSoloOuting,
  rpsResult,
  soloOutingWeights,
  winProbability,
  type Personality,
} from "./personality";
import { CATCHPHRASES } from "./phrases";
import { hash32, mulberry32 } from "../art/core";

const at = (value: number) => () => value;
const person = (traits: Personality["traits"], skill = 0.5): Personality => ({
  traits,
  sociability: 0.5,
  skill,
  catchphrase: "Bora!",
});

describe("seeded randomness", () => {
  it("hashes with FNV-1a and draws mulberry32's sequence", () => {
    expect(hash32("")).toBe(2166136261);
    expect(hash32("a")).toBe(0xe40c292c);
    const draw = mulberry32(42);
    const first = [draw(), draw(), draw()];
    expect(first.every((value) => value >= 0 && value < 1)).toBe(true);
    const again = mulberry32(42);
    expect([again(), again(), again()]).toEqual(first);
    expect(mixPersonalitySeed(0)).toBe(mixPersonalitySeed(0));
  });
});

describe("personalityOf", () => {
  const seeds = Array.from({ length: 2000 }, (_, i) => hash32(`agent-${i}`));

  it("is the same for a seed and keeps to the rules over many seeds", () => {
    const ids = new Set<string>(TRAITS.map((trait) => trait.id));
    for (const seed of seeds) {
      const p = personalityOf(seed);
      expect(p).toEqual(personalityOf(seed));
      expect(p.traits.length === 2 || p.traits.length === 3).toBe(true);
      expect(new Set(p.traits).size).toBe(p.traits.length);
      expect(p.traits.every((trait) => ids.has(trait))).toBe(true);
      for (const [a, b] of INCOMPATIBLE_TRAITS) expect(p.traits.includes(a) && p.traits.includes(b)).toBe(false);
      expect(p.sociability).toBeGreaterThanOrEqual(0.05);
      expect(p.sociability).toBeLessThanOrEqual(0.95);
      expect(p.skill).toBeGreaterThanOrEqual(0.05);
      expect(p.skill).toBeLessThanOrEqual(0.95);
      expect(CATCHPHRASES).toContain(p.catchphrase);
    }
  });

  it("draws every trait and both counts across seeds", () => {
    const seen = new Set(seeds.flatMap((seed) => personalityOf(seed).traits));
    expect(seen.size).toBe(14);
    const counts = new Set(seeds.map((seed) => personalityOf(seed).traits.length));
    expect([...counts].sort()).toEqual([2, 3]);
  });
});

describe("bondOf", () => {
  it("is symmetric, none with oneself, and gives both bonds across pairs", () => {
    const kinds = new Set<string | null>();
    for (let i = 0; i < 300; i++) {
      const a = hash32(`a${i}`);
      const b = hash32(`b${i}`);
      expect(bondOf(a, b)).toBe(bondOf(b, a));
      expect(bondOf(a, a)).toBeNull();
      kinds.add(bondOf(a, b));
    }
    expect(kinds).toEqual(new Set(["amizade", "rivalidade", null]));
  });
});

describe("weights", () => {
  it("multiplies the base weights by each trait", () => {
    expect(soloOutingWeights(person(["cafeina", "fofoca"])).coffee).toBeCloseTo(18 * 3 * 1.4);
    expect(soloOutingWeights(person(["economia"])).snack).toBeCloseTo(2);
    expect(gatheringWeight("rps", person(["apostas", "competicao"]))).toBeCloseTo(8 * 3.5 * 1.8);
    expect(gatheringWeight("tv", person([]))).toBe(10);
  });

  it("picks by weight among what is available, in table order", () => {
    const plain = person([]);
    expect(pickSoloOuting(plain, { coffee: true, water: true }, at(0))).toBe("coffee");
    expect(pickSoloOuting(plain, { coffee: true, water: true }, at(17.9 / 30))).toBe("coffee");
    expect(pickSoloOuting(plain, { coffee: true, water: true }, at(18.1 / 30))).toBe("water");
    expect(pickSoloOuting(plain, {}, at(0.5))).toBeUndefined();
    expect(pickGathering(plain, ["talk", "rps"], at(0.99))).toBe("rps");
    expect(pickGathering(plain, [], at(0.5))).toBeUndefined();
  });
});

describe("betOf", () => {
  const base = { host: person([]), guest: person([]), hostCoins: 100, guestCoins: 100, bond: null, random: at(0.9) };
  it.each([
    ["rps", {}, 10],
    ["rps", { guest: person(["apostas"]) }, 20],
    ["rps", { host: person(["apostas", "competicao"]) }, 25],
    ["rps", { guestCoins: 7 }, 7],
    ["rps", { hostCoins: 0 }, 0],
    ["rps", { host: person(["economia"]) }, 5],
    ["rps", { hostCoins: 1000, guestCoins: 1000, host: person(["apostas", "competicao"]) }, 25],
    ["pingpong", {}, 0],
    ["pingpong", { host: person(["competicao"]), random: at(0.2) }, 10],
    ["pingpong", { bond: "rivalidade" }, 15],
    ["pingpong", { bond: "rivalidade", random: at(0.1) }, 0],
    ["videogame", { guest: person(["apostas"]) }, 10],
    ["tv", { bond: "rivalidade" }, 0],
  ] as const)("%s with %o is %i", (kind, change, expected) => {
    expect(betOf({ ...base, kind, ...change })).toBe(expected);
  });

  it("never exceeds 50 coins nor a balance", () => {
    for (let i = 0; i < 500; i++) {
      const draw = mulberry32(i);
      const host = personalityOf(hash32(`h${i}`));
      const guest = personalityOf(hash32(`g${i}`));
      const hostCoins = Math.floor(draw() * 200);
      const guestCoins = Math.floor(draw() * 200);
      const bet = betOf({ kind: "rps", host, guest, hostCoins, guestCoins, bond: "rivalidade", random: draw });
      expect(bet).toBeLessThanOrEqual(Math.min(50, hostCoins, guestCoins));
    }
  });
});

it("plays rock-paper-scissors and weighs skill", () => {
  expect(rpsResult("rock", "scissors")).toBe("a");
  expect(rpsResult("scissors", "paper")).toBe("a");
  expect(rpsResult("paper", "rock")).toBe("a");
  expect(rpsResult("rock", "paper")).toBe("b");
  expect(rpsResult("paper", "paper")).toBe("tie");
  expect(winProbability(person([], 0.95), person([], 0.05))).toBe(0.85);
  expect(winProbability(person([], 0.5), person([], 0.6))).toBeCloseTo(0.44);
});
