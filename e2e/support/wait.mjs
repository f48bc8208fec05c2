import { setTimeout as sleep } from "node:timers/promises";

/** Generous, because a loaded machine is slow, and only a failing test ever waits this long. */
export const PATIENCE_MS = 60_000;

/** Asks until `probe` answers something truthy without throwing, and resolves with that. */
export async function waitFor(what, probe) {
  const deadline = Date.now() + PATIENCE_MS;
  let cause;
  while (Date.now() < deadline) {
    try {
      const result = await probe();
      if (result) return result;
    } catch (error) {
      cause = error;
    }
    await sleep(25);
  }
  throw new Error(`timed out waiting for ${what}`, { cause });
}
