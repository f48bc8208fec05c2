// The office tab in the real window. A full building (three columns, 40 characters): its frame rate while the loop
// is awake and the time of its frame callbacks; the office shown with the default squad idle: the CPU of the
// application and its web processes. The peer is a plain loop that fills a canvas as large as the window every
// frame, in a window whose office was never opened. Run by scripts/bench as office_bench.

import { test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { openView } from "../../e2e/support/views.mjs";
import { cpuSeconds, idleCpu } from "../support/cpu.mjs";

const MEASURE_MS = 10_000;

function print(what, unit, ours, peer, theirs, ratio = ours / theirs) {
  const cell = (value) => value.toFixed(2).padStart(10);
  const shown = Number.isFinite(ratio) ? ratio.toFixed(2) : "n/a";
  console.log(
    `${what.padEnd(40)} velmora ${cell(ours)} ${unit.padEnd(6)} ${peer.padEnd(24)} ${cell(theirs)} ${unit.padEnd(6)} ratio ${shown}`,
  );
}

const SQUAD = "Escritório Cheio";
// The pilot and 39 members waiting at their desks: 40 characters in one project room of a three-column building.
const MEMBERS = Array.from({ length: 39 }, (_, i) => ({ role: `Membro ${i + 1}`, prompt: "Espere.", phase: 1 }));

/** Times every animation-frame callback of the page from now on. */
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

/**
 * Figures of the frames recorded since `from`: frames per second while the loop runs (a gap of more than 250 ms
 * is a sleep, not a slow frame), median and 95th percentile of the callback time.
 */
const figures = (from) => {
  const stamps = frameTimes_.stamps.slice(from);
  const busy = frameTimes_.busy.slice(from).toSorted((a, b) => a - b);
  let awake = 0;
  let frames = 0;
  for (let i = 1; i < stamps.length; i++) {
    const gap = stamps[i] - stamps[i - 1];
    if (gap > 250) continue;
    awake += gap;
    frames++;
  }
  return {
    fps: frames / (awake / 1000),
    median: busy[Math.floor(busy.length / 2)],
    p95: busy[Math.floor(busy.length * 0.95)],
  };
};

/** A loop that fills a canvas as large as the window, every frame, until `stop()`. */
const plainLoop = () => {
  const canvas = document.createElement("canvas");
  canvas.width = Math.floor(innerWidth * devicePixelRatio);
  canvas.height = Math.floor(innerHeight * devicePixelRatio);
  canvas.style.cssText = "position:fixed;left:0;top:0;width:100vw;height:100vh;z-index:9999";
  document.body.append(canvas);
  const context = canvas.getContext("2d", { alpha: false });
  let running = true;
  let n = 0;
  window.stopPlainLoop = () => (running = false);
  const tick = () => {
    if (!running) return canvas.remove();
    n++;
    context.fillStyle = n % 2 ? "#6f9a5a" : "#6f9a5b";
    context.fillRect(0, 0, canvas.width, canvas.height);
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
};

/** A window on the project, with the squad of `members` chosen in the cockpit when given. */
async function prepare(t, members) {
  const { app } = await openView(t, "editor", (home) => home.write("projeto/README.md", "# projeto\n"));
  const { page } = app;
  if (members) {
    await page.evaluate(
      (squad, members) => {
        const squads = JSON.parse(localStorage.getItem("kro_squads") || "{}");
        localStorage.setItem("kro_squads", JSON.stringify({ ...squads, [squad]: members }));
      },
      SQUAD,
      members,
    );
    await page.replace(() => __VELMORA__.request("webview", "reload"));
    await page.click("button[title='Atalho: ⌘1']");
    await page.chooseSquad(SQUAD);
  }
  await page.evaluate(timeFrames);
  return app;
}

async function showOffice(page) {
  await page.click("button[title='Atalho: ⌘6']");
  await page.until(() => document.querySelector("[data-testid=office-view] canvas")?.width > 0);
}

/** CPU as a share of a core over `ms`, with the frame figures of the same time. */
async function measure(app, ms = MEASURE_MS) {
  const from = await app.page.evaluate(() => frameTimes_.stamps.length);
  const before = await cpuSeconds(app);
  await sleep(ms);
  const cpu = ((await cpuSeconds(app)) - before) / (ms / 1000);
  return { cpu, ...(await app.page.evaluate(figures, from)) };
}

test("office", async (t) => {
  // The full building: the members arrive through the elevators and walk to their desks.
  const full = await prepare(t, MEMBERS);
  await showOffice(full.page);
  await sleep(3000);
  const office = await measure(full, 6000);
  const characters = await full.page.evaluate(() => document.body.innerText.match(/Agentes \((\d+)\)/)?.[1] ?? "?");
  // Idle CPU: the office mounted behind the cockpit.
  await full.page.click("button[title='Atalho: ⌘1']");
  const behind = await idleCpu(full);
  await full.stop();

  // The default squad, idle, with the office shown.
  const idle = await prepare(t, null);
  await showOffice(idle.page);
  await sleep(8000);
  const shown = await measure(idle);
  await idle.stop();

  // The peers: the full squad's window with its office never opened, idle, and then running the plain loop.
  const peer = await prepare(t, MEMBERS);
  const without = await idleCpu(peer);
  await peer.page.evaluate(plainLoop);
  await sleep(2000);
  const plain = await measure(peer);
  await peer.page.evaluate(() => stopPlainLoop());

  console.log(`office with ${characters} agents listed; CPU as a share of one core`);
  print("office, 40 characters: fps while awake", "fps", office.fps, "plain canvas loop", plain.fps);
  print("office, 40 characters: callback median", "ms", office.median, "plain canvas loop", plain.median);
  print("office, 40 characters: callback p95", "ms", office.p95, "plain canvas loop", plain.p95);
  print("office shown, default squad idle: CPU", "% core", shown.cpu * 100, "plain canvas loop", plain.cpu * 100);
  print(
    "idle CPU, office behind the cockpit",
    "% core",
    behind * 100,
    "office never opened",
    without * 100,
    without > 0 ? behind / without : NaN,
  );
});
