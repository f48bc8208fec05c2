import assert from "node:assert/strict";
import { rmSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { Home, openFor } from "./support/app.mjs";
import { openView } from "./support/views.mjs";
import { waitFor } from "./support/wait.mjs";

test("the office tab draws the building with the pilot in it", async (t) => {
  const { app } = await openView(t, "office");
  const { page } = app;
  await page.until(() => document.querySelector("[data-testid=office-view] canvas")?.width > 0);
  // The canvas is opaque once the renderer has drawn a frame: sample its pixels through a copy.
  const drawn = await page.until(() => {
    const canvas = document.querySelector("[data-testid=office-view] canvas");
    const copy = document.createElement("canvas");
    copy.width = 64;
    copy.height = 48;
    const context = copy.getContext("2d");
    context.drawImage(canvas, 0, 0, 64, 48);
    const pixels = context.getImageData(0, 0, 64, 48).data;
    const colours = new Set();
    for (let i = 0; i < pixels.length; i += 4) colours.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
    return colours.size > 20 && colours.size;
  });
  assert.ok(drawn > 20, `the office shows ${drawn} colours`);
  assert.match(await page.evaluate(() => document.body.innerText), /Escritório 2\.5D · Velmora Engine \(Tovimar\)/);
  await new Promise((resolve) => setTimeout(resolve, 1500));
  await page.screenshot("office");
});

/**
 * A squad member's headless task (-p) holds on until the test lets it go, so that the office shows the squad at
 * work; then it writes its file and reports success. Without -p (the pilot's terminal) it only listens.
 */
const HOLDING_CLAUDE = String.raw`#!/bin/bash
if [ "$1" != "-p" ]; then exec cat; fi
role=$(printf %s "$2" | sed -n 's/.*exclusivamente como "\([^"]*\)".*/\1/p' | head -n 1)
file=$(printf %s "$role" | tr 'A-Z ' 'a-z-').txt
for _ in $(seq 600); do [ -e "$HOME/liberado" ] && break; sleep 0.1; done
echo "feito por $role" > "$file"
printf '{"type":"assistant","message":{"id":"msg_1","model":"claude-sonnet-4-5","role":"assistant","content":[{"type":"tool_use","name":"Write","input":{"file_path":"%s"}}]},"parent_tool_use_id":null}\n' "$file"
printf '{"type":"result","subtype":"success","is_error":false,"result":"feito","total_cost_usd":0.1,"usage":{"input_tokens":500,"cache_creation_input_tokens":0,"cache_read_input_tokens":0,"output_tokens":100}}\n'
`;

const TRIO = "Trio do Escritório";
const TRIO_SQUADS = {
  [TRIO]: [
    { role: "Arquiteto", prompt: "Desenhe a solução.", phase: 1 },
    { role: "Construtor", prompt: "Construa o módulo.", phase: 1 },
    { role: "Revisor", prompt: "Revise o código.", phase: 1 },
  ],
};

test("the office follows the hour of its address, with a squad at work and then celebrating", async (t) => {
  const home = new Home();
  home.write(".local/bin/claude", HOLDING_CLAUDE);
  const folder = home.repository("projeto", { "README.md": "# projeto\n" });
  const app = await openFor(t, "velmora", home);
  const { page } = app;
  await page.until(() => localStorage.getItem("kro_squads"));

  for (const hour of [22, 12]) {
    rmSync(path.join(home.path, "liberado"), { force: true });
    // The page starts on the cockpit; the office reads its hour from the address when it first opens.
    // The page that is replaced may still write its own state over these: set them until a restart keeps them.
    await page.restartWith(
      {
        kro_folder: folder,
        kro_squads: JSON.stringify(TRIO_SQUADS),
        kro_cockpit_show_preview: "false",
        kro_active_tab: "cockpit",
      },
      ["kro_folder", "kro_active_tab"],
    );
    await page.evaluate((hour) => history.replaceState(null, "", `?hora=${hour}`), hour);
    await page.chooseSquad(TRIO);
    await page.type('input[placeholder="Briefing rápido para o squad..."]', "Monte o módulo de relatórios");
    await page.click('[data-testid="deploy-squad-btn"]');
    await waitFor("the squad at work", async () => {
      const [newest] = await page.invoke("list_squad_runs", { limit: 1 });
      return newest?.status === "running";
    });
    await page.click("button[title='Atalho: ⌘6']");
    await page.until(() => document.querySelector("[data-testid=office-view] canvas")?.width > 0);
    // The members come up in the elevator and walk to their desks.
    await sleep(9000);
    await page.screenshot(`office-${hour}h-trabalho`);

    home.write("liberado", "");
    const run = await waitFor("the run's end", async () => {
      const [newest] = await page.invoke("list_squad_runs", { limit: 1 });
      return newest && newest.status !== "running" && newest;
    });
    assert.equal(run.status, "completed", app.stderr);
    // The party banner drops in and confetti falls for a while.
    await sleep(2500);
    await page.screenshot(`office-${hour}h-festa`);
  }
});
