import { PanelLeftOpen, Server, UsersRound } from "lucide-react";
import { lazy, Suspense, useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { Cockpit } from "../cockpit/Cockpit";
import { listenToTasks } from "../cockpit/taskOutputs";
import { useSquadPipeline } from "../squads/useSquadPipeline";
import type { PreviewDevice } from "../views/PreviewView";
import { useDevServer } from "../views/useDevServer";
import { AppHeader } from "./AppHeader";
import { useApp, type AgentEntry, type TabId } from "../app/AppContext";
import { AutoPrDialog } from "./AutoPrDialog";
import { invoke, listen, type Unlisten } from "../app/bridge";
import { toast } from "../app/components/toast";
import { useCostLimitMonitor } from "./costLimitMonitor";
import { GrepSearchPanel, type GrepMatch } from "./GrepSearchPanel";
import { isInTerminal, shortcutFor, type ShortcutAction } from "./keyboard";
import { ProjectSidebar } from "./ProjectSidebar";
import { focusNextRegion, isNextRegionKey, REGION } from "../app/regions";
import { TabErrorBoundary } from "./TabErrorBoundary";
import { WorkspaceSearchPanel, type SearchHit } from "./WorkspaceSearchPanel";

// Views that start-up does not show load when first shown, so that the first paint waits for none of them.
const HistoryView = lazy(() => import("../views/HistoryView").then((module) => ({ default: module.HistoryView })));
const SettingsView = lazy(() => import("../views/SettingsView").then((module) => ({ default: module.SettingsView })));
const PreviewView = lazy(() => import("../views/PreviewView").then((module) => ({ default: module.PreviewView })));
const SquadBuilder = lazy(() => import("../squads/SquadBuilder").then((module) => ({ default: module.SquadBuilder })));
const McpManagerModal = lazy(() =>
  import("../views/McpManagerModal").then((module) => ({ default: module.McpManagerModal })),
);
// Views with heavy libraries of their own load when first shown.
const KnowledgeGraph = lazy(() =>
  import("../views/KnowledgeGraph").then((module) => ({ default: module.KnowledgeGraph })),
);
const CodeEditor = lazy(() => import("../views/CodeEditor").then((module) => ({ default: module.CodeEditor })));
const RedazirChat = lazy(() => import("../views/RedazirChat").then((module) => ({ default: module.RedazirChat })));
const OfficeView = lazy(() => import("../office/OfficeView").then((module) => ({ default: module.OfficeView })));
const DiffReviewModal = lazy(() =>
  import("../squads/DiffDialog").then((module) => ({ default: module.DiffReviewModal })),
);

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

interface SavedAgent {
  id: string;
  role: string;
  folder?: string | null;
  status: string;
}

/** The saved agents that belong on screen: all of them without a folder, else those of no folder or this one. */
export function restoreSavedAgents(saved: SavedAgent[], folder: string): AgentEntry[] {
  return saved
    .filter((agent) => !folder || !agent.folder || agent.folder === folder)
    .map((agent) => {
      const interrupted = agent.status === "working" || agent.status === "interrupted";
      return {
        id: agent.id,
        role: agent.role,
        folder: agent.folder ?? "",
        status: interrupted ? "failed" : (agent.status as AgentEntry["status"]),
        ...(interrupted ? { interrupted } : {}),
      };
    });
}

/** The branch and files of a merge-conflict event's text. */
export function describeMergeConflict(payload: string): { branch: string; files: string } {
  const colon = payload.indexOf(":");
  const branch = (colon < 0 ? payload : payload.slice(0, colon)).trim();
  const files = colon < 0 ? "" : payload.slice(colon + 1).trim();
  return { branch: branch || "squad", files: files || "verifique o log" };
}

interface AutoPrState {
  open: boolean;
  title: string;
  diff: string;
  folder: string;
  busy: boolean;
}

const CLOSED_AUTO_PR: AutoPrState = { open: false, title: "", diff: "", folder: "", busy: false };

function Pane({
  active,
  children,
  label,
  onBack,
}: {
  active: boolean;
  children: ReactNode;
  label: string;
  onBack: () => void;
}) {
  if (!active) return null;
  return (
    <section className="absolute inset-0 z-10 bg-pane" {...{ [REGION]: label }}>
      <TabErrorBoundary label={label} onBack={onBack}>
        {children}
      </TabErrorBoundary>
    </section>
  );
}

/** The window: header, project sidebar, tab bar and panes, the keyboard map and the dialogs above everything. */
export function AppShell() {
  const app = useApp(
    "folder",
    "setFolder",
    "agents",
    "setAgents",
    "activeTab",
    "setActiveTab",
    "isSidebarCollapsed",
    "setIsSidebarCollapsed",
    "isDeploying",
    "setIsDeploying",
    "totalCost",
    "costLimit",
    "selectedFile",
    "setSelectedFile",
    "selectedLine",
    "setSelectedLine",
    "setBriefing",
    "setSquad",
  );
  const {
    folder,
    setFolder,
    agents,
    setAgents,
    activeTab,
    setActiveTab,
    isSidebarCollapsed,
    setIsSidebarCollapsed,
    isDeploying,
    setIsDeploying,
    totalCost,
    costLimit,
    selectedFile,
    setSelectedFile,
    selectedLine,
    setSelectedLine,
    setBriefing,
    setSquad,
  } = app;

  const busy = isDeploying || agents.some((agent) => agent.status === "working");
  const pipeline = useSquadPipeline();
  const resetCostMonitor = useCostLimitMonitor();
  const pipelineDeploy = pipeline.deploySquad;
  // Keeps the pipeline's difference between a briefing not given and an empty one.
  const deploySquad = useCallback(
    (...args: [squad?: string, briefing?: string]) => {
      resetCostMonitor();
      return pipelineDeploy(...args);
    },
    [resetCostMonitor, pipelineDeploy],
  );

  const [searchOpen, setSearchOpen] = useState(false);
  const [searchQuery, setSearchQuery] = useState("");
  const [searchHits, setSearchHits] = useState<SearchHit[]>([]);
  const [grepOpen, setGrepOpen] = useState(false);
  const [grepQuery, setGrepQuery] = useState("");
  const [grepCaseSensitive, setGrepCaseSensitive] = useState(false);
  const [grepHits, setGrepHits] = useState<GrepMatch[]>([]);
  const [grepRunning, setGrepRunning] = useState(false);
  const [mcpOpen, setMcpOpen] = useState(false);
  const [builderOpen, setBuilderOpen] = useState(false);
  const [autoPr, setAutoPr] = useState<AutoPrState>(CLOSED_AUTO_PR);
  const [previewPort, setPreviewPort] = useState("5173");
  const [previewPath, setPreviewPath] = useState("/");
  const [previewReloadKey, setPreviewReloadKey] = useState(0);
  const [previewDevice, setPreviewDevice] = useState<PreviewDevice>("desktop");
  const [mountedCockpitFolders, setMountedCockpitFolders] = useState<string[]>(() => (folder ? [folder] : []));
  // The office is mounted the first time its tab is shown and stays mounted from then on, so that a start on
  // another tab pays neither for its engine nor for its art.
  const [officeOpened, setOfficeOpened] = useState(activeTab === "office");
  if (activeTab === "office" && !officeOpened) setOfficeOpened(true);
  const devServer = useDevServer(folder, setPreviewPort);

  const firstFolder = useRef(true);
  useEffect(() => {
    if (folder) setMountedCockpitFolders((mounted) => (mounted.includes(folder) ? mounted : [...mounted, folder]));
    if (firstFolder.current) firstFolder.current = false;
    else {
      setSelectedFile("");
      setSelectedLine(null);
    }
  }, [folder, setSelectedFile, setSelectedLine]);
  const onFolderClosed = useCallback(
    (closed: string) => setMountedCockpitFolders((mounted) => mounted.filter((entry) => entry !== closed)),
    [],
  );

  // The task and merge listeners read the latest state through this.
  const latest = useRef({ agents, folder, isDeploying });
  latest.current = { agents, folder, isDeploying };

  useEffect(() => {
    let mounted = true;
    const unlistens: Unlisten[] = [];
    const keep = (unlisten: Unlisten) => (mounted ? unlistens.push(unlisten) : unlisten());

    // Task panes mount after their tasks start: the page hears every task's output from now on.
    listenToTasks().catch((error) => console.error("Failed to listen to task output:", error));
    invoke("get_saved_agents").then(
      (saved) => mounted && setAgents(restoreSavedAgents(saved ?? [], latest.current.folder)),
      (error) => console.error("get_saved_agents failed:", error),
    );
    invoke("get_active_squad_run").then(
      (run) => {
        if (!mounted || !run) return;
        // A run that a kill interrupted never decides which project is shown: only the shown one's lends its briefing.
        if (run.folder && run.folder === latest.current.folder) {
          if (run.briefing) setBriefing(run.briefing);
          if (run.squad_name) setSquad(run.squad_name);
        }
        setIsDeploying(false);
      },
      (error) => console.error("get_active_squad_run failed:", error),
    );
    // Handed over once: shown even when this mount is already gone, as nobody will be told again.
    invoke("take_squad_recovery_notices").then(
      (notices) => notices?.forEach(({ message }) => toast.error(message, { duration: Infinity })),
      (error) => console.error("take_squad_recovery_notices failed:", error),
    );

    listen("task-finished", ({ id, success }) => {
      const { agents, folder: current, isDeploying } = latest.current;
      const taskFolder = agents.find((agent) => agent.id === id)?.folder || current || ".";
      setAgents((entries) =>
        entries.map((entry) => (entry.id === id ? { ...entry, status: success ? "done" : "failed" } : entry)),
      );
      if (!success || isDeploying) return;
      invoke("get_git_diff", { folder: taskFolder }).then(
        (diff) => {
          if (!mounted || !diff?.trim()) return;
          setAutoPr({
            open: true,
            title: `Auto-PR: Atualização pelo Agente ${id.slice(0, 6)}`,
            diff,
            folder: taskFolder,
            busy: false,
          });
        },
        (error) => console.error("get_git_diff failed:", error),
      );
    }).then(keep, (error) => console.error("Failed to listen to finished tasks:", error));
    listen("merge-conflict", (payload) => {
      const { branch, files } = describeMergeConflict(String(payload));
      toast.error(`Conflito de Git Merge na branch ${branch}!`, { description: `Arquivos: ${files}`, duration: 8000 });
    }).then(keep, (error) => console.error("Failed to listen to merge conflicts:", error));

    return () => {
      mounted = false;
      unlistens.forEach((unlisten) => unlisten());
    };
    // Once, when the shell mounts: the setters never change.
  }, [setAgents, setBriefing, setIsDeploying, setSquad]);

  const closePanels = useCallback(() => {
    setSearchOpen(false);
    setGrepOpen(false);
    setMcpOpen(false);
    setAutoPr(CLOSED_AUTO_PR);
  }, []);

  const perform = useCallback(
    (action: ShortcutAction) => {
      switch (action.kind) {
        case "focus-redazir-input":
          document.querySelector<HTMLElement>('[placeholder="Fale com o Redazir..."]')?.focus();
          break;
        case "toggle-grep":
          setGrepOpen((open) => !open);
          break;
        case "toggle-search":
          setSearchOpen((open) => !open);
          break;
        case "toggle-sidebar":
          setIsSidebarCollapsed((collapsed) => !collapsed);
          break;
        case "toggle-mcp":
          setMcpOpen((open) => !open);
          break;
        case "show-tab":
          setActiveTab(action.tab);
          break;
        case "close-panels":
          closePanels();
          break;
      }
    },
    [setIsSidebarCollapsed, setActiveTab, closePanels],
  );

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      // The one key that a terminal leaves to the window; a dialog keeps the focus inside itself.
      if (isNextRegionKey(event)) {
        if (document.querySelector('[aria-modal="true"]')) return;
        event.preventDefault();
        focusNextRegion(document.activeElement);
        return;
      }
      if (isInTerminal(event.target)) return; // the terminal's own keys
      const shortcut = shortcutFor(event);
      if (!shortcut) return;
      if (shortcut.preventDefault) event.preventDefault();
      perform(shortcut.action);
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [perform]);

  const clearSession = useCallback(() => {
    resetCostMonitor();
    invoke("clear_all_agents").catch((error) => console.error("clear_all_agents failed:", error));
    setAgents([]);
    setIsDeploying(false);
  }, [resetCostMonitor, setAgents, setIsDeploying]);

  const showCockpit = () => setActiveTab("cockpit");
  const cockpitProps = {
    deploySquad,
    abortSquad: pipeline.abortSquad,
    isDeploying,
    squadProgress: pipeline.squadProgress,
    previewPort,
    setPreviewPort,
    previewPath,
    setPath: setPreviewPath,
    previewServer: devServer,
    isSidebarCollapsed,
    setIsSidebarCollapsed,
  };
  const review = pipeline.diffReviewState;

  return (
    <main className="flex h-full flex-col bg-pane text-slate-200">
      <AppHeader
        totalCost={totalCost}
        costLimit={costLimit}
        hasAgents={agents.length > 0}
        folder={folder}
        onClearSession={clearSession}
        isDeploying={isDeploying}
        abortSquad={pipeline.abortSquad}
      />
      <div className="flex min-h-0 flex-1">
        {!isSidebarCollapsed && (
          <ProjectSidebar
            folder={folder}
            setFolder={setFolder}
            agents={agents}
            setAgents={setAgents}
            onFolderClosed={onFolderClosed}
          />
        )}
        <div className="flex min-w-0 flex-1 flex-col">
          <nav
            className="flex h-12 shrink-0 items-center gap-1 border-b border-slate-800 bg-bar px-2 [container-type:inline-size]"
            data-testid="tab-bar"
            {...{ [REGION]: "abas" }}
          >
            {/* The tabs give up their padding and the office its long name before anything is cut off; a tab bar
                narrower still scrolls. */}
            <div className="flex min-w-0 flex-1 items-center gap-0.5 overflow-x-auto bar-xl:gap-1">
              {isSidebarCollapsed && (
                <button
                  type="button"
                  title="Expandir barra lateral (⌘B)"
                  aria-label="Expandir barra lateral"
                  data-testid="sidebar-expand-tab-btn"
                  onClick={() => setIsSidebarCollapsed(false)}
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
              onClick={() => setBuilderOpen(true)}
              className="inline-flex h-8 shrink-0 items-center gap-1.5 rounded-md border border-slate-700 bg-card px-2 text-xs text-slate-200 hover:bg-slate-700 bar-xl:px-3"
            >
              <UsersRound size={14} className="bar-xl:hidden" />
              <span className="hidden bar-xl:inline">Squads</span>
            </button>
            <button
              type="button"
              title="Atalho: ⌘8"
              aria-label="MCP"
              onClick={() => setMcpOpen(true)}
              className="inline-flex h-8 shrink-0 items-center gap-1.5 rounded-md border border-slate-700 bg-card px-2 text-xs text-slate-200 hover:bg-slate-700 bar-xl:px-3"
            >
              <Server size={14} className="bar-xl:hidden" />
              <span className="hidden bar-xl:inline">MCP</span>
            </button>
          </nav>

          <div className="relative min-h-0 flex-1">
            {/* Once opened, the office stays mounted; while another tab is shown it is transparent and behind everything. */}
            {officeOpened && (
              <section
                className={`absolute inset-0 ${activeTab === "office" ? "z-10" : "pointer-events-none z-0 opacity-0"}`}
                aria-hidden={activeTab !== "office"}
              >
                <TabErrorBoundary label="Escritório 2.5D" onBack={showCockpit}>
                  <Suspense fallback={null}>
                    <OfficeView isVisible={activeTab === "office"} />
                  </Suspense>
                </TabErrorBoundary>
              </section>
            )}

            {/* Every opened folder's cockpit stays mounted, so that its terminals keep running. */}
            <section
              className={`absolute inset-0 ${activeTab === "cockpit" ? "z-10" : "pointer-events-none invisible z-0"}`}
              aria-hidden={activeTab !== "cockpit"}
            >
              {mountedCockpitFolders.map((cockpitFolder) => (
                <div key={cockpitFolder} className={cockpitFolder === folder ? "h-full" : "hidden"}>
                  <TabErrorBoundary label="Cockpit" onBack={showCockpit}>
                    <Cockpit {...cockpitProps} projectFolder={cockpitFolder} isActive={cockpitFolder === folder} />
                  </TabErrorBoundary>
                </div>
              ))}
              {!folder && (
                <div className="h-full">
                  <TabErrorBoundary label="Cockpit" onBack={showCockpit}>
                    <Cockpit {...cockpitProps} isActive />
                  </TabErrorBoundary>
                </div>
              )}
            </section>

            <Pane active={activeTab === "graph"} label="Grafo" onBack={showCockpit}>
              <Suspense fallback={<Loading text="Carregando grafo..." />}>
                <KnowledgeGraph
                  folder={folder}
                  onNodeClick={(path) => {
                    setSelectedFile(path);
                    setActiveTab("editor");
                  }}
                  onSelectFolder={setFolder}
                />
              </Suspense>
            </Pane>
            <Pane active={activeTab === "history"} label="Histórico" onBack={showCockpit}>
              <Suspense fallback={null}>
                <HistoryView folder={folder} />
              </Suspense>
            </Pane>
            <Pane active={activeTab === "editor"} label="Editor" onBack={showCockpit}>
              <Suspense fallback={<Loading text="Carregando editor..." />}>
                <CodeEditor
                  file={selectedFile}
                  line={selectedLine}
                  onLineTaken={() => setSelectedLine(null)}
                  folder={folder || "."}
                />
              </Suspense>
            </Pane>
            <Pane active={activeTab === "preview"} label="Preview" onBack={showCockpit}>
              <Suspense fallback={null}>
                <PreviewView
                  serverInfo={devServer.serverInfo}
                  isServerActive={devServer.isServerActive}
                  isStartingServer={devServer.isStartingServer}
                  startServer={devServer.startServer}
                  stopServer={devServer.stopServer}
                  previewPort={previewPort}
                  setPreviewPort={setPreviewPort}
                  previewPath={previewPath}
                  setPreviewPath={setPreviewPath}
                  previewReloadKey={previewReloadKey}
                  reloadPreview={() => setPreviewReloadKey((key) => key + 1)}
                  previewDevice={previewDevice}
                  setPreviewDevice={setPreviewDevice}
                />
              </Suspense>
            </Pane>
            <Pane active={activeTab === "redazir"} label="Redazir" onBack={showCockpit}>
              <Suspense fallback={<Loading text="Carregando Redazir..." pulse={false} />}>
                <RedazirChat />
              </Suspense>
            </Pane>
            <Pane active={activeTab === "config"} label="Configurações" onBack={showCockpit}>
              <Suspense fallback={null}>
                <SettingsView />
              </Suspense>
            </Pane>
          </div>
        </div>
      </div>

      <Suspense fallback={null}>
        {builderOpen && <SquadBuilder onClose={() => setBuilderOpen(false)} />}
        {mcpOpen && <McpManagerModal folder={folder || "."} onClose={() => setMcpOpen(false)} />}
      </Suspense>
      {autoPr.open && (
        <AutoPrDialog
          title={autoPr.title}
          setTitle={(title) => setAutoPr((state) => ({ ...state, title }))}
          diff={autoPr.diff}
          folder={autoPr.folder}
          busy={autoPr.busy}
          setBusy={(busy) => setAutoPr((state) => ({ ...state, busy }))}
          onClose={() => setAutoPr(CLOSED_AUTO_PR)}
        />
      )}
      {searchOpen && (
        <WorkspaceSearchPanel
          folder={folder}
          query={searchQuery}
          setQuery={setSearchQuery}
          hits={searchHits}
          setHits={setSearchHits}
          onClose={() => setSearchOpen(false)}
        />
      )}
      {grepOpen && (
        <GrepSearchPanel
          folder={folder}
          query={grepQuery}
          setQuery={setGrepQuery}
          caseSensitive={grepCaseSensitive}
          setCaseSensitive={setGrepCaseSensitive}
          hits={grepHits}
          setHits={setGrepHits}
          running={grepRunning}
          setRunning={setGrepRunning}
          onClose={() => setGrepOpen(false)}
        />
      )}
      <Suspense fallback={null}>
        <DiffReviewModal
          isOpen={review.isOpen}
          role={review.role}
          diff={review.diff}
          onApprove={review.onApprove ?? (() => {})}
          onApproveAll={review.onApproveAll}
          onAbort={review.onAbort ?? (() => {})}
        />
      </Suspense>
    </main>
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

function Loading({ text, pulse = true }: { text: string; pulse?: boolean }) {
  return (
    <div className="flex h-full items-center justify-center gap-2 text-xs text-slate-400">
      {pulse && <span className="h-2 w-2 animate-ping rounded-full bg-cyan-400" />}
      {text}
    </div>
  );
}
