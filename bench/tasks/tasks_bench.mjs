// Headless tasks in the real window, with the page listening to their output as the task panes do. A fake agent prints
// 1 GB of stream-json as fast as it can:
// - the whole process against reading the same agent's pipe and throwing the bytes away, and the application's
//   anonymous memory after each task;
// - a task pane mounting on the 100 MB log that such a task stores, against the same pane on a short log; and the
//   whole log through the bridge, and through the command-line `invoke` process, against sqlite3 reading the same rows;
// - a bridge call's wait while nine tasks stream at once into the cockpit's panes, against the same calls while none
//   runs.
// Run by scripts/bench as tasks_bench.

import { execFile } from "node:child_process";
import { closeSync, openSync, readFileSync, writeSync } from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { promisify } from "node:util";
import { App, Home } from "../../e2e/support/app.mjs";
import { run } from "../../e2e/support/processes.mjs";

const BIG_BYTES = Number(process.env.BIG_BYTES ?? 1e9);
/** PANES_ONLY=1 runs one big task and measures only the panes mounting on its log and on a short one. */
const PANES_ONLY = process.env.PANES_ONLY === "1";
const SMALL_BYTES = 20e6;
const RUNS = 5;
const STREAMING_TASKS = 9;

function print(what, unit, ours, peer, theirs) {
  const cell = (value) => value.toFixed(2).padStart(10);
  console.log(
    `${what.padEnd(36)} velmora ${cell(ours)} ${unit.padEnd(6)} ${peer.padEnd(20)} ${cell(theirs)} ${unit.padEnd(6)} ratio ${(ours / theirs).toFixed(2)}`,
  );
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

/** One turn of an agent: some streamed text, a tool call and its result; as task_output_bench writes them. */
function agentTurn() {
  const session_id = "5f0c2a8e-3b1d-4c77-9a52-0d6e8f41b7c3";
  const record = (fields) => JSON.stringify({ ...fields, session_id }) + "\n";
  const delta = { type: "text_delta", text: "vou verificar a função e os testes " };
  let turn = record({ type: "stream_event", event: { type: "content_block_delta", delta } }).repeat(20);
  const file = "  const total = items.reduce((sum, item) => sum + item, 0);\n".repeat(60);
  const message = (type, block) => record({ type, message: { role: type, content: [block] } });
  turn += message("assistant", { type: "tool_use", name: "Read", input: { file_path: "src/a.ts" } });
  return turn + message("user", { type: "tool_result", content: file });
}

function writeStream(file, bytes) {
  const block = Buffer.from(agentTurn().repeat(200));
  const fd = openSync(file, "w");
  for (let written = 0; written < bytes; written += block.length) writeSync(fd, block);
  closeSync(fd);
}

// A task's prompt begins with the name of its stream: big, small or else one turn. The pilot's terminal only waits.
const AGENT = `#!/bin/sh
case "$1" in
  --version) echo "2.0.0 (Claude Code)" ;;
  -p) case "$2" in big*) exec cat "$HOME/big.jsonl" ;; small*) exec cat "$HOME/small.jsonl" ;; esac; exec cat "$HOME/turn.jsonl" ;;
  *) echo pronto; exec sleep 3600 ;;
esac
`;

const home = new Home();
home.write(".local/bin/claude", AGENT);
home.write("projeto/README.md", "");
home.write("outro/README.md", "");
writeStream(path.join(home.path, "big.jsonl"), BIG_BYTES);
writeStream(path.join(home.path, "small.jsonl"), SMALL_BYTES);
home.write("turn.jsonl", agentTurn());
const folder = path.join(home.path, "projeto");
const other = path.join(home.path, "outro");
const database = path.join(home.dataDirectory, "velmora.db");

/** Kibibytes of the process's anonymous memory, and of its web processes' with `withChildren`. */
async function anonymousMiB(pid, withChildren = false) {
  const pids = [pid];
  if (withChildren) pids.push(...(await run("pgrep", "-P", pid)).split("\n").filter(Boolean).map(Number));
  let total = 0;
  for (const one of pids) {
    try {
      total += Number(/RssAnon:\s+(\d+)/.exec(readFileSync(`/proc/${one}/status`, "utf8"))[1]) / 1024;
    } catch {
      // gone meanwhile
    }
  }
  return total;
}

/** Seconds of reading the agent's pipe and throwing the bytes away. */
async function pipeReadSeconds(stream) {
  const agent = `${home.path}/.local/bin/claude`;
  const started = performance.now();
  await promisify(execFile)("sh", ["-c", `"$1" -p "$2" | cat >/dev/null`, "sh", agent, `${stream} and directives`], {
    env: { ...process.env, HOME: home.path },
  });
  return (performance.now() - started) / 1000;
}

/** Listens to the tasks' output as the panes do, each decoding its own task's bytes, and to their ends. */
function listenAsPanes(page) {
  return page.evaluate(async () => {
    window.bench = { received: {}, finished: new Map(), decoders: {} };
    await __VELMORA__.listen("task-output", ({ id, data }) => {
      bench.decoders[id] ??= new TextDecoder();
      bench.received[id] = (bench.received[id] ?? 0) + bench.decoders[id].decode(data, { stream: true }).length;
    });
    await __VELMORA__.listen("task-finished", ({ id, success }) => bench.finished.set(id, success));
  });
}

/** Starts a task and answers its id once it has finished. */
async function runTask(page, prompt) {
  const id = await page.invoke("spawn_task", { folder, prompt, effort: "", model: "" });
  await page.until((id) => bench.finished.has(id), id);
  return id;
}

async function throughputAndMemory(app) {
  const tasks = [];
  const memory = [];
  for (let n = 0; n < RUNS; n++) {
    const started = performance.now();
    const id = await runTask(app.page, "big");
    tasks.push((performance.now() - started) / 1000);
    await sleep(2000);
    memory.push(await anonymousMiB(app.process.pid));
    if (n === 0) app.bigTask = id;
  }
  const pipe = [];
  for (let n = 0; n < RUNS; n++) pipe.push(await pipeReadSeconds("big"));
  const megabytes = BIG_BYTES / 1e6;
  print(
    "1 GB stream-json task, whole process",
    "MB/s",
    megabytes / median(tasks),
    "plain pipe read",
    megabytes / median(pipe),
  );
  print("anonymous memory after the 3rd task", "MiB", memory[2], "after the 1st", memory[0]);
  console.log(`anonymous memory after each task: ${memory.map((mib) => mib.toFixed(0)).join(", ")} MiB`);
}

/** Restarts the page on another folder, with the panes of these tasks waiting in the project's cockpit. */
async function preparePanes(page, ids) {
  const tabs = [
    { id: "proj-1", name: "outro", path: other },
    { id: "proj-2", name: "projeto", path: folder },
  ];
  const agents = ids.map((id, n) => ({ id, role: `Dev ${n + 1}`, folder, status: "done" }));
  await page.restartWith({
    kro_folder: other,
    kro_projects_list: JSON.stringify(tabs),
    kro_active_project_id: "proj-1",
    kro_cockpit_show_preview: "false",
    [`kro_active_agents_${folder}`]: JSON.stringify(agents),
  });
  await listenAsPanes(page);
}

/** Switches to the project's tab, as the user does, and waits until every pane is there. */
async function showPanes(page, ids) {
  await page.click("[data-testid='project-tab-proj-2']");
  await page.until((ids) => ids.every((id) => document.querySelector(`[data-testid="activity-feed-${id}"]`)), ids);
}

/** Opens the task's pane. Frame gaps and memory meanwhile. */
async function mountPane(app, id) {
  const { page } = app;
  await preparePanes(page, [id]);
  // WebDriver's first click of a session holds the window's frames back for a while: one on the tab already shown
  // pays for that before the frames are timed.
  await page.click("[data-testid='project-tab-proj-1']");
  await sleep(3000);
  const before = await anonymousMiB(app.process.pid, true);
  let peak = before;
  const sampler = setInterval(async () => (peak = Math.max(peak, await anonymousMiB(app.process.pid, true))), 20);
  await page.evaluate(() => {
    window.frames_ = { longest: 0, last: performance.now(), on: true };
    const tick = (time) => {
      frames_.longest = Math.max(frames_.longest, time - frames_.last);
      frames_.last = time;
      if (frames_.on) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const started = Date.now();
  await showPanes(page, [id]);
  await page.until((id) => document.querySelector(`[data-testid="activity-feed-${id}"] pre`), id);
  const shown = Date.now() - started;
  await sleep(1000);
  clearInterval(sampler);
  const longest = await page.evaluate(() => ((frames_.on = false), frames_.longest));
  return { shown, longest, memory: peak - before };
}

/** Milliseconds of a shell command with its output thrown away. */
async function processMilliseconds(command, ...args) {
  const started = performance.now();
  await promisify(execFile)("sh", ["-c", `"$@" >/dev/null`, "sh", command, ...args], { maxBuffer: 1 << 20 });
  return performance.now() - started;
}

const logQuery = (id) => `SELECT log_chunk FROM task_logs WHERE id = '${id}' ORDER BY rowid`;

async function logBytes(id) {
  return Number(
    await run("sqlite3", database, `SELECT sum(length(CAST(log_chunk AS BLOB))) FROM task_logs WHERE id = '${id}'`),
  );
}

/** The command through the real dispatcher in a process of its own, once the window has closed the database. */
async function wholeLogThroughInvoke(id) {
  const invoke = path.join(process.env.VELMORA_BIN, "invoke");
  const ours = [];
  const sqlite = [];
  for (let n = 0; n < RUNS; n++) {
    ours.push(await processMilliseconds(invoke, home.dataDirectory, "get_task_logs", JSON.stringify({ id })));
    sqlite.push(await processMilliseconds("sqlite3", database, logQuery(id)));
  }
  print(
    `whole ${((await logBytes(id)) / 1e6).toFixed(0)} MB log, invoke process`,
    "ms",
    median(ours),
    "sqlite3 process",
    median(sqlite),
  );
}

async function wholeLog(page, id) {
  const through = [];
  const sqlite = [];
  const query = logQuery(id);
  for (let n = 0; n < RUNS; n++) {
    through.push(
      await page.evaluate(async (id) => {
        const started = performance.now();
        const log = await __VELMORA__.invoke("get_task_logs", { id });
        if (!log) throw new Error("no log");
        return performance.now() - started;
      }, id),
    );
    sqlite.push(await processMilliseconds("sqlite3", database, query));
  }
  const bytes = await logBytes(id);
  print(
    `whole ${(bytes / 1e6).toFixed(0)} MB log through invoke`,
    "ms",
    median(through),
    "sqlite3 reading it",
    median(sqlite),
  );
}

/** Times a cheap synchronous call, again and again, until `done` resolves. */
async function callWaits(page, done) {
  await page.evaluate(() => {
    window.waits = [];
    window.calling = true;
    (async () => {
      while (calling) {
        const started = performance.now();
        await __VELMORA__.invoke("get_effort");
        waits.push(performance.now() - started);
      }
    })();
  });
  await done();
  return page.evaluate(() => {
    calling = false;
    return waits.toSorted((a, b) => a - b);
  });
}

/** The cockpit shows eight task panes besides the pilot's: the ninth task streams into no pane. */
async function streamingWaits(page) {
  const ids = Array.from({ length: STREAMING_TASKS }, (_, n) => `streaming-${n}`);
  await preparePanes(page, ids.slice(0, 8));
  await showPanes(page, ids.slice(0, 8));
  await sleep(2000);
  const idle = await callWaits(page, () => sleep(3000));
  const busy = await callWaits(page, () =>
    Promise.all(
      ids.map(async (taskId) => {
        await page.invoke("spawn_task", { folder, prompt: "small", effort: "", model: "", taskId });
        await page.until((id) => bench.finished.has(id), taskId);
      }),
    ),
  );
  const p99 = (waits) => waits[Math.floor(waits.length * 0.99)];
  const what = `bridge call, ${STREAMING_TASKS} tasks in 8 panes`;
  print(`${what}, p99`, "ms", p99(busy), "no task running", p99(idle));
  print(`${what}, max`, "ms", busy.at(-1), "no task running", idle.at(-1));
}

const app = await App.open("velmora", home);
try {
  await listenAsPanes(app.page);
  if (PANES_ONLY) app.bigTask = await runTask(app.page, "big");
  else {
    await throughputAndMemory(app);
    await wholeLog(app.page, app.bigTask);
  }
  const shortTask = await runTask(app.page, "turn");

  const big = await mountPane(app, app.bigTask);
  const short = await mountPane(app, shortTask);
  print("task pane on a 100 MB log: shown", "ms", big.shown, "on a 5 KB log", short.shown);
  print("  longest frame meanwhile", "ms", big.longest, "on a 5 KB log", short.longest);
  print("  memory growth, app and web process", "MiB", big.memory, "on a 5 KB log", short.memory);
  if (!PANES_ONLY) await streamingWaits(app.page);
} finally {
  await app.stop();
}
await wholeLogThroughInvoke(app.bigTask);
