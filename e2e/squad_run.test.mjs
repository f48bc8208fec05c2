import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { Home, openFor } from "./support/app.mjs";
import { waitFor } from "./support/wait.mjs";

/**
 * A headless task (-p) writes a file named after its role, says so in the stream that `claude` prints, and reports
 * its usage; the prompt is kept for the test. Without -p (the pilot's terminal) it only listens.
 */
const FAKE_CLAUDE = String.raw`#!/bin/bash
if [ "$1" != "-p" ]; then exec cat; fi
role=$(printf %s "$2" | sed -n 's/.*exclusivamente como "\([^"]*\)".*/\1/p' | head -n 1)
file=$(printf %s "$role" | tr 'A-Z ' 'a-z-').txt
printf '%s\n' "$2" > "$HOME/prompt-$file"
echo "feito por $role" > "$file"
printf '{"type":"assistant","message":{"id":"msg_1","model":"claude-sonnet-4-5","role":"assistant","content":[{"type":"tool_use","name":"Write","input":{"file_path":"%s"}}]},"parent_tool_use_id":null}\n' "$file"
printf '{"type":"result","subtype":"success","is_error":false,"result":"feito","total_cost_usd":0.25,"usage":{"input_tokens":1000,"cache_creation_input_tokens":0,"cache_read_input_tokens":0,"output_tokens":200}}\n'
`;

const SQUAD = "Dupla de Ponta";
const SQUADS = {
  [SQUAD]: [
    { role: "Arquiteto", prompt: "Desenhe a solução.", phase: 1 },
    { role: "Construtor", prompt: "Construa sobre o desenho.", phase: 2, dependsOn: ["Arquiteto"] },
  ],
};

/** Lets the page paint what it just rendered, so that a screenshot shows it. */
const painted = (page) =>
  page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 100))));

test("a two-phase squad run started from the page ends completed, merged and with the user's changes back", async (t) => {
  const home = new Home();
  home.write(".local/bin/claude", FAKE_CLAUDE);
  const folder = home.repository("projeto", { "README.md": "# projeto\n" });
  const git = (...args) => home.git(...args);
  // Work in progress of the user's, which the run stashes and gives back.
  home.write("projeto/README.md", "# projeto\n\nrascunho do usuário\n");
  home.write("projeto/notas.txt", "não versionado\n");

  const app = await openFor(t, "velmora", home);
  const { page } = app;
  // Once the page has stored its defaults, which would otherwise overwrite these.
  await page.until(() => localStorage.getItem("kro_squads"));
  await page.evaluate(
    (folder, squads) => {
      localStorage.setItem("kro_folder", folder);
      localStorage.setItem("kro_squads", JSON.stringify(squads));
      localStorage.setItem("kro_cockpit_show_preview", "false");
    },
    folder,
    SQUADS,
  );
  await page.replace('() => __VELMORA__.request("webview", "reload")');

  await page.chooseSquad(SQUAD);
  await page.type('input[placeholder="Briefing rápido para o squad..."]', "Monte o módulo de pagamentos");
  await page.click('[data-testid="deploy-squad-btn"]');

  const run = await waitFor("the run's end", async () => {
    const [newest] = await page.invoke("list_squad_runs", { limit: 1 });
    return newest && newest.status !== "running" && newest;
  });
  // The record is written first; the deploy button reads "Deploy" again once the stash is back and the run is over.
  await page.until(() => document.querySelector('[data-testid="deploy-squad-btn"]')?.textContent.trim() === "Deploy");
  await painted(page);
  await page.screenshot("squad-run");

  assert.equal(run.status, "completed", app.stderr);
  assert.equal(run.squad_name, SQUAD);
  assert.equal(run.briefing, "Monte o módulo de pagamentos");
  assert.equal(run.folder, folder);
  assert.equal(run.total_tokens, 2400);
  assert.ok(Math.abs(run.total_cost - 0.5) < 1e-9, String(run.total_cost));
  const agents = await page.invoke("list_squad_agent_runs", { squadRunId: run.id });
  assert.deepEqual(
    agents.map(({ role, status, tokens }) => [role, status, tokens]),
    [
      ["Arquiteto", "completed", 1200],
      ["Construtor", "completed", 1200],
    ],
  );

  // Both members' work is merged into the squad branch, one merge each, in the user's checkout (which the merges
  // leave on that branch), and the user's own changes are back on top.
  const branch = run.branch_name;
  assert.equal(git(folder, "show", `${branch}:arquiteto.txt`), "feito por Arquiteto");
  assert.equal(git(folder, "show", `${branch}:construtor.txt`), "feito por Construtor");
  assert.equal(git(folder, "rev-list", "--merges", "--count", `main..${branch}`), "2");
  assert.equal(git(folder, "branch", "--show-current"), branch);
  assert.equal(readFileSync(path.join(folder, "README.md"), "utf8"), "# projeto\n\nrascunho do usuário\n");
  assert.equal(readFileSync(path.join(folder, "notas.txt"), "utf8"), "não versionado\n");
  assert.equal(git(folder, "stash", "list"), "");

  // The second phase was told what the first one did.
  const second = readFileSync(path.join(home.path, "prompt-construtor.txt"), "utf8");
  assert.match(second, /\[Resultado Etapa Anterior:\n--- Arquiteto ---\nPapel: Arquiteto\n/);
  assert.match(second, /- Write arquiteto\.txt/);
  assert.match(second, /\[Objetivo Geral do Projeto:\nMonte o módulo de pagamentos\]/);

  await page.click('[data-testid="squad-info-help-btn"]');
  await page.type('input[placeholder^="Buscar squad"]', "saas");
  await page.click('[data-testid="squad-card-Especialista em Criação de SaaS"]');
  await page.until(() => document.body.textContent.includes("Agentes & Atribuições:"));
  await painted(page);
  await page.screenshot("squad-guide");

  // The report still has the run's logs after the next run's start clears the saved agents.
  await page.invoke("clear_all_agents");
  assert.doesNotMatch(await page.invoke("export_squad_report", { id: run.id }), /_No logs recorded\._/);
});
