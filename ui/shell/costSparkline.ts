// The header's session-cost history and its sparkline.

export const COST_HISTORY_LENGTH = 40;
export const SPARKLINE_WIDTH = 60;
export const SPARKLINE_HEIGHT = 20;

/** Adds the cost when it differs from the last one, keeping the newest 40. */
export function appendCost(history: readonly number[], cost: number): number[] {
  if (history.length > 0 && history[history.length - 1] === cost) return history as number[];
  return [...history, cost].slice(-COST_HISTORY_LENGTH);
}

/** The polyline's points in a 60 × 20 box, where the top edge is the limit. */
export function sparklinePoints(history: readonly number[], costLimit: number): string {
  const scale = Math.max(costLimit, 0.001);
  return history
    .map((value, i) => {
      const x = history.length > 1 ? (i / (history.length - 1)) * SPARKLINE_WIDTH : 0;
      const y = SPARKLINE_HEIGHT - (value / scale) * SPARKLINE_HEIGHT;
      return `${round(x)},${round(y)}`;
    })
    .join(" ");
}

const round = (n: number) => Math.round(n * 100) / 100;

export type CostLevel = "ok" | "warning" | "exceeded";

export function costLevel(cost: number, costLimit: number, limitEnabled: boolean): CostLevel {
  if (!limitEnabled || cost <= 0) return "ok";
  if (cost >= costLimit) return "exceeded";
  return cost >= 0.8 * costLimit ? "warning" : "ok";
}

export const SPARKLINE_COLOURS: Record<CostLevel, string> = {
  ok: "#22c55e",
  warning: "#f59e0b",
  exceeded: "#ef4444",
};
