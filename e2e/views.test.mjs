import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { test } from "node:test";
import { Home, openFor } from "./support/app.mjs";
import { run } from "./support/processes.mjs";
import { controlsUnderToasts } from "./support/views.mjs";
import { waitFor } from "./support/wait.mjs";
import { press } from "./support/windows.mjs";

const text = (page) => page.evaluate(() => document.body.innerText);

test("the preview tab shows the project's page in its frame, under the loopback host name", async (t) => {
  const home = new Home();
  home.write("site/index.html", "<!doctype html><title>Site</title><h1>Olá do preview</h1><p>servido localmente</p>");
  const app = await openFor(t, "velmora", home);
  const { page } = app;
  await page.restartWith({ kro_folder: `${home.path}/site`, kro_active_tab: "preview" });

  const badge = await page.until(() => {
    const text = document.querySelector("[data-testid=devserver-status-badge]")?.textContent ?? "";
    return text.startsWith("Servidor Ativo") && text;
  });
  const frame = await page.evaluate(() => {
    const element = document.querySelector("iframe[title='Live App Preview']");
    return { src: element.src, sandbox: element.getAttribute("sandbox") };
  });
  const port = /^Servidor Ativo \((\d+) · static\)$/.exec(badge)?.[1];
  assert.ok(port, badge);
  assert.deepEqual(frame, {
    src: `http://localhost:${port}/`,
    sandbox: "allow-scripts allow-forms allow-popups allow-same-origin",
  });
  const shown = await waitFor("the project's page in the frame", () =>
    page.inFrameOf(
      "iframe[title='Live App Preview']",
      () =>
        document.readyState === "complete" &&
        document.body?.innerText.includes("Olá") && [location.href, document.body.innerText],
    ),
  );
  assert.deepEqual(shown, [`http://localhost:${port}/`, "Olá do preview\n\nservido localmente"]);
  await page.screenshot("preview");
});

test("a project with a dev script waits for Iniciar in the preview, and says so", async (t) => {
  const home = new Home();
  home.write("app/package.json", '{ "scripts": { "dev": "vite" } }\n');
  home.write("app/index.html", "<!doctype html><title>App</title>");
  const app = await openFor(t, "velmora", home);
  const { page } = app;
  await page.restartWith({ kro_folder: `${home.path}/app`, kro_active_tab: "preview" });

  const hint = await page.until(() => document.querySelector("[data-testid=preview-dev-script-hint]")?.textContent);
  assert.equal(hint, 'O script dev deste projeto (npm run dev) só é executado quando você pressiona "Iniciar".');
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const badge = await page.evaluate(() => document.querySelector("[data-testid=devserver-status-badge]").textContent);
  assert.equal(badge, "Servidor Inativo");
  await page.screenshot("preview-dev-script");
});

test("the squad builder's export reaches the file the user chose", async (t) => {
  const app = await openFor(t, "velmora");
  const { page } = app;
  const folder = app.home.write("exportados/.keep", "").replace(/\/\.keep$/, "");
  await page.click("button[title='Personalizar Squads']");
  await page.until(() => !!document.querySelector("[role=dialog][data-testid=squad-builder]"));
  await page.screenshot("squad-builder");

  await page.click("button[title='Exportar todos os squads para JSON']");
  const dialog = await app.dialog();
  assert.equal(dialog.title, "Salvar arquivo");
  await run("xdotool", "key", "ctrl+a");
  await run("xdotool", "type", "--delay", "20", `${folder}/squads.json`);
  await waitFor("the dialog to close", async () => (await press("Return"), (await app.windows()).length === 1));

  await page.until(() => document.body.innerText.includes("Squads exportados em JSON!"));
  const exported = JSON.parse(readFileSync(`${folder}/squads.json`, "utf8"));
  const squads = await page.evaluate(() => JSON.parse(localStorage.getItem("kro_squads")));
  assert.deepEqual(exported, squads);
  assert.equal(Object.keys(exported)[0], "Caçador de Bugs");
  assert.equal(Object.keys(exported).length, 12);
});

test("an error toast leaves the squad builder's controls free, Salvar Squad above all", async (t) => {
  const { page } = await openFor(t, "velmora");
  await page.click("button[title='Personalizar Squads']");
  await page.until(() => !!document.querySelector("[data-testid=squad-builder]"));
  // With a few members the dialog is as tall as it gets, its footer near the window's bottom edge.
  for (let i = 0; i < 3; ++i) await page.click("[data-testid=squad-builder] button:has(svg.lucide-plus)");
  await page.click("[data-testid=squad-builder] footer button:last-child");
  assert.deepEqual(await controlsUnderToasts(page, "Preencha todos os campos obrigatórios"), []);
  await page.screenshot("squad-builder-error");
});

test("the history writes a run's report into that run's own folder, not the open project", async (t) => {
  const home = new Home();
  home.write("aberto/README.md", "");
  home.write("outro/README.md", "");
  const app = await openFor(t, "velmora", home);
  const { page } = app;
  const id = "squad-run-e2e00001";
  const other = `${home.path}/outro`;
  await page.invoke("create_squad_run", {
    id,
    briefing: "Corrigir o login\nsem quebrar o cadastro",
    squadName: "Caçador de Bugs",
    branchName: id,
    folder: other,
  });
  await page.invoke("record_squad_agent_run", {
    id: "t-1",
    squadRunId: id,
    role: "Corretor Cirúrgico",
    cost: 0.42,
    tokens: 12345,
    status: "completed",
  });
  await page.invoke("update_squad_run_status", { id, status: "completed", totalCost: 0.42, totalTokens: 12345 });
  await page.restartWith({ kro_folder: `${home.path}/aberto`, kro_active_tab: "history" });

  await page.until(() => document.body.innerText.includes("1 execução registrada"));
  assert.match(await text(page), /CAÇADOR DE BUGS\s+CONCLUÍDO/);
  await page.click("button[title='Salvar relatório Markdown diretamente no diretório do projeto']");
  await page.until(() => document.body.innerText.includes("Relatório salvo em squad-run-e2e00001-report.md!"));
  const report = readFileSync(`${other}/squad-run-e2e00001-report.md`, "utf8");
  assert.match(report, /Caçador de Bugs/);
  assert.match(report, /Corretor Cirúrgico/);
  assert.equal(existsSync(`${home.path}/aberto/squad-run-e2e00001-report.md`), false);

  await page.evaluate(() =>
    [...document.querySelectorAll("button")].find((button) => button.textContent.includes("Ver Agentes")).click(),
  );
  await page.until(() => document.body.innerText.includes("Detalhamento por Agente"));
  await page.screenshot("history");
});
