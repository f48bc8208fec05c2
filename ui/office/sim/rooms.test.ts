// @vitest-environment node
import { describe, expect, it } from "vitest";
import { coreLayouts, type OfficeSpot } from "../map/layout";
import { DEFAULT_ROOM_THEME, ElevatorState, OfficeRoom, RoomEffects, lightCurve } from "./rooms";
import { SpotRegistry } from "./spots";

describe("ElevatorState", () => {
  it("spaces arrivals 520 ms apart and holds the door 650 ms after the last user", () => {
    const elevator = new ElevatorState(0, "spot");
    expect([elevator.reserveAppear(1000), elevator.reserveAppear(1000), elevator.reserveAppear(5000)]).toEqual([
      1000, 1520, 5000,
    ]);
    elevator.request("a");
    for (let t = 0; t < 10; t++) elevator.update(0.05, t * 50);
    expect(elevator.isOpen).toBe(true);
    expect(elevator.state).toBe(4);
    elevator.release("a", 1000);
    elevator.update(0.05, 1600);
    expect(elevator.door).toBe(4);
    elevator.update(0.05, 1700);
    expect(elevator.door).toBeCloseTo(3.55);
    elevator.release("stranger", 1700);
    expect(elevator.holdUntil).toBe(1650);
    elevator.reset();
    expect([elevator.door, elevator.load, elevator.nextAppearAt]).toEqual([0, 0, 0]);
  });
});

describe("OfficeRoom", () => {
  const layout = coreLayouts()[0];
  const info = { id: "r", name: "Sala", seed: 7 };

  it("starts ready and steadily lit from the first snapshot, building and dark later", () => {
    const first = new OfficeRoom(info, 7, 0, DEFAULT_ROOM_THEME, layout, 50_000, true);
    expect([first.phase, first.progress(50_000), first.light(50_000)]).toEqual(["ready", 1, 1]);
    const later = new OfficeRoom(info, 7, 0, DEFAULT_ROOM_THEME, layout, 50_000, false);
    expect([later.phase, later.progress(51_300), later.light(60_000)]).toEqual(["building", 0.5, 0]);
  });

  it("reverses a dismantling from where it was", () => {
    const room = new OfficeRoom(info, 7, 0, DEFAULT_ROOM_THEME, layout, 0, true);
    room.setPhase("dismantling", 10_000);
    room.rebuild(10_550);
    expect(room.phase).toBe("building");
    expect(room.progress(10_550)).toBeCloseTo(0.75);
    room.setPhase("gone", 20_000);
    room.rebuild(30_000);
    expect(room.progress(30_000)).toBe(0);
  });

  it("raises its version only when the name or the seed changes", () => {
    const room = new OfficeRoom(info, 7, 0, DEFAULT_ROOM_THEME, layout, 0, true);
    room.takeInfo({ ...info });
    room.takeInfo({ ...info, name: "Outra" });
    room.takeInfo({ ...info, name: "Outra", seed: 8 });
    expect(room.version).toBe(2);
  });

  it.each([
    [true, 0, 0.75],
    [true, 100, 0.1],
    [true, 200, 0.9],
    [true, 300, 0.25],
    [true, 440, 0.75],
    [true, 10_000, 1],
    [false, 30, 0.55],
    [false, 100, 0.95],
    [false, 360, 0.475],
    [false, 10_000, 0],
  ])("light switched %s, %i ms later, is %d", (on, elapsed, level) => {
    expect(lightCurve(on, elapsed)).toBeCloseTo(level);
  });
});

describe("SpotRegistry", () => {
  const spot = (id: string, kind: string, tx: number, group?: string): OfficeSpot => ({
    id,
    kind,
    areaId: "a",
    tx,
    ty: 0,
    x: 0,
    y: 0,
    dir: "up",
    seated: false,
    group,
  });

  it("reserves for one owner at a time and drops reservations of vanished spots", () => {
    const registry = new SpotRegistry([spot("a", "coffee", 0), spot("b", "coffee", 5)]);
    expect(registry.reserve("a", "ana")).toBe(true);
    expect(registry.reserve("a", "bia")).toBe(false);
    expect(registry.reserve("a", "ana")).toBe(true);
    expect(registry.reserve("nowhere", "ana")).toBe(false);
    registry.release("a", "bia");
    expect(registry.ownerOf("a")).toBe("ana");
    registry.reserve("b", "bia");
    expect(registry.setSpots([spot("a", "coffee", 0)])).toEqual([["b", "bia"]]);
    registry.releaseAll("ana");
    expect(registry.isFree("a")).toBe(true);
  });

  it("finds the nearest free spot, or one of the three nearest at random", () => {
    const registry = new SpotRegistry([0, 9, 3, 6, 12].map((tx) => spot(`s${tx}`, "water", tx)));
    registry.reserve("s3", "someone");
    expect(registry.findFree("water", { near: { tx: 4, ty: 0 } })?.id).toBe("s6");
    expect(registry.findFree("water", { near: { tx: 4, ty: 0 }, by: "someone" })?.id).toBe("s3");
    expect(registry.findFree("water", { near: { tx: 4, ty: 0 }, rng: () => 0.99 })?.id).toBe("s9");
    expect(registry.findFree("water")?.id).toBe("s0");
    expect(registry.findFree("water", { filter: (s) => s.tx > 100 })).toBeUndefined();
  });

  it("offers only whole free groups of two or more", () => {
    const registry = new SpotRegistry([
      spot("t1", "talk", 0, "g1"),
      spot("t2", "talk", 1, "g1"),
      spot("t3", "talk", 2, "g2"),
      spot("t4", "talk", 3, "g2"),
      spot("t5", "talk", 4, "g3"),
    ]);
    registry.reserve("t1", "ana");
    expect(registry.findFreeGroup("talk", { rng: () => 0 })?.map((s) => s.id)).toEqual(["t3", "t4"]);
    registry.reserve("t4", "g:7");
    expect(registry.findFreeGroup("talk")).toBeUndefined();
  });
});

describe("RoomEffects", () => {
  it("moves effects to world time, keeps one across snapshots and drops it when over", () => {
    const effects = new RoomEffects();
    effects.sync(new Map([["r", { kind: "party", text: "🎉", at: 1000, until: 9000 }]]), 3000, 100_000);
    const party = effects.byRoom.get("r")!;
    expect([party.start, party.end]).toEqual([98_000, 106_000]);
    party.cheered.add("ana");
    effects.sync(new Map([["r", { kind: "party", text: "🎉🎉", at: 1000, until: 12000 }]]), 4000, 101_000);
    expect(effects.byRoom.get("r")).toBe(party);
    expect([party.end, party.text, party.cheered.size]).toEqual([109_000, "🎉🎉", 1]);
    effects.sync(new Map([["r", { kind: "party", text: "🎉", at: 5000, until: 12000 }]]), 5000, 102_000);
    expect(effects.byRoom.get("r")!.cheered.size).toBe(0);
    effects.update(200_000);
    expect(effects.byRoom.size).toBe(0);
    effects.sync(new Map([["r", { kind: "alarm", text: "!", at: 0, until: 10 }]]), 20, 0);
    expect(effects.byRoom.size).toBe(0);
  });
});
