// The vis-network behind the graphify view: built once per graph, settled within a budget when the graph is large.
import { type RefObject, useEffect, useRef, useState } from "react";
import type { Network } from "vis-network/standalone";
import type { NetworkEdge, NetworkNode } from "./graphModel";
import { holdToBudget, LARGE_LAYOUT, stabilizationOptions } from "./layoutBudget";
import { loadVisNetwork } from "./visNetwork";

/** Beyond this many nodes the network settles within a budget. */
export const LARGE_GRAPH = 1000;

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

type Vis = Awaited<ReturnType<typeof loadVisNetwork>>;
type NetworkData = { nodes: NetworkNode[]; edges: NetworkEdge[] };
export type NodeSet = { update: (nodes: Partial<NetworkNode>[]) => void };

// The drawing options for a graph of this size.
function optionsFor(data: NetworkData, large: boolean) {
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
  return { ...options, physics, layout, edges: edgeStyle };
}

// Builds the network in the element and calls `settled` once its layout has come to rest.
function createNetwork(vis: Vis, element: HTMLElement, data: NetworkData, large: boolean, settled: () => void) {
  const nodes = new vis.DataSet<NetworkNode>(data.nodes);
  const edges = new vis.DataSet(data.edges);
  const created = new vis.Network(element, { nodes, edges }, optionsFor(data, large) as never);
  if (large) holdToBudget(created as never, LARGE_LAYOUT, () => performance.now(), settled);
  else
    created.once("stabilizationIterationsDone", () => {
      created.setOptions({ physics: { enabled: false } });
      settled();
    });
  return { created, nodes: nodes as never as NodeSet };
}

interface NetworkHandlers {
  byId: Map<string, NetworkNode>;
  onOpenFile: (path: string) => void;
  onReset: () => void;
  onSelect: (node: NetworkNode | null) => void;
}

export function useGraphifyNetwork(
  container: RefObject<HTMLDivElement | null>,
  data: NetworkData,
  skip: boolean,
  { byId, onOpenFile, onReset, onSelect }: NetworkHandlers,
) {
  const network = useRef<Network | null>(null);
  const nodeSet = useRef<NodeSet | null>(null);
  const [ready, setReady] = useState(false);
  const [settled, setSettled] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const large = data.nodes.length > LARGE_GRAPH;

  useEffect(() => {
    if (skip) return;
    let live = true;
    setReady(false);
    setSettled(false);
    setFailure(null);
    onReset();
    loadVisNetwork()
      .then((vis) => {
        if (!live || !container.current) return;
        const { created, nodes } = createNetwork(vis, container.current, data, large, () => {
          if (live) setSettled(true);
        });
        network.current = created;
        nodeSet.current = nodes;
        created.on("click", (params: { nodes: string[] }) => {
          onSelect(params.nodes.length > 0 ? (byId.get(params.nodes[0]) ?? null) : null);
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
  }, [container, data, byId, onOpenFile, onReset, onSelect, skip, large]);

  return { network, nodeSet, ready, settled, failure, large };
}
