// Start-up must not pay for later views: the page's first script may reach the heavy libraries only through
// dynamic import(), so that each loads with the first view that needs it.
import { expect, test } from "vitest";

/** Every source of the interface, by its path from ui/. */
const SOURCES = Object.fromEntries(
  Object.entries(
    import.meta.glob<string>(["../{app,squads,cockpit,views,office}/**/*.{ts,tsx}", "!../**/*.test.{ts,tsx}"], {
      query: "?raw",
      import: "default",
      eager: true,
    }),
    // Vite writes the paths of this folder's files from here.
  ).map(([path, source]) => [path.startsWith("./") ? `app/${path.slice(2)}` : path.slice(3), source]),
);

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

/** Specifiers of the imports that load with the module: static imports and re-exports, not `import type`. */
function eagerImports(source: string): string[] {
  const code = source.replace(/\/\*[\s\S]*?\*\//g, "").replace(/^\s*\/\/.*$/gm, "");
  const found: string[] = [];
  const statement = /^\s*(import|export)\s+(type\s+)?([^;]*?\sfrom\s+)?["']([^"']+)["']/gm;
  for (const [, keyword, typeOnly, clause, specifier] of code.matchAll(statement)) {
    if (typeOnly) continue;
    if (keyword === "export" && !clause) continue;
    found.push(specifier);
  }
  return found;
}

/** The source that a relative specifier names, as a path from ui/. */
function resolveLocal(from: string, specifier: string): string | null {
  const parts = from.split("/").slice(0, -1);
  for (const part of specifier.split("/")) {
    if (part === "..") parts.pop();
    else if (part !== ".") parts.push(part);
  }
  const base = parts.join("/");
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, `${base}/index.ts`, `${base}/index.tsx`]) {
    if (candidate in SOURCES) return candidate;
  }
  return null;
}

test("the start-up page imports no heavy library and no lazy view eagerly", () => {
  const entry = "app/main.tsx";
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
