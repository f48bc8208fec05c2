import assert from "node:assert/strict";
import { test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { controlsUnderToasts, openView, strayLoads } from "./support/views.mjs";
import { run } from "./support/processes.mjs";
import { waitFor } from "./support/wait.mjs";
import { focused, press } from "./support/windows.mjs";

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

/** Asks for a commit in Rewind's native question and answers it with `text` (nothing: an empty answer). */
async function rewindWith(app, text) {
  // The driver cannot wait while the page waits for its dialog: the key press of a user starts it.
  await app.page.evaluate(() => document.querySelector("button[title='Restaurar Git para esta época']").focus());
  await focused(app.window);
  await press("Return");
  const dialog = await app.dialog();
  if (text) await run("xdotool", "type", "--delay", "10", text);
  // Once only: a second Return, should the first take a while, would reach the focused button and ask again.
  await press("Return");
  await waitFor("the question to close", async () => (await app.windows()).length === 1);
  return dialog;
}

test("Rewind asks for the commit in a native question, and moves the project there", async (t) => {
  let folder;
  const { app, home } = await openView(t, "redazir", (home) => {
    home.write(".local/bin/claude", "#!/bin/bash\necho ok\n");
    folder = home.repository("projeto", { ".gitignore": ".velmora/\n", "app.txt": "um\n" });
  });
  home.write("projeto/app.txt", "dois\n");
  home.git(folder, "commit", "-qam", "segundo");
  const [first, second] = [home.git(folder, "rev-parse", "HEAD~1"), home.git(folder, "rev-parse", "HEAD")];
  const { page } = app;

  await page.until(() => !!document.querySelector("input[placeholder='Fale com o Redazir...']"));
  await page.click("input[placeholder='Fale com o Redazir...']");
  await focused(app.window);
  await run("xdotool", "type", "--delay", "10", "Volte ao inicio");
  await press("Return");
  await page.until(() => document.querySelectorAll("[data-testid=chat-message]").length === 2);
  assert.equal(home.git(folder, "status", "--porcelain"), "");
  const toasts = () =>
    page.evaluate(() => [...document.querySelectorAll("[data-sonner-toast]")].map((toast) => toast.textContent));

  const question = await rewindWith(app, "");
  assert.equal(question.title, "Velmora KRO");
  await sleep(500);
  assert.equal(home.git(folder, "rev-parse", "HEAD"), second);
  assert.deepEqual(await toasts(), []);

  await rewindWith(app, "0123abc");
  // The error stands where it covers none of the chat's controls, the send button above all.
  assert.deepEqual(await controlsUnderToasts(page, "Falha no Rewind: "), []);
  assert.deepEqual(await toasts(), ["Falha no Rewind: Hash de commit inválido ou inexistente"]);
  await page.screenshot("redazir-rewind-error");
  assert.equal(home.git(folder, "rev-parse", "HEAD"), second);

  await rewindWith(app, first.slice(0, 7));
  await page.until(() => document.body.innerText.includes("Time Travel realizado! Workspace no passado."));
  assert.equal(home.git(folder, "rev-parse", "HEAD"), first);
});

// An answer with a table wider than its bubble and inline code.
const TABLE_CLAUDE = `#!/bin/bash
printf 'Use \\x60npm run build\\x60 antes.\\n\\n'
printf '| %s |\\n' "$(printf 'coluna_com_nome_longo_%s | ' 1 2 3 4 5 6 7 8)"
printf '|%s\\n' "$(printf -- '---|%.0s' 1 2 3 4 5 6 7 8 9)"
printf '| %s |\\n' "$(printf 'valor_%s | ' 1 2 3 4 5 6 7 8)"
`;

test("a wide table scrolls inside its answer, inline code reads as code, and the tab comes back at the end", async (t) => {
  const { app } = await openView(t, "redazir", (home) => home.write(".local/bin/claude", TABLE_CLAUDE));
  const { page } = app;
  // Answers that draw late, above the one that is typed now.
  const diagram = (n) =>
    `Fluxo ${n}:\n\n\`\`\`mermaid\ngraph TD\n  A${n}[Início] --> B${n}{Passo}\n  B${n} --> C${n}[Fim]\n\`\`\`\n`;
  for (let n = 1; n <= 4; ++n) {
    await page.invoke("save_chat_message", { role: "user", content: `Desenhe o fluxo ${n}` });
    await page.invoke("save_chat_message", { role: "redazir", content: diagram(n) });
  }
  // The chat reads the stored messages as it mounts.
  await page.click("button[title='Atalho: ⌘1']");
  await page.click("button[title='Atalho: ⌘M']");

  await page.until(() => !!document.querySelector("input[placeholder='Fale com o Redazir...']"));
  await page.click("input[placeholder='Fale com o Redazir...']");
  await focused(app.window);
  await run("xdotool", "type", "--delay", "10", "Mostre a tabela");
  await press("Return");
  const answer = "[data-testid=chat-message][data-role=redazir]:last-of-type";
  await page.until(() => document.querySelectorAll("[data-testid=chat-message]").length === 10);

  const drawn = await page.evaluate(() => {
    const bubble = [...document.querySelectorAll("[data-testid=chat-message][data-role=redazir]")].at(
      -1,
    ).lastElementChild;
    const table = bubble.querySelector("table");
    const scroller = table.parentElement;
    const [inside, box] = [bubble.getBoundingClientRect(), scroller.getBoundingClientRect()];
    const code = bubble.querySelector("p code");
    return {
      scrollsInside: scroller.scrollWidth > scroller.clientWidth && getComputedStyle(scroller).overflowX === "auto",
      withinBubble: box.left >= inside.left && box.right <= inside.right,
      tableWider: table.getBoundingClientRect().width > inside.width,
      code: code.textContent,
      marks: [getComputedStyle(code, "::before").content, getComputedStyle(code, "::after").content],
      monospace: getComputedStyle(code).fontFamily.includes("Mono"),
      text: bubble.querySelector("p").textContent,
    };
  }, answer);
  assert.deepEqual(drawn, {
    scrollsInside: true,
    withinBubble: true,
    tableWider: true,
    code: "npm run build",
    marks: ["none", "none"],
    monospace: true,
    text: "Use npm run build antes.",
  });

  // Back on the tab after another one, with every diagram drawn, the view is at its end.
  await page.click("button[title='Atalho: ⌘1']");
  await page.click("button[title='Atalho: ⌘M']");
  await page.until(() => document.querySelectorAll("[data-testid=mermaid-diagram] svg").length === 4);
  await sleep(1000);
  const shortOfEnd = await page.evaluate(() => {
    const list = document.querySelector("[data-testid=chat-messages]");
    return Math.round(list.scrollHeight - list.scrollTop - list.clientHeight);
  });
  assert.ok(shortOfEnd <= 1, `${shortOfEnd} px short of the end`);
  await page.screenshot("redazir-table");
});
