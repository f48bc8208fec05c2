import assert from "node:assert/strict";
import { test } from "node:test";
import { openView, strayLoads } from "./support/views.mjs";

/** A graph of two communities, one of them unnamed, with a node whose label is markup. */
const GRAPH = {
  nodes: [
    ...["main", "parser", "lexer", "tokens", "ast"].map((name, i) => ({
      id: `core.${name}`,
      label: name,
      source_file: `src/${name}.ts`,
      community: 0,
      community_name: "Núcleo",
    })),
    ...["render", "layout", "paint"].map((name) => ({
      id: `ui.${name}`,
      label: name,
      source_file: `ui/${name}.tsx`,
      community: 1,
    })),
    { id: "x", label: '<img src=x onerror="window.breached=1">', source_file: "src/x.ts" },
    { id: "x", label: "again" },
  ],
  links: [
    ["core.main", "core.parser"],
    ["core.parser", "core.lexer"],
    ["core.lexer", "core.tokens"],
    ["core.parser", "core.ast"],
    ["core.main", "ui.render"],
    ["ui.render", "ui.layout"],
    ["ui.layout", "ui.paint"],
    ["x", "core.main"],
  ].map(([source, target]) => ({ source, target, relation: "calls", weight: 1 })),
};

// Stands in for graphify: extract writes the graph, the other steps do nothing.
const FAKE_GRAPHIFY = `#!/bin/bash
if [ "$1" = extract ]; then
  mkdir -p graphify-out
  cat > graphify-out/graph.json <<'JSON'
${JSON.stringify(GRAPH)}
JSON
fi
`;

test("the graph view shows the tree, runs graphify and draws its graph", async (t) => {
  const { app } = await openView(t, "graph", (home) => {
    home.write(".local/bin/graphify", FAKE_GRAPHIFY);
    home.write("projeto/src/main.ts", "");
    home.write("projeto/README.md", "");
  });
  const { page } = app;

  // No graph yet: the folder's tree, directories first (the cockpit may have added some of its own).
  const labels = await page.until(() => {
    const labels = [...document.querySelectorAll(".react-flow__node")].map((node) => node.textContent);
    return labels.includes("📄 README.md") && labels;
  });
  assert.equal(labels[0], "📦 projeto");
  const kinds = labels.slice(1).map((label) => label.slice(0, 2));
  assert.deepEqual(
    kinds,
    kinds.toSorted((a, b) => Number(a === "📄") - Number(b === "📄")),
  );
  assert.ok(labels.includes("📁 src"), labels.join(", "));
  await page.until(
    () =>
      ![...document.querySelectorAll("div")].some((div) => div.textContent === "Mapeando grafo...") &&
      getComputedStyle(document.querySelector(".react-flow__node")).visibility === "visible",
  );
  await new Promise((resolve) => setTimeout(resolve, 500));
  await page.screenshot("graph-tree");

  await page.click("[data-testid=run-graphify-btn]");
  await page.until(
    () =>
      document.querySelector("[data-testid=graphify-network] footer")?.textContent ===
      "9 nodes · 8 edges · 3 communities",
  );
  await page.until(() => !!document.querySelector("[data-testid=graphify-canvas] canvas"));
  await page.until(
    () => ![...document.querySelectorAll("div")].some((div) => div.textContent === "Carregando Graphify..."),
  );
  assert.deepEqual(
    await page.evaluate(() =>
      [...document.querySelectorAll("[data-testid=graphify-network] label")].map((row) => row.textContent),
    ),
    ["Núcleo5", "Community 13", "Community -11"],
  );

  // Wait for the layout to settle before the picture.
  await new Promise((resolve) => setTimeout(resolve, 1500));
  assert.equal(await page.evaluate(() => "breached" in window), false);
  assert.deepEqual(await strayLoads(page), { outside: [], refused: [] });
  await page.screenshot("graph");
});

test("a wide folder's tree is fitted no smaller than its labels can be read", async (t) => {
  const { app } = await openView(t, "graph", (home) => {
    for (let n = 0; n < 26; n++) home.write(`projeto/arquivo-${String(n).padStart(2, "0")}.ts`, "");
  });
  const { page } = app;
  await page.until(() => document.querySelectorAll(".react-flow__node").length >= 27);
  await new Promise((resolve) => setTimeout(resolve, 500));
  const shown = await page.evaluate(() => {
    const label = [...document.querySelectorAll(".react-flow__node")].find((node) =>
      node.textContent.includes("arquivo-00"),
    );
    const fontSize = parseFloat(getComputedStyle(label).fontSize);
    return { fontSize, onScreen: (fontSize * label.getBoundingClientRect().height) / label.offsetHeight };
  });
  assert.ok(shown.onScreen >= 9.5, JSON.stringify(shown));
  await page.screenshot("graph-tree-wide");
});
