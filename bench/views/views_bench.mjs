// The editor with a 5 MB file and the graph view with 2,000 nodes, in the real window, each against the same view with
// a small peer (a 5 KB file, a 200-node graph) measured in the same run. Run by scripts/bench as views_bench.

import { test } from "node:test";
import { run } from "../../e2e/support/processes.mjs";
import { openView } from "../../e2e/support/views.mjs";
import { focused, press } from "../../e2e/support/windows.mjs";

function print(what, unit, ours, peer, theirs) {
  const cell = (value) => value.toFixed(2).padStart(10);
  console.log(
    `${what.padEnd(36)} velmora ${cell(ours)} ${unit.padEnd(6)} ${peer.padEnd(20)} ${cell(theirs)} ${unit.padEnd(6)} ratio ${(ours / theirs).toFixed(2)}`,
  );
}

/** Starts counting the page's frames: the longest gap between two is the longest time the window stood still. */
const watchFrames = () => {
  window.frames_ = { longest: 0, last: performance.now(), on: true };
  const tick = (time) => {
    frames_.longest = Math.max(frames_.longest, time - frames_.last);
    frames_.last = time;
    if (frames_.on) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
};
const stopFrames = () => ((frames_.on = false), frames_.longest);

function source(bytes) {
  const line = "export const value_0000000 = computeSomething(alpha, beta, gamma) + 42; // a line of code\n";
  let text = "";
  for (let i = 0; text.length < bytes; i++) text += line.replace("0000000", String(i).padStart(7, "0"));
  return text;
}

async function editorFigures(t, bytes) {
  const { app } = await openView(t, "editor", (home) => home.write("projeto/big.ts", source(bytes)));
  const { page } = app;
  await page.until(() => !!document.querySelector("[data-testid='explorer-file-big.ts']"));
  const started = Date.now();
  await page.click("[data-testid='explorer-file-big.ts']");
  await page.until(() => document.querySelector(".monaco-editor .view-lines")?.textContent.includes("value_0000000"));
  const open = Date.now() - started;

  await page.click(".monaco-editor .view-lines");
  await focused(app.window);
  await press("ctrl+End");
  await page.evaluate(() => {
    window.latencies = [];
    addEventListener(
      "keydown",
      () => {
        const pressed = performance.now();
        requestAnimationFrame(() => setTimeout(() => latencies.push(performance.now() - pressed)));
      },
      true,
    );
  });
  await page.evaluate(watchFrames);
  await run("xdotool", "type", "--delay", "30", "const typed = 'in a large file';".repeat(2));
  await page.until(() => latencies.length >= 60);
  const longest = await page.evaluate(stopFrames);
  const latencies = await page.evaluate(() => latencies.toSorted((a, b) => a - b));
  return { open, keystroke: latencies[Math.floor(latencies.length / 2)], longest };
}

function graph(nodes) {
  const graph = { nodes: [], edges: [] };
  for (let i = 0; i < nodes; i++) {
    graph.nodes.push({ id: `n${i}`, label: `symbol_${i}`, source_file: `src/file_${i % 300}.ts`, community: i % 24 });
    if (i > 0) graph.edges.push({ source: `n${i}`, target: `n${Math.floor(i / 2)}`, relation: "calls", weight: 1 });
    if (i > 10 && i % 2 === 0) graph.edges.push({ source: `n${i}`, target: `n${i - 7}`, relation: "uses" });
  }
  return JSON.stringify(graph);
}

/** Counts the page's frames from the first canvas of the network until its layout has settled. */
const watchSettling = () => {
  window.settling_ = { drawn: 0, settled: 0, frames: 0, longest: 0, last: performance.now() };
  const tick = (time) => {
    const state = settling_;
    const canvas = document.querySelector("[data-testid=graphify-canvas]");
    if (!state.drawn && canvas?.querySelector("canvas")) state.drawn = time;
    else if (state.drawn) {
      state.frames += 1;
      state.longest = Math.max(state.longest, time - state.last);
    }
    state.last = time;
    if (canvas?.dataset.settled) state.settled = time;
    else requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
};

async function graphFigures(t, nodes) {
  const { app } = await openView(t, "editor", (home) => home.write("projeto/graphify-out/graph.json", graph(nodes)));
  const { page } = app;
  await page.evaluate(watchSettling);
  const started = Date.now();
  await page.click("button[title='Atalho: ⌘2']");
  await page.until(() => settling_.settled > 0, 60_000);
  const { drawn, settled, frames, longest } = await page.evaluate(() => settling_);
  const settling = settled - drawn;
  return { shown: Date.now() - started, settling, fps: (frames * 1000) / Math.max(settling, 1), longest };
}

test("views", async (t) => {
  const big = await editorFigures(t, 5 * 1024 * 1024);
  const small = await editorFigures(t, 5 * 1024);
  print("editor: open the file", "ms", big.open, "5 KB file", small.open);
  print("editor: keystroke to frame, median", "ms", big.keystroke, "5 KB file", small.keystroke);
  print("editor: longest frame while typing", "ms", big.longest, "5 KB file", small.longest);

  // Its layout settles out of sight, within a budget; the page keeps drawing meanwhile.
  const many = await graphFigures(t, 2000);
  const few = await graphFigures(t, 200);
  print("graph: tab click to settled network", "ms", many.shown, "200-node graph", few.shown);
  print("graph: first canvas to settled", "ms", many.settling, "200-node graph", few.settling);
  print("graph: fps while settling", "fps", many.fps, "200-node graph", few.fps);
  print("graph: longest frame while settling", "ms", many.longest, "200-node graph", few.longest);
});
