// The CPU time that a window of the application spends while nobody touches it.

import { spawn } from "node:child_process";
import { once } from "node:events";
import { readFileSync } from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { run } from "../../e2e/support/processes.mjs";
import { waitFor } from "../../e2e/support/wait.mjs";
import { windowsOf } from "../../e2e/support/windows.mjs";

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

/** The idle CPU of a bare WebKitGTK web view in a window of the same size, showing one line without any script. */
export async function bareViewIdleCpu() {
  const view = spawn(path.join(process.env.VELMORA_BIN, "window_bench"), ["still"], { stdio: "ignore" });
  const ended = once(view, "close");
  try {
    await waitFor("the bare web view's window", async () => (await windowsOf(view.pid)).length > 0);
    return await idleCpu({ process: view });
  } finally {
    view.kill();
    await ended;
  }
}

/**
 * Prints an idle figure as a share of a core beside the peer's, and their ratio only when the peer used any CPU at all:
 * a baseline near zero makes any ratio meaningless.
 */
export function printCpu(what, ours, peer, theirs) {
  const cell = (seconds) => `${(seconds * 100).toFixed(2).padStart(10)} % core`;
  const ratio = theirs > 0 ? `ratio ${(ours / theirs).toFixed(2)}` : "ratio -";
  console.log(`${what.padEnd(36)} velmora ${cell(ours)} ${peer.padEnd(20)} ${cell(theirs)} ${ratio}`);
}
