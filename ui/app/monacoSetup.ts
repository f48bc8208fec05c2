// Monaco from the application's own bundle: the editor, its languages and its workers, never a download.
import { loader } from "@monaco-editor/react";
import * as monaco from "monaco-editor";
import EditorWorker from "monaco-editor/editor/editor.worker?worker";
import CssWorker from "monaco-editor/language/css/css.worker?worker";
import HtmlWorker from "monaco-editor/language/html/html.worker?worker";
import JsonWorker from "monaco-editor/language/json/json.worker?worker";
import TsWorker from "monaco-editor/language/typescript/ts.worker?worker";

function workerFor(label: string): Worker {
  switch (label) {
    case "json":
      return new JsonWorker();
    case "css":
    case "scss":
    case "less":
      return new CssWorker();
    case "html":
    case "handlebars":
    case "razor":
      return new HtmlWorker();
    case "typescript":
    case "javascript":
      return new TsWorker();
    default:
      return new EditorWorker();
  }
}

self.MonacoEnvironment = { getWorker: (_workerId, label) => workerFor(label) };
// Anything that asks the loader for Monaco gets this instance instead of a script from the network.
loader.config({ monaco });

export { monaco };

/**
 * The model's address for a path. Built with the file scheme's own encoding, so that "#" or "?" in a name stay part
 * of the path and two files never share a model; a relative path (no project) gets a scheme of its own.
 */
export function modelUri(path: string): monaco.Uri {
  return path.startsWith("/") ? monaco.Uri.file(path) : monaco.Uri.from({ scheme: "relative", path: `/${path}` });
}

/** Disposes the model of exactly this path; a model of another path that merely contains it stays. */
export function disposeModel(path: string): void {
  try {
    monaco.editor.getModel(modelUri(path))?.dispose();
  } catch (error) {
    console.error("Erro ao liberar modelo Monaco:", error);
  }
}

export function disposeAllModels(): void {
  for (const model of monaco.editor.getModels()) model.dispose();
}
