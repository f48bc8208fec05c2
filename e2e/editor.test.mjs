import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import { run } from "./support/processes.mjs";
import { openView, strayLoads } from "./support/views.mjs";
import { focused, press } from "./support/windows.mjs";

test("the code editor opens, edits and saves a file, with Monaco's workers running as workers", async (t) => {
  const { app, home } = await openView(t, "editor", (home) => {
    home.write("projeto/src/main.ts", "export function soma(a: number, b: number) {\n  return a + b;\n}\n");
    home.write("projeto/package.json", '{ "name": "projeto" }\n');
  });
  const { page } = app;

  // Every worker the page starts, and whether it ever answered: Monaco falls back to the page's own thread, silently,
  // when a worker cannot be started.
  await page.evaluate(() => {
    window.workers = [];
    const PageWorker = window.Worker;
    window.Worker = class extends PageWorker {
      constructor(...args) {
        super(...args);
        const record = { url: new URL(args[0], location.href).href, answered: false };
        workers.push(record);
        this.addEventListener("message", () => (record.answered = true));
      }
    };
  });

  await page.until(() => !!document.querySelector("[data-testid=explorer-dir-src]"));
  await page.click("[data-testid=explorer-dir-src]");
  await page.until(() => !!document.querySelector("[data-testid='explorer-file-main.ts']"));
  await page.click("[data-testid='explorer-file-main.ts']");
  // Monaco draws blanks as no-break spaces.
  await page.until(() =>
    document.querySelector(".monaco-editor .view-lines")?.textContent.includes("return\u00a0a\u00a0+\u00a0b"),
  );

  await page.click(".monaco-editor .view-lines");
  await focused(app.window);
  await press("ctrl+End");
  await run("xdotool", "type", "--delay", "20", "// editado");
  await page.until(() => !!document.querySelector("[title=Modificado]"));
  await press("ctrl+s");
  await page.until(() => [...document.querySelectorAll("span")].some((span) => span.textContent === "Salvo"));
  assert.equal(
    readFileSync(`${home.path}/projeto/src/main.ts`, "utf8"),
    "export function soma(a: number, b: number) {\n  return a + b;\n}\n// editado",
  );

  // The TypeScript service answers from its worker: a wrong call is marked in the editor.
  await press("Return");
  await run("xdotool", "type", "--delay", "20", "soma(1);");
  await page.until(() => !!document.querySelector(".monaco-editor .squiggly-error"));
  const workers = await page.until(() => {
    const answered = workers.filter((worker) => worker.answered);
    return answered.some(({ url }) => /\/assets\/ts\.worker-[\w-]+\.js$/.test(url)) && answered.map(({ url }) => url);
  });
  assert.ok(
    workers.every((url) => url.startsWith("app://main/assets/")),
    workers.join(", "),
  );

  // The icon font came from the bundle too.
  assert.equal(await page.evaluate(() => document.fonts.check("16px codicon")), true);
  assert.deepEqual(await strayLoads(page), { outside: [], refused: [] });
  await page.screenshot("editor");

  // Workers come from the bundle only: one from a blob address is refused.
  const refused = await page.evaluate(
    () =>
      new Promise((resolve) => {
        document.addEventListener("securitypolicyviolation", (event) => resolve(event.effectiveDirective));
        try {
          new Worker(URL.createObjectURL(new Blob(["postMessage(1)"], { type: "text/javascript" })));
        } catch (error) {
          resolve(String(error));
        }
      }),
  );
  assert.match(refused, /^((worker|script)-src|SecurityError)/);
});

test("a grep hit opens its file at its line", async (t) => {
  const lines = Array.from({ length: 140 }, (_, i) => (i === 78 ? "const alvo = 79;" : `// linha ${i + 1}`));
  const { app } = await openView(t, "editor", (home) => home.write("projeto/src/longo.ts", lines.join("\n")));
  const { page } = app;
  await page.until(() => !!document.querySelector("[data-testid=editor-file-explorer]"));

  await focused(app.window);
  await press("ctrl+shift+f");
  await page.until(() => !!document.querySelector("[data-testid=grep-search-panel] input"));
  await run("xdotool", "type", "--delay", "20", "alvo");
  await press("Return");
  await page.until(() => document.querySelector("[data-testid=grep-search-panel]")?.textContent.includes("Linha 79"));
  await page.click("[data-testid=grep-hit]");

  // The cursor is on the hit's line, which is in view; the top of the file is not.
  const shown = await page.until(() => {
    const active = document.querySelector(".monaco-editor .line-numbers.active-line-number")?.textContent;
    const numbers = [...document.querySelectorAll(".monaco-editor .line-numbers")].map((line) =>
      Number(line.textContent),
    );
    return active === "79" && numbers.includes(79) && { numbers };
  });
  assert.ok(!shown.numbers.includes(1), `line 1 is in view: ${shown.numbers.join(", ")}`);
  await page.screenshot("editor-grep");
});
