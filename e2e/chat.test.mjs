import assert from "node:assert/strict";
import { test } from "node:test";
import { openView, strayLoads } from "./support/views.mjs";
import { focused, press } from "./support/windows.mjs";
import { run } from "./support/processes.mjs";

// Stands in for the agent's program: streams a Markdown answer in pieces.
const FAKE_CLAUDE = `#!/bin/bash
printf '## Plano\\n\\nO fluxo de busca, com a fórmula $e^{i\\\\pi} + 1 = 0$:\\n\\n'
sleep 0.2
printf '\\x60\\x60\\x60mermaid\\ngraph TD\\n  A[Pergunta] --> B{Índice}\\n  B --> C[Resposta]\\n'
printf '  C --> D["Figura <img src=x onerror=window.breached=3>"]\\n  click A call breach()\\n'
printf '  click B href "javascript:window.breached=4"\\n\\x60\\x60\\x60\\n\\n'
sleep 0.2
printf '<img src=x onerror="window.breached=1"> [docs](https://example.com/docs) [x](javascript:window.breached=2)\\n'
`;

test("the Redazir chat streams an answer with a diagram and a formula, and nothing in it runs", async (t) => {
  const { app } = await openView(t, "redazir", (home) => home.write(".local/bin/claude", FAKE_CLAUDE));
  const { page } = app;

  await page.until(() => !!document.querySelector("input[placeholder='Fale com o Redazir...']"));
  // What the diagram's click would call, were clicks bound.
  await page.evaluate(() => void (window.breach = () => (window.breached = 5)));
  await page.click("input[placeholder='Fale com o Redazir...']");
  await focused(app.window);
  await run("xdotool", "type", "--delay", "10", "Explique a busca do projeto");
  await press("Return");

  await page.until(() => document.querySelectorAll("[data-testid=chat-message]").length === 2);
  const answer = "[data-testid=chat-message][data-role=redazir]";
  await page.until((answer) => !!document.querySelector(`${answer} [data-testid=mermaid-diagram] svg`), answer);
  const drawn = await page.evaluate((answer) => {
    const bubble = document.querySelector(answer);
    const svg = bubble.querySelector("[data-testid=mermaid-diagram] svg");
    for (const node of svg.querySelectorAll(".node")) node.dispatchEvent(new MouseEvent("click", { bubbles: true }));
    const outside = (selector) => [...bubble.querySelectorAll(selector)].filter((element) => !svg.contains(element));
    return {
      heading: bubble.querySelector("h2")?.textContent,
      diagram: [...svg.querySelectorAll(".node")].map((node) => node.textContent.trim()),
      formula: !!bubble.querySelector(".katex .katex-html"),
      mathFont: document.fonts.check("16px KaTeX_Main"),
      links: outside("a").map((a) => [a.href, a.target, a.rel]),
      inert: outside("img, script, [onerror]").length === 0 && !("breached" in window),
      // The diagram's labels may keep harmless tags, never a handler or a script address.
      scripted: [...svg.querySelectorAll("*")]
        .flatMap((element) =>
          element.localName === "script" ? [{ name: "script", value: "" }] : [...element.attributes],
        )
        .filter(({ name, value }) => name === "script" || /^on/i.test(name) || /^\s*javascript:/i.test(value))
        .map(({ name, value }) => `${name}=${value}`),
    };
  }, answer);
  assert.deepEqual(drawn, {
    heading: "Plano",
    diagram: ["Pergunta", "Índice", "Resposta", "Figura"],
    formula: true,
    mathFont: true,
    links: [["https://example.com/docs", "_blank", "noopener noreferrer"]],
    inert: true,
    scripted: [],
  });
  assert.deepEqual(await strayLoads(page), { outside: [], refused: [] });
  await page.screenshot("redazir");
});
