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

/** A headless task writes a file named after its role; the second phase's member notes its process and waits. */
const PHASED_CLAUDE = String.raw`#!/bin/bash
if [ "$1" != "-p" ]; then exec cat; fi
role=$(printf %s "$2" | sed -n 's/.*exclusivamente como "\([^"]*\)".*/\1/p' | head -n 1)
if [ "$role" = "Construtor" ]; then echo $$ > "$HOME/construtor.pid"; exec sleep 600; fi
echo "feito por $role" > "$(printf %s "$role" | tr 'A-Z ' 'a-z-').txt"
printf '{"type":"result","subtype":"success","total_cost_usd":0.25,"usage":{"input_tokens":1000,"output_tokens":200}}\n'
`;

const SQUAD = "Dupla de Ponta";
const SQUADS = {
  [SQUAD]: [
    { role: "Arquiteto", prompt: "Desenhe a solução.", phase: 1 },
    { role: "Construtor", prompt: "Construa sobre o desenho.", phase: 2, dependsOn: ["Arquiteto"] },
  ],
};

test("a squad run killed in its second phase gives the user's checkout back at the next start", async (t) => {
  const home = new Home();
  home.write(".local/bin/claude", PHASED_CLAUDE);
  const folder = home.repository("projeto", { "README.md": "# projeto\n" });
  home.write("projeto/README.md", "# projeto\n\nrascunho do usuário\n");
  home.write("projeto/notas.txt", "não versionado\n");

  const first = await App.open("velmora", home);
  t.after(() => first.stop());
  await first.page.until(() => localStorage.getItem("kro_squads"));
  await first.page.restartWith(
    { kro_folder: folder, kro_squads: JSON.stringify(SQUADS), kro_cockpit_show_preview: "false" },
    ["kro_folder"],
  );
  await first.page.chooseSquad(SQUAD);
  await first.page.type('input[placeholder="Briefing rápido para o squad..."]', "Monte o módulo de pagamentos");
  await first.page.click('[data-testid="deploy-squad-btn"]');
  const builder = await waitFor("the second phase", async () => {
    const file = path.join(home.path, "construtor.pid");
    return existsSync(file) && Number(readFileSync(file, "utf8"));
  });
  const branch = home.git(folder, "branch", "--show-current");
  assert.match(branch, /^squad-run-/);
  assert.equal(home.git(folder, "show", `${branch}:arquiteto.txt`), "feito por Arquiteto");
  first.process.kill("SIGKILL");
  await first.exited;

  const second = await openFor(t, "velmora", home);
  await waitFor("the checkout back on main", async () => home.git(folder, "branch", "--show-current") === "main");
  await waitFor("the builder's end", async () => !isRunning(builder));
  assert.equal(readFileSync(path.join(folder, "README.md"), "utf8"), "# projeto\n\nrascunho do usuário\n");
  assert.equal(readFileSync(path.join(folder, "notas.txt"), "utf8"), "não versionado\n");
  assert.equal(home.git(folder, "stash", "list"), "");
  assert.equal(home.git(folder, "show", `${branch}:arquiteto.txt`), "feito por Arquiteto");
  assert.equal(await second.page.evaluate(() => localStorage.getItem("kro_folder")), folder);
  await second.page.screenshot("squad-run-recovered");
});
