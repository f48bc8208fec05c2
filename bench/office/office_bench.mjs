// The office tab in the real window: a full building (three columns, 40 characters) drawn frame after frame, against
// an empty canvas loop of the same size in the same page. Run by scripts/bench as office_bench.

import { test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { openView } from "../../e2e/support/views.mjs";
import { idleCpu } from "../support/cpu.mjs";

function print(what, unit, ours, peer, theirs) {
  const cell = (value) => value.toFixed(2).padStart(10);
  console.log(
    `${what.padEnd(36)} velmora ${cell(ours)} ${unit.padEnd(6)} ${peer.padEnd(20)} ${cell(theirs)} ${unit.padEnd(6)} ratio ${(ours / theirs).toFixed(2)}`,
  );
}

const SQUAD = "Escritório Cheio";
// The pilot and 39 members waiting at their desks: 40 characters in one project room of a three-column building.
const MEMBERS = Array.from({ length: 39 }, (_, i) => ({ role: `Membro ${i + 1}`, prompt: "Espere.", phase: 1 }));

/** Times every animation-frame callback of the page from now on: the office's loop is the only one running. */
const timeFrames = () => {
  const original = window.requestAnimationFrame.bind(window);
  window.frameTimes_ = { busy: [], stamps: [] };
  window.requestAnimationFrame = (run) =>
    original((t) => {
      const started = performance.now();
      try {
        run(t);
      } finally {
        frameTimes_.busy.push(performance.now() - started);
        frameTimes_.stamps.push(t);
      }
    });
};

/** Figures of the frames recorded since `from`: frames per second, median and 95th percentile of the callback time. */
const figures = (from) => {
  const stamps = frameTimes_.stamps.slice(from);
  const busy = frameTimes_.busy.slice(from).toSorted((a, b) => a - b);
  const seconds = (stamps[stamps.length - 1] - stamps[0]) / 1000;
  return {
    fps: (stamps.length - 1) / seconds,
    median: busy[Math.floor(busy.length / 2)],
    p95: busy[Math.floor(busy.length * 0.95)],
  };
};

/** A loop that clears and fills a canvas as large as the office's, for the same time. */
const emptyLoop = async (ms) => {
  const office = document.querySelector("[data-testid=office-view] canvas");
  const canvas = document.createElement("canvas");
  canvas.width = office.width;
  canvas.height = office.height;
  canvas.style.cssText = "position:fixed;left:0;top:0;z-index:9999";
  document.body.append(canvas);
  const context = canvas.getContext("2d", { alpha: false });
  const from = frameTimes_.stamps.length;
  const end = performance.now() + ms;
  await new Promise((done) => {
    const tick = (t) => {
      context.fillStyle = "#6f9a5a";
      context.fillRect(0, 0, canvas.width, canvas.height);
      if (t < end) requestAnimationFrame(tick);
      else done();
    };
    requestAnimationFrame(tick);
  });
  canvas.remove();
  return from;
};

/** A window on the project with the full squad chosen in the cockpit. */
async function prepare(t) {
  const { app } = await openView(t, "editor", (home) => home.write("projeto/README.md", "# projeto\n"));
  const { page } = app;
  await page.evaluate(
    (squad, members) => {
      const squads = JSON.parse(localStorage.getItem("kro_squads") || "{}");
      localStorage.setItem("kro_squads", JSON.stringify({ ...squads, [squad]: members }));
    },
    SQUAD,
    MEMBERS,
  );
  await page.replace(() => __VELMORA__.request("webview", "reload"));
  await page.click("button[title='Atalho: ⌘1']");
  await page.chooseSquad(SQUAD);
  return app;
}

test("office", async (t) => {
  const app = await prepare(t);
  const { page } = app;
  await page.evaluate(timeFrames);
  await page.click("button[title='Atalho: ⌘6']");
  await page.until(() => document.querySelector("[data-testid=office-view] canvas")?.width > 0);
  // The members arrive through the elevators and walk to their desks: the loop is busy all along.
  await sleep(3000);
  const from = await page.evaluate(() => frameTimes_.stamps.length);
  await sleep(6000);
  const office = await page.evaluate(figures, from);
  const peer = await page.evaluate(figures, await page.evaluate(emptyLoop, 6000));
  const characters = await page.evaluate(() => document.body.innerText.match(/Agentes \((\d+)\)/)?.[1] ?? "?");
  console.log(`office with ${characters} agents listed, ${office.fps.toFixed(1)} fps`);
  print("office: frames per second", "fps", office.fps, "empty canvas loop", peer.fps);
  print("office: frame time, median", "ms", office.median, "empty canvas loop", peer.median);
  print("office: frame time, 95th percentile", "ms", office.p95, "empty canvas loop", peer.p95);

  // Idle CPU: the office mounted behind the cockpit against a window whose office was never opened.
  await page.click("button[title='Atalho: ⌘1']");
  const behind = await idleCpu(app);
  // The same window, the same squad and the same views opened, but never the office.
  const without = await idleCpu(await prepare(t));
  print(
    "idle CPU, office behind the cockpit",
    "% core",
    behind * 100,
    "office never opened",
    Math.max(without, 1e-4) * 100,
  );
});
