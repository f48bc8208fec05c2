// The graphify view's notice for a graph too large to draw, and its side panel: search, node info, communities.
import { type CommunityEntry, communityColor, MAX_NETWORK_NODES, type NetworkNode } from "./graphModel";

export function GraphTooLarge({ nodeCount, onShowTree }: { nodeCount: number; onShowTree?: () => void }) {
  return (
    <div
      className="flex h-full flex-col items-center justify-center gap-3 p-6 text-center text-sm text-slate-300"
      data-testid="graph-too-large"
    >
      <p className="font-semibold text-white">Grafo grande demais para desenhar</p>
      <p className="max-w-md text-xs text-slate-400">
        O grafo tem {nodeCount} nós; a janela desenha no máximo {MAX_NETWORK_NODES}.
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

interface NodeSearchProps {
  search: string;
  found: NetworkNode[];
  onSearch: (search: string) => void;
  onChoose: (node: NetworkNode) => void;
}

function NodeSearch({ search, found, onSearch, onChoose }: NodeSearchProps) {
  return (
    <div>
      <input
        value={search}
        onChange={(event) => onSearch(event.target.value)}
        placeholder="Search nodes..."
        className="w-full rounded border border-slate-700 bg-card px-2 py-1 text-white outline-none focus:border-purple-500"
      />
      {found.length > 0 && (
        <div className="mt-1 flex flex-col">
          {found.map((node) => (
            <button
              type="button"
              key={node.id}
              onClick={() => onChoose(node)}
              className="truncate rounded px-1 py-0.5 text-left font-mono text-slate-300 hover:bg-slate-800"
            >
              {node.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

function NodeInfo({ selected }: { selected: NetworkNode | null }) {
  return (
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
  );
}

interface CommunityListProps {
  communities: CommunityEntry[];
  hidden: Set<number>;
  onToggle: (community: number) => void;
}

function CommunityList({ communities, hidden, onToggle }: CommunityListProps) {
  return (
    <section>
      <h3 className="mb-1 font-semibold uppercase tracking-wide text-slate-400">Communities</h3>
      {communities.map((entry) => (
        <label key={entry.community} className="flex items-center gap-1.5 py-0.5">
          <input type="checkbox" checked={!hidden.has(entry.community)} onChange={() => onToggle(entry.community)} />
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
  );
}

type NetworkSidebarProps = NodeSearchProps &
  CommunityListProps & { selected: NetworkNode | null; nodeCount: number; edgeCount: number };

export function NetworkSidebar(props: NetworkSidebarProps) {
  const { communities, hidden, onToggle, selected, nodeCount, edgeCount } = props;
  return (
    <aside className="flex w-64 shrink-0 flex-col gap-3 overflow-y-auto border-l border-slate-800 bg-bar p-3 text-xs">
      <NodeSearch search={props.search} found={props.found} onSearch={props.onSearch} onChoose={props.onChoose} />
      <NodeInfo selected={selected} />
      <CommunityList communities={communities} hidden={hidden} onToggle={onToggle} />
      <footer className="mt-auto font-mono text-[10px] text-slate-500">
        {nodeCount} nodes · {edgeCount} edges · {communities.length} communities
      </footer>
    </aside>
  );
}
