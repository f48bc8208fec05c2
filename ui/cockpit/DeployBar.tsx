// The cockpit's bar: the sidebar's toggle, the panes' count, the squad deploy (squad, briefing, deploy and stop) and
// the cockpit's tools. The bar lays itself out by its own width: below 52rem the pane count and the buttons become
// compact. It alone reads the briefing, so that a key typed in it renders the bar again and not the cockpit around it.

import { Eye, LoaderCircle, PanelLeftClose, PanelLeftOpen, Plus, Rocket, Square } from "lucide-react";
import { useApp, type AgentEntry } from "../app/AppContext";
import { REGION } from "../app/regions";
import type { SquadMap } from "../app/squads";
import type { SquadProgress } from "../squads/useSquadPipeline";
import type { PaneCounts } from "./layout";
import { iconButton } from "./PaneFrame";

/** What the deploy button says: the phase under way, else the member at work. */
export function deployLabel(isDeploying: boolean, progress: SquadProgress | null, agents: AgentEntry[]): string {
  if (!isDeploying) return "Deploy";
  if (progress) return `Fase ${progress.current} de ${progress.total} · [${progress.roles.join(", ")}]`;
  const working = agents.find((agent) => agent.status === "working");
  return working ? `Deployando (${working.role})...` : "Deployando...";
}

export interface SquadDeployProps {
  isDeploying: boolean;
  /** What the deploy button says: "Deploy", or how far the run is. */
  label: string;
  onDeploy: () => void;
  abortSquad?: () => unknown;
}

/** The squad and the briefing, which the bar reads from the application's state. */
interface SquadChoice {
  squad: string;
  setSquad: (squad: string) => void;
  squads: SquadMap;
  briefing: string;
  setBriefing: (briefing: string) => void;
}

export interface CockpitToolsProps {
  onHelp: () => void;
  canAddPane: boolean;
  onAddPane: () => void;
  showPreview: boolean;
  onTogglePreview: () => void;
}

export interface DeployBarProps {
  isSidebarCollapsed: boolean;
  setIsSidebarCollapsed: (collapsed: boolean) => void;
  counts: PaneCounts;
  /** All of the folder's agents, shown or not. */
  agentCount: number;
  deploy: SquadDeployProps;
  tools: CockpitToolsProps;
}

export function DeployBar({
  isSidebarCollapsed,
  setIsSidebarCollapsed,
  counts,
  agentCount,
  deploy,
  tools,
}: DeployBarProps) {
  const choice = useApp("squad", "setSquad", "squads", "briefing", "setBriefing");
  return (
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
      <PaneCount counts={counts} agentCount={agentCount} />
      <SquadDeploy {...deploy} {...choice} />
      <CockpitTools {...tools} />
    </div>
  );
}

function PaneCount({ counts, agentCount }: { counts: PaneCounts; agentCount: number }) {
  const panesText = `${counts.shown} ${counts.shown === 1 ? "pane ativo" : "panes ativos"} (${counts.shown}/9)`;
  return (
    <>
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
          title={`Exibindo ${counts.visibleAgents} de ${agentCount} agentes devido ao limite de 8 agentes`}
        >
          +{counts.hiddenAgents}
          <span className="hidden bar-2xl:inline"> ocultos</span>
        </span>
      )}
    </>
  );
}

function SquadDeploy({
  squad,
  setSquad,
  squads,
  briefing,
  setBriefing,
  isDeploying,
  label,
  onDeploy,
  abortSquad,
}: SquadDeployProps & SquadChoice) {
  return (
    <div className="hidden min-w-0 flex-1 items-center gap-2 md:flex">
      <select
        value={squad}
        onChange={(event) => setSquad(event.target.value)}
        aria-label="Squad"
        title={squad}
        className="h-7 w-28 min-w-[5rem] shrink rounded-md border border-slate-700 bg-card px-2 text-xs text-white outline-none focus:border-cyan-500 bar-2xl:w-36"
      >
        {Object.keys(squads).map((name) => (
          <option key={name} value={name}>
            {name}
          </option>
        ))}
      </select>
      <input
        value={briefing}
        onChange={(event) => setBriefing(event.target.value)}
        placeholder="Briefing rápido para o squad..."
        title={briefing || undefined}
        className="h-7 min-w-[4rem] flex-1 basis-24 rounded-md border border-slate-700 bg-card px-2 text-xs text-white outline-none placeholder:text-slate-500 focus:border-cyan-500"
      />
      <button
        type="button"
        disabled={isDeploying || !briefing.trim()}
        onClick={onDeploy}
        title={isDeploying ? label : undefined}
        data-testid="deploy-squad-btn"
        className="inline-flex h-7 min-w-[4.5rem] max-w-[9rem] shrink items-center gap-1.5 rounded-md bg-cyan-600 px-3 text-xs font-medium text-white transition-colors hover:bg-cyan-500 disabled:cursor-not-allowed disabled:opacity-50 bar-3xl:max-w-[18rem]"
      >
        {isDeploying ? (
          <LoaderCircle size={13} className="shrink-0 animate-spin" />
        ) : (
          <Rocket size={13} className="shrink-0" />
        )}
        <span className="min-w-0 truncate">{label}</span>
      </button>
      {isDeploying && abortSquad && (
        <button
          type="button"
          onClick={() => abortSquad()}
          title="Parar execução do squad e encerrar todos os processos"
          aria-label="Parar Squad"
          data-testid="stop-squad-btn"
          className="inline-flex h-7 shrink-0 items-center gap-1.5 rounded-md bg-rose-600 px-2 text-xs font-medium text-white hover:bg-rose-500 bar-2xl:px-3"
        >
          <Square size={12} />
          <span className="hidden whitespace-nowrap bar-2xl:inline">Parar Squad</span>
        </button>
      )}
    </div>
  );
}

function CockpitTools({ onHelp, canAddPane, onAddPane, showPreview, onTogglePreview }: CockpitToolsProps) {
  return (
    <div className="ml-auto flex shrink-0 items-center gap-1.5">
      <button
        type="button"
        className="h-7 w-7 shrink-0 rounded-md border border-slate-700 bg-card text-xs font-bold text-slate-300 hover:bg-slate-700"
        title="Guia de Squads & Papéis dos Agentes (?)"
        aria-label="Guia de Squads & Papéis dos Agentes"
        data-testid="squad-info-help-btn"
        onClick={onHelp}
      >
        ?
      </button>
      <button
        type="button"
        disabled={!canAddPane}
        onClick={onAddPane}
        title={canAddPane ? "Adicionar novo terminal PTY" : "Limite de 8 agentes atingido (1 piloto + 8 agentes)"}
        aria-label="Pane"
        data-testid="add-pane-btn"
        className="inline-flex h-7 shrink-0 items-center gap-1 rounded-md border border-slate-700 bg-card px-1.5 text-xs text-slate-200 hover:bg-slate-700 disabled:cursor-not-allowed disabled:opacity-40 bar-2xl:px-2"
      >
        <Plus size={13} />
        <span className="hidden bar-2xl:inline">Pane</span>
      </button>
      <button
        type="button"
        onClick={onTogglePreview}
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
  );
}
