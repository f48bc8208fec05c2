// The "Grafo" tab's bars, notices and states, drawn over or instead of the canvas.
import { FolderTree, Network as NetworkIcon, RefreshCw } from "lucide-react";
import { folderName } from "./editorPaths";
import type { GraphMode } from "./useKnowledgeGraph";

export function GraphEmptyState({ onChoose }: { onChoose?: () => void }) {
  return (
    <div
      className="flex h-full flex-col items-center justify-center gap-3 bg-pane p-6 text-center"
      data-testid="graph-empty-state"
    >
      <NetworkIcon size={40} className="text-purple-400" />
      <h2 className="text-base font-semibold text-white">Nenhum Projeto Selecionado</h2>
      <p className="max-w-md text-xs text-slate-400">
        Selecione uma pasta para visualizar o Grafo Semântico de Conhecimento (Graphify AST) com símbolos, chamadas e
        dependências.
      </p>
      {onChoose && (
        <button
          type="button"
          data-testid="graph-open-folder-btn"
          onClick={onChoose}
          className="rounded bg-purple-600 px-3 py-1.5 text-xs text-white hover:bg-purple-500"
        >
          Selecionar Pasta...
        </button>
      )}
    </div>
  );
}

const modeButton = (active: boolean) =>
  `flex items-center gap-1 rounded px-2 py-1 ${active ? "bg-purple-600 text-white" : "text-slate-400 hover:bg-slate-800"}`;

interface GraphToolbarProps {
  folder: string;
  mode: GraphMode;
  nodeCount: number;
  busy: boolean;
  running: boolean;
  onGraphify: () => void;
  onTree: () => void;
  onRegenerate: () => void;
}

export function GraphToolbar({ folder, mode, nodeCount, busy, running, ...on }: GraphToolbarProps) {
  return (
    <div className="absolute left-3 top-3 z-10 flex items-center gap-2 rounded-lg border border-slate-800 bg-bar/95 px-2 py-1.5 text-xs text-slate-300 shadow">
      {mode === "graphify" ? (
        <NetworkIcon size={14} className="text-purple-400" />
      ) : (
        <FolderTree size={14} className="text-purple-400" />
      )}
      <span className="max-w-[12rem] truncate font-semibold" title={folder}>
        {folderName(folder) || folder}
      </span>
      <div className="flex gap-1">
        <button
          type="button"
          data-testid="mode-graphify-btn"
          className={modeButton(mode === "graphify")}
          onClick={on.onGraphify}
        >
          Graphify AST
        </button>
        <button type="button" data-testid="mode-tree-btn" className={modeButton(mode === "tree")} onClick={on.onTree}>
          Árvore
        </button>
      </div>
      {mode === "tree" && <span className="font-mono text-slate-500">| {nodeCount} nós</span>}
      <button
        type="button"
        data-testid="run-graphify-btn"
        title="Extrair / Atualizar AST com Graphify"
        disabled={busy}
        onClick={on.onRegenerate}
        className="flex items-center gap-1 rounded bg-card px-2 py-1 hover:bg-slate-700 disabled:opacity-50"
      >
        <RefreshCw size={12} className={running ? "animate-spin" : ""} /> Graphify
      </button>
    </div>
  );
}

interface TreeFilterProps {
  filter: string;
  matches: number;
  onFilter: (filter: string) => void;
}

export function TreeFilter({ filter, matches, onFilter }: TreeFilterProps) {
  return (
    <div className="absolute right-3 top-3 z-10 flex items-center gap-1.5 rounded-lg border border-slate-800 bg-bar/95 px-2 py-1.5 text-xs shadow">
      <span>🔍</span>
      <input
        value={filter}
        onChange={(event) => onFilter(event.target.value)}
        placeholder="Filtrar arquivos..."
        className="w-40 bg-transparent text-white outline-none"
      />
      {filter !== "" && (
        <>
          <span className="font-mono text-slate-400">
            {matches} {matches === 1 ? "nó" : "nós"}
          </span>
          <button type="button" onClick={() => onFilter("")} className="text-slate-400 hover:text-white">
            ✕
          </button>
        </>
      )}
    </div>
  );
}

export function GraphLoadNotice({ notice }: { notice: string }) {
  return (
    <p
      className="absolute left-3 top-14 z-10 max-w-md rounded-lg border border-amber-700/60 bg-bar/95 px-2 py-1.5 text-xs text-amber-300 shadow"
      data-testid="graph-load-notice"
    >
      Grafo não carregado: {notice}
    </p>
  );
}

interface GraphErrorStateProps {
  error: string;
  onRetry: () => void;
  onChoose?: () => void;
}

export function GraphErrorState({ error, onRetry, onChoose }: GraphErrorStateProps) {
  return (
    <div
      className="flex h-full flex-col items-center justify-center gap-3 p-6 text-center"
      data-testid="graph-error-state"
    >
      <h2 className="text-base font-semibold text-rose-400">Falha ao Ler Diretório</h2>
      <p className="max-w-md break-all font-mono text-xs text-slate-400">{error}</p>
      <div className="flex gap-2 text-xs">
        <button
          type="button"
          data-testid="graph-retry-btn"
          onClick={onRetry}
          className="rounded bg-card px-3 py-1.5 hover:bg-slate-700"
        >
          Tentar Novamente
        </button>
        {onChoose && (
          <button
            type="button"
            onClick={onChoose}
            className="rounded bg-purple-600 px-3 py-1.5 text-white hover:bg-purple-500"
          >
            Selecionar Outro Diretório
          </button>
        )}
      </div>
    </div>
  );
}

export function GraphBusyOverlay({ running }: { running: boolean }) {
  return (
    <div className="pointer-events-none absolute inset-0 z-20 flex items-center justify-center bg-pane/50">
      <div className="flex items-center gap-2 rounded-lg border border-slate-800 bg-bar px-4 py-2 text-xs text-slate-300">
        <RefreshCw size={14} className="animate-spin text-purple-400" />
        {running ? "Extraindo AST com Graphify..." : "Mapeando grafo..."}
      </div>
    </div>
  );
}
