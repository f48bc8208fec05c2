// Pure parts of the knowledge-graph view: the semantic graph's styling and the file tree's layout.
import type { Edge, Node } from "@xyflow/react";
import type { FileTreeNode } from "./editorPaths";

export interface GraphifyNode {
  id: string;
  label: string;
  file_type?: string | null;
  source_file?: string | null;
  source_location?: string | null;
  community?: number | null;
  community_name?: string | null;
}

export interface GraphifyEdge {
  source: string;
  target: string;
  relation?: string | null;
  confidence?: string | null;
  weight?: number | null;
}

export interface GraphifyGraph {
  nodes: GraphifyNode[];
  edges?: GraphifyEdge[] | null;
  links?: GraphifyEdge[] | null;
}

/** More nodes than this are not drawn as a network: the window would freeze while it settles. */
export const MAX_NETWORK_NODES = 5000;

export const communityPalette = [
  "#4E79A7",
  "#F28E2B",
  "#E15759",
  "#76B7B2",
  "#59A14F",
  "#EDC948",
  "#B07AA1",
  "#FF9DA7",
  "#9C755F",
  "#BAB0AC",
  "#86BCB6",
  "#D4A6C8",
];

/** A node without a community belongs to -1, in its nodes' colour and the legend's alike. */
export function communityOf(node: GraphifyNode): number {
  return typeof node.community === "number" && Number.isFinite(node.community) ? node.community : -1;
}

export function communityColor(community: number): string {
  return communityPalette[Math.abs(community) % communityPalette.length];
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

export function nodeSize(degree: number): number {
  return clamp(4 + 0.65 * degree, 4, 22);
}

export function edgeWidth(weight: number | null | undefined): number {
  return clamp(typeof weight === "number" && weight !== 0 && Number.isFinite(weight) ? weight : 1, 0.4, 2.5);
}

export function graphEdges(graph: GraphifyGraph): GraphifyEdge[] {
  if (Array.isArray(graph.edges)) return graph.edges;
  return Array.isArray(graph.links) ? graph.links : [];
}

/** Nodes with a text id, the first of each id kept: a repeated id would make the network refuse the whole graph. */
export function uniqueNodes(nodes: GraphifyNode[]): GraphifyNode[] {
  const seen = new Set<string>();
  return nodes.filter((node) => {
    if (!node || typeof node.id !== "string" || seen.has(node.id)) return false;
    seen.add(node.id);
    return true;
  });
}

export interface CommunityEntry {
  community: number;
  name: string;
  count: number;
}

/** One entry per community, named by its first node, largest first; ties keep the order of first appearance. */
export function communityList(nodes: GraphifyNode[]): CommunityEntry[] {
  const entries = new Map<number, CommunityEntry>();
  for (const node of nodes) {
    const community = communityOf(node);
    const entry = entries.get(community);
    if (entry) entry.count += 1;
    else entries.set(community, { community, name: node.community_name || `Community ${community}`, count: 1 });
  }
  return [...entries.values()].sort((a, b) => b.count - a.count);
}

export interface NetworkNode {
  id: string;
  label: string;
  /** Plain text: the network shows a text title as text, never as markup. */
  title: string;
  color: string;
  size: number;
  font: { face: string; size: number; color: string };
  sourceFile: string;
  community: number;
  communityName: string;
  hidden?: boolean;
}

export interface NetworkEdge {
  id: number;
  from: string;
  to: string;
  title: string;
  width: number;
  color: { color: string; opacity: number };
  arrows: { to: { enabled: true; scaleFactor: number } };
}

export function networkData(graph: GraphifyGraph): { nodes: NetworkNode[]; edges: NetworkEdge[] } {
  const edges = graphEdges(graph);
  const degree = new Map<string, number>();
  const bump = (id: unknown) => typeof id === "string" && degree.set(id, (degree.get(id) ?? 0) + 1);
  for (const edge of edges) {
    bump(edge.source);
    bump(edge.target);
  }
  const nodes = uniqueNodes(graph.nodes).map((node): NetworkNode => {
    const community = communityOf(node);
    const label = String(node.label ?? node.id);
    return {
      id: node.id,
      label,
      title: `${label}\n${node.source_file ?? ""}`,
      color: communityColor(community),
      size: nodeSize(degree.get(node.id) ?? 0),
      font: { face: "monospace", size: 11, color: "#d7dae0" },
      sourceFile: node.source_file ?? "",
      community,
      communityName: node.community_name ?? "",
    };
  });
  return {
    nodes,
    edges: edges.map((edge, index) => ({
      id: index,
      from: edge.source,
      to: edge.target,
      title: edge.relation || "references",
      width: edgeWidth(edge.weight),
      color: { color: "#526078", opacity: 0.42 },
      arrows: { to: { enabled: true, scaleFactor: 0.35 } },
    })),
  };
}

/** The first 20 nodes whose label holds the text, ignoring case; none for a blank text. */
export function searchNodes<T extends { label: string }>(nodes: T[], text: string): T[] {
  const needle = text.trim().toLowerCase();
  if (!needle) return [];
  const found: T[] = [];
  for (const node of nodes) {
    if (node.label.toLowerCase().includes(needle)) found.push(node);
    if (found.length === 20) break;
  }
  return found;
}

// The file tree.

export interface TreeNodeData extends Record<string, unknown> {
  label: string;
  isDir: boolean;
  expanded: boolean;
  sourceFile: string;
  baseBorder: string;
}

export type TreeNode = Node<TreeNodeData>;

const ROW = 50;
const COLUMN = 240;

const nodeStyles = {
  root: { background: "#1f2937", color: "#f3f4f6", border: "1px solid #4f46e5" },
  dir: { background: "#161b22", color: "#e3b341", border: "1px solid #d29922" },
  file: { background: "#0d1117", color: "#58a6ff", border: "1px solid #30363d" },
};

/** A horizontal tidy tree: depth grows to the right (240 px a level), leaves stack downwards 50 px apart. */
export function layoutFileTree(root: FileTreeNode): { nodes: TreeNode[]; edges: Edge[] } {
  const nodes: TreeNode[] = [];
  const edges: Edge[] = [];
  let row = 0;

  const visit = (entry: FileTreeNode, depth: number, parent: string | null): number => {
    const children = entry.is_dir && entry.children ? entry.children : [];
    const expanded = entry.is_dir && children.length > 0;
    const index = nodes.length;
    nodes.push(null as unknown as TreeNode);
    if (parent !== null) {
      edges.push({
        id: `e-${parent}->${entry.path}`,
        source: parent,
        target: entry.path,
        type: "smoothstep",
        style: { stroke: "#30363d", strokeWidth: 1.5 },
      });
    }
    let y: number;
    if (expanded) {
      const sorted = [...children].sort((a, b) =>
        a.is_dir !== b.is_dir ? (a.is_dir ? -1 : 1) : a.name.localeCompare(b.name),
      );
      const positions = sorted.map((child) => visit(child, depth + 1, entry.path));
      y = (positions[0] + positions[positions.length - 1]) / 2;
    } else {
      y = row;
      row += ROW;
    }
    const kind = parent === null ? "root" : entry.is_dir ? "dir" : "file";
    const icon = parent === null ? "📦 " : entry.is_dir ? (expanded ? "📂 " : "📁 ") : "📄 ";
    nodes[index] = {
      id: entry.path,
      position: { x: depth * COLUMN, y },
      data: {
        label: icon + entry.name,
        isDir: entry.is_dir,
        expanded,
        sourceFile: entry.path,
        baseBorder: nodeStyles[kind].border,
      },
      targetPosition: "left" as Node["targetPosition"],
      sourcePosition: "right" as Node["sourcePosition"],
      style: {
        ...nodeStyles[kind],
        fontFamily: "monospace",
        fontSize: 12,
        whiteSpace: "nowrap",
        borderRadius: 6,
        padding: "6px 12px",
        width: "auto",
      },
    };
    return y;
  };

  visit(root, 0, null);
  return { nodes, edges };
}

/** Whether a canvas node matches the filter: its label, id or source file holds the trimmed, lower-cased text. */
export function matchesFilter(node: TreeNode, filter: string): boolean {
  const needle = filter.trim().toLowerCase();
  if (!needle) return true;
  return [node.data.label, node.id, node.data.sourceFile].some((text) => text.toLowerCase().includes(needle));
}

/** The canvas nodes as shown: dimmed outside the filter and the selection's neighbourhood, highlighted on a match. */
export function highlightNodes(
  nodes: TreeNode[],
  edges: Edge[],
  filter: string,
  selected: string | null,
): { nodes: TreeNode[]; matches: number } {
  const neighbours = new Set<string>();
  if (selected) {
    for (const edge of edges) {
      if (edge.source === selected) neighbours.add(edge.target);
      if (edge.target === selected) neighbours.add(edge.source);
    }
  }
  const filtering = filter.trim() !== "";
  let matches = 0;
  const shown = nodes.map((node) => {
    const match = matchesFilter(node, filter);
    if (match) matches += 1;
    const inFocus = !selected || node.id === selected || neighbours.has(node.id);
    let border = node.data.baseBorder;
    let boxShadow = "none";
    if (node.id === selected) {
      border = "2px solid #38bdf8";
      boxShadow = "0 0 16px rgba(56, 189, 248, 0.6)";
    } else if (match && filtering) {
      border = "2px solid #00D7E8";
      boxShadow = "0 0 14px rgba(0, 215, 232, 0.45)";
    }
    return { ...node, style: { ...node.style, opacity: match && inFocus ? 1 : 0.2, border, boxShadow } };
  });
  return { nodes: shown, matches };
}

/** A deep copy of the tree; `find` looks a directory up by path, depth first, through directories only. */
export function cloneTree(node: FileTreeNode): FileTreeNode {
  return { ...node, children: node.children ? node.children.map(cloneTree) : node.children };
}

export function findDirectory(node: FileTreeNode, path: string): FileTreeNode | null {
  if (!node.is_dir) return null;
  if (node.path === path) return node;
  for (const child of node.children ?? []) {
    const found = findDirectory(child, path);
    if (found) return found;
  }
  return null;
}
