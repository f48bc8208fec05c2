import { expect, test } from "vitest";
import { holdToBudget, type LayoutBudget, type SettlingNetwork } from "./layoutBudget";

/** A network whose stabilization runs one batch per `batch()`, as vis-network's does, ending at its iterations. */
function fakeNetwork(total: number) {
  const handlers: Record<string, (() => void)[]> = {};
  const calls: string[] = [];
  let iterations = 0;
  let stopped = false;
  let done = false;
  const emit = (event: string) => (handlers[event] ?? []).forEach((handler) => handler());
  const network: SettlingNetwork = {
    on: (event, handler) => void (handlers[event] ??= []).push(handler as never),
    once: (event, handler) => void (handlers[event] ??= []).push(handler as never),
    stopSimulation: () => {
      calls.push("stop");
      stopped = true;
    },
    setOptions: (options) => void calls.push(`physics ${options.physics.enabled}`),
  };
  const batch = () => {
    if (done) return;
    iterations += 1;
    emit("stabilizationProgress");
    if (stopped || iterations >= total) {
      done = true;
      emit("stabilizationIterationsDone");
    }
  };
  return { network, batch, calls, iterations: () => iterations };
}

const budget: LayoutBudget = { iterations: 100, milliseconds: 1000, perBatch: 1 };

test("a layout that outlasts its time is stopped once, then stands still", () => {
  let now = 5000;
  const { network, batch, calls, iterations } = fakeNetwork(100);
  let settled = 0;
  holdToBudget(
    network,
    budget,
    () => now,
    () => (settled += 1),
  );
  // The clock starts at the first batch, not when the budget is armed.
  now += 10_000;
  batch();
  for (let n = 0; n < 8; n++, now += 100) batch();
  expect(calls).toEqual([]);
  now += 200;
  batch();
  batch();
  expect(iterations()).toBe(10);
  expect(calls).toEqual(["stop", "physics false"]);
  expect(settled).toBe(1);
});

test("a layout that settles within its iterations is not stopped, and its physics goes off all the same", () => {
  const { network, batch, calls } = fakeNetwork(3);
  holdToBudget(network, budget, () => 0);
  for (let n = 0; n < 5; n++) batch();
  expect(calls).toEqual(["physics false"]);
});
