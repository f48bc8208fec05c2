// The floating panel of the workspace's full-text search (Ctrl+P).

import { Fragment, type Dispatch, type ReactNode, type SetStateAction } from "react";
import { useApp } from "../app/AppContext";
import { invoke } from "../app/bridge";
import type { SearchHit } from "../app/commands";

export type { SearchHit } from "../app/commands";

/** A snippet as text, with only its <b> marks made bold: a file's content never becomes markup. */
export function renderSnippet(snippet: string): ReactNode[] {
  let bold = false;
  const parts: ReactNode[] = [];
  snippet.split(/(<\/?b>)/).forEach((piece, index) => {
    if (piece === "<b>") bold = true;
    else if (piece === "</b>") bold = false;
    else if (piece)
      parts.push(
        bold ? (
          <b key={index} className="text-white">
            {piece}
          </b>
        ) : (
          <Fragment key={index}>{piece}</Fragment>
        ),
      );
  });
  return parts;
}

/** Opens a file of a hit in the editor, at its line when the hit has one. */
export function useOpenInEditor(onClose: () => void) {
  const { setPinnedFiles, setSelectedFile, setSelectedLine, setActiveTab } = useApp(
    "setPinnedFiles",
    "setSelectedFile",
    "setSelectedLine",
    "setActiveTab",
  );
  return (path: string, line?: number) => {
    setPinnedFiles((pinned) => (pinned.includes(path) ? pinned : [...pinned, path]));
    setSelectedFile(path);
    if (line !== undefined && line >= 1) setSelectedLine({ path, line });
    setActiveTab("editor");
    onClose();
  };
}

export const card =
  "fixed left-1/2 top-16 z-50 flex -translate-x-1/2 flex-col overflow-hidden rounded-xl border border-slate-700 bg-bar shadow-2xl";
export const field =
  "h-9 min-w-0 flex-1 rounded-md border border-slate-700 bg-card px-3 text-sm text-white outline-none placeholder:text-slate-500 focus:border-cyan-500";
/** A search panel's field: it takes the focus, and Enter searches. */
export function QueryField({
  query,
  setQuery,
  onEnter,
  placeholder,
}: {
  query: string;
  setQuery: (query: string) => void;
  onEnter: () => Promise<void>;
  placeholder: string;
}) {
  return (
    <input
      autoFocus
      value={query}
      onChange={(event) => setQuery(event.target.value)}
      onKeyDown={(event) => event.key === "Enter" && void onEnter()}
      placeholder={placeholder}
      className={field}
    />
  );
}

export const closeButton = "h-8 w-8 shrink-0 rounded-md text-slate-400 hover:bg-slate-700 hover:text-white";

export interface WorkspaceSearchPanelProps {
  folder: string;
  query: string;
  setQuery: Dispatch<SetStateAction<string>>;
  hits: SearchHit[];
  setHits: Dispatch<SetStateAction<SearchHit[]>>;
  onClose: () => void;
}

export function WorkspaceSearchPanel({ folder, query, setQuery, hits, setHits, onClose }: WorkspaceSearchPanelProps) {
  const open = useOpenInEditor(onClose);
  const search = async () => {
    try {
      const found = await invoke("search_workspace", { query, ...(folder ? { folder } : {}) });
      setHits(found ?? []);
    } catch (error) {
      console.error("search_workspace failed:", error);
    }
  };
  return (
    <div className={`${card} max-h-[400px] w-[600px] max-w-[calc(100vw-2rem)]`} data-testid="workspace-search-panel">
      <div className="flex items-center gap-2 border-b border-slate-800 p-2">
        <QueryField query={query} setQuery={setQuery} onEnter={search} placeholder="Buscar no workspace (Ctrl+P)..." />
        <button type="button" className={closeButton} onClick={onClose} aria-label="Fechar busca">
          ✕
        </button>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto">
        {hits.map((hit, index) => (
          <button
            key={`${hit.path}-${index}`}
            type="button"
            onClick={() => open(hit.path)}
            className="block w-full border-b border-slate-800/60 px-3 py-2 text-left hover:bg-slate-800"
          >
            <div className="truncate font-mono text-xs font-bold text-blue-400">{hit.path}</div>
            <div className="truncate text-xs text-slate-400">{renderSnippet(hit.snippet)}</div>
          </button>
        ))}
        {hits.length === 0 && query !== "" && (
          <div className="p-4 text-center text-xs text-slate-500">Nenhum resultado</div>
        )}
      </div>
    </div>
  );
}
