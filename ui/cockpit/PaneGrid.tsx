// The cockpit's grid of panes (the pilot, the agents' tasks and the extra terminals) and which of them is maximised.

import { useCallback, useMemo, useState, type ReactNode } from "react";
import type { AgentEntry } from "../app/AppContext";
import type { AgentClosing } from "./CloseAgentDialog";
import { ExtraPaneView, type ExtraPane, type ExtraPanes } from "./ExtraPanes";
import { gridShape, paneCounts, type PaneCounts } from "./layout";
import { PILOT, PilotPane, type Pilot } from "./PilotPane";
import { TaskSlot, type TaskControls } from "./TaskSlot";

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

export interface PaneGridProps {
  layout: PaneLayout;
  pilot: Pilot;
  tasks: TaskControls;
  closing: AgentClosing;
  extra: ExtraPanes;
  folder: string;
  effort: string;
}

/** The pilot first, then the agents' tasks, then the extra terminals. */
export function PaneGrid({ layout, pilot, tasks, closing, extra, folder, effort }: PaneGridProps) {
  const { maximizedPane, isHidden, toggleMaximize } = layout;
  const closePane = (id: string) => {
    extra.remove(id);
    layout.release(id);
  };
  return (
    <Grid grid={layout.grid}>
      <PilotPane
        pilot={pilot}
        folder={folder}
        effort={effort}
        hidden={isHidden(PILOT)}
        maximized={maximizedPane === PILOT}
        onToggleMaximize={() => toggleMaximize(PILOT)}
      />
      {layout.visibleAgents.map((agent) => (
        <TaskSlot
          key={agent.id}
          agent={agent}
          isPaused={tasks.pausedTasks[agent.id] ?? false}
          isMaximized={maximizedPane === agent.id}
          hidden={isHidden(agent.id)}
          onTogglePause={tasks.togglePause}
          onAbort={tasks.abort}
          onClose={closing.request}
          onToggleMaximize={toggleMaximize}
        />
      ))}
      {extra.panes.map((pane) => (
        <ExtraPaneView
          key={pane.id}
          pane={pane}
          panes={extra}
          folder={folder}
          effort={effort}
          hidden={isHidden(pane.id)}
          maximized={maximizedPane === pane.id}
          onToggleMaximize={() => toggleMaximize(pane.id)}
          onClose={() => closePane(pane.id)}
        />
      ))}
    </Grid>
  );
}

function Grid({ grid, children }: { grid: { columns: number; rows: number }; children: ReactNode }) {
  return (
    <div
      className={`grid min-h-0 flex-1 grid-cols-1 gap-2 overflow-y-auto md:overflow-hidden ${GRID_COLUMNS[grid.columns]} ${GRID_ROWS[grid.rows]}`}
    >
      {children}
    </div>
  );
}
