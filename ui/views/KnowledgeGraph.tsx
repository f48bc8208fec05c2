// The "Grafo" tab: the project's semantic graph from graphify, or its file tree when there is no graph.
import { FolderTree, Network as NetworkIcon, RefreshCw } from "lucide-react";
import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { invoke, openDialog } from "../app/bridge";
import { toast } from "../app/components/toast";
import { type FileTreeNode, folderName, rootArgument } from "./editorPaths";
import {
  cloneTree,
  findDirectory,
  type GraphifyGraph,
  highlightNodes,
  layoutFileTree,
  type TreeNode,
} from "./graphModel";
import type { Edge } from "@xyflow/react";

export { layoutFileTree } from "./graphModel";

const FileTreeCanvas = lazy(() => import("./FileTreeCanvas"));
const GraphifyNetworkView = lazy(() =>
  import("./GraphifyNetworkView").then((module) => ({ default: module.GraphifyNetworkView })),
);

export interface KnowledgeGraphProps {
  folder: string;
  onNodeClick: (path: string) => void;
  onSelectFolder?: (folder: string) => void;
}

type Mode = "graphify" | "tree";

const hasNodes = (graph: unknown): graph is GraphifyGraph =>
  !!graph && typeof graph === "object" && Array.isArray((graph as GraphifyGraph).nodes);

function treeRoot(folder: string, children: FileTreeNode[]): FileTreeNode {
  return { name: folderName(folder) || folder, path: folder, is_dir: true, children };
}

export function KnowledgeGraph({ folder, onNodeClick, onSelectFolder }: KnowledgeGraphProps) {
  const [mode, setMode] = useState<Mode>("graphify");
  const [graph, setGraph] = useState<GraphifyGraph | null>(null);
  const [tree, setTree] = useState<FileTreeNode | null>(null);
  const [canvas, setCanvas] = useState<{ nodes: TreeNode[]; edges: Edge[] }>({ nodes: [], edges: [] });
  const [filter, setFilter] = useState("");
  const [selected, setSelected] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // Why the folder's graph could not be loaded, such as a graph file too big to draw; the tree is shown instead.
  const [graphNotice, setGraphNotice] = useState<string | null>(null);
  const [retry, setRetry] = useState(0);
  const request = useRef(0);
  const folderRef = useRef(folder);
  folderRef.current = folder;

  const readLevel = useCallback(
    async (path: string) => (await invoke("read_dir", { path, ...rootArgument(folder), depth: 1 })) ?? [],
    [folder],
  );

  const showTree = useCallback((root: FileTreeNode) => {
    setTree(root);
    setCanvas(layoutFileTree(root));
  }, []);

  // Loading: only the latest request applies its results.
  useEffect(() => {
    const number = ++request.current;
    const latest = () => number === request.current;
    setSelected(null);
    if (!folder) {
      setCanvas({ nodes: [], edges: [] });
      setGraph(null);
      setTree(null);
      setError(null);
      setLoading(false);
      return;
    }
    setLoading(true);
    setError(null);
    setGraphNotice(null);
    void (async () => {
      try {
        let loaded: unknown = null;
        try {
          loaded = await invoke("get_graphify_graph", { folder });
        } catch (failure) {
          console.warn("get_graphify_graph:", failure);
          if (latest()) setGraphNotice(String(failure));
        }
        if (!latest()) return;
        if (hasNodes(loaded) && loaded.nodes.length > 0) {
          setGraph(loaded);
          setMode("graphify");
          return;
        }
        setGraph(null);
        try {
          const entries = await readLevel(folder);
          if (!latest()) return;
          showTree(treeRoot(folder, entries));
          setMode("tree");
        } catch (failure) {
          if (!latest()) return;
          console.error("KnowledgeGraph read error:", failure);
          setError(String(failure));
          setCanvas({ nodes: [], edges: [] });
          setTree(null);
          setGraph(null);
        }
      } finally {
        if (latest()) setLoading(false);
      }
    })();
  }, [folder, retry, readLevel, showTree]);

  const toggleDirectory = async (path: string) => {
    if (!tree) return;
    const copy = cloneTree(tree);
    const directory = findDirectory(copy, path);
    if (!directory) return;
    if (directory.children && directory.children.length > 0) {
      directory.children = [];
      showTree(copy);
      return;
    }
    const forFolder = folder;
    try {
      const entries = await readLevel(path);
      if (folderRef.current !== forFolder) return;
      directory.children = entries;
      showTree(copy);
    } catch (failure) {
      console.error("KnowledgeGraph toggleDirectory error:", failure);
    }
  };

  const switchToTree = async () => {
    if (tree) {
      setMode("tree");
      setCanvas(layoutFileTree(tree));
      return;
    }
    const forFolder = folder;
    setLoading(true);
    try {
      const entries = await readLevel(folder);
      if (folderRef.current !== forFolder) return;
      showTree(treeRoot(folder, entries));
      setMode("tree");
    } catch (failure) {
      console.error("Erro ao carregar árvore:", failure);
    } finally {
      setLoading(false);
    }
  };

  const regenerate = async () => {
    if (!folder || running) return;
    const forFolder = folder;
    setRunning(true);
    toast.loading("Executando Graphify AST extract & cluster...", { id: "graphify-run" });
    try {
      const result = await invoke("run_graphify", { folder });
      toast.success(result?.message || "Grafo semântico gerado com sucesso!", { id: "graphify-run" });
      const loaded = await invoke("get_graphify_graph", { folder });
      if (folderRef.current === forFolder && hasNodes(loaded)) {
        setGraph(loaded);
        setMode("graphify");
        setGraphNotice(null);
      }
    } catch (failure) {
      toast.error(`Erro ao gerar grafo Graphify: ${String(failure)}`, { id: "graphify-run" });
    } finally {
      setRunning(false);
    }
  };

  const chooseFolder = async (title: string, onError: string) => {
    try {
      const chosen = await openDialog({ directory: true, title });
      if (typeof chosen === "string" && chosen) {
        onSelectFolder?.(chosen);
        setError(null);
      }
    } catch (failure) {
      console.error(onError, failure);
    }
  };

  const shown = useMemo(() => highlightNodes(canvas.nodes, canvas.edges, filter, selected), [canvas, filter, selected]);

  const onCanvasNode = (node: TreeNode) => {
    setSelected((current) => (current === node.id ? null : node.id));
    if (mode !== "tree") return;
    if (node.data.isDir) void toggleDirectory(node.id);
    else onNodeClick(node.data.sourceFile);
  };

  if (!folder) {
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
        {onSelectFolder && (
          <button
            type="button"
            data-testid="graph-open-folder-btn"
            onClick={() => void chooseFolder("Selecione a pasta do projeto", "Erro ao selecionar pasta:")}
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

  return (
    <div className="relative h-full w-full bg-pane" data-testid="knowledge-graph">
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
            onClick={() => (graph ? setMode("graphify") : void regenerate())}
          >
            Graphify AST
          </button>
          <button
            type="button"
            data-testid="mode-tree-btn"
            className={modeButton(mode === "tree")}
            onClick={() => void switchToTree()}
          >
            Árvore
          </button>
        </div>
        {mode === "tree" && <span className="font-mono text-slate-500">| {canvas.nodes.length} nós</span>}
        <button
          type="button"
          data-testid="run-graphify-btn"
          title="Extrair / Atualizar AST com Graphify"
          disabled={running || loading}
          onClick={() => void regenerate()}
          className="flex items-center gap-1 rounded bg-card px-2 py-1 hover:bg-slate-700 disabled:opacity-50"
        >
          <RefreshCw size={12} className={running ? "animate-spin" : ""} /> Graphify
        </button>
      </div>

      {mode === "tree" && (
        <div className="absolute right-3 top-3 z-10 flex items-center gap-1.5 rounded-lg border border-slate-800 bg-bar/95 px-2 py-1.5 text-xs shadow">
          <span>🔍</span>
          <input
            value={filter}
            onChange={(event) => setFilter(event.target.value)}
            placeholder="Filtrar arquivos..."
            className="w-40 bg-transparent text-white outline-none"
          />
          {filter !== "" && (
            <>
              <span className="font-mono text-slate-400">
                {shown.matches} {shown.matches === 1 ? "nó" : "nós"}
              </span>
              <button type="button" onClick={() => setFilter("")} className="text-slate-400 hover:text-white">
                ✕
              </button>
            </>
          )}
        </div>
      )}

      {graphNotice && !error && (
        <p
          className="absolute left-3 top-14 z-10 max-w-md rounded-lg border border-amber-700/60 bg-bar/95 px-2 py-1.5 text-xs text-amber-300 shadow"
          data-testid="graph-load-notice"
        >
          Grafo não carregado: {graphNotice}
        </p>
      )}

      {error ? (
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
              onClick={() => setRetry((count) => count + 1)}
              className="rounded bg-card px-3 py-1.5 hover:bg-slate-700"
            >
              Tentar Novamente
            </button>
            {onSelectFolder && (
              <button
                type="button"
                onClick={() => void chooseFolder("Selecionar Diretório Raiz", "Falha ao abrir diálogo de seleção:")}
                className="rounded bg-purple-600 px-3 py-1.5 text-white hover:bg-purple-500"
              >
                Selecionar Outro Diretório
              </button>
            )}
          </div>
        </div>
      ) : (
        <Suspense fallback={null}>
          {mode === "graphify" && graph ? (
            <GraphifyNetworkView
              key={folder}
              graph={graph}
              onOpenFile={onNodeClick}
              onShowTree={() => void switchToTree()}
            />
          ) : (
            <FileTreeCanvas
              key={`${folder}-${mode}`}
              nodes={shown.nodes}
              edges={canvas.edges}
              onNodeClick={onCanvasNode}
              onPaneClick={() => setSelected(null)}
            />
          )}
        </Suspense>
      )}

      {(loading || running) && (
        <div className="pointer-events-none absolute inset-0 z-20 flex items-center justify-center bg-pane/50">
          <div className="flex items-center gap-2 rounded-lg border border-slate-800 bg-bar px-4 py-2 text-xs text-slate-300">
            <RefreshCw size={14} className="animate-spin text-purple-400" />
            {running ? "Extraindo AST com Graphify..." : "Mapeando grafo..."}
          </div>
        </div>
      )}
    </div>
  );
}

export default KnowledgeGraph;
