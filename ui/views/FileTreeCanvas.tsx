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
      fitViewOptions={{ padding: 0.2 }}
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
