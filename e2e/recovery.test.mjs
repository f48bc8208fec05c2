import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { App, Home, openFor } from "./support/app.mjs";
import { isRunning } from "./support/processes.mjs";
import { waitFor } from "./support/wait.mjs";
import { close } from "./support/windows.mjs";

test("a data directory whose lock cannot be taken stops the start with a message that says where and why", async (t) => {
  const home = new Home();
  mkdirSync(path.join(home.dataDirectory, "velmora.lock"), { recursive: true });
  const app = new App("velmora", home);
  t.after(() => app.stop());

  const [message] = await waitFor("the message", async () => {
    const windows = await app.windows();
    return windows.length > 0 && windows;
  });
  await close(message);
  assert.equal(await app.exited, 1);
  assert.ok(
    app.stderr.includes(`a pasta de dados '${home.dataDirectory}' não pôde ser travada para este processo (Is a dir`),
    app.stderr,
  );
  assert.ok(!existsSync(path.join(home.dataDirectory, "velmora.db")));
});

/** The pilot notes its process and listens; a headless task notes its own and waits for the file `go`. */
const WAITING_CLAUDE = String.raw`#!/bin/bash
if [ "$1" = "-p" ]; then
  echo $$ > "$HOME/task.pid"
  until [ -e "$HOME/go" ]; do sleep 0.05; done
  exit 0
fi
echo $$ > "$HOME/pilot-$$.pid"
echo "piloto pronto"
exec cat
`;

/** The processes of the pilots started so far. */
function pilots(home) {
  return readdirSync(home.path)
    .filter((name) => /^pilot-\d+\.pid$/.test(name))
    .map((name) => Number(readFileSync(path.join(home.path, name), "utf8")));
}

test("a reload of the page ends the pilot that the old page started, and leaves a headless task running", async (t) => {
  const home = new Home();
  home.write(".local/bin/claude", WAITING_CLAUDE);
  const folder = home.repository("projeto", { "README.md": "# projeto\n" });
  const app = await openFor(t, "velmora", home);
  await app.page.restartWith({ kro_folder: folder, kro_cockpit_show_preview: "false" });
  await app.page.until(() =>
    document.querySelector('[data-testid="piloto-pane"] .xterm-rows')?.textContent.includes("piloto pronto"),
  );
  await app.page.invoke("spawn_task", { folder, prompt: "espere", model: "", effort: "", taskId: "tarefa" });
  const taskFile = path.join(home.path, "task.pid");
  const task = await waitFor("the task", async () => existsSync(taskFile) && Number(readFileSync(taskFile, "utf8")));
  const before = pilots(home).filter(isRunning);
  assert.notEqual(before.length, 0);

  await app.page.replace(() => __VELMORA__.request("webview", "reload"));

  await waitFor("the old page's pilot to end", async () => !before.some(isRunning));
  await waitFor("the new page's pilot", async () =>
    pilots(home).some((pid) => !before.includes(pid) && isRunning(pid)),
  );
  assert.ok(isRunning(task), "the headless task goes on");
  writeFileSync(path.join(home.path, "go"), "");
  await waitFor("the task's end", async () => !isRunning(task));
});
