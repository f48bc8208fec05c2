import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { Home, openFor } from "./support/app.mjs";
import { waitFor } from "./support/wait.mjs";
import { focused, press } from "./support/windows.mjs";

/** A headless task edits two files of its worktree; the pilot only waits. */
const FAKE_CLAUDE = `#!/bin/bash
if [[ " $* " == *" -p "* ]]; then
  mkdir -p src
  printf 'export function login(user: string) {\\n  return user.trim().length > 0;\\n}\\n' > src/login.ts
  printf '# projeto\\n\\nCorrige o login.\\n' > README.md
  echo "tarefa feita"
  exit 0
fi
while IFS= read -r line; do :; done
`;

const DIALOG = '[aria-labelledby="diff-review-title"]';

test("the quality gate shows a phase's diff, side by side in the bundled Monaco, and Escape asks first", async (t) => {
  const home = new Home();
  home.write(".local/bin/claude", FAKE_CLAUDE);
  const folder = home.repository("projeto", {
    "README.md": "# projeto\n",
    "src/login.ts": "export function login(user: string) {\n  return user.length > 0;\n}\n",
  });

  const app = await openFor(t, "velmora", home);
  const { page } = app;
  await page.restartWith({ kro_folder: folder, kro_interactive_qg: "true", kro_cockpit_show_preview: "false" });

  // The pilot asks for the run. A request is taken only once it is newer than the pilot's start, so it is written
  // again with a new time until the cockpit has taken it.
  const dispatchFile = path.join(folder, ".velmora/squad_dispatch.json");
  await waitFor("the pilot's request to be taken", async () => {
    const request = { squad: "Caçador de Bugs", briefing: "Corrija o login", status: "pending", timestamp: Date.now() };
    home.write("projeto/.velmora/squad_dispatch.json", JSON.stringify(request));
    await new Promise((resolve) => setTimeout(resolve, 1500));
    return JSON.parse(readFileSync(dispatchFile, "utf8")).status === "dispatched";
  });
  await page.until((dialog) => !!document.querySelector(dialog), DIALOG);
  const role = await page.evaluate(() => document.getElementById("diff-review-title").nextElementSibling.textContent);
  assert.match(role, /^Agente finalizado: Fase 1 \(/);
  // The agent's two files first; the project's .gitignore, which the run adds, last and folded.
  assert.match(await page.evaluate((d) => document.querySelector(d).textContent, DIALOG), /0\/3 revisados/);
  const review = await page.evaluate(
    (d) => ({
      files: [...document.querySelectorAll(`${d} nav button[title]`)]
        .map((button) => button.title)
        .filter((title) => !title.includes("revisado")),
      shown: document.querySelector("[data-testid=diff-unified]").textContent,
      folded: document.querySelector("[data-testid=diff-system-file]")?.textContent,
    }),
    DIALOG,
  );
  assert.deepEqual(review.files, ["README.md", "src/login.ts", ".gitignore"]);
  assert.match(review.shown, /^diff --git a\/README\.md[\s\S]*trim\(\)/);
  assert.doesNotMatch(review.shown, /velmora-worktrees/);
  assert.match(review.folded, /\.gitignore padrão criado pelo Velmora \(\+28 linhas\)/);
  await page.screenshot("diff-dialog-first-review");
  await page.click(`${DIALOG} button[title="Marcar como revisado"]`);
  assert.match(await page.evaluate((d) => document.querySelector(d).textContent, DIALOG), /1\/3 revisados/);
  await page.click(`${DIALOG} button[title="src/login.ts"]`);

  await page.click(`${DIALOG} button[title="Visão lado a lado"]`);
  await page.until(
    () => !!document.querySelector(".monaco-diff-editor .editor.modified .view-lines")?.textContent.includes("trim"),
  );
  await page.evaluate(() => new Promise((painted) => setTimeout(painted, 500)));
  await page.screenshot("diff-dialog");

  // Escape asks before it ends the run; cancelling the question keeps the dialog.
  await focused(app.window);
  await press("Escape");
  await app.dialog();
  await waitFor("the question to close", async () => (await press("Escape"), (await app.windows()).length === 1));
  assert.ok(await page.evaluate((d) => !!document.querySelector(d), DIALOG));

  await page.click(`${DIALOG} button:has(svg.lucide-circle-x)`);
  await page.until((d) => !document.querySelector(d), DIALOG);
});
