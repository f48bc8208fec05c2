// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { SoundCueGenerator, SoundGate, SoundSynth, type OfficeSoundEvent, type TypingCharacter } from "./sound";

const typist = (x: number, change: Partial<TypingCharacter> = {}): TypingCharacter => ({
  mode: "work",
  seated: true,
  pose: "type",
  leaving: false,
  inside: false,
  alpha: 1,
  x,
  y: 100,
  ...change,
});
const view = { viewW: 800, viewH: 600, screenToWorld: (x: number, y: number) => ({ x, y }) };

function generator(characters: TypingCharacter[], doors: { door: number }[] = [], random = () => 0) {
  const events: OfficeSoundEvent[] = [];
  const g = new SoundCueGenerator({ elevators: doors, chars: new Set(characters) }, view, random);
  return { events, update: (now: number) => g.update(now, (event) => events.push(event)) };
}

describe("SoundCueGenerator", () => {
  it("rings when a closed door starts to open, not on the first look nor on a half close", () => {
    const door = { door: 0.5 };
    const { events, update } = generator([], [door]);
    const sequence = [0.5, 0, 0.2, 1, 0, 0.3, 0.05, 0.4];
    sequence.forEach((value, i) => {
      door.door = value;
      update(i * 1000);
    });
    expect(events.filter((e) => e.kind === "elevator")).toHaveLength(2);
  });

  it("counts only seated typists in view, widened by 16 px", () => {
    const counted = (characters: TypingCharacter[]) => {
      const { events, update } = generator(characters);
      update(0);
      return events.length;
    };
    expect(counted([typist(810)])).toBe(1);
    expect(counted([typist(830)])).toBe(0);
    expect(counted([typist(10, { pose: "sit" })])).toBe(0);
    expect(counted([typist(10, { mode: "idle" })])).toBe(0);
    expect(counted([typist(10, { inside: true })])).toBe(0);
    expect(counted([typist(10, { alpha: 0.5 })])).toBe(0);
    expect(counted([typist(10, { leaving: true })])).toBe(0);
  });

  it("lets eight typists through the gate at most once per 600 ms and 7 times a second", () => {
    const typists = Array.from({ length: 8 }, (_, i) => typist(50 + i * 60));
    let seed = 1;
    const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647) * 0.5;
    const { events, update } = generator(typists, [], random);
    const gate = new SoundGate();
    gate.configure(true);
    const played: number[] = [];
    for (let now = 0; now < 20_000; now += 16) {
      const before = events.length;
      update(now);
      for (let i = before; i < events.length; i++) if (gate.decide("keys", now) !== undefined) played.push(now);
    }
    expect(played.length).toBeGreaterThan(10);
    for (let i = 1; i < played.length; i++) expect(played[i] - played[i - 1]).toBeGreaterThanOrEqual(600);
  });
});

describe("SoundGate", () => {
  it("scales by the square of the volume and refuses near silence", () => {
    const gate = new SoundGate();
    gate.configure(true, { volume: 0.5 });
    expect(gate.decide("keys", 0, { gain: 0.25 })).toBeCloseTo(0.0625);
    expect(gate.decide("elevator", 0, { gain: 0.4 })).toBeCloseTo(0.1);
    expect(gate.decide("keys", 10_000, { gain: 0.001 })).toBeUndefined();
  });

  it("stays silent while off, hidden or switched off, and caps cues per second", () => {
    const gate = new SoundGate();
    expect(gate.decide("keys", 0)).toBeUndefined();
    gate.configure(true, { categories: { keys: false, elevator: true } });
    expect(gate.decide("keys", 0)).toBeUndefined();
    expect(gate.decide("elevator", 0, { hidden: true })).toBeUndefined();
    expect(gate.decide("elevator", 0)).toBeDefined();
    expect(gate.decide("elevator", 1499)).toBeUndefined();
    expect(gate.decide("elevator", 1500)).toBeDefined();
  });
});

describe("SoundSynth", () => {
  function fakeContext(state: AudioContextState = "running") {
    const param = () => ({ value: 0 });
    return {
      state,
      currentTime: 2,
      destination: {},
      resume: vi.fn(async function (this: { state: string }) {
        this.state = "running";
      }),
      createDynamicsCompressor: () => ({ threshold: param(), knee: param(), ratio: param(), connect: vi.fn() }),
    } as unknown as AudioContext;
  }

  it("plays only after an unlock, through the gate, at the context's time", async () => {
    const synthesizeCue = vi.fn();
    const context = fakeContext("suspended");
    const environment = { createContext: () => context, isHidden: () => false, monotonicNow: () => 0, random: () => 0 };
    const synth = new SoundSynth({ synthesizeCue, createNoiseBuffer: () => null }, environment);
    synth.configure(true, { volume: 0.5 });
    expect(synth.play("keys")).toBe(false);
    await synth.unlock();
    expect(synth.play("keys")).toBe(true);
    expect(synthesizeCue).toHaveBeenCalledWith(
      context,
      expect.anything(),
      "keys",
      2.01,
      expect.objectContaining({ gain: 0.25 }),
    );
    expect(synth.play("keys")).toBe(false);
  });

  it("stays silent without audio and never rejects", async () => {
    const environment = {
      createContext: () => undefined,
      isHidden: () => false,
      monotonicNow: () => 0,
      random: () => 0,
    };
    const synth = new SoundSynth({ synthesizeCue: vi.fn(), createNoiseBuffer: () => null }, environment);
    synth.configure(true);
    await expect(synth.unlock()).resolves.toBeUndefined();
    expect(synth.play("elevator")).toBe(false);
    const throwing = {
      ...environment,
      createContext: () => {
        throw new Error("no audio");
      },
    };
    const broken = new SoundSynth({ synthesizeCue: vi.fn(), createNoiseBuffer: () => null }, throwing);
    broken.configure(true);
    await expect(broken.unlock()).resolves.toBeUndefined();
  });
});
