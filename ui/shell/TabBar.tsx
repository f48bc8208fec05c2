// The tab bar above the panes: the sidebar's way back while it is collapsed, one tab per view, and the squad builder's
// and the MCP manager's buttons. The tabs give up their padding and the office its long name before anything is cut
// off; a tab bar narrower still scrolls.

import { PanelLeftOpen, Server, UsersRound } from "lucide-react";
import type { TabId } from "../app/AppContext";
import { REGION } from "../app/regions";

interface TabButton {
  id: TabId;
  label: string;
  /** Shown in place of the label while the tab bar is narrow. */
  short?: string;
  title: string;
  testId?: string;
  /** The colour of its underline and mark. */
  accent: string;
  /** A "pulse" mark pulses only while an agent works; otherwise it is a still dot. */
  mark?: "pulse" | "dot";
}

const TABS: TabButton[] = [
  { id: "cockpit", label: "Cockpit", title: "Atalho: ⌘1", accent: "cyan", mark: "pulse" },
  { id: "graph", label: "Grafo", title: "Atalho: ⌘2", accent: "purple" },
  { id: "history", label: "Histórico", title: "Atalho: ⌘3", accent: "blue" },
  { id: "editor", label: "Editor", title: "Atalho: ⌘4", accent: "orange" },
  { id: "preview", label: "Preview", title: "Atalho: ⌘5", testId: "header-tab-preview", accent: "cyan" },
  {
    id: "office",
    label: "Escritório 2.5D",
    short: "Escritório",
    title: "Atalho: ⌘6",
    testId: "header-tab-office",
    accent: "cyan",
    mark: "pulse",
  },
  { id: "redazir", label: "Redazir", title: "Atalho: ⌘M", testId: "header-tab-redazir", accent: "amber", mark: "dot" },
];

// Whole class names, so that the style sheet has them.
const ACTIVE_TAB: Record<string, string> = {
  cyan: "border-cyan-400 text-cyan-300",
  purple: "border-purple-400 text-purple-300",
  blue: "border-blue-400 text-blue-300",
  orange: "border-orange-400 text-orange-300",
  amber: "border-amber-400 text-amber-300",
};
const MARK: Record<string, string> = {
  cyan: "bg-cyan-400",
  amber: "bg-amber-400",
};

const TOOL_BUTTON =
  "inline-flex h-8 shrink-0 items-center gap-1.5 rounded-md border border-slate-700 bg-card px-2 text-xs text-slate-200 hover:bg-slate-700 bar-xl:px-3";

export interface TabBarProps {
  activeTab: TabId;
  setActiveTab: (tab: TabId) => void;
  /** An agent works: the tabs' "pulse" marks pulse. */
  busy: boolean;
  isSidebarCollapsed: boolean;
  expandSidebar: () => void;
  openBuilder: () => void;
  openMcp: () => void;
}

export function TabBar({
  activeTab,
  setActiveTab,
  busy,
  isSidebarCollapsed,
  expandSidebar,
  openBuilder,
  openMcp,
}: TabBarProps) {
  return (
    <nav
      className="flex h-12 shrink-0 items-center gap-1 border-b border-slate-800 bg-bar px-2 [container-type:inline-size]"
      data-testid="tab-bar"
      {...{ [REGION]: "abas" }}
    >
      <div className="flex min-w-0 flex-1 items-center gap-0.5 overflow-x-auto bar-xl:gap-1">
        {isSidebarCollapsed && (
          <button
            type="button"
            title="Expandir barra lateral (⌘B)"
            aria-label="Expandir barra lateral"
            data-testid="sidebar-expand-tab-btn"
            onClick={expandSidebar}
            className="shrink-0 rounded-md p-1.5 text-slate-400 hover:bg-slate-700 hover:text-white"
          >
            <PanelLeftOpen size={16} />
          </button>
        )}
        {TABS.map((tab) => (
          <TabLink
            key={tab.id}
            tab={tab}
            active={activeTab === tab.id}
            busy={busy}
            onClick={() => setActiveTab(tab.id)}
          />
        ))}
      </div>
      <button
        type="button"
        title="Personalizar Squads"
        aria-label="Squads"
        onClick={openBuilder}
        className={TOOL_BUTTON}
      >
        <UsersRound size={14} className="bar-xl:hidden" />
        <span className="hidden bar-xl:inline">Squads</span>
      </button>
      <button type="button" title="Atalho: ⌘8" aria-label="MCP" onClick={openMcp} className={TOOL_BUTTON}>
        <Server size={14} className="bar-xl:hidden" />
        <span className="hidden bar-xl:inline">MCP</span>
      </button>
    </nav>
  );
}

function TabLink({
  tab,
  active,
  busy,
  onClick,
}: {
  tab: TabButton;
  active: boolean;
  /** An agent works: a "pulse" mark pulses. */
  busy: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      title={tab.title}
      data-testid={tab.testId}
      onClick={onClick}
      className={`inline-flex h-12 shrink-0 items-center gap-1.5 whitespace-nowrap border-b-2 px-2 text-xs font-medium transition-colors bar-xl:px-3 ${
        active ? ACTIVE_TAB[tab.accent] : "border-transparent text-slate-400 hover:text-slate-200"
      }`}
    >
      {tab.mark && (
        <span
          className={`h-1.5 w-1.5 rounded-full ${MARK[tab.accent]} ${tab.mark === "pulse" && busy ? "animate-pulse" : ""}`}
        />
      )}
      {tab.short ? (
        <>
          <span className="bar-xl:hidden">{tab.short}</span>
          <span className="hidden bar-xl:inline">{tab.label}</span>
        </>
      ) : (
        tab.label
      )}
    </button>
  );
}
