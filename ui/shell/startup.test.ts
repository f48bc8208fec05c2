// Start-up must not pay for later views: the page's first script may reach the heavy libraries only through
// dynamic import(), so that each loads with the first view that needs it.
import { expect, test } from "vitest";
import { eagerImports, resolveLocal, SOURCES } from "../app/testing/sources";

const HEAVY = [
  /^monaco-editor/,
  /^@monaco-editor\//,
  /^mermaid/,
  /^@mermaid-js\//,
  /^katex/,
  /^rehype-katex/,
  /^elkjs/,
  /^@xyflow\//,
  /^vis-network/,
  /^vis-data/,
  /^@xterm\//,
];
const LAZY_FOLDERS = ["office/"];

test("the start-up page imports no heavy library and no lazy view eagerly", () => {
  const entry = "shell/main.tsx";
  const chains = new Map<string, string[]>([[entry, [entry]]]);
  const queue = [entry];
  const faults: string[] = [];
  while (queue.length) {
    const file = queue.shift()!;
    const chain = chains.get(file)!;
    for (const specifier of eagerImports(SOURCES[file])) {
      if (specifier.startsWith(".")) {
        const target = resolveLocal(file, specifier);
        if (!target || chains.has(target)) continue;
        const next = [...chain, target];
        if (LAZY_FOLDERS.some((folder) => target.startsWith(folder))) faults.push(next.join(" → "));
        chains.set(target, next);
        queue.push(target);
      } else if (HEAVY.some((pattern) => pattern.test(specifier))) {
        faults.push([...chain, specifier].join(" → "));
      }
    }
  }
  expect(faults).toEqual([]);
  expect(chains.size).toBeGreaterThan(5);
});
