import { expect, test, vi } from "vitest";

// jsdom has neither CSS.escape nor matchMedia, which Monaco's theme needs as soon as it starts.
vi.hoisted(() => {
  globalThis.CSS ??= { escape: (text: string) => text.replace(/[^\w-]/g, (c) => `\\${c}`) } as typeof CSS;
  window.matchMedia ??= (() => ({ matches: false, addEventListener() {}, removeEventListener() {} })) as never;
});
const { disposeModel, modelUri, monaco } = await import("./monacoSetup");

test("each path has a model of its own, and disposing one leaves the others", () => {
  const paths = ["/p/a.ts", "/p/a.tsx", "/p/x#1.ts", "/p/x#2.ts", "/p/what?.md", "src/a.ts"];
  for (const path of paths) monaco.editor.createModel(path, undefined, modelUri(path));
  expect(new Set(paths.map((path) => modelUri(path).toString())).size).toBe(paths.length);

  disposeModel("/p/a.ts");
  disposeModel("/p/x#1.ts");
  expect(monaco.editor.getModels().map((model) => model.getValue())).toEqual([
    "/p/a.tsx",
    "/p/x#2.ts",
    "/p/what?.md",
    "src/a.ts",
  ]);
  expect(monaco.editor.getModel(modelUri("/p/a.tsx"))?.getLanguageId()).toBe("typescript");
});
