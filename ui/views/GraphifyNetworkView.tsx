// The semantic graph of graphify-out/graph.json as a force-directed network.
import { useEffect, useMemo, useRef, useState } from "react";
import type { Network } from "vis-network/standalone";
import {
  communityColor,
  communityList,
  type GraphifyGraph,
  MAX_NETWORK_NODES,
  type NetworkNode,
  networkData,
  searchNodes,
  uniqueNodes,
} from "./graphModel";
import { holdToBudget, LARGE_LAYOUT, stabilizationOptions } from "./layoutBudget";
import { loadVisNetwork } from "./visNetwork";

export interface GraphifyNetworkViewProps {
  graph: GraphifyGraph;
  onOpenFile: (path: string) => void;
  /** Offered instead of a network too large to draw. */
  onShowTree?: () => void;
}

/** Beyond this many nodes the network settles within a budget. */
const LARGE_GRAPH = 1000;

const options = {
  physics: {
    enabled: true,
    solver: "forceAtlas2Based",
    forceAtlas2Based: {
      gravitationalConstant: -60,
      centralGravity: 0.005,
      springLength: 120,
      springConstant: 0.08,
      damping: 0.4,
      avoidOverlap: 0.8,
    },
    stabilization: { enabled: true, iterations: 200, fit: true, updateInterval: 10 },
  },
  interaction: {
    hover: true,
    tooltipDelay: 100,
    hideEdgesOnDrag: true,
    navigationButtons: false,
    keyboard: false,
  },
  nodes: { shape: "dot", borderWidth: 1.5 },
  edges: { smooth: { enabled: true, type: "continuous", roundness: 0.2 }, selectionWidth: 3 },
};

export function GraphifyNetworkView({ graph, onOpenFile, onShowTree }: GraphifyNetworkViewProps) {
  const container = useRef<HTMLDivElement>(null);
  const network = useRef<Network | null>(null);
  const nodeSet = useRef<{ update: (nodes: Partial<NetworkNode>[]) => void } | null>(null);
  const [ready, setReady] = useState(false);
  const [settled, setSettled] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const [selected, setSelected] = useState<NetworkNode | null>(null);
  const [search, setSearch] = useState("");
  const [hidden, setHidden] = useState<Set<number>>(() => new Set());

  const data = useMemo(() => networkData(graph), [graph]);
  const communities = useMemo(() => communityList(uniqueNodes(graph.nodes)), [graph]);
  const byId = useMemo(() => new Map(data.nodes.map((node) => [node.id, node])), [data]);
  const tooLarge = data.nodes.length > MAX_NETWORK_NODES;
  const large = data.nodes.length > LARGE_GRAPH;

  useEffect(() => {
    if (tooLarge) return;
    let live = true;
    setReady(false);
    setSettled(false);
    setFailure(null);
    setSelected(null);
    setHidden(new Set());
    loadVisNetwork()
      .then(({ Network, DataSet }) => {
        if (!live || !container.current) return;
        const nodes = new DataSet<NetworkNode>(data.nodes);
        const edges = new DataSet(data.edges);
        // The initial layout's clustering pass alone takes seconds on thousands of nodes, in one piece.
        const layout = { improvedLayout: data.nodes.length <= 300 };
        // A large graph settles out of sight within a budget, one iteration a batch so that the page keeps drawing;
        // moving in view, each frame would hold a physics step and a drawing of every node.
        const physics = large
          ? {
              ...options.physics,
              // A coarser Barnes-Hut approximation halves an iteration's cost on thousands of nodes.
              forceAtlas2Based: { ...options.physics.forceAtlas2Based, theta: 1 },
              stabilization: stabilizationOptions(LARGE_LAYOUT),
            }
          : options.physics;
        // Straight edges draw faster than curved ones, which counts with thousands of them.
        const edgeStyle = large ? { ...options.edges, smooth: false } : options.edges;
        const created = new Network(container.current, { nodes, edges }, {
          ...options,
          physics,
          layout,
          edges: edgeStyle,
        } as never);
        const settled = () => {
          if (live) setSettled(true);
        };
        if (large) holdToBudget(created as never, LARGE_LAYOUT, () => performance.now(), settled);
        else
          created.once("stabilizationIterationsDone", () => {
            created.setOptions({ physics: { enabled: false } });
            settled();
          });
        network.current = created;
        nodeSet.current = nodes as never;
        created.on("click", (params: { nodes: string[] }) => {
          setSelected(params.nodes.length > 0 ? (byId.get(params.nodes[0]) ?? null) : null);
        });
        created.on("doubleClick", (params: { nodes: string[] }) => {
          const node = params.nodes.length > 0 ? byId.get(params.nodes[0]) : undefined;
          if (node?.sourceFile) onOpenFile(node.sourceFile);
        });
        setReady(true);
      })
      .catch((error) => {
        console.error("vis-network:", error);
        if (live) setFailure(String(error instanceof Error ? error.message : error));
      });
    return () => {
      live = false;
      network.current?.destroy();
      network.current = null;
      nodeSet.current = null;
    };
  }, [data, byId, onOpenFile, tooLarge, large]);

  const toggleCommunity = (community: number) => {
    const next = new Set(hidden);
    if (next.has(community)) next.delete(community);
    else next.add(community);
    setHidden(next);
    const changed = data.nodes.filter((node) => node.community === community);
    nodeSet.current?.update(changed.map((node) => ({ id: node.id, hidden: next.has(community) })));
  };

  const choose = (node: NetworkNode) => {
    network.current?.focus(node.id, { scale: 1.4, animation: true });
    network.current?.selectNodes([node.id]);
    setSelected(node);
  };

  if (tooLarge) {
    return (
      <div
        className="flex h-full flex-col items-center justify-center gap-3 p-6 text-center text-sm text-slate-300"
        data-testid="graph-too-large"
      >
        <p className="font-semibold text-white">Grafo grande demais para desenhar</p>
        <p className="max-w-md text-xs text-slate-400">
          O grafo tem {data.nodes.length} nós; a janela desenha no máximo {MAX_NETWORK_NODES}.
        </p>
        {onShowTree && (
          <button
            type="button"
            onClick={onShowTree}
            className="rounded bg-purple-600 px-3 py-1.5 text-xs text-white hover:bg-purple-500"
          >
            Ver Árvore de Arquivos
          </button>
        )}
      </div>
    );
  }

  const found = searchNodes(data.nodes, search);
  return (
    <div className="flex h-full w-full" data-testid="graphify-network">
      <div className="relative min-w-0 flex-1 bg-pane">
        <div
          ref={container}
          className="h-full w-full"
          data-testid="graphify-canvas"
          data-settled={settled ? "true" : undefined}
        />
        {/* A large graph shows nothing until it has settled out of sight. */}
        {(!ready || (large && !settled)) && (
          <div className="absolute inset-0 flex items-center justify-center text-xs text-slate-400">
            {failure ? (
              <span className="text-rose-400" data-testid="graphify-network-error">
                Falha ao desenhar o grafo: {failure}
              </span>
            ) : (
              "Carregando Graphify..."
            )}
          </div>
        )}
      </div>
      <aside className="flex w-64 shrink-0 flex-col gap-3 overflow-y-auto border-l border-slate-800 bg-bar p-3 text-xs">
        <div>
          <input
            value={search}
            onChange={(event) => setSearch(event.target.value)}
            placeholder="Search nodes..."
            className="w-full rounded border border-slate-700 bg-card px-2 py-1 text-white outline-none focus:border-purple-500"
          />
          {found.length > 0 && (
            <div className="mt-1 flex flex-col">
              {found.map((node) => (
                <button
                  type="button"
                  key={node.id}
                  onClick={() => choose(node)}
                  className="truncate rounded px-1 py-0.5 text-left font-mono text-slate-300 hover:bg-slate-800"
                >
                  {node.label}
                </button>
              ))}
            </div>
          )}
        </div>
        <section>
          <h3 className="mb-1 font-semibold uppercase tracking-wide text-slate-400">Node Info</h3>
          {selected ? (
            <div className="space-y-0.5 break-all" data-testid="graphify-node-info">
              <div className="font-mono text-white">{selected.label}</div>
              <div>Community: {selected.communityName || selected.community}</div>
              <div>Source: {selected.sourceFile || "-"}</div>
            </div>
          ) : (
            <p className="text-slate-500">Click a node to inspect it</p>
          )}
        </section>
        <section>
          <h3 className="mb-1 font-semibold uppercase tracking-wide text-slate-400">Communities</h3>
          {communities.map((entry) => (
            <label key={entry.community} className="flex items-center gap-1.5 py-0.5">
              <input
                type="checkbox"
                checked={!hidden.has(entry.community)}
                onChange={() => toggleCommunity(entry.community)}
              />
              <span
                className="h-2.5 w-2.5 shrink-0 rounded-full"
                data-testid={`community-swatch-${entry.community}`}
                style={{ background: communityColor(entry.community) }}
              />
              <span className="flex-1 truncate">{entry.name}</span>
              <span className="font-mono text-slate-500">{entry.count}</span>
            </label>
          ))}
        </section>
        <footer className="mt-auto font-mono text-[10px] text-slate-500">
          {data.nodes.length} nodes · {data.edges.length} edges · {communities.length} communities
        </footer>
      </aside>
    </div>
  );
}
