// The side-by-side Monaco diff editor, with the copy of Monaco that ships with the application: the loader of the
// React wrapper would otherwise fetch Monaco from a CDN, which the content security policy refuses.
import { DiffEditor, loader } from "@monaco-editor/react";
import * as monaco from "monaco-editor";
import EditorWorker from "monaco-editor/esm/vs/editor/editor.worker?worker";
import CssWorker from "monaco-editor/esm/vs/language/css/css.worker?worker";
import HtmlWorker from "monaco-editor/esm/vs/language/html/html.worker?worker";
import JsonWorker from "monaco-editor/esm/vs/language/json/json.worker?worker";
import TsWorker from "monaco-editor/esm/vs/language/typescript/ts.worker?worker";

const environment = globalThis as typeof globalThis & { MonacoEnvironment?: monaco.Environment };
environment.MonacoEnvironment ??= {
  getWorker(_id: string, label: string) {
    if (label === "json") return new JsonWorker();
    if (label === "css" || label === "scss" || label === "less") return new CssWorker();
    if (label === "html" || label === "handlebars" || label === "razor") return new HtmlWorker();
    if (label === "typescript" || label === "javascript") return new TsWorker();
    return new EditorWorker();
  },
};
loader.config({ monaco });

export interface MonacoDiffViewProps {
  original: string;
  modified: string;
  language: string;
}

export default function MonacoDiffView({ original, modified, language }: MonacoDiffViewProps) {
  return (
    <DiffEditor
      height="100%"
      original={original}
      modified={modified}
      language={language}
      theme="vs-dark"
      loading={<p className="p-4 text-xs text-slate-400">Carregando Monaco Diff Editor...</p>}
      options={{
        readOnly: true,
        originalEditable: false,
        renderSideBySide: true,
        minimap: { enabled: false },
        automaticLayout: true,
        scrollBeyondLastLine: false,
        fontSize: 12,
        lineNumbersMinChars: 3,
      }}
    />
  );
}
