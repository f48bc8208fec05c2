// A stand-in for the project sidebar, replaced whole by its own module.
import type { AgentEntry } from "./AppContext";

export interface ProjectSidebarProps {
  folder: string;
  setFolder: (folder: string) => void;
  agents: AgentEntry[];
  setAgents: (update: (agents: AgentEntry[]) => AgentEntry[]) => void;
  /** A folder's tab was closed: its cockpit goes. */
  onFolderClosed: (folder: string) => void;
}

export function ProjectSidebar(_: ProjectSidebarProps) {
  return <aside className="w-56 shrink-0 border-r border-slate-800 bg-[#0d1117]" />;
}
