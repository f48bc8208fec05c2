import assert from "node:assert/strict";
import { test } from "node:test";
import { openView, strayLoads } from "./support/views.mjs";
import { focused, press } from "./support/windows.mjs";
import { run } from "./support/processes.mjs";

// Stands in for the agent's program: streams a Markdown answer in pieces.
const FAKE_CLAUDE = `#!/bin/bash
printf '## Plano\\n\\nO fluxo de busca, com a fórmula $e^{i\\\\pi} + 1 = 0$:\\n\\n'
sleep 0.2
printf '\\x60\\x60\\x60mermaid\\ngraph TD\\n  A[Pergunta] --> B{Índice}\\n  B --> C[Resposta]\\n\\x60\\x60\\x60\\n\\n'
sleep 0.2
printf '<img src=x onerror="window.breached=1"> [docs](https://example.com/docs) [x](javascript:window.breached=2)\\n'
`;

test("the Redazir chat streams an answer with a diagram and a formula, and nothing in it runs", async (t) => {
  const { app } = await openView(t, "redazir", (home) => home.write(".local/bin/claude", FAKE_CLAUDE));
  const { page } = app;

  await page.until(() => !!document.querySelector("input[placeholder='Fale com o Redazir...']"));
  await page.click("input[placeholder='Fale com o Redazir...']");
  await focused(app.window);
  await run("xdotool", "type", "--delay", "10", "Explique a busca do projeto");
  await press("Return");

  await page.until(() => document.querySelectorAll("[data-testid=chat-message]").length === 2);
  const answer = "[data-testid=chat-message][data-role=redazir]";
  await page.until((answer) => !!document.querySelector(`${answer} [data-testid=mermaid-diagram] svg`), answer);
  const drawn = await page.evaluate((answer) => {
    const bubble = document.querySelector(answer);
    return {
      heading: bubble.querySelector("h2")?.textContent,
      diagram: [...bubble.querySelectorAll("[data-testid=mermaid-diagram] svg .node")].map((node) =>
        node.textContent.trim(),
      ),
      formula: !!bubble.querySelector(".katex .katex-html"),
      mathFont: document.fonts.check("16px KaTeX_Main"),
      links: [...bubble.querySelectorAll("a")].map((a) => [a.href, a.target, a.rel]),
      inert: !bubble.querySelector("img, script, [onerror]") && !("breached" in window),
    };
  }, answer);
  assert.deepEqual(drawn, {
    heading: "Plano",
    diagram: ["Pergunta", "Índice", "Resposta"],
    formula: true,
    mathFont: true,
    links: [["https://example.com/docs", "_blank", "noopener noreferrer"]],
    inert: true,
  });
  assert.deepEqual(await strayLoads(page), { outside: [], refused: [] });
  await page.screenshot("redazir");
});
