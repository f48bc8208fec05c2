// Monaco, loaded with the first file the editor shows, in a chunk of its own; its models can be dropped only once it
// has loaded.
import { lazy } from "react";

let monacoModule: typeof import("./MonacoPane") | null = null;

export const MonacoPane = lazy(() =>
  import("./MonacoPane").then((module) => {
    monacoModule = module;
    return { default: module.MonacoPane };
  }),
);

export function disposeModel(path: string): void {
  monacoModule?.disposeModel(path);
}

export function disposeAllModels(): void {
  monacoModule?.disposeAllModels();
}
