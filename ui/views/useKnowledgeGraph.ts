// The "Grafo" tab's data: the folder's graphify graph or, without one, its file tree drawn level by level.
import type { Edge } from "@xyflow/react";
import { useCallback, useEffect, useRef, useState } from "react";
import { invoke } from "../app/bridge";
import { toast } from "../app/components/toast";
import { type FileTreeNode, folderName, rootArgument } from "./editorPaths";
import { cloneTree, findDirectory, type GraphifyGraph, layoutFileTree, type TreeNode } from "./graphModel";

export type GraphMode = "graphify" | "tree";
export type TreeCanvas = { nodes: TreeNode[]; edges: Edge[] };

const hasNodes = (graph: unknown): graph is GraphifyGraph =>
  !!graph && typeof graph === "object" && Array.isArray((graph as GraphifyGraph).nodes);

function treeRoot(folder: string, children: FileTreeNode[]): FileTreeNode {
  return { name: folderName(folder) || folder, path: folder, is_dir: true, children };
}

type ReadLevel = (path: string) => Promise<FileTreeNode[]>;

// What a load writes back; `latest` tells whether the load is still the newest one.
interface LoadTarget {
  latest: () => boolean;
  setGraph: (graph: GraphifyGraph | null) => void;
  setMode: (mode: GraphMode) => void;
  setGraphNotice: (notice: string | null) => void;
  showTree: (root: FileTreeNode) => void;
  fail: (failure: unknown) => void;
}

async function readGraph(folder: string, target: LoadTarget): Promise<unknown> {
  try {
    return await invoke("get_graphify_graph", { folder });
  } catch (failure) {
    console.warn("get_graphify_graph:", failure);
    if (target.latest()) target.setGraphNotice(String(failure));
    return null;
  }
}

// Shows the folder's graph when it has nodes, else the first level of its file tree.
async function loadFolder(folder: string, readLevel: ReadLevel, target: LoadTarget) {
  const loaded = await readGraph(folder, target);
  if (!target.latest()) return;
  if (hasNodes(loaded) && loaded.nodes.length > 0) {
    target.setGraph(loaded);
    target.setMode("graphify");
    return;
  }
  target.setGraph(null);
  try {
    const entries = await readLevel(folder);
    if (!target.latest()) return;
    target.showTree(treeRoot(folder, entries));
    target.setMode("tree");
  } catch (failure) {
    if (!target.latest()) return;
    console.error("KnowledgeGraph read error:", failure);
    target.fail(failure);
  }
}

function useGraphData(folder: string) {
  const [mode, setMode] = useState<GraphMode>("graphify");
  const [graph, setGraph] = useState<GraphifyGraph | null>(null);
  const [tree, setTree] = useState<FileTreeNode | null>(null);
  const [canvas, setCanvas] = useState<TreeCanvas>({ nodes: [], edges: [] });
  const [selected, setSelected] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // Why the folder's graph could not be loaded, such as a graph file too big to draw; the tree is shown instead.
  const [graphNotice, setGraphNotice] = useState<string | null>(null);
  const [retry, setRetry] = useState(0);
  const request = useRef(0);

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
    const fail = (failure: unknown) => {
      setError(String(failure));
      setCanvas({ nodes: [], edges: [] });
      setTree(null);
      setGraph(null);
    };
    const target = { latest, setGraph, setMode, setGraphNotice, showTree, fail };
    void loadFolder(folder, readLevel, target).finally(() => {
      if (latest()) setLoading(false);
    });
  }, [folder, retry, readLevel, showTree]);

  const shown = { mode, graph, tree, canvas, selected, loading, error, graphNotice };
  const setters = { setMode, setGraph, setCanvas, setSelected, setLoading, setError, setGraphNotice, setRetry };
  return { ...shown, ...setters, readLevel, showTree };
}

type GraphData = ReturnType<typeof useGraphData>;

function useTreeActions(folder: string, data: GraphData, folderRef: { current: string }) {
  const { tree, readLevel, showTree, setMode, setCanvas, setLoading } = data;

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

  return { toggleDirectory, switchToTree };
}

function useRegenerate(folder: string, data: GraphData, folderRef: { current: string }) {
  const [running, setRunning] = useState(false);
  const { setGraph, setMode, setGraphNotice } = data;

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

  return { running, regenerate };
}

export function useKnowledgeGraph(folder: string) {
  const folderRef = useRef(folder);
  folderRef.current = folder;
  const data = useGraphData(folder);
  const actions = useTreeActions(folder, data, folderRef);
  const { running, regenerate } = useRegenerate(folder, data, folderRef);
  return { ...data, ...actions, running, regenerate };
}
