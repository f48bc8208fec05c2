// The "Grafo" tab: the project's semantic graph from graphify, or its file tree when there is no graph.
import { lazy, Suspense, useMemo, useState } from "react";
import { openDialog } from "../app/bridge";
import { highlightNodes, type TreeNode } from "./graphModel";
import {
  GraphBusyOverlay,
  GraphEmptyState,
  GraphErrorState,
  GraphLoadNotice,
  GraphToolbar,
  TreeFilter,
} from "./KnowledgeGraphParts";
import { useKnowledgeGraph } from "./useKnowledgeGraph";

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

export function KnowledgeGraph({ folder, onNodeClick, onSelectFolder }: KnowledgeGraphProps) {
  const view = useKnowledgeGraph(folder);
  const { mode, graph, canvas, selected, setSelected, error } = view;
  const [filter, setFilter] = useState("");

  const chooseFolder = async (title: string, onError: string) => {
    try {
      const chosen = await openDialog({ directory: true, title });
      if (typeof chosen === "string" && chosen) {
        onSelectFolder?.(chosen);
        view.setError(null);
      }
    } catch (failure) {
      console.error(onError, failure);
    }
  };

  const shown = useMemo(() => highlightNodes(canvas.nodes, canvas.edges, filter, selected), [canvas, filter, selected]);

  const onCanvasNode = (node: TreeNode) => {
    setSelected((current) => (current === node.id ? null : node.id));
    if (mode !== "tree") return;
    if (node.data.isDir) void view.toggleDirectory(node.id);
    else onNodeClick(node.data.sourceFile);
  };

  if (!folder) {
    const choose = () => void chooseFolder("Selecione a pasta do projeto", "Erro ao selecionar pasta:");
    return <GraphEmptyState onChoose={onSelectFolder && choose} />;
  }

  const chooseOther = () => void chooseFolder("Selecionar Diretório Raiz", "Falha ao abrir diálogo de seleção:");
  return (
    <div className="relative h-full w-full bg-pane" data-testid="knowledge-graph">
      <GraphToolbar
        folder={folder}
        mode={mode}
        nodeCount={canvas.nodes.length}
        busy={view.running || view.loading}
        running={view.running}
        onGraphify={() => (graph ? view.setMode("graphify") : void view.regenerate())}
        onTree={() => void view.switchToTree()}
        onRegenerate={() => void view.regenerate()}
      />
      {mode === "tree" && <TreeFilter filter={filter} matches={shown.matches} onFilter={setFilter} />}
      {view.graphNotice && !error && <GraphLoadNotice notice={view.graphNotice} />}
      {error ? (
        <GraphErrorState
          error={error}
          onRetry={() => view.setRetry((count) => count + 1)}
          onChoose={onSelectFolder && chooseOther}
        />
      ) : (
        <Suspense fallback={null}>
          {mode === "graphify" && graph ? (
            <GraphifyNetworkView
              key={folder}
              graph={graph}
              onOpenFile={onNodeClick}
              onShowTree={() => void view.switchToTree()}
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
      {(view.loading || view.running) && <GraphBusyOverlay running={view.running} />}
    </div>
  );
}

export default KnowledgeGraph;
