// The side-by-side Monaco diff editor. It takes the copy of Monaco that ships with the application, set up once for
// the whole window (the React wrapper's loader would otherwise fetch Monaco from a CDN, which the content security
// policy refuses, and the editor would hang on its loading text).
import { DiffEditor } from "@monaco-editor/react";
import "../app/monacoSetup";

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
