import assert from "node:assert/strict";
import { readFileSync, statSync } from "node:fs";
import { test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { App, Home, openFor } from "./support/app.mjs";
import { PATIENCE_MS, waitFor } from "./support/wait.mjs";
import { focused } from "./support/windows.mjs";

test("start-up creates a private database, and what a command stores is there after a restart", async (t) => {
  const first = await openFor(t, "velmora");
  const { dataDirectory } = first.home;
  assert.equal(statSync(dataDirectory).mode & 0o777, 0o700);
  assert.equal(statSync(`${dataDirectory}/velmora.db`).mode & 0o777, 0o600);

  await assert.rejects(first.page.invoke("echo"), /Command echo not found/);
  await assert.rejects(first.page.invoke("set_effort"), /command set_effort missing required key effort/);
  // The page sends its own effort at every start; the permission mode is the back end's alone.
  assert.equal(await first.page.invoke("set_permission_mode", { mode: "plan" }), "plan");
  assert.equal(await first.closeWindow(), 0);

  const second = await openFor(t, "velmora", first.home);
  assert.equal(await second.page.invoke("get_permission_mode"), "plan");
});

test("a database that cannot be opened stops start-up", async () => {
  const home = new Home();
  home.write(`${home.dataDirectory}/velmora.db`, "not a database, but long enough to have a header ".repeat(9));
  const app = new App("velmora", home);
  assert.equal(await app.exited, 101);
  assert.match(app.stderr, /^Failed to setup app: Falha ao inicializar o banco de dados: file is not a database$/m);
});

test("without a display, start-up says so", async () => {
  const app = new App("velmora", new Home(), { DISPLAY: undefined });
  assert.equal(await app.exited, 101);
  assert.match(app.stderr, /error while running the application: .*display/);
});

test("the tray hides and shows the window, and quits", async (t) => {
  const app = await openFor(t, "velmora");
  const tray = await app.tray();
  assert.deepEqual(tray.labels, ["Exibir / Ocultar", "Encerrar Velmora"]);
  assert.equal(await tray.property("Title"), "Velmora KRO");
  assert.match(readFileSync(await tray.property("IconName"), "latin1"), /^.PNG/);

  const hidden = () => waitFor("the window to go", async () => (await app.windows()).length === 0);
  for (const toggle of [() => tray.choose("Exibir / Ocultar"), tray.leftClick]) {
    await toggle();
    await hidden();
    await toggle();
    await focused(app.window);
  }

  await tray.leftClick();
  await hidden();
  await tray.choose("Encerrar Velmora");
  assert.equal(await app.exited, 0);
});

test("a second start brings the running window forward instead of starting again", async (t) => {
  const app = await openFor(t, "velmora");
  await (await app.tray()).leftClick();
  await waitFor("the window to go", async () => (await app.windows()).length === 0);

  const second = new App("velmora", app.home);
  const ended = await Promise.race([second.exited, sleep(PATIENCE_MS).then(() => "still running")]);
  if (ended === "still running") {
    const windows = await second.windows();
    await second.stop();
    assert.fail(`the second start did not end; its windows: ${JSON.stringify(windows)}\n${second.stderr}`);
  }
  assert.equal(ended, 0);
  await focused(app.window);
  assert.equal(await app.page.invoke("get_effort"), "high");
});
