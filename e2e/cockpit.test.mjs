import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { Home, openFor } from "./support/app.mjs";
import { waitFor } from "./support/wait.mjs";
import { resize } from "./support/windows.mjs";

/** The pilot and every interactive pane: answers each line with what it heard and its terminal's size. A headless
 * task (with -p) only says it was there. */
const FAKE_CLAUDE = `#!/bin/bash
if [ "$1" = "-p" ] || [[ " $* " == *" -p "* ]]; then
  echo "tarefa feita em $PWD"
  exit 0
fi
echo "piloto pronto"
while IFS= read -r line; do echo "ouvi [$line] em $(stty size)"; done
`;

/** The application with a fake agent CLI and a git repository as its open folder. */
async function openCockpit(t) {
  const home = new Home();
  home.write(".local/bin/claude", FAKE_CLAUDE);
  const folder = home.repository("projeto", { "README.md": "# projeto\n" });

  const app = await openFor(t, "velmora", home);
  // The folder as the sidebar would have left it: the page starts with it.
  await app.page.restartWith({ kro_folder: folder, kro_cockpit_show_preview: "false" });
  return { app, home, folder };
}

/** What a pane's terminal shows, as text. */
function screenOf(page, pane) {
  return page.evaluate(
    (pane) => document.querySelector(`${pane} .xterm-rows`)?.textContent.replace(/\u00a0/g, " ") ?? "",
    pane,
  );
}

const PILOT = '[data-testid="piloto-pane"]';

async function shows(page, pane, pattern) {
  try {
    return await waitFor(`${pattern} in ${pane}`, async () => (await screenOf(page, pane)).match(pattern));
  } catch (error) {
    throw new Error(`${error.message}; the pane shows: ${await screenOf(page, pane)}`, { cause: error });
  }
}

test("a drop on the window reaches the page with the files' full paths and its position", async (t) => {
  const { page } = await openFor(t, "shell_probe");
  await page.evaluate(async () => {
    window.drops = [];
    await __VELMORA__.listen("drag-drop", (drop) => drops.push(drop));
  });
  const uris = "file:///tmp/meu%20arquivo.txt\r\nhttps://example.com/\r\nfile:///tmp/b\r\n";
  await page.request("automation", "drop", { uris, x: 300, y: 120 });
  await page.until(() => drops.length > 0);
  assert.deepEqual(await page.evaluate(() => drops), [
    { type: "drop", paths: ["/tmp/meu arquivo.txt", "/tmp/b"], position: { x: 300, y: 120 } },
  ]);
});

test("the pilot is typed into, resized and given dropped files; extra panes open beside it", async (t) => {
  const { app } = await openCockpit(t);
  const { page } = app;
  await shows(page, PILOT, /piloto pronto/);

  await page.type(`${PILOT} .xterm-helper-textarea`, "olá piloto\uE007");
  const [, rows, cols] = await shows(page, PILOT, /ouvi \[olá piloto\] em (\d+) (\d+)/);

  await resize(app.window, 1400, 900);
  await page.until(() => innerWidth > 1200);
  await waitFor("the new size to reach the agent", async () => {
    await page.type(`${PILOT} .xterm-helper-textarea`, "tamanho\uE007");
    const [, newRows, newCols] = (await screenOf(page, PILOT)).match(/.*ouvi \[tamanho\] em (\d+) (\d+)/s) ?? [];
    return newRows && (Number(newRows) > Number(rows) || Number(newCols) > Number(cols));
  });

  // A drop in the middle of the pilot's terminal, in the view's physical pixels.
  const [x, y] = await page.evaluate((pilot) => {
    const box = document.querySelector(`${pilot} .xterm`).getBoundingClientRect();
    return [(box.x + box.width / 2) * devicePixelRatio, (box.y + box.height / 2) * devicePixelRatio];
  }, PILOT);
  await page.request("automation", "drop", { uris: "file:///tmp/meu%20relat%C3%B3rio.md\r\n", x, y });
  await page.until(() => document.body.textContent.includes("Arquivo anexado ao terminal!"));
  await page.type(`${PILOT} .xterm-helper-textarea`, "\uE007");
  await shows(page, PILOT, /ouvi \['\/tmp\/meu relatório\.md' \] em/);

  // A path that would press Enter itself is refused.
  await page.request("automation", "drop", { uris: "file:///tmp/a%0Arm%20-rf%20~\r\n", x, y });
  await page.until(() => document.body.textContent.includes("caractere de controle"));

  await page.click('[data-testid="add-pane-btn"]');
  await page.click('[data-testid="add-pane-btn"]');
  await waitFor("three terminals ready", async () => {
    const screens = await page.evaluate(() =>
      [...document.querySelectorAll(".xterm-rows")].map((rows) => rows.textContent),
    );
    return screens.length === 3 && screens.every((text) => text.includes("piloto pronto"));
  });
  assert.equal(
    await page.evaluate(() => document.querySelector('[data-testid="cockpit-pane-count"]').title),
    "3 panes ativos (3/9)",
  );
  await page.screenshot("cockpit");
});

test("a request in the pilot's dispatch file starts a squad run, once", async (t) => {
  const { app, folder } = await openCockpit(t);
  const { page } = app;
  await shows(page, PILOT, /piloto pronto/);

  const dispatchFile = path.join(folder, ".velmora/squad_dispatch.json");
  // A request older than the pilot, as a cloned repository might carry, is not taken.
  writeFileSync(
    dispatchFile,
    JSON.stringify({ squad: "Caçador de Bugs", briefing: "velho", status: "pending", timestamp: 1000 }),
  );
  await new Promise((resolve) => setTimeout(resolve, 2500));
  assert.equal(JSON.parse(readFileSync(dispatchFile, "utf8")).status, "pending");

  const request = { squad: "Caçador de Bugs", briefing: "Corrija o login", status: "pending", timestamp: Date.now() };
  writeFileSync(dispatchFile, JSON.stringify(request));
  await waitFor(
    "the request to be taken",
    () => JSON.parse(readFileSync(dispatchFile, "utf8")).status === "dispatched",
  );
  assert.deepEqual(JSON.parse(readFileSync(dispatchFile, "utf8")), { ...request, status: "dispatched" });

  await page.until(() => document.querySelectorAll('[data-testid^="task-pane-"]').length > 0);
  const runs = await waitFor("the run to end", async () => {
    const list = await page.invoke("list_squad_runs", {});
    return list.length > 0 && list[0].status !== "running" && list;
  });
  assert.deepEqual(
    runs.map(({ briefing, squad_name, status }) => ({ briefing, squad_name, status })),
    [{ briefing: "Corrija o login", squad_name: "Caçador de Bugs", status: "completed" }],
  );
  assert.equal(JSON.parse(readFileSync(dispatchFile, "utf8")).status, "dispatched");
  await page.screenshot("cockpit-squad");
});
