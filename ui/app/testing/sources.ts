// The interface's own sources as text, for the tests that read how its modules import each other.

/** Every source of the interface but the tests, by its path from ui/. */
export const SOURCES: Record<string, string> = Object.fromEntries(
  Object.entries(
    import.meta.glob<string>(
      ["../../{app,squads,cockpit,views,office,shell}/**/*.{ts,tsx}", "!../../**/*.test.{ts,tsx}"],
      {
        query: "?raw",
        import: "default",
        eager: true,
      },
    ),
    // Vite writes each path from this folder.
  ).map(([path, source]) => [fromUi(path), source]),
);

function fromUi(path: string): string {
  const parts = ["app", "testing"];
  for (const part of path.split("/")) {
    if (part === "..") parts.pop();
    else if (part !== ".") parts.push(part);
  }
  return parts.join("/");
}

/** Specifiers of the imports that load with the module: static imports and re-exports, not `import type`. */
export function eagerImports(source: string): string[] {
  return imports(source, false);
}

/** Specifiers of every import, re-export and dynamic import(), types included. */
export function allImports(source: string): string[] {
  return imports(source, true);
}

function imports(source: string, all: boolean): string[] {
  const code = source.replace(/\/\*[\s\S]*?\*\//g, "").replace(/^\s*\/\/.*$/gm, "");
  const found: string[] = [];
  const statement = /^\s*(import|export)\s+(type\s+)?([^;]*?\sfrom\s+)?["']([^"']+)["']/gm;
  for (const [, keyword, typeOnly, clause, specifier] of code.matchAll(statement)) {
    if (typeOnly && !all) continue;
    if (keyword === "export" && !clause) continue;
    found.push(specifier);
  }
  if (all) for (const [, specifier] of code.matchAll(/\bimport\(\s*["']([^"']+)["']\s*\)/g)) found.push(specifier);
  return found;
}

/** The source that a relative specifier names, as a path from ui/. */
export function resolveLocal(from: string, specifier: string): string | null {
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
