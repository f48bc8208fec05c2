import {
  Eye,
  FolderOpen,
  Maximize2,
  Minimize2,
  PanelLeftClose,
  PanelLeftOpen,
  Pause,
  Play,
  Plus,
  RotateCcw,
  SquareTerminal,
  X,
} from "lucide-react";
import { memo, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useApp, type AgentEntry } from "../app/AppContext";
import { invoke, onFileDrop, type FileDrop } from "../app/bridge";
import { Modal } from "../app/components/Modal";
import { REGION, REGION_KEY_HINT } from "../app/regions";
import { toast } from "../app/components/toast";
import { STORAGE_KEYS, folderKey, readFlag, readFlagDefaultOn, readJson, writeFlag, writeJson } from "../app/storage";
import { SquadGuideModal } from "../squads/SquadGuideModal";
import { squadMembers } from "../app/squads";
import type { SquadProgress } from "../squads/useSquadPipeline";
import { AgentTaskPane } from "./AgentTaskPane";
import { CockpitPreviewPanel, type PreviewServer } from "./CockpitPreviewPanel";
import { DeployBar } from "./DeployBar";
import { extendBriefing, routeDrop } from "./dropRouting";
import { InteractiveTerminal } from "./InteractiveTerminal";
import { MAX_AGENT_PANES, gridShape, paneCounts, squadFits } from "./layout";
import { forgetTask } from "./taskOutputs";
import { pasteIntoAgent } from "./terminalInput";
import { useDispatchPoller } from "./useDispatchPoller";

export interface CockpitProps {
  deploySquad: (squad?: string, briefing?: string) => Promise<unknown> | unknown;
  abortSquad?: () => unknown;
  isDeploying: boolean;
  squadProgress: SquadProgress | null;
  previewPort: string;
  setPreviewPort: (port: string) => void;
  previewPath: string;
  setPath: (path: string) => void;
  /** The folder's preview server, which the preview panel offers to start while nothing answers on its port. */
  previewServer?: PreviewServer;
  isSidebarCollapsed: boolean;
  setIsSidebarCollapsed: (collapsed: boolean) => void;
  /** The application's folder when absent. */
  projectFolder?: string;
  /** Only the shown cockpit polls the dispatch file and takes dropped files. */
  isActive?: boolean;
}

/** A terminal the user opened beside the pilot. */
export interface ExtraPane {
  id: string;
  name: string;
  exited: boolean;
  restartKey: number;
  paused?: boolean;
  /** The session's id once known. */
  agentId?: string;
}

const PILOT = "piloto";

function extraPaneState(pane: ExtraPane): string {
  return pane.exited ? "Encerrado" : pane.paused ? "Pausado" : "PTY Shell";
}

/** Stored extra panes come back as new, not yet started terminals. */
export function restoreExtraPanes(stored: unknown): ExtraPane[] {
  if (!Array.isArray(stored)) return [];
  return stored
    .filter((entry) => entry && typeof entry.id === "string" && typeof entry.name === "string")
    .map(({ id, name }) => ({ id, name, exited: false, restartKey: 0 }));
}

const GRID_COLUMNS: Record<number, string> = { 1: "md:grid-cols-1", 2: "md:grid-cols-2", 3: "md:grid-cols-3" };
const GRID_ROWS: Record<number, string> = { 1: "md:grid-rows-1", 2: "md:grid-rows-2", 3: "md:grid-rows-3" };

/** In a pane's header, a narrow pane's buttons have less padding. */
const iconButton =
  "shrink-0 rounded p-0.5 text-slate-400 transition-colors hover:bg-slate-700 hover:text-white disabled:opacity-40 bar-xs:p-1";

function PaneFrame({
  agentId,
  hidden,
  header,
  headerTitle,
  region,
  children,
  testId,
}: {
  agentId?: string;
  hidden: boolean;
  header: ReactNode;
  /** The header's tooltip, which also names the way out of the terminal. */
  headerTitle: string;
  region: string;
  children: ReactNode;
  testId?: string;
}) {
  return (
    <div
      data-agent-id={agentId}
      data-testid={testId}
      {...{ [REGION]: region }}
      className={`flex min-h-[240px] flex-col overflow-hidden rounded-lg border border-slate-800 bg-pane focus-within:border-cyan-700 md:min-h-0 ${
        hidden ? "hidden" : ""
      } `}
    >
      <div
        className="flex h-8 shrink-0 items-center gap-1.5 border-b border-slate-800 bg-bar px-2 [container-type:inline-size]"
        title={`${headerTitle}\n${REGION_KEY_HINT}`}
        data-testid="pane-header"
      >
        {header}
      </div>
      <div className="relative min-h-0 flex-1">{children}</div>
    </div>
  );
}

/** A pane's state; a narrow header leaves it to the dot and the tooltip. */
function Badge({ children, tone }: { children: ReactNode; tone: "amber" | "slate" | "cyan" | "emerald" }) {
  const tones = {
    amber: "bg-amber-500/15 text-amber-400",
    slate: "bg-slate-700/40 text-slate-400",
    cyan: "bg-cyan-500/10 text-cyan-400",
    emerald: "bg-emerald-500/10 text-emerald-400",
  };
  return (
    <span
      className={`hidden shrink-0 whitespace-nowrap rounded px-1.5 py-px text-[9px] font-medium bar-xs:inline ${tones[tone]}`}
    >
      {children}
    </span>
  );
}

/** A header button with an icon and a label, the label only where the header has room for it. */
function LabelledButton({
  icon,
  label,
  title,
  onClick,
  testId,
}: {
  icon: ReactNode;
  label: string;
  title: string;
  onClick: () => void;
  testId?: string;
}) {
  return (
    <button
      type="button"
      className="inline-flex shrink-0 items-center gap-1 rounded px-1 py-0.5 text-[10px] text-slate-300 hover:bg-slate-700 bar-md:px-1.5"
      title={title}
      aria-label={label}
      data-testid={testId}
      onClick={onClick}
    >
      {icon}
      <span className="hidden bar-md:inline">{label}</span>
    </button>
  );
}

interface TaskSlotProps {
  agent: AgentEntry;
  isPaused: boolean;
  isMaximized: boolean;
  hidden: boolean;
  onTogglePause: (agent: AgentEntry) => void;
  onAbort: (agent: AgentEntry) => void;
  onClose: (agent: AgentEntry) => void;
  onToggleMaximize: (id: string) => void;
}

/** Keeps the task pane's callbacks the same between renders of the cockpit. */
const TaskSlot = memo(function TaskSlot({
  agent,
  isPaused,
  isMaximized,
  hidden,
  onTogglePause,
  onAbort,
  onClose,
  onToggleMaximize,
}: TaskSlotProps) {
  const latest = useRef(agent);
  latest.current = agent;
  const pause = useCallback(() => onTogglePause(latest.current), [onTogglePause]);
  const abort = useCallback(() => onAbort(latest.current), [onAbort]);
  const close = useCallback(() => onClose(latest.current), [onClose]);
  const maximize = useCallback(() => onToggleMaximize(latest.current.id), [onToggleMaximize]);
  return (
    <div className={`min-h-[240px] min-w-0 md:min-h-0 ${hidden ? "hidden" : ""}`} data-testid={`task-pane-${agent.id}`}>
      <AgentTaskPane
        id={agent.id}
        role={agent.role}
        status={agent.status}
        interrupted={agent.interrupted}
        isPaused={isPaused}
        isMaximized={isMaximized}
        onTogglePause={pause}
        onAbort={abort}
        onClose={close}
        onToggleMaximize={maximize}
      />
    </div>
  );
});

/** An extra pane's terminal, with callbacks that stay the same between renders of the cockpit. */
const ExtraPaneTerminal = memo(function ExtraPaneTerminal({
  paneId,
  folder,
  effort,
  restartKey,
  updatePane,
}: {
  paneId: string;
  folder: string;
  effort: string;
  restartKey: number;
  updatePane: (id: string, change: (pane: ExtraPane) => ExtraPane) => void;
}) {
  const onIdReady = useCallback(
    (id: string) => updatePane(paneId, (current) => ({ ...current, agentId: id || undefined })),
    [paneId, updatePane],
  );
  const onExit = useCallback(
    () => updatePane(paneId, (current) => ({ ...current, exited: true, agentId: undefined, paused: false })),
    [paneId, updatePane],
  );
  return (
    <InteractiveTerminal
      folder={folder}
      effort={effort}
      restartKey={restartKey}
      onIdReady={onIdReady}
      onExit={onExit}
    />
  );
});

/** The working view of one project folder: the pilot, the agents' panes, the deploy bar and the preview. */
export function Cockpit({
  deploySquad,
  abortSquad,
  isDeploying,
  squadProgress,
  previewPort,
  setPreviewPort,
  previewPath,
  setPath,
  previewServer,
  isSidebarCollapsed,
  setIsSidebarCollapsed,
  projectFolder,
  isActive = true,
}: CockpitProps) {
  const app = useApp(
    "agents",
    "setAgents",
    "squad",
    "setSquad",
    "squads",
    "setBriefing",
    "selectedEffort",
    "folder",
    "activeTab",
  );
  const { agents: allAgents, setAgents, squad, setSquad, squads, setBriefing, selectedEffort } = app;
  const folder = projectFolder ?? app.folder;
  const rootRef = useRef<HTMLDivElement>(null);

  const extraPanesKey = folderKey(STORAGE_KEYS.extraPanes, folder);
  const [extraPanes, setExtraPanes] = useState<ExtraPane[]>(() => restoreExtraPanes(readJson(extraPanesKey)));
  useEffect(
    () =>
      writeJson(
        extraPanesKey,
        extraPanes.map(({ id, name }) => ({ id, name })),
      ),
    [extraPanesKey, extraPanes],
  );
  const [showPreview, setShowPreview] = useState(() => readFlagDefaultOn(STORAGE_KEYS.cockpitShowPreview));
  const togglePreview = (shown: boolean) => {
    setShowPreview(shown);
    writeFlag(STORAGE_KEYS.cockpitShowPreview, shown);
  };

  const [maximized, setMaximized] = useState<string | null>(null);
  const [guideOpen, setGuideOpen] = useState(false);
  const [pilotRestartKey, setPilotRestartKey] = useState(0);
  const [pilotExited, setPilotExited] = useState(false);
  const [pilotPaused, setPilotPaused] = useState(false);
  const [pilotId, setPilotId] = useState("");
  const [pilotSince, setPilotSince] = useState<number | null>(null);
  const [pausedTasks, setPausedTasks] = useState<Record<string, boolean>>({});
  const [closeRequest, setCloseRequest] = useState<AgentEntry | null>(null);
  const [skipNextTime, setSkipNextTime] = useState(false);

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
  const isHidden = (id: string) => maximizedPane !== null && maximizedPane !== id;

  const onPilotId = useCallback((id: string) => {
    setPilotId(id);
    if (id) setPilotSince((since) => since ?? Date.now());
  }, []);
  const onPilotExit = useCallback(() => setPilotExited(true), []);

  useDispatchPoller({
    active: isActive,
    folder,
    isDeploying,
    pilotSince,
    squad,
    squads,
    setSquad,
    setBriefing,
    deploySquad,
  });

  // Files dropped from the desktop, while this cockpit is on screen.
  const dropState = useRef({ pilotId, setBriefing });
  dropState.current = { pilotId, setBriefing };
  const shown = isActive && app.activeTab === "cockpit";
  useEffect(() => {
    if (!shown) return;
    let mounted = true;
    let unlisten = () => {};
    const onDrop = (drop: FileDrop) => {
      const root = rootRef.current;
      if (!root) return;
      const route = routeDrop(drop, root, dropState.current.pilotId);
      if (!route) return;
      if (route.to === "refused") {
        toast.error("Arquivo recusado: o caminho contém um caractere de controle.");
      } else if (route.to === "briefing") {
        dropState.current.setBriefing((current: string) => extendBriefing(current, route.text));
        toast.success("Arquivo anexado ao briefing!");
      } else {
        pasteIntoAgent(route.id, route.text).then(
          () => toast.success("Arquivo anexado ao terminal!"),
          (error) => console.error("Failed to write the dropped files to the terminal:", error),
        );
      }
    };
    onFileDrop(onDrop).then(
      (stop) => (mounted ? (unlisten = stop) : stop()),
      (error) => console.error("Failed to listen to dropped files:", error),
    );
    return () => {
      mounted = false;
      unlisten();
    };
  }, [shown]);

  const togglePilotPause = async () => {
    try {
      await invoke(pilotPaused ? "resume_pane" : "pause_pane", { id: pilotId });
      toast.success(pilotPaused ? "Piloto retomado!" : "Piloto pausado!");
      setPilotPaused(!pilotPaused);
    } catch (error) {
      toast.error(`Falha ao alterar estado do Piloto: ${String(error)}`);
    }
  };
  const restartPilot = () => {
    setPilotExited(false);
    setPilotPaused(false);
    setPilotRestartKey((key) => key + 1);
  };

  const pausedRef = useRef(pausedTasks);
  pausedRef.current = pausedTasks;
  const toggleTaskPause = useCallback(async (agent: AgentEntry) => {
    const paused = pausedRef.current[agent.id] ?? false;
    try {
      await invoke(paused ? "resume_pane" : "pause_pane", { id: agent.id });
      setPausedTasks((current) => ({ ...current, [agent.id]: !paused }));
      toast.success(paused ? "Agente retomado!" : "Agente pausado!");
    } catch (error) {
      toast.error(`Falha ao alterar estado do agente: ${String(error)}`);
    }
  }, []);
  const abortTask = useCallback(
    (agent: AgentEntry) => {
      invoke("kill_task", { id: agent.id }).catch(() => {});
      setAgents((current) => current.map((entry) => (entry.id === agent.id ? { ...entry, status: "failed" } : entry)));
      toast.error("Tarefa abortada");
    },
    [setAgents],
  );
  const closeAgent = useCallback(
    (agent: AgentEntry) => {
      invoke("kill_task", { id: agent.id }).catch(() => {});
      invoke("kill_agent", { id: agent.id }).catch(() => {});
      setAgents((current) => current.filter((entry) => entry.id !== agent.id));
      forgetTask(agent.id);
      invoke("remove_agent", { id: agent.id }).catch(() => {});
      setMaximized((current) => (current === agent.id ? null : current));
      toast.success("Janela do agente fechada e processo encerrado");
    },
    [setAgents],
  );
  const skipKey = folderKey(STORAGE_KEYS.skipConfirmCloseAgent, folder);
  const requestClose = useCallback(
    (agent: AgentEntry) => {
      if (readFlag(skipKey)) return closeAgent(agent);
      setSkipNextTime(false);
      setCloseRequest(agent);
    },
    [skipKey, closeAgent],
  );
  const confirmClose = () => {
    if (!closeRequest) return;
    if (skipNextTime) writeFlag(skipKey, true);
    closeAgent(closeRequest);
    setCloseRequest(null);
  };

  const addPane = () => {
    if (!counts.canAddPane) {
      toast.error("Limite do cockpit atingido: máximo de 8 agentes (+ 1 piloto).");
      return;
    }
    setExtraPanes((current) => [
      ...current,
      { id: `extra-${Date.now()}`, name: `pane-${current.length + 1}`, exited: false, restartKey: 0 },
    ]);
    toast.success("Novo painel de terminal aberto");
  };
  const updatePane = useCallback(
    (id: string, change: (pane: ExtraPane) => ExtraPane) =>
      setExtraPanes((current) => current.map((pane) => (pane.id === id ? change(pane) : pane))),
    [],
  );
  const togglePanePause = async (pane: ExtraPane) => {
    if (pane.exited || !pane.agentId) return;
    try {
      await invoke(pane.paused ? "resume_pane" : "pause_pane", { id: pane.agentId });
      updatePane(pane.id, (current) => ({ ...current, paused: !pane.paused }));
      toast.success(pane.paused ? `Painel ${pane.name} retomado!` : `Painel ${pane.name} pausado!`);
    } catch (error) {
      toast.error(`Falha ao alterar estado do painel: ${String(error)}`);
    }
  };
  const closePane = (id: string) => {
    setExtraPanes((current) => current.filter((pane) => pane.id !== id));
    setMaximized((current) => (current === id ? null : current));
  };

  const deploy = () => {
    const members = squadMembers(squads, squad)?.length ?? 0;
    if (!squadFits(members, extraPanes.length)) {
      toast.error(
        `Squad + painéis extras excedem o limite do cockpit (${members + extraPanes.length} agentes. Máximo: ${MAX_AGENT_PANES} + piloto).`,
      );
      return;
    }
    void deploySquad();
  };
  const working = agents.find((agent) => agent.status === "working");
  const deployLabel = !isDeploying
    ? "Deploy"
    : squadProgress
      ? `Fase ${squadProgress.current} de ${squadProgress.total} · [${squadProgress.roles.join(", ")}]`
      : working
        ? `Deployando (${working.role})...`
        : "Deployando...";
  const pilotState = pilotExited ? "Encerrado" : pilotPaused ? "Pausado" : "Claude Code CLI";
  const panesText = `${counts.shown} ${counts.shown === 1 ? "pane ativo" : "panes ativos"} (${counts.shown}/9)`;
  const hasTerminalFolder = folder !== "" && folder !== ".";

  return (
    <div ref={rootRef} className="flex h-full min-h-0 flex-col bg-pane" data-testid="cockpit">
      {/* The bar lays itself out by its own width: below 52rem the pane count and the buttons become compact. */}
      <div
        className="flex h-11 shrink-0 items-center gap-2 border-b border-slate-800 bg-bar px-3 [container-type:inline-size]"
        data-testid="cockpit-bar"
        {...{ [REGION]: "Cockpit" }}
      >
        <button
          type="button"
          className={iconButton}
          title={isSidebarCollapsed ? "Expandir Painel Lateral" : "Ocultar Painel Lateral"}
          aria-label={isSidebarCollapsed ? "Expandir Painel Lateral" : "Ocultar Painel Lateral"}
          onClick={() => setIsSidebarCollapsed(!isSidebarCollapsed)}
        >
          {isSidebarCollapsed ? <PanelLeftOpen size={15} /> : <PanelLeftClose size={15} />}
        </button>
        <h2 className="sr-only whitespace-nowrap text-sm font-semibold text-white bar-xl:not-sr-only">Cockpit</h2>
        <span
          className="shrink-0 whitespace-nowrap font-mono text-[10px] text-slate-500"
          title={panesText}
          aria-label={panesText}
          data-testid="cockpit-pane-count"
        >
          <span className="bar-2xl:hidden">{counts.shown}/9</span>
          <span className="hidden bar-2xl:inline">{panesText}</span>
        </span>
        {counts.hiddenAgents > 0 && (
          <span
            className="shrink-0 whitespace-nowrap rounded bg-amber-500/15 px-1.5 text-[10px] text-amber-400"
            title={`Exibindo ${counts.visibleAgents} de ${agents.length} agentes devido ao limite de 8 agentes`}
          >
            +{counts.hiddenAgents}
            <span className="hidden bar-2xl:inline"> ocultos</span>
          </span>
        )}
        <DeployBar isDeploying={isDeploying} deployLabel={deployLabel} onDeploy={deploy} abortSquad={abortSquad} />
        <div className="ml-auto flex shrink-0 items-center gap-1.5">
          <button
            type="button"
            className="h-7 w-7 shrink-0 rounded-md border border-slate-700 bg-card text-xs font-bold text-slate-300 hover:bg-slate-700"
            title="Guia de Squads & Papéis dos Agentes (?)"
            aria-label="Guia de Squads & Papéis dos Agentes"
            data-testid="squad-info-help-btn"
            onClick={() => setGuideOpen(true)}
          >
            ?
          </button>
          <button
            type="button"
            disabled={!counts.canAddPane}
            onClick={addPane}
            title={
              counts.canAddPane ? "Adicionar novo terminal PTY" : "Limite de 8 agentes atingido (1 piloto + 8 agentes)"
            }
            aria-label="Pane"
            data-testid="add-pane-btn"
            className="inline-flex h-7 shrink-0 items-center gap-1 rounded-md border border-slate-700 bg-card px-1.5 text-xs text-slate-200 hover:bg-slate-700 disabled:cursor-not-allowed disabled:opacity-40 bar-2xl:px-2"
          >
            <Plus size={13} />
            <span className="hidden bar-2xl:inline">Pane</span>
          </button>
          <button
            type="button"
            onClick={() => togglePreview(!showPreview)}
            title={showPreview ? "Ocultar Preview" : "Mostrar Preview"}
            aria-label="Preview"
            aria-pressed={showPreview}
            data-testid="toggle-preview-btn"
            className={`inline-flex h-7 shrink-0 items-center gap-1 rounded-md border px-1.5 text-xs hover:bg-slate-700 bar-2xl:px-2 ${
              showPreview ? "border-cyan-600 bg-cyan-500/10 text-cyan-300" : "border-slate-700 bg-card text-slate-200"
            }`}
          >
            <Eye size={13} />
            <span className="hidden bar-2xl:inline">Preview</span>
          </button>
        </div>
      </div>

      <div className="flex min-h-0 flex-1 gap-2 p-2">
        <div
          className={`grid min-h-0 flex-1 grid-cols-1 gap-2 overflow-y-auto md:overflow-hidden ${GRID_COLUMNS[grid.columns]} ${GRID_ROWS[grid.rows]}`}
        >
          <PaneFrame
            agentId={pilotId || PILOT}
            hidden={isHidden(PILOT)}
            testId="piloto-pane"
            region="Piloto"
            headerTitle={`🪖 PILOTO · ${pilotState}`}
            header={
              <>
                <span
                  className={`h-2 w-2 shrink-0 rounded-full ${pilotExited || pilotPaused ? "bg-amber-400" : pilotId ? "animate-pulse bg-cyan-400" : "bg-cyan-400"}`}
                />
                <span className="min-w-0 truncate whitespace-nowrap text-[11px] font-bold text-slate-100">
                  🪖 PILOTO
                </span>
                <span className="hidden shrink-0 whitespace-nowrap font-mono text-[10px] text-slate-500 bar-sm:inline">
                  #{pilotId ? pilotId.slice(0, 6) : "master"}
                </span>
                <Badge tone={pilotExited || pilotPaused ? "amber" : "cyan"}>{pilotState}</Badge>
                <div className="ml-auto flex shrink-0 items-center gap-1">
                  {!pilotExited && pilotId && (
                    <LabelledButton
                      icon={pilotPaused ? <Play size={11} /> : <Pause size={11} />}
                      label={pilotPaused ? "Retomar" : "Pausar"}
                      title={pilotPaused ? "Retomar Piloto" : "Pausar Piloto"}
                      testId="piloto-pause-toggle-btn"
                      onClick={togglePilotPause}
                    />
                  )}
                  {pilotExited && (
                    <LabelledButton
                      icon={<RotateCcw size={11} />}
                      label="Reiniciar"
                      title="Reiniciar Piloto"
                      onClick={restartPilot}
                    />
                  )}
                  <button
                    type="button"
                    className={iconButton}
                    title={maximizedPane === PILOT ? "Restaurar" : "Maximizar"}
                    onClick={() => toggleMaximize(PILOT)}
                  >
                    {maximizedPane === PILOT ? <Minimize2 size={12} /> : <Maximize2 size={12} />}
                  </button>
                </div>
              </>
            }
          >
            {folder ? (
              <InteractiveTerminal
                folder={folder}
                effort={selectedEffort}
                isPiloto
                restartKey={pilotRestartKey}
                onIdReady={onPilotId}
                onExit={onPilotExit}
              />
            ) : (
              <div
                data-testid="piloto-empty-state"
                className="flex h-full flex-col items-center justify-center gap-2 p-6 text-center"
              >
                <FolderOpen size={28} className="text-slate-600" />
                <p className="text-sm font-medium text-slate-300">Nenhum projeto selecionado</p>
                <p className="max-w-xs text-xs text-slate-500">
                  Selecione a pasta de um repositório na barra lateral para iniciar o terminal interativo.
                </p>
              </div>
            )}
          </PaneFrame>

          {visibleAgents.map((agent) => (
            <TaskSlot
              key={agent.id}
              agent={agent}
              isPaused={pausedTasks[agent.id] ?? false}
              isMaximized={maximizedPane === agent.id}
              hidden={isHidden(agent.id)}
              onTogglePause={toggleTaskPause}
              onAbort={abortTask}
              onClose={requestClose}
              onToggleMaximize={toggleMaximize}
            />
          ))}

          {extraPanes.map((pane) => (
            <PaneFrame
              key={pane.id}
              agentId={pane.agentId ?? pane.id}
              hidden={isHidden(pane.id)}
              testId={`extra-pane-${pane.id}`}
              region={pane.name}
              headerTitle={`${pane.name} · ${extraPaneState(pane)}`}
              header={
                <>
                  <SquareTerminal
                    size={13}
                    className={`shrink-0 ${pane.exited || pane.paused ? "text-amber-400" : "text-emerald-400"}`}
                  />
                  <span className="min-w-0 truncate whitespace-nowrap text-[11px] font-bold text-slate-200">
                    {pane.name}
                  </span>
                  <Badge tone={pane.exited || pane.paused ? "amber" : "emerald"}>{extraPaneState(pane)}</Badge>
                  <div className="ml-auto flex shrink-0 items-center gap-1">
                    {!pane.exited && (
                      <button
                        type="button"
                        className={iconButton}
                        disabled={!pane.agentId}
                        title={pane.paused ? `Retomar ${pane.name}` : `Pausar ${pane.name}`}
                        onClick={() => togglePanePause(pane)}
                      >
                        {pane.paused ? <Play size={12} /> : <Pause size={12} />}
                      </button>
                    )}
                    {pane.exited && (
                      <LabelledButton
                        icon={<RotateCcw size={11} />}
                        label="Reiniciar"
                        title={`Reiniciar ${pane.name}`}
                        onClick={() =>
                          updatePane(pane.id, (current) => ({
                            ...current,
                            exited: false,
                            paused: false,
                            agentId: undefined,
                            restartKey: current.restartKey + 1,
                          }))
                        }
                      />
                    )}
                    <button
                      type="button"
                      className={iconButton}
                      title={maximizedPane === pane.id ? "Restaurar" : "Maximizar"}
                      onClick={() => toggleMaximize(pane.id)}
                    >
                      {maximizedPane === pane.id ? <Minimize2 size={12} /> : <Maximize2 size={12} />}
                    </button>
                    <button
                      type="button"
                      className={iconButton}
                      title="Fechar Painel"
                      onClick={() => closePane(pane.id)}
                    >
                      <X size={12} />
                    </button>
                  </div>
                </>
              }
            >
              {hasTerminalFolder ? (
                <ExtraPaneTerminal
                  paneId={pane.id}
                  folder={folder}
                  effort={selectedEffort}
                  restartKey={pane.restartKey}
                  updatePane={updatePane}
                />
              ) : (
                <div className="flex h-full items-center justify-center text-xs text-slate-500">
                  Selecione um projeto para carregar o terminal
                </div>
              )}
            </PaneFrame>
          ))}
        </div>

        {showPreview && (
          <div
            className="hidden w-[38%] min-w-[280px] max-w-[640px] shrink-0 lg:block"
            data-testid="cockpit-preview"
            {...{ [REGION]: "Preview" }}
          >
            <CockpitPreviewPanel
              previewPort={previewPort}
              setPreviewPort={setPreviewPort}
              previewPath={previewPath}
              setPath={setPath}
              onHide={() => togglePreview(false)}
              server={previewServer}
              active={shown}
            />
          </div>
        )}
      </div>

      <SquadGuideModal
        isOpen={guideOpen}
        onClose={() => setGuideOpen(false)}
        squads={squads}
        currentSquad={squad}
        onSelectSquad={setSquad}
      />
      <Modal
        isOpen={closeRequest !== null}
        onClose={() => setCloseRequest(null)}
        title="Fechar Agente"
        testId="confirm-close-agent-modal"
        widthClass="max-w-md"
        footer={
          <div className="flex justify-end gap-2">
            <button
              type="button"
              data-testid="cancel-close-agent-btn"
              onClick={() => setCloseRequest(null)}
              className="h-8 rounded-md border border-slate-700 bg-card px-3 text-xs text-slate-200 hover:bg-slate-700"
            >
              Cancelar
            </button>
            <button
              type="button"
              data-testid="confirm-close-agent-btn"
              onClick={confirmClose}
              className="h-8 rounded-md bg-rose-600 px-3 text-xs font-medium text-white hover:bg-rose-500"
            >
              Fechar Agente
            </button>
          </div>
        }
      >
        <p className="text-sm text-slate-300">Deseja mesmo fechar o agente {closeRequest?.role}?</p>
        <label className="mt-3 flex items-center gap-2 text-xs text-slate-400">
          <input
            type="checkbox"
            data-testid="dont-ask-again-checkbox"
            checked={skipNextTime}
            onChange={(event) => setSkipNextTime(event.target.checked)}
          />
          Não repetir mais essa pergunta quando for fechar agents desse projeto
        </label>
      </Modal>
    </div>
  );
}
