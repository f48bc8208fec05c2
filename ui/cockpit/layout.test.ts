import { describe, expect, it } from "vitest";
import { gridShape, paneCounts, squadFits } from "./layout";

describe("the cockpit's panes", () => {
  it.each([
    // agents, extra panes → visible agents, hidden, shown, can add
    [0, 0, 0, 0, 1, true],
    [3, 0, 3, 0, 4, true],
    [7, 0, 7, 0, 8, true],
    [8, 0, 8, 0, 9, false],
    [7, 3, 5, 2, 9, false],
    [12, 0, 8, 4, 9, false],
    [0, 8, 0, 0, 9, false],
    [2, 9, 0, 2, 10, false],
  ])("%i agents beside %i extra panes", (agents, extras, visibleAgents, hiddenAgents, shown, canAddPane) => {
    expect(paneCounts(agents, extras)).toEqual({ visibleAgents, hiddenAgents, shown, canAddPane });
  });

  it.each([
    [1, false, 1, 1],
    [2, false, 2, 1],
    [3, false, 2, 2],
    [4, false, 2, 2],
    [5, false, 3, 2],
    [6, false, 3, 2],
    [7, false, 3, 3],
    [9, false, 3, 3],
    [9, true, 1, 1],
  ])("%i panes (maximised: %s) take %i columns and %i rows", (shown, maximised, columns, rows) => {
    expect(gridShape(shown, maximised)).toEqual({ columns, rows });
  });

  it("lets a squad deploy only when it fits beside the extra panes", () => {
    expect(squadFits(6, 3)).toBe(false);
    expect(squadFits(6, 2)).toBe(true);
    expect(squadFits(8, 0)).toBe(true);
  });
});
