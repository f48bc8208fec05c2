// The cockpit's grid of panes (the pilot, the agents' tasks and the extra terminals) and which of them is maximised.

import { useCallback, useMemo, useState, type ReactNode } from "react";
import type { AgentEntry } from "../app/AppContext";
import type { ExtraPane } from "./ExtraPanes";
import { gridShape, paneCounts, type PaneCounts } from "./layout";
import { PILOT } from "./PilotPane";

const GRID_COLUMNS: Record<number, string> = { 1: "md:grid-cols-1", 2: "md:grid-cols-2", 3: "md:grid-cols-3" };
const GRID_ROWS: Record<number, string> = { 1: "md:grid-rows-1", 2: "md:grid-rows-2", 3: "md:grid-rows-3" };

export interface PaneLayout {
  /** The folder's agents. */
  agents: AgentEntry[];
  counts: PaneCounts;
  /** The agents that get a pane. */
  visibleAgents: AgentEntry[];
  /** The maximised pane's id, while that pane is on screen. */
  maximizedPane: string | null;
  grid: { columns: number; rows: number };
  toggleMaximize: (id: string) => void;
  /** A pane that is gone is no longer maximised. */
  release: (id: string) => void;
  isHidden: (id: string) => boolean;
}

export function usePaneLayout(allAgents: AgentEntry[], folder: string, extraPanes: ExtraPane[]): PaneLayout {
  const [maximized, setMaximized] = useState<string | null>(null);
  // A hidden cockpit of another folder shows none of the current folder's agents.
  const agents = useMemo(
    () => (folder ? allAgents.filter((agent) => !agent.folder || agent.folder === folder) : allAgents),
    [allAgents, folder],
  );
  const counts = paneCounts(agents.length, extraPanes.length);
  const visibleAgents = agents.slice(0, counts.visibleAgents);
  const maximizedPane =
    maximized === PILOT ||
    visibleAgents.some((agent) => agent.id === maximized) ||
    extraPanes.some((pane) => pane.id === maximized)
      ? maximized
      : null;
  const grid = gridShape(counts.shown, maximizedPane !== null);
  const toggleMaximize = useCallback((id: string) => setMaximized((current) => (current === id ? null : id)), []);
  const release = useCallback((id: string) => setMaximized((current) => (current === id ? null : current)), []);
  const isHidden = (id: string) => maximizedPane !== null && maximizedPane !== id;
  return { agents, counts, visibleAgents, maximizedPane, grid, toggleMaximize, release, isHidden };
}

export function PaneGrid({ grid, children }: { grid: { columns: number; rows: number }; children: ReactNode }) {
  return (
    <div
      className={`grid min-h-0 flex-1 grid-cols-1 gap-2 overflow-y-auto md:overflow-hidden ${GRID_COLUMNS[grid.columns]} ${GRID_ROWS[grid.rows]}`}
    >
      {children}
    </div>
  );
}
