// The floating panel of grep over the workspace's files (Ctrl+Shift+F).

import type { Dispatch, SetStateAction } from "react";
import { invoke } from "../app/bridge";
import type { GrepMatch } from "../app/commands";
import { toast } from "../app/components/toast";
import { card, closeButton, QueryField, useOpenInEditor } from "./WorkspaceSearchPanel";

export type { GrepMatch } from "../app/commands";

export interface GrepSearchPanelProps {
  folder: string;
  query: string;
  setQuery: Dispatch<SetStateAction<string>>;
  caseSensitive: boolean;
  setCaseSensitive: Dispatch<SetStateAction<boolean>>;
  hits: GrepMatch[];
  setHits: Dispatch<SetStateAction<GrepMatch[]>>;
  running: boolean;
  setRunning: Dispatch<SetStateAction<boolean>>;
  onClose: () => void;
}

export function GrepSearchPanel(props: GrepSearchPanelProps) {
  const { folder, query, setQuery, caseSensitive, setCaseSensitive, hits, setHits, running, setRunning, onClose } =
    props;
  const open = useOpenInEditor(onClose);
  const search = async () => {
    const trimmed = query.trim();
    if (!trimmed) return;
    setRunning(true);
    try {
      const found = await invoke("search_workspace_grep", {
        folder: folder || ".",
        query: trimmed,
        caseSensitive,
      });
      setHits(found ?? []);
    } catch (error) {
      toast.error(`Erro ao executar busca grep: ${String(error)}`);
    } finally {
      setRunning(false);
    }
  };
  return (
    <div className={`${card} max-h-[500px] w-[700px] max-w-[calc(100vw-2rem)]`} data-testid="grep-search-panel">
      <div className="flex items-center gap-2 border-b border-slate-800 p-2">
        <QueryField
          query={query}
          setQuery={setQuery}
          onEnter={search}
          placeholder="Busca global grep no código (Ctrl+Shift+F)..."
        />
        <label className="flex shrink-0 items-center gap-1 text-xs text-slate-400">
          <input type="checkbox" checked={caseSensitive} onChange={(event) => setCaseSensitive(event.target.checked)} />
          Aa (Case Sensitive)
        </label>
        <button
          type="button"
          disabled={running}
          onClick={() => void search()}
          className="h-8 shrink-0 rounded-md bg-cyan-600 px-3 text-xs font-medium text-white hover:bg-cyan-500 disabled:opacity-50"
        >
          {running ? "Buscando..." : "Buscar"}
        </button>
        <button type="button" className={closeButton} onClick={onClose} aria-label="Fechar grep">
          ✕
        </button>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto">
        {hits.map((hit, index) => (
          <button
            key={`${hit.file}:${hit.line_number}:${index}`}
            type="button"
            onClick={() => open(hit.file, hit.line_number)}
            data-testid="grep-hit"
            className="block w-full border-b border-slate-800/60 px-3 py-2 text-left hover:bg-slate-800"
          >
            <div className="flex items-center gap-2">
              <span className="truncate font-mono text-xs font-bold text-cyan-400">{hit.file}</span>
              <span className="shrink-0 rounded bg-slate-800 px-1.5 font-mono text-[10px] text-slate-400">
                Linha {hit.line_number}
              </span>
            </div>
            <div className="truncate font-mono text-xs text-slate-300">{hit.line_text}</div>
          </button>
        ))}
        {hits.length === 0 && query.trim() !== "" && !running && (
          <div className="p-4 text-center text-xs text-slate-500">Nenhum resultado encontrado para "{query}"</div>
        )}
      </div>
    </div>
  );
}
