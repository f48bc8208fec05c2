// A stand-in for the knowledge-graph view, replaced whole by its own module.
import { ViewPlaceholder } from "../app/stubs";

export interface KnowledgeGraphProps {
  folder: string;
  onNodeClick?: (path: string) => void;
  onSelectFolder?: (folder: string) => void;
}

export function KnowledgeGraph(_: KnowledgeGraphProps) {
  return <ViewPlaceholder name="Grafo" />;
}

export default KnowledgeGraph;
