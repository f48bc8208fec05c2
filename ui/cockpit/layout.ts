// How many panes the cockpit shows and in which grid.

/** Panes beside the pilot. */
export const MAX_AGENT_PANES = 8;

export interface PaneCounts {
  /** How many of the agents get a pane, in list order. */
  visibleAgents: number;
  hiddenAgents: number;
  /** The pilot, the visible agents and the extra panes. */
  shown: number;
  canAddPane: boolean;
}

export function paneCounts(agents: number, extraPanes: number): PaneCounts {
  const visibleAgents = Math.min(agents, Math.max(0, MAX_AGENT_PANES - extraPanes));
  return {
    visibleAgents,
    hiddenAgents: agents - visibleAgents,
    shown: 1 + visibleAgents + extraPanes,
    canAddPane: agents + extraPanes < MAX_AGENT_PANES,
  };
}

/** Columns and rows of the grid from the medium width up; below it there is always one column. */
export function gridShape(shown: number, maximised: boolean): { columns: number; rows: number } {
  if (maximised || shown <= 1) return { columns: 1, rows: 1 };
  if (shown === 2) return { columns: 2, rows: 1 };
  if (shown <= 4) return { columns: 2, rows: 2 };
  if (shown <= 6) return { columns: 3, rows: 2 };
  return { columns: 3, rows: 3 };
}

/** Whether a squad of `members` can be deployed beside the extra panes. */
export function squadFits(members: number, extraPanes: number): boolean {
  return members + extraPanes <= MAX_AGENT_PANES;
}
