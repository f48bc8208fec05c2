// The column of project tabs: each tab is a project folder (or an empty session), and choosing one makes its folder
// the current one for every view.
import { FolderOpen, PanelLeftClose, Plus, Search, X } from "lucide-react";
import { useEffect, useState } from "react";
import { useApp, type AgentEntry } from "../app/AppContext";
import { invoke, openDialog } from "../app/bridge";
import { REGION } from "../app/regions";
import { displayPath, NEW_SESSION_NAME, restoreProjectTabs, tabNameOf, type ProjectTab } from "./projectTabs";
import { readKey, STORAGE_KEYS, writeKey } from "../app/storage";
import { stripTerminalCodes } from "../app/terminalText";

export interface ProjectSidebarProps {
  folder: string;
  setFolder: (folder: string) => void;
  agents: AgentEntry[];
  setAgents: (update: (agents: AgentEntry[]) => AgentEntry[]) => void;
  /** The tab of this folder was closed: the shell unmounts its cockpit. */
  onFolderClosed: (folder: string) => void;
}

interface CliStatus {
  installed: boolean;
  version?: string | null;
}

/** The status line's text. The version is what the CLI printed, colours and all. */
export function cliStatusText(cli: CliStatus): string {
  if (!cli.installed) return "Claude CLI: Não Detectado";
  return `Claude CLI: ${stripTerminalCodes(cli.version ?? "").trim() || "Ativo"}`;
}

interface Tabs {
  list: ProjectTab[];
  activeId: string;
}

/** A new tab's id: the time in milliseconds, unless a tab made in the same millisecond has it. */
function newTabId(list: ProjectTab[]): string {
  let time = Date.now();
  while (list.some((tab) => tab.id === `proj-${time}`)) time++;
  return `proj-${time}`;
}

/** Makes the tab of `path` active: the one that has it, else the active tab when it is empty, else a new one. */
function showFolder({ list, activeId }: Tabs, path: string): Tabs {
  const existing = list.find((tab) => tab.path === path);
  if (existing) return existing.id === activeId ? { list, activeId } : { list, activeId: existing.id };
  const active = list.find((tab) => tab.id === activeId);
  if (active && !active.path) {
    return { list: list.map((tab) => (tab === active ? { ...tab, name: tabNameOf(path), path } : tab)), activeId };
  }
  const added = { id: newTabId(list), name: tabNameOf(path), path };
  return { list: [...list, added], activeId: added.id };
}

function indexFolder(folder: string) {
  invoke("index_workspace", { folder }).catch((error) => console.error("index_workspace:", error));
}

/** The tabs, kept in storage, following the current folder, and the actions on them. */
function useProjectTabs({ folder, setFolder, agents, setAgents, onFolderClosed }: ProjectSidebarProps) {
  const [tabs, setTabs] = useState<Tabs>(() => ({
    list: restoreProjectTabs(readKey(STORAGE_KEYS.projectsList), folder),
    activeId: readKey(STORAGE_KEYS.activeProjectId) ?? "proj-1",
  }));

  useEffect(() => writeKey(STORAGE_KEYS.projectsList, JSON.stringify(tabs.list)), [tabs.list]);
  useEffect(() => writeKey(STORAGE_KEYS.activeProjectId, tabs.activeId), [tabs.activeId]);

  // The folder may change elsewhere (a restored squad run, the graph view): its tab follows.
  useEffect(() => {
    if (!folder) return;
    setTabs((current) => {
      const next = showFolder(current, folder);
      return next.list === current.list && next.activeId === current.activeId ? current : next;
    });
  }, [folder, tabs.activeId, tabs.list]);

  const choose = (tab: ProjectTab) => {
    setTabs((current) => ({ ...current, activeId: tab.id }));
    setFolder(tab.path);
    if (tab.path) indexFolder(tab.path);
  };

  const openFolder = async () => {
    try {
      const path = await openDialog({ directory: true, title: "Selecione a pasta do projeto" });
      if (!path) return;
      setTabs((current) => showFolder(current, path));
      setFolder(path);
      indexFolder(path);
    } catch (error) {
      console.error("open folder:", error);
    }
  };

  const addTab = () => {
    setTabs((current) => {
      const added = { id: newTabId(current.list), name: NEW_SESSION_NAME, path: "" };
      return { list: [...current.list, added], activeId: added.id };
    });
    setFolder("");
  };

  const closeTab = (tab: ProjectTab) => {
    if (tab.path) stopFolder(tab.path, agents, setAgents, onFolderClosed);
    if (tabs.list.length <= 1) return;
    const remaining = tabs.list.filter((candidate) => candidate.id !== tab.id);
    if (tab.id !== tabs.activeId) {
      setTabs({ list: remaining, activeId: tabs.activeId });
      return;
    }
    const next = remaining[0];
    setTabs({ list: remaining, activeId: next.id });
    setFolder(next.path);
    if (next.path) indexFolder(next.path);
  };

  return { tabs, choose, openFolder, addTab, closeTab };
}

/** A closed folder's processes and agents end, and its agents leave the list. */
function stopFolder(
  path: string,
  agents: AgentEntry[],
  setAgents: ProjectSidebarProps["setAgents"],
  onFolderClosed: (folder: string) => void,
) {
  onFolderClosed(path);
  invoke("kill_folder_processes", { folder: path }).catch(() => {});
  for (const agent of agents.filter((entry) => entry.folder === path)) {
    invoke("kill_task", { id: agent.id }).catch(() => {});
    invoke("kill_agent", { id: agent.id }).catch(() => {});
  }
  setAgents((current) => current.filter((entry) => entry.folder !== path));
}

/** Whether the Claude CLI is installed, asked once; null until it answers. */
function useCliStatus() {
  const [cli, setCli] = useState<CliStatus | null>(null);
  useEffect(() => {
    let live = true;
    invoke("check_claude_cli")
      .then((status) => live && setCli(status ?? { installed: false }))
      .catch(() => live && setCli({ installed: false }));
    return () => {
      live = false;
    };
  }, []);
  return cli;
}

export function ProjectSidebar(props: ProjectSidebarProps) {
  const { folder } = props;
  const { setIsSidebarCollapsed } = useApp("setIsSidebarCollapsed");
  const { tabs, choose, openFolder, addTab, closeTab } = useProjectTabs(props);
  const [filter, setFilter] = useState("");
  const cli = useCliStatus();

  const needle = filter.toLowerCase();
  const shown = tabs.list
    .map((tab, index) => ({ tab, index }))
    .filter(({ tab }) => tab.name.toLowerCase().includes(needle) || tab.path.toLowerCase().includes(needle));

  return (
    <aside
      className="flex h-full w-[200px] shrink-0 flex-col border-r border-slate-800 bg-bar sm:w-56 xl:w-64"
      data-testid="project-sidebar"
      {...{ [REGION]: "Projetos" }}
    >
      <div className="flex items-center gap-1 border-b border-slate-800 p-2">
        <TabFilter filter={filter} setFilter={setFilter} />
        <SidebarIcon title="Selecionar Pasta / Abrir Projeto" testId="sidebar-open-folder-btn" onClick={openFolder}>
          <FolderOpen size={14} />
        </SidebarIcon>
        <SidebarIcon title="Nova Aba / Sessão (+)" testId="sidebar-add-tab-btn" onClick={addTab}>
          <Plus size={14} />
        </SidebarIcon>
        <SidebarIcon
          title="Ocultar barra lateral (⌘B)"
          testId="sidebar-collapse-btn"
          onClick={() => setIsSidebarCollapsed(true)}
        >
          <PanelLeftClose size={14} />
        </SidebarIcon>
      </div>

      <ul className="min-h-0 flex-1 space-y-1 overflow-y-auto p-2">
        {shown.length === 0 && <li className="px-2 py-4 text-center text-xs text-slate-500">Nenhuma aba encontrada</li>}
        {shown.map(({ tab, index }) => (
          <ProjectTabItem
            key={tab.id}
            tab={tab}
            index={index}
            active={tab.id === tabs.activeId}
            closable={tabs.list.length > 1}
            onChoose={() => choose(tab)}
            onClose={() => closeTab(tab)}
          />
        ))}
      </ul>

      {cli && <CliStatusLine cli={cli} />}
      <FolderButton folder={folder} onClick={openFolder} />
    </aside>
  );
}

function TabFilter({ filter, setFilter }: { filter: string; setFilter: (filter: string) => void }) {
  return (
    <div className="relative min-w-0 flex-1">
      <Search size={12} className="pointer-events-none absolute left-2 top-1/2 -translate-y-1/2 text-slate-500" />
      <input
        value={filter}
        onChange={(event) => setFilter(event.target.value)}
        placeholder="Search tabs..."
        className="w-full rounded-md border border-slate-800 bg-card py-1 pl-6 pr-5 text-xs text-white placeholder:text-slate-500 focus:border-cyan-500 focus:outline-none"
      />
      {filter && (
        <button
          type="button"
          title="Limpar busca"
          onClick={() => setFilter("")}
          className="absolute right-1 top-1/2 -translate-y-1/2 px-1 text-slate-500 hover:text-white"
        >
          ×
        </button>
      )}
    </div>
  );
}

interface ProjectTabItemProps {
  tab: ProjectTab;
  index: number;
  active: boolean;
  closable: boolean;
  onChoose: () => void;
  onClose: () => void;
}

function ProjectTabItem({ tab, index, active, closable, onChoose, onClose }: ProjectTabItemProps) {
  return (
    <li className="group relative">
      <button
        type="button"
        data-testid={`project-tab-${tab.id}`}
        aria-current={active || undefined}
        title={tab.path || "~"}
        onClick={onChoose}
        className={`flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left transition-colors ${
          active ? "bg-card-raised shadow-sm ring-1 ring-slate-700" : "hover:bg-slate-800/60"
        }`}
      >
        <span
          className={`flex h-6 w-6 shrink-0 items-center justify-center rounded font-mono text-[10px] ${
            active ? "bg-cyan-500/15 text-cyan-400" : "bg-slate-800 text-slate-500"
          }`}
        >
          &gt;_
        </span>
        <span className="min-w-0 flex-1">
          <span className={`block truncate text-xs ${active ? "text-white" : "text-slate-300"}`}>{tab.name}</span>
          <span className="block truncate font-mono text-[10px] text-slate-500">{displayPath(tab.path)}</span>
        </span>
        <span className="font-mono text-[9px] text-slate-600 group-focus-within:invisible group-hover:invisible">
          ⌘{index + 1}
        </span>
      </button>
      {closable && (
        <button
          type="button"
          title="Fechar aba"
          onClick={onClose}
          className="absolute right-1 top-1/2 -translate-y-1/2 rounded p-1 text-slate-500 opacity-0 hover:bg-slate-700 hover:text-white focus:opacity-100 group-hover:opacity-100"
        >
          <X size={12} />
        </button>
      )}
    </li>
  );
}

function CliStatusLine({ cli }: { cli: CliStatus }) {
  return (
    <div
      className="flex items-center gap-2 border-t border-slate-800 px-3 py-1.5 text-[10px] text-slate-400"
      data-testid="sidebar-cli-status"
      title={cliStatusText(cli)}
    >
      <span className={`h-1.5 w-1.5 shrink-0 rounded-full ${cli.installed ? "bg-emerald-400" : "bg-rose-500"}`} />
      <span className="min-w-0 truncate">{cliStatusText(cli)}</span>
    </div>
  );
}

function FolderButton({ folder, onClick }: { folder: string; onClick: () => void }) {
  const folderName = folder ? tabNameOf(folder) : "Selecionar Pasta...";
  return (
    <div className="border-t border-slate-800 p-2">
      <button
        type="button"
        onClick={onClick}
        title={folder || undefined}
        className="flex w-full items-center gap-2 rounded-md border border-slate-800 bg-card px-2 py-1.5 text-xs text-slate-200 hover:bg-slate-800"
      >
        <FolderOpen size={14} className="shrink-0 text-cyan-400" />
        <span className="min-w-0 flex-1 truncate text-left">{folderName}</span>
        <span className="rounded bg-cyan-500/15 px-1.5 py-0.5 text-[9px] font-semibold text-cyan-300">Mudar</span>
      </button>
    </div>
  );
}

function SidebarIcon({
  title,
  testId,
  onClick,
  children,
}: {
  title: string;
  testId: string;
  onClick: () => void;
  children: React.ReactNode;
}) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      data-testid={testId}
      onClick={onClick}
      className="shrink-0 rounded-md p-1.5 text-slate-400 hover:bg-slate-800 hover:text-white"
    >
      {children}
    </button>
  );
}
