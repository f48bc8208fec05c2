// The CPU time that a window of the application spends while nobody touches it.

import { readFileSync } from "node:fs";
import { setTimeout as sleep } from "node:timers/promises";
import { run } from "../../e2e/support/processes.mjs";

const IDLE_SECONDS = 10;

/** CPU seconds of the application and its web processes; the agents are not counted. */
export async function cpuSeconds(app) {
  const ticks = Number(await run("getconf", "CLK_TCK"));
  const pids = [app.process.pid];
  for (let i = 0; i < pids.length; i++) {
    const children = await run("pgrep", "-P", pids[i]).catch(() => "");
    pids.push(...children.split("\n").filter(Boolean).map(Number));
  }
  let total = 0;
  for (const pid of pids) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const [comm, rest] = [
        stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")")),
        stat.slice(stat.lastIndexOf(")") + 2),
      ];
      if (pid !== app.process.pid && !comm.startsWith("WebKit")) continue;
      const fields = rest.split(" ");
      total += (Number(fields[11]) + Number(fields[12])) / ticks;
    } catch {
      // gone meanwhile
    }
  }
  return total;
}

export async function idleCpu(app) {
  // The toasts of the opened panes are gone by then.
  await sleep(8000);
  const before = await cpuSeconds(app);
  await sleep(IDLE_SECONDS * 1000);
  return ((await cpuSeconds(app)) - before) / IDLE_SECONDS;
}
