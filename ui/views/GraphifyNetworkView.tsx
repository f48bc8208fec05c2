// The semantic graph of graphify-out/graph.json as a force-directed network.
import { useCallback, useMemo, useRef, useState } from "react";
import { GraphTooLarge, NetworkSidebar } from "./GraphifyNetworkParts";
import {
  communityList,
  type GraphifyGraph,
  MAX_NETWORK_NODES,
  type NetworkNode,
  networkData,
  searchNodes,
  uniqueNodes,
} from "./graphModel";
import { useGraphifyNetwork } from "./useGraphifyNetwork";

export interface GraphifyNetworkViewProps {
  graph: GraphifyGraph;
  onOpenFile: (path: string) => void;
  /** Offered instead of a network too large to draw. */
  onShowTree?: () => void;
}

export function GraphifyNetworkView({ graph, onOpenFile, onShowTree }: GraphifyNetworkViewProps) {
  const container = useRef<HTMLDivElement>(null);
  const [selected, setSelected] = useState<NetworkNode | null>(null);
  const [search, setSearch] = useState("");
  const [hidden, setHidden] = useState<Set<number>>(() => new Set());

  const data = useMemo(() => networkData(graph), [graph]);
  const communities = useMemo(() => communityList(uniqueNodes(graph.nodes)), [graph]);
  const byId = useMemo(() => new Map(data.nodes.map((node) => [node.id, node])), [data]);
  const tooLarge = data.nodes.length > MAX_NETWORK_NODES;
  const onReset = useCallback(() => {
    setSelected(null);
    setHidden(new Set());
  }, []);
  const handlers = { byId, onOpenFile, onReset, onSelect: setSelected };
  const { network, nodeSet, ready, settled, failure, large } = useGraphifyNetwork(container, data, tooLarge, handlers);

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

  if (tooLarge) return <GraphTooLarge nodeCount={data.nodes.length} onShowTree={onShowTree} />;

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
      <NetworkSidebar
        search={search}
        found={searchNodes(data.nodes, search)}
        onSearch={setSearch}
        onChoose={choose}
        communities={communities}
        hidden={hidden}
        onToggle={toggleCommunity}
        selected={selected}
        nodeCount={data.nodes.length}
        edgeCount={data.edges.length}
      />
    </div>
  );
}
