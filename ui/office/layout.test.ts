// @vitest-environment node
import { describe, expect, it } from "vitest";
import { hash32 } from "./art/core";
import { roomTheme } from "./art/surfaces";
import { type AreaLayout, PathFinder, WalkGrid, buildBuilding, buildingCols, projectRoom, shadeHex, slotAt, slotPlace, slotRect } from "./layout";

function room(slot: number, seed: number): AreaLayout {
  return projectRoom(`room:${slot}:${seed}`, slot, seed, roomTheme(seed));
}

/** A grid from rows of "#" (blocked), "." (floor) and "s" (seat). */
function gridOf(rows: string[]): WalkGrid {
  const g = new WalkGrid(rows[0].length, rows.length);
  rows.forEach((row, y) => [...row].forEach((c, x) => g.set(x, y, c === "#" ? 0 : c === "s" ? 2 : 1)));
  return g;
}

describe("building geometry", () => {
  it.each([
    [[], 3],
    [[0], 3],
    [[0, 1], 3],
    [[2], 4],
    [[7, 3], 6],
  ])("slots %j make %d columns", (slots, cols) => {
    expect(buildingCols(slots)).toBe(cols);
    expect(buildBuilding(cols, []).grid.w).toBe(16 * cols);
  });

  it.each([
    [0, 2, "north", { x: 32, y: 0, w: 16, h: 12 }],
    [1, 2, "south", { x: 32, y: 17, w: 16, h: 12 }],
    [2, 3, "north", { x: 48, y: 0, w: 16, h: 12 }],
    [5, 4, "south", { x: 64, y: 17, w: 16, h: 12 }],
  ])("slot %d stands in column %d, %s", (slot, column, side, rect) => {
    expect(slotPlace(slot)).toEqual({ column, side });
    expect(slotRect(slot)).toEqual(rect);
    expect(slotAt(column, side as "north" | "south")).toBe(slot);
  });

  it("builds 48 × 29 tiles without project rooms", () => {
    const b = buildBuilding(3, []);
    expect([b.grid.w, b.grid.h, b.rect]).toEqual([48, 29, { x: 0, y: 0, w: 48, h: 29 }]);
    expect(b.core.map((a) => a.id)).toEqual(["core:recepcao", "core:banheiros", "core:copa", "core:lounge"]);
  });

  it.each([
    ["#336699", 0.5, "#99b3cc"],
    ["#336699", -0.5, "#1a334d"],
    ["336699", 1, "#ffffff"],
    ["#abc", 0.3, "#abc"],
    ["teal", 0.3, "teal"],
  ])("shades the rug colour %s by %d to %s", (colour, k, out) => {
    expect(shadeHex(colour, k)).toBe(out);
  });
});

describe("project rooms", () => {
  it("gives the same room for the same seed and slot", () => {
    expect(room(3, 99)).toEqual(room(3, 99));
    expect(room(3, 99)).not.toEqual(room(3, 100));
  });

  it("seats the first two ranks face to face across the middle desk pair", () => {
    for (const seed of [1, 2, 3, 4, 5, 6, 7, 8]) {
      const desks = room(0, seed).spots.filter((s) => s.kind === "desk");
      const [first, second] = [0, 1].map((r) => desks.find((s) => s.rank === r)!);
      expect([first.dir, second.dir]).toEqual(["up", "down"]);
      expect(first.x).toBe(second.x);
      expect(first.y - second.y).toBe(48);
    }
  });

  it("keeps every spot walkable and reachable from the elevators, and no rooms overlapping, over many seeds", () => {
    for (let n = 0; n < 40; n++) {
      const seed = hash32(`project-${n}`) % 100000;
      const slots = [n % 6, (n % 6) + 1 + (n % 3)];
      const rooms = slots.map((s, i) => room(s, seed + i));
      const b = buildBuilding(buildingCols(slots), rooms);
      const areas = [...b.core, ...rooms];
      for (let i = 0; i < areas.length; i++) {
        for (let j = i + 1; j < areas.length; j++) {
          const p = areas[i].rect;
          const q = areas[j].rect;
          const overlap = p.x < q.x + q.w && q.x < p.x + p.w && p.y < q.y + q.h && q.y < p.y + p.h;
          expect(overlap, `${areas[i].id} / ${areas[j].id}`).toBe(false);
        }
      }
      const g = b.grid;
      const seen = new Uint8Array(g.w * g.h);
      const queue: number[] = [];
      for (const s of b.spots.filter((s) => s.kind === "elevator")) {
        seen[s.ty * g.w + s.tx] = 1;
        queue.push(s.ty * g.w + s.tx);
      }
      while (queue.length) {
        const c = queue.pop()!;
        const x = c % g.w;
        const y = (c - x) / g.w;
        for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
          const k = (y + dy) * g.w + x + dx;
          if (g.walkable(x + dx, y + dy) && !seen[k]) {
            seen[k] = 1;
            queue.push(k);
          }
        }
      }
      for (const s of b.spots) {
        expect(g.walkable(s.tx, s.ty), `${s.id} walkable (seed ${seed})`).toBe(true);
        expect(seen[s.ty * g.w + s.tx], `${s.id} reachable (seed ${seed})`).toBe(1);
      }
    }
  });
});

describe("walk grid", () => {
  it("finds the nearest walkable tile, first found among equals, and nothing beyond the radius", () => {
    const g = gridOf(["#####", "#####", "##.##", "#####", "....#"]);
    expect(g.nearestWalkable(2, 2)).toEqual({ x: 2, y: 2 });
    expect(g.nearestWalkable(2, 1)).toEqual({ x: 2, y: 2 });
    expect(g.nearestWalkable(1, 3)).toEqual({ x: 1, y: 4 });
    expect(g.nearestWalkable(2, 3)).toEqual({ x: 2, y: 2 });
    const walled = gridOf(["#".repeat(30), ...Array(28).fill("#".repeat(30)), ".".repeat(30)]);
    expect(walled.nearestWalkable(15, 5)).toBeNull();
    expect(walled.nearestWalkable(15, 5, 30)).toEqual({ x: 15, y: 29 });
    expect([g.get(-1, 0), g.get(0.5, 0)]).toEqual([0, 0]);
  });
});

describe("path finding", () => {
  const path = (g: WalkGrid, sx: number, sy: number, gx: number, gy: number) => {
    const out: number[] = [];
    const ok = new PathFinder(g).find(sx, sy, gx, gy, out);
    return ok ? out : null;
  };

  it.each([
    ["a start outside the grid", ["...", "..."], [-1, 0, 2, 0], null],
    ["a blocked goal", ["..#", "..."], [0, 0, 2, 0], null],
    ["the goal itself", ["..."], [1, 0, 1, 0], []],
    ["a blocked start inside the grid", ["#.."], [0, 0, 2, 0], [1, 0, 2, 0]],
    ["a seat tile as the goal (cost 1)", [".s."], [0, 0, 1, 0], [1, 0]],
    ["walled off", [".#.", ".#.", ".#."], [0, 0, 2, 0], null],
  ])("handles %s", (_, rows, [sx, sy, gx, gy], expected) => {
    expect(path(gridOf(rows as string[]), sx, sy, gx, gy)).toEqual(expected);
  });

  it("goes around a seat when the detour is short and over it when it is long", () => {
    // Over the seat: 2 steps + 6 = 8; around: 4 steps and 2 turns (0.7) = 4.7.
    expect(path(gridOf(["...", ".s.", "..."]), 1, 0, 1, 2)).toEqual([2, 0, 2, 1, 2, 2, 1, 2]);
    // A row of seats with a detour of 12 extra steps: crossing one seat (6) is cheaper.
    const wide = gridOf(["..........", "ssssssssss", ".........."]);
    wide.set(0, 1, 1);
    const over = path(wide, 9, 0, 9, 2)!;
    expect(over).toEqual([9, 1, 9, 2]);
  });

  it("prefers the path with fewer turns among equal lengths", () => {
    const p = path(gridOf(["....", "....", "...."]), 0, 0, 3, 2)!;
    // One turn only: straight along x, then along y.
    expect(p).toEqual([1, 0, 2, 0, 3, 0, 3, 1, 3, 2]);
  });

  it("wraps its generation counter and keeps finding paths", () => {
    const g = gridOf(["....", ".##.", "...."]);
    const f = new PathFinder(g);
    const out: number[] = [];
    expect(f.find(0, 0, 3, 2, out)).toBe(true);
    const first = [...out];
    f.gen = 4294967294;
    expect(f.find(0, 0, 3, 2, out)).toBe(true);
    expect(f.gen).toBe(1);
    expect(out).toEqual(first);
    expect(f.find(0, 0, 3, 2, out)).toBe(true);
    expect(out).toEqual(first);
  });

  it("grows its heap and follows a new grid of another size", () => {
    const f = new PathFinder(gridOf(["..", ".."]));
    const big = new WalkGrid(40, 40);
    big.fill(0, 0, 40, 40, 1);
    f.setGrid(big);
    const out: number[] = [];
    expect(f.find(0, 0, 39, 39, out)).toBe(true);
    expect(out.length / 2).toBe(78);
    const b = buildBuilding(4, [room(0, 5), room(3, 6)]);
    f.setGrid(b.grid);
    const elevator = b.spots.find((s) => s.kind === "elevator")!;
    const desk = b.spots.filter((s) => s.kind === "desk").pop()!;
    expect(f.find(elevator.tx, elevator.ty, desk.tx, desk.ty, out)).toBe(true);
    expect(out.slice(-2)).toEqual([desk.tx, desk.ty]);
  });
});
