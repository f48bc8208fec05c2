// Terminal panes in the real window. Throughput: a fake agent prints an `ls -lR`-like listing through its session into
// the pilot's pane, against xterm.js's own write() of the same bytes into a terminal of the same size in the same page.
// Idle CPU: the window with nine quiet terminals, and the window without a folder, against a bare web view.

import path from "node:path";
import { App, Home } from "../../e2e/support/app.mjs";
import { waitFor } from "../../e2e/support/wait.mjs";
import { bareViewIdleCpu, idleCpu, printCpu } from "../support/cpu.mjs";

const LISTING_LINES = Number(process.env.LINES ?? 40_000);
const RUNS = 5;

const AGENT = `#!/bin/bash
echo "pronto"
while IFS= read -r line; do
  case "$line" in lista*) cat "$HOME/listing.txt"; echo "FIM-DA-LISTA-\${line#lista }";; esac
done
`;

function listing() {
  const lines = [];
  for (let n = 0; lines.length < LISTING_LINES; n++) {
    lines.push("", `./src/module-${n}:`, `total ${n * 8}`);
    for (let f = 0; f < 24; f++) {
      const size = String((n * 7919 + f * 104729) % 99999).padStart(6);
      lines.push(`-rw-r--r-- 1 ana devs ${size} Dec 29 12:${String(f).padStart(2, "0")} arquivo_${n}_${f}.ts`);
    }
  }
  return lines.join("\n") + "\n";
}

/** The application on the folder (none when empty), with this many extra panes beside the pilot. */
async function openWith(home, folder, extraPanes = 0) {
  const app = await App.open("velmora", home);
  await waitFor("the page to start", async () => {
    await app.page.evaluate(
      (folder, extraPanes) => {
        if (folder) localStorage.setItem("kro_folder", folder);
        else localStorage.removeItem("kro_folder");
        localStorage.setItem("kro_cockpit_show_preview", "false");
        const panes = Array.from({ length: extraPanes }, (_, n) => ({ id: `extra-${n}`, name: `pane-${n + 1}` }));
        localStorage.setItem(`kro_extra_panes_${folder}`, JSON.stringify(panes));
      },
      folder,
      extraPanes,
    );
    await app.page.replace('() => __VELMORA__.request("webview", "reload")');
    return app.page.evaluate(
      (folder) => !!document.querySelector('[data-testid="piloto-empty-state"]') === !folder,
      folder,
    );
  });
  return app;
}

/** Seconds from asking for the listing to its last line on the pilot's screen; the bytes the page received. */
async function throughThePane(page, run) {
  return page.evaluate(async (marker) => {
    const rows = () => document.querySelector('[data-testid="piloto-pane"] .xterm-rows');
    const id = document.querySelector('[data-testid="piloto-pane"]').getAttribute("data-agent-id");
    const chunks = [];
    const stop = await __VELMORA__.listen("pty-output", (chunk) => chunk.id === id && chunks.push(chunk.data));
    const start = performance.now();
    await __VELMORA__.invoke("write_to_agent", { id, input: `lista ${marker}\r` });
    await new Promise((resolve) => {
      const check = () =>
        rows().textContent.includes(`FIM-DA-LISTA-${marker}`) ? resolve() : requestAnimationFrame(check);
      check();
    });
    const seconds = (performance.now() - start) / 1000;
    stop();
    window.benchChunks = chunks;
    window.benchMarker = `FIM-DA-LISTA-${marker}`;
    return { seconds, bytes: chunks.reduce((sum, chunk) => sum + chunk.length, 0) };
  }, run);
}

/** The same chunks into a bare xterm.js of the pilot's size, in the same page. */
async function throughXtermAlone(page) {
  return page.evaluate(async () => {
    // The application's own copy of xterm.js and its fit add-on, from the chunk the panes loaded.
    const addresses = [
      ...performance.getEntriesByType("resource").map(({ name }) => name),
      ...[...document.querySelectorAll("link[href], script[src]")].map((node) => node.href || node.src),
    ];
    const script = addresses.find((name) => /\/assets\/[^/]*xterm[^/]*\.js$/.test(name));
    if (!script) throw new Error(`no xterm.js among ${addresses.join(" ")}`);
    const chunk = await import(script);
    const find = (name) => [chunk, ...Object.values(chunk)].find((module) => module && module[name])[name];
    const Terminal = find("Terminal");
    const FitAddon = find("FitAddon");
    const pilot = document.querySelector('[data-testid="piloto-pane"] .xterm').getBoundingClientRect();
    const host = document.createElement("div");
    Object.assign(host.style, {
      position: "fixed",
      left: `${pilot.x}px`,
      top: `${pilot.y}px`,
      width: `${pilot.width}px`,
      height: `${pilot.height}px`,
      zIndex: 100,
      background: "#0a0c10",
    });
    document.body.append(host);
    const terminal = new Terminal({
      fontFamily: 'Menlo, Monaco, "Courier New", monospace',
      fontSize: 12,
      lineHeight: 1.2,
      convertEol: true,
      scrollback: 3000,
    });
    const fit = new FitAddon();
    terminal.loadAddon(fit);
    terminal.open(host);
    fit.fit();
    // Timed from the first write, as the pane is: both terminals exist and have drawn once.
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const start = performance.now();
    for (const chunk of window.benchChunks) terminal.write(chunk);
    await new Promise((resolve) => {
      const check = () =>
        host.querySelector(".xterm-rows").textContent.includes(window.benchMarker)
          ? resolve()
          : requestAnimationFrame(check);
      check();
    });
    const seconds = (performance.now() - start) / 1000;
    terminal.dispose();
    host.remove();
    return seconds;
  });
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function report(what, unit, ours, peer, theirs) {
  const line = `${what.padEnd(36)} velmora ${ours.toFixed(2).padStart(10)} ${unit.padEnd(6)} ${peer.padEnd(20)} ${theirs
    .toFixed(2)
    .padStart(10)} ${unit.padEnd(6)} ratio ${(ours / theirs).toFixed(2)}`;
  console.log(line);
}

const home = new Home();
home.write(".local/bin/claude", AGENT);
home.write("listing.txt", listing());
home.write("projeto/README.md", "");
const folder = path.join(home.path, "projeto");

const app = await openWith(home, folder);
try {
  const { page } = app;
  await waitFor("the pilot", () =>
    page.evaluate(() =>
      document.querySelector('[data-testid="piloto-pane"] .xterm-rows')?.textContent.includes("pronto"),
    ),
  );
  const panes = [];
  const alone = [];
  let bytes = 0;
  for (let n = 0; n < RUNS; n++) {
    const measured = await throughThePane(page, n);
    bytes = measured.bytes;
    panes.push(measured.seconds);
    alone.push(await throughXtermAlone(page));
    if (process.env.VERBOSE)
      console.error(`run ${n}: pane ${measured.seconds}s, alone ${alone.at(-1)}s, ${bytes} bytes`);
  }
  const megabytes = bytes / 1e6;
  // Throughput: larger is better, so the ratio is ours over theirs.
  report(
    "terminal throughput (ls -lR, 1 pane)",
    "MB/s",
    megabytes / median(panes),
    "xterm.js write()",
    megabytes / median(alone),
  );
} finally {
  await app.stop();
}

// Idle: a fresh window with the pilot and eight extra panes, all quiet, and a fresh one without a folder, each against a
// bare web view that shows one still line.
const quiet = await openWith(home, folder, 8);
try {
  await waitFor("nine quiet terminals", () =>
    quiet.page.evaluate(
      () =>
        [...document.querySelectorAll(".xterm-rows")].filter((rows) => rows.textContent.includes("pronto")).length ===
        9,
    ),
  );
  const busy = await idleCpu(quiet);
  await quiet.stop();
  const empty = await openWith(new Home(), "");
  const none = await idleCpu(empty);
  await empty.stop();
  const bare = await bareViewIdleCpu();
  printCpu("idle CPU, 9 quiet panes", busy, "bare web view", bare);
  printCpu("idle CPU, no folder open", none, "bare web view", bare);
} finally {
  await quiet.stop();
}
