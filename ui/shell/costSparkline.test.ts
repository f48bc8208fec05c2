import { expect, test } from "vitest";
import { appendCost, costLevel, sparklinePoints } from "./costSparkline";

test("the history skips an unchanged cost and keeps the newest 40", () => {
  let history = [0];
  history = appendCost(history, 0);
  expect(history).toEqual([0]);
  for (let i = 1; i <= 45; i++) history = appendCost(history, i);
  expect(history).toHaveLength(40);
  expect(history[0]).toBe(6);
  expect(history.at(-1)).toBe(45);
});

test("points spread over 60 wide with the limit at the top", () => {
  expect(sparklinePoints([1], 2)).toBe("0,10");
  expect(sparklinePoints([0, 1, 2], 2)).toBe("0,20 30,10 60,0");
  // A limit of 0 scales by 0.001 instead of dividing by zero.
  expect(sparklinePoints([0, 0.001], 0)).toBe("0,20 60,0");
});

test.each([
  [0, 10, true, "ok"],
  [7.9, 10, true, "ok"],
  [8, 10, true, "warning"],
  [10, 10, true, "exceeded"],
  [50, 10, false, "ok"],
  [0, 0, true, "ok"],
] as const)("cost %d of limit %d (on: %s) is %s", (cost, limit, on, level) =>
  expect(costLevel(cost, limit, on)).toBe(level),
);
