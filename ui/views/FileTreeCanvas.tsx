// The file tree on React Flow's canvas, with its dotted background and zoom controls.
import { Background, BackgroundVariant, Controls, type Edge, ReactFlow } from "@xyflow/react";
import "@xyflow/react/dist/style.css";
import type { TreeNode } from "./graphModel";

export interface FileTreeCanvasProps {
  nodes: TreeNode[];
  edges: Edge[];
  onNodeClick: (node: TreeNode) => void;
  onPaneClick: () => void;
}

/**
 * The least zoom at which the view fits itself: its labels (12 px) stay at least 9.6 px high on screen, and a tree too
 * tall for that is scrolled instead (the wheel pans; Ctrl with the wheel, or the controls, zoom).
 */
export const MIN_FIT_ZOOM = 0.8;

export function FileTreeCanvas({ nodes, edges, onNodeClick, onPaneClick }: FileTreeCanvasProps) {
  return (
    <ReactFlow
      nodes={nodes}
      edges={edges}
      onNodeClick={(_, node) => onNodeClick(node as TreeNode)}
      onPaneClick={onPaneClick}
      nodesConnectable={false}
      style={{ background: "#0a0c10" }}
      fitView
      fitViewOptions={{ padding: 0.2, minZoom: MIN_FIT_ZOOM }}
      panOnScroll
      proOptions={{ hideAttribution: true }}
      minZoom={0.05}
      className="velmora-flow"
    >
      <Background variant={BackgroundVariant.Dots} color="#30363d" gap={16} />
      <Controls showInteractive={false} />
    </ReactFlow>
  );
}

export default FileTreeCanvas;
