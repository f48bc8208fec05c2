// @vitest-environment node
import { describe, expect, it } from "vitest";
import { buildingLayout, columnsFor, projectRoomLayout, shadeHex, slotOf, slotPlace, type RoomTheme } from "./layout";
import { hash32 } from "../art/core";
import { CATALOGUE } from "../testing/world";
import { PathFinder, WalkGrid } from "./walkgrid";

const THEME: RoomTheme = {
  carpet: "#5b7fa6",
  carpet2: "#a65b5b",
  wall: { base: "#eeeeee", trim: "#999999", pattern: "plain" },
  deskVariant: "wood",
  chairVariant: "black",
};

function grid(rows: string[]) {
  const g = new WalkGrid(rows[0].length, rows.length);
  rows.forEach((row, y) => [...row].forEach((c, x) => g.set(x, y, c === "#" ? 0 : c === "s" ? 2 : 1)));
  return g;
}
function pairs(flat: number[]) {
  return Array.from({ length: flat.length / 2 }, (_, i) => [flat[2 * i], flat[2 * i + 1]] as [number, number]);
}
function path(g: WalkGrid, from: [number, number], to: [number, number]) {
  const out: number[] = [];
  const found = new PathFinder(g).find(from[0], from[1], to[0], to[1], out);
  return found ? out : undefined;
}

describe("slots and columns", () => {
  it.each([
    [0, 2, "north", 32, 0],
    [1, 2, "south", 32, 17],
    [2, 3, "north", 48, 0],
    [5, 4, "south", 64, 17],
  ] as const)("slot %i stands in column %i, %s", (slot, column, side, x, y) => {
    expect(slotPlace(slot)).toEqual({ column, side, rect: { x, y, w: 16, h: 12 } });
    expect(slotOf(column, side)).toBe(slot);
  });

  it.each([
    [[], 3],
    [[0], 3],
    [[0, 1], 3],
    [[2], 4],
    [[1, 7], 6],
  ])("slots %j make %i columns", (slots, cols) => {
    expect(columnsFor(slots)).toBe(cols);
  });

  it("shades rug colours towards white or black and leaves other text alone", () => {
    expect(shadeHex("#808080", 0.5)).toBe("#c0c0c0");
    expect(shadeHex("808080", -0.5)).toBe("#404040");
    expect(shadeHex("red", 0.5)).toBe("red");
  });
});

describe("PathFinder", () => {
  it("enters a goal seat for 1 but goes around other seats when a short detour exists", () => {
    const g = grid(["......", ".sss..", "......"]);
    const around = pairs(path(g, [0, 1], [4, 1])!);
    expect(around.some(([x, y]) => g.get(x, y) === 2)).toBe(false);
    const direct = grid(["#####", "..s..", "#####"]);
    expect(path(direct, [0, 1], [2, 1])).toEqual([1, 1, 2, 1]);
    expect(path(direct, [0, 1], [4, 1])).toEqual([1, 1, 2, 1, 3, 1, 4, 1]);
  });

  it.each([
    ["an open floor", ["....", "....", "...."], [3, 2]],
    // Without the turn's cost the order in which neighbours are tried leads this one up a staircase.
    ["a floor with two pillars", ["..#..", ".....", ".#...", "....."], [4, 3]],
  ])("prefers fewer turns among paths of equal length: %s", (_, rows, goal) => {
    const g = grid(rows);
    const steps = [[0, 0], ...pairs(path(g, [0, 0], goal as [number, number])!)];
    expect(steps).toHaveLength(goal[0] + goal[1] + 1);
    let turns = 0;
    for (let i = 2; i < steps.length; i++) {
      const before = [steps[i - 1][0] - steps[i - 2][0], steps[i - 1][1] - steps[i - 2][1]];
      const now = [steps[i][0] - steps[i - 1][0], steps[i][1] - steps[i - 1][1]];
      if (before[0] !== now[0] || before[1] !== now[1]) turns++;
    }
    expect(turns).toBe(1);
  });

  it("refuses a start outside or an unwalkable goal, and allows a blocked start", () => {
    const g = grid(["#..", "...", "..#"]);
    expect(path(g, [-1, 0], [1, 1])).toBeUndefined();
    expect(path(g, [1, 1], [2, 2])).toBeUndefined();
    expect(path(g, [0, 0], [1, 0])).toEqual([1, 0]);
    expect(path(g, [1, 1], [1, 1])).toEqual([]);
    expect(path(grid([".#."]), [0, 0], [2, 0])).toBeUndefined();
  });

  it("keeps working when the generation counter wraps", () => {
    const g = grid(["...", "...", "..."]);
    const finder = new PathFinder(g);
    const out: number[] = [];
    finder.gen = 4294967293;
    for (let i = 0; i < 4; i++) expect(finder.find(0, 0, 2, 2, out)).toBe(true);
    expect(finder.gen).toBeLessThan(10);
    expect(out.length).toBe(8);
  });

  it("finds the nearest walkable tile within a radius", () => {
    const walled = grid(["#####", "#####", "##.##", "#####", "#####"]);
    walled.set(2, 2, 0);
    expect(walled.nearestWalkable(2, 2, 12)).toBeUndefined();
    const g = grid(["#####", "####.", "#####"]);
    expect(g.nearestWalkable(2, 1, 1)).toBeUndefined();
    // A tile just at the radius is found, one just beyond it is not: 12 by default.
    expect(g.nearestWalkable(2, 1, 2)).toEqual({ x: 4, y: 1 });
    expect(g.nearestWalkable(2, 1)).toEqual({ x: 4, y: 1 });
    const far = grid(["#".repeat(13) + ".", "#".repeat(14)]);
    expect(far.nearestWalkable(1, 0)).toEqual({ x: 13, y: 0 });
    expect(far.nearestWalkable(0, 0)).toBeUndefined();
  });
});

describe("the building", () => {
  it("has three columns without project rooms and walkable, reachable spots", () => {
    const b = buildingLayout(3, [], 1, CATALOGUE);
    expect([b.grid.w, b.grid.h]).toEqual([48, 29]);
    expectReachable(b);
  });

  it("is the same for a seed and slot, and the first two desk ranks face each other", () => {
    const a = projectRoomLayout("room:x", 0, 1234, THEME, CATALOGUE);
    expect(projectRoomLayout("room:x", 0, 1234, THEME, CATALOGUE)).toEqual(a);
    const desks = a.spots.filter((s) => s.kind === "desk").sort((x, y) => x.rank! - y.rank!);
    expect(desks[0].dir).toBe("up");
    expect(desks[1].dir).toBe("down");
    expect(desks[0].tx).toBe(desks[1].tx);
    expect(desks[0].ty - desks[1].ty).toBe(3);
  });

  it("keeps every spot walkable and reachable from the elevators, and no rooms overlapping, over many seeds", () => {
    for (let i = 0; i < 60; i++) {
      const slots = [0, 1, 2, 3, 4, 5].filter((s) => (hash32(`mask${i}`) >> s) & 1);
      const rooms = slots.map((slot) =>
        projectRoomLayout(`room:${i}:${slot}`, slot, hash32(`seed${i}:${slot}`), THEME, CATALOGUE),
      );
      const b = buildingLayout(columnsFor(slots), rooms, i, CATALOGUE);
      const areas = [...b.core, ...b.rooms];
      for (const a of areas) {
        for (const other of areas) {
          if (a === other) continue;
          const overlap =
            a.rect.x < other.rect.x + other.rect.w &&
            other.rect.x < a.rect.x + a.rect.w &&
            a.rect.y < other.rect.y + other.rect.h &&
            other.rect.y < a.rect.y + a.rect.h;
          expect(overlap).toBe(false);
        }
      }
      expectReachable(b);
    }
  });
});

function expectReachable(b: ReturnType<typeof buildingLayout>) {
  const finder = new PathFinder(b.grid);
  const out: number[] = [];
  const elevators = b.spots.filter((s) => s.kind === "elevator");
  expect(elevators).toHaveLength(2);
  for (const spot of b.spots) {
    expect(b.grid.walkable(spot.tx, spot.ty), `${spot.id} is walkable`).toBe(true);
    for (const elevator of elevators) {
      expect(finder.find(elevator.tx, elevator.ty, spot.tx, spot.ty, out), `${spot.id} is reachable`).toBe(true);
    }
  }
}
