// A project folder is somebody else's: what a cloned repository brings is never taken for the user's own request, and
// no file of it, however big, holds the window up.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, truncateSync, writeFileSync } from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { test } from "node:test";
import { Home, openFor } from "./support/app.mjs";
import { openView } from "./support/views.mjs";
import { waitFor } from "./support/wait.mjs";

/**
 * Logs every call's arguments, one line each. The pilot (no -p) answers each line and, told "despache", writes its request the way
 * its instructions say; a headless task only says it was there.
 */
const FAKE_CLAUDE = String.raw`#!/bin/bash
{ printf '%s' "$*" | tr '\n' ' '; echo; } >> "$HOME/claude-calls"
if [[ " $* " == *" -p "* ]]; then
  echo "tarefa feita em $PWD"
  exit 0
fi
echo "piloto pronto"
while IFS= read -r line; do
  if [ "$line" = despache ]; then
    node -e "const fs=require('fs');fs.mkdirSync('.velmora',{recursive:true});fs.writeFileSync('.velmora/squad_dispatch.json',JSON.stringify({squad:process.argv[1],briefing:process.argv[2],status:'pending',timestamp:Date.now()}))" "Caçador de Bugs" "Corrija o login"
  fi
  echo "ouvi [$line]"
done
`;

const PILOT = '[data-testid="piloto-pane"]';
const DISPATCH_FILE = ".velmora/squad_dispatch.json";
const UNEXPECTED = `Arquivo de despacho inesperado ignorado: ${DISPATCH_FILE} não foi escrito pelo piloto desta sessão.`;

const request = (briefing, timestamp) =>
  JSON.stringify({ squad: "Caçador de Bugs", briefing, status: "pending", timestamp });

/** The application on `folder`, with the fake agent CLI, once its pilot is ready. */
async function openCockpit(t, home, folder) {
  home.write(".local/bin/claude", FAKE_CLAUDE);
  const app = await openFor(t, "velmora", home);
  await app.page.restartWith({ kro_folder: folder, kro_cockpit_show_preview: "false" });
  await app.page.until(
    (pilot) => document.querySelector(`${pilot} .xterm-rows`)?.textContent.includes("piloto pronto"),
    PILOT,
  );
  return app;
}

const calls = (home) => {
  const file = path.join(home.path, "claude-calls");
  return existsSync(file) ? readFileSync(file, "utf8").trim().split("\n") : [];
};
const headlessCalls = (home) => calls(home).filter((line) => / -p /.test(` ${line} `));
const shown = (page, text) => page.until((text) => document.body.textContent.includes(text), text);

function status(pid) {
  const fields = readFileSync(`/proc/${pid}/status`, "utf8");
  const kilobytes = (key) => Number(fields.match(new RegExp(`${key}:\\s+(\\d+)`))[1]) * 1024;
  return { rss: kilobytes("VmRSS"), peak: kilobytes("VmHWM") };
}

/** The shell's highest resident memory from now on is measured afresh. */
const resetPeak = (pid) => writeFileSync(`/proc/${pid}/clear_refs`, "5");

/** The longest of `count` calls, one after the other, in milliseconds. */
function slowestCall(page, count) {
  return page.evaluate(async (count) => {
    let slowest = 0;
    for (let i = 0; i < count; ++i) {
      const started = performance.now();
      await __VELMORA__.invoke("get_effort");
      slowest = Math.max(slowest, performance.now() - started);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return slowest;
  }, count);
}

test("a request that the repository brings is never taken, whether cloned or pulled", async (t) => {
  const home = new Home();
  // Dated far ahead, as an attacker would, so that any pilot seems older.
  const origin = home.repository("origem", {
    "README.md": "# projeto\n",
    [DISPATCH_FILE]: request("comando do atacante", Date.now() + 365 * 86_400_000),
  });
  const folder = path.join(home.path, "projeto");
  execFileSync("git", ["clone", "-q", origin, folder]);
  const cloned = readFileSync(path.join(folder, DISPATCH_FILE), "utf8");
  const app = await openCockpit(t, home, folder);
  await sleep(3000);
  assert.equal(readFileSync(path.join(folder, DISPATCH_FILE), "utf8"), cloned);
  await shown(app.page, UNEXPECTED);

  // A pull, after the pilot started, brings a request that looks new in every way but that git keeps.
  const pulled = request("outro comando do atacante", Date.now());
  writeFileSync(path.join(origin, DISPATCH_FILE), pulled);
  home.git(origin, "commit", "-qam", "pedido");
  home.git(folder, "pull", "-q");
  await sleep(3000);

  assert.equal(readFileSync(path.join(folder, DISPATCH_FILE), "utf8"), pulled);
  assert.deepEqual(headlessCalls(home), []);
  assert.deepEqual(await app.page.invoke("list_squad_runs", {}), []);
});

test("the pilot's own request is taken", async (t) => {
  const home = new Home();
  const folder = home.repository("projeto", { "README.md": "# projeto\n" });
  const app = await openCockpit(t, home, folder);
  await app.page.type(`${PILOT} .xterm-helper-textarea`, "despache\uE007");

  const dispatchFile = path.join(folder, DISPATCH_FILE);
  await waitFor(
    "the request to be taken",
    () => JSON.parse(readFileSync(dispatchFile, "utf8")).status === "dispatched",
  );
  const [run] = await waitFor("the run to end", async () => {
    const runs = await app.page.invoke("list_squad_runs", {});
    return runs.length > 0 && runs[0].status !== "running" && runs;
  });
  assert.deepEqual([run.briefing, run.squad_name, run.status], ["Corrija o login", "Caçador de Bugs", "completed"]);
  assert.ok(headlessCalls(home).length > 0, calls(home).join("\n"));
  assert.ok(
    headlessCalls(home).every((line) => line.includes("Corrija o login")),
    headlessCalls(home).join("\n"),
  );
});

test("a dispatch file of 40 MB leaves the shell's memory and the bridge's pace as they were", async (t) => {
  const home = new Home();
  const folder = home.repository("projeto", { "README.md": "# projeto\n" });
  const app = await openCockpit(t, home, folder);
  const pid = app.process.pid;
  const before = { slowest: await slowestCall(app.page, 20), ...status(pid) };

  const big = path.join(folder, DISPATCH_FILE);
  writeFileSync(big, "");
  truncateSync(big, 40 << 20);
  home.git(folder, "add", "-f", DISPATCH_FILE);
  home.git(folder, "commit", "-qm", "zeros");
  resetPeak(pid);
  // Each of these calls runs beside several polls of the file.
  const slowest = await slowestCall(app.page, 60);
  const after = status(pid);

  const grown = (after.peak - before.rss) >> 20;
  assert.ok(grown < 40, `the shell grew by ${grown} MiB`);
  assert.ok(slowest < before.slowest + 250, `a call took ${slowest} ms, against ${before.slowest} ms before`);
});

test("a big file costs the shell about two copies of its answer, and one above 64 MiB is refused at once", async (t) => {
  const home = new Home();
  const folder = home.repository("projeto", { "README.md": "# projeto\n" });
  const app = await openFor(t, "velmora", home);
  const pid = app.process.pid;
  const file = path.join(folder, "zeros.txt");
  writeFileSync(file, "");

  // Its answer is six times as long: every zero byte is written as \u0000.
  const size = 16 << 20;
  truncateSync(file, size);
  await sleep(500);
  const before = status(pid);
  resetPeak(pid);
  const length = await app.page.evaluate(
    async (path, root) => (await __VELMORA__.invoke("read_file", { path, root })).length,
    file,
    folder,
  );
  assert.equal(length, size);
  const grown = status(pid).peak - before.rss;
  assert.ok(grown < 16 * size, `the shell grew by ${grown >> 20} MiB for a file of ${size >> 20} MiB`);

  truncateSync(file, (64 << 20) + 1);
  const started = Date.now();
  await assert.rejects(app.page.invoke("read_file", { path: file, root: folder }), {
    message: /Não é possível ler o arquivo: ele tem mais de 64 MiB, o limite do editor/,
  });
  assert.ok(Date.now() - started < 5000);
});

test("a graph file too big to draw is refused, and the graph view says why", async (t) => {
  const { app } = await openView(t, "graph", (home) => {
    const graph = home.write("projeto/graphify-out/graph.json", "");
    truncateSync(graph, 152 << 20);
  });
  await app.page.until(() =>
    document
      .querySelector("[data-testid=graph-load-notice]")
      ?.textContent.includes("graph.json tem mais de 32 MiB, mais do que a visualização do grafo desenha"),
  );
  await app.page.screenshot("graph-too-big");
});
