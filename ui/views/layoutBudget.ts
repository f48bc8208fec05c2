// The force layout of a large network is settled out of sight in small batches, within a budget of iterations and of
// time, and then its physics is switched off, so that the graph stands still from its first drawing on.

/** What the budget needs of a vis-network `Network`. */
export interface SettlingNetwork {
  on(event: "stabilizationProgress", handler: (progress: { iterations: number; total: number }) => void): void;
  once(event: "stabilizationIterationsDone", handler: () => void): void;
  stopSimulation(): void;
  setOptions(options: { physics: { enabled: false } }): void;
}

export interface LayoutBudget {
  /** The most iterations of the layout. */
  iterations: number;
  /** The longest it settles, in milliseconds from the start of the first batch. */
  milliseconds: number;
  /** Iterations per batch: the page draws a frame between two batches. */
  perBatch: number;
}

/** 2,000 nodes take about 5 ms an iteration in the web view: one iteration a batch keeps the page drawing. */
export const LARGE_LAYOUT: LayoutBudget = { iterations: 1500, milliseconds: 2500, perBatch: 1 };

/** The network's stabilization options for a budget: hidden, fitted at the end. */
export function stabilizationOptions(budget: LayoutBudget) {
  return { enabled: true, iterations: budget.iterations, updateInterval: budget.perBatch, fit: true };
}

/**
 * Ends the network's stabilization once the budget's time is spent, and switches its physics off when it has ended,
 * so that nothing moves after the first drawing. `now` is the clock in milliseconds.
 */
export function holdToBudget(
  network: SettlingNetwork,
  budget: LayoutBudget,
  now: () => number,
  onSettled?: () => void,
) {
  let started: number | null = null;
  let stopped = false;
  network.on("stabilizationProgress", () => {
    started ??= now();
    if (!stopped && now() - started >= budget.milliseconds) {
      stopped = true;
      network.stopSimulation();
    }
  });
  network.once("stabilizationIterationsDone", () => {
    network.setOptions({ physics: { enabled: false } });
    onSettled?.();
  });
}
