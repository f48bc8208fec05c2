import assert from "node:assert/strict";
import { test } from "node:test";
import { Home, openFor } from "./support/app.mjs";
import { isRunning } from "./support/processes.mjs";
import { waitFor } from "./support/wait.mjs";

const ECHOING_AGENT = `#!/bin/bash
echo "olá de $PWD"
while read -r line && [ "$line" != sair ]; do echo "ouvi $line em $(stty size)"; done
echo "até logo"
`;

/** Neither it nor its child would end merely because the terminal went away. */
const STUBBORN_AGENT = `#!/bin/bash
trap '' HUP
sleep 120 &
echo "pids $$ $!."
wait
`;

/** Starts the application with `script` as the agent's program, and one agent, whose events the page collects. */
async function startAgent(t, script) {
  const home = new Home();
  home.write(".local/bin/claude", script);
  home.write("projeto/README.md", "");
  const app = await openFor(t, "velmora", home);

  await app.page.evaluate(async () => {
    const decoder = new TextDecoder();
    window.screens = {};
    window.exits = [];
    await __VELMORA__.listen("pty-output", ({ id, data }) => {
      screens[id] = (screens[id] ?? "") + decoder.decode(data, { stream: true });
    });
    await __VELMORA__.listen("pty-exit", (id) => exits.push({ id, screen: screens[id] }));
  });
  const id = await app.page.invoke("spawn_agent", { folder: `${home.path}/projeto` });
  const printed = (pattern) =>
    waitFor(`the output ${pattern}`, async () => (await app.page.evaluate((id) => screens[id], id))?.match(pattern));
  return { app, id, printed };
}

test("an agent is heard, typed into and resized, and its end is reported once", async (t) => {
  const { app, id, printed } = await startAgent(t, ECHOING_AGENT);
  const { page } = app;
  await printed(/olá de \/.*\/projeto\r\n/);

  await page.invoke("resize_agent", { id, rows: 33, cols: 101 });
  await page.invoke("write_to_agent", { id, input: "ação\r" });
  await printed(/ouvi ação em 33 101\r\n/);

  await page.invoke("write_to_agent", { id, input: "sair\r" });
  await page.until(() => exits.length > 0);
  await assert.rejects(page.invoke("write_to_agent", { id, input: "x" }));
  const exits = await page.evaluate(() => exits);
  assert.equal(exits.length, 1);
  assert.equal(exits[0].id, id);
  assert.match(exits[0].screen, /até logo\r\n$/);
});

const WAYS_OUT = [
  ["closing the window", 0, (app) => app.closeWindow()],
  ["the tray's quit", 0, async (app) => (await app.tray()).choose("Encerrar Velmora")],
  ["a request to terminate", 128 + 15, (app) => app.process.kill("SIGTERM")],
];

for (const [wayOut, exitCode, leave] of WAYS_OUT) {
  test(`${wayOut} ends the agent and what it started`, async (t) => {
    const { app, printed } = await startAgent(t, STUBBORN_AGENT);
    const [, ...pids] = await printed(/pids (\d+) (\d+)\./);
    assert.ok(pids.every(isRunning));

    await leave(app);
    assert.equal(await app.exited, exitCode);
    await waitFor("the agent's processes to end", () => !pids.some(isRunning));
  });
}
