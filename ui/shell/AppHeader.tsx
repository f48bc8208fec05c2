// The bar across the top: product, branch, effort, a newer version, the session's cost and the session's actions.
import { Download, FileDown, Square, Trash2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { EFFORT_LEVELS, useApp } from "../app/AppContext";
import { checkForUpdate, invoke } from "../app/bridge";
import { toast } from "../app/components";
import {
  appendCost,
  costLevel,
  type CostLevel,
  SPARKLINE_COLOURS,
  SPARKLINE_HEIGHT,
  SPARKLINE_WIDTH,
  sparklinePoints,
} from "./costSparkline";
import { REGION } from "../app/regions";
import { chooseReportName, REPORT_NAME, writeReport } from "./reportExport";
import { stripTerminalCodes } from "../app/terminalText";

export const GIT_POLL_MS = 5000;

export interface AppHeaderProps {
  totalCost: number;
  costLimit: number;
  hasAgents: boolean;
  folder: string;
  onClearSession: () => void;
  isDeploying: boolean;
  abortSquad?: () => void;
}

/** The folder's branch and number of changed files, asked now and every 5 s while a folder is set. */
function useGitBadge(folder: string) {
  const [branch, setBranch] = useState("");
  const [changed, setChanged] = useState(0);
  useEffect(() => {
    setBranch("");
    setChanged(0);
    if (!folder) return;
    let live = true;
    const poll = () => {
      void Promise.all([
        invoke("get_git_branch", { folder }).catch(() => ""),
        invoke("get_git_status", { folder }).catch(() => []),
      ]).then(([name, status]) => {
        if (!live) return;
        setBranch(typeof name === "string" ? name : "");
        setChanged(Array.isArray(status) ? status.length : 0);
      });
    };
    poll();
    const timer = window.setInterval(poll, GIT_POLL_MS);
    return () => {
      live = false;
      window.clearInterval(timer);
    };
  }, [folder]);
  return { branch, changed };
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The newest version the update check found, or null while there is none. */
function useNewVersion() {
  const [newVersion, setNewVersion] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    checkForUpdate()
      .then((update) => {
        if (live && update?.version) setNewVersion(update.version);
      })
      .catch(() => {});
    return () => {
      live = false;
    };
  }, []);
  return newVersion;
}

/** Writes the last task's log as a plain-text report into the folder; a second click while one is written is ignored. */
function useReportExport(folder: string) {
  const { agents } = useApp("agents");
  const exporting = useRef(false);
  return async () => {
    if (exporting.current) return;
    exporting.current = true;
    try {
      const lastId = agents.at(-1)?.id ?? "";
      const log = lastId ? await invoke("get_task_logs", { id: lastId }) : "";
      if (!folder || folder === ".") {
        toast.error("Pasta do projeto não definida");
        return;
      }
      const name = await chooseReportName(folder);
      // The stored log keeps the terminal's colours; the report is plain text.
      await writeReport(folder, name, stripTerminalCodes(log ?? "") || "Nenhum log registrado.");
      if (name === REPORT_NAME) toast.success(`Exportado para ${name}`);
      else toast.success(`Exportado para ${name}`, { description: `${REPORT_NAME} já existia e foi mantido.` });
    } catch (error) {
      toast.error(`Erro ao exportar: ${errorText(error)}`);
    } finally {
      exporting.current = false;
    }
  };
}

export function AppHeader({
  totalCost,
  costLimit,
  hasAgents,
  folder,
  onClearSession,
  isDeploying,
  abortSquad,
}: AppHeaderProps) {
  const { setActiveTab } = useApp("setActiveTab");
  const { branch, changed } = useGitBadge(folder);
  const newVersion = useNewVersion();
  const exportReport = useReportExport(folder);

  return (
    // Below 1024 px the header keeps its controls and drops their words: the branch badge, the labels and the words
    // of the buttons, which keep them as tooltips.
    <header
      className="flex h-16 shrink-0 items-center gap-3 border-b border-slate-800 bg-bar px-4"
      data-testid="app-header"
      {...{ [REGION]: "Cabeçalho" }}
    >
      <HeaderBrand />
      {branch && <GitBadge branch={branch} changed={changed} />}
      <div className="flex-1" />
      <EffortSelect />
      {newVersion && <UpdateBadge version={newVersion} onClick={() => setActiveTab("config")} />}
      <CostMeter totalCost={totalCost} costLimit={costLimit} />
      {isDeploying && abortSquad && <StopSquadButton onClick={abortSquad} />}
      {hasAgents && (
        <SessionActions onExport={() => void exportReport()} onClear={onClearSession} clearDisabled={isDeploying} />
      )}
      <SettingsButton onClick={() => setActiveTab("config")} />
    </header>
  );
}

function HeaderBrand() {
  return (
    <div className="flex shrink-0 items-center gap-2.5">
      <img src="/logo.svg" alt="Velmora KRO" className="h-9 w-9 shrink-0 rounded-lg" />
      <div className="leading-tight">
        <h1 className="whitespace-nowrap bg-gradient-to-r from-brand-cyan via-brand-blue to-brand-violet bg-clip-text text-base font-bold text-transparent">
          Velmora KRO
        </h1>
        <p className="text-[9px] uppercase tracking-[0.2em] text-slate-500">Velmora Engine</p>
      </div>
    </div>
  );
}

function GitBadge({ branch, changed }: { branch: string; changed: number }) {
  return (
    <div
      className="hidden min-w-0 items-center gap-1.5 rounded-md border border-slate-800 bg-card px-2 py-1 font-mono text-[11px] text-slate-300 lg:flex"
      data-testid="header-git-badge"
    >
      <span className="text-slate-500">⎇</span>
      <span className="max-w-[140px] truncate" title={branch}>
        {branch}
      </span>
      {changed > 0 && (
        <span className="text-amber-400" title={`${changed} arquivos alterados`}>
          +{changed}
        </span>
      )}
    </div>
  );
}

function EffortSelect() {
  const { selectedEffort, setSelectedEffort } = useApp("selectedEffort", "setSelectedEffort");
  return (
    <label className="flex shrink-0 items-center gap-1.5 text-[10px] font-semibold text-slate-500">
      <span className="hidden lg:inline">EFFORT:</span>
      <select
        data-testid="header-effort-select"
        title="Nível de raciocínio / esforço cognitivo do Claude Code"
        value={selectedEffort}
        onChange={(event) => {
          setSelectedEffort(event.target.value);
          toast(`Effort alterado para ${event.target.value.toUpperCase()}`);
        }}
        className="rounded-md border border-slate-700 bg-card px-1.5 py-1 font-mono text-[11px] uppercase text-white focus:border-cyan-500 focus:outline-none"
      >
        {EFFORT_LEVELS.map((effort) => (
          <option key={effort} value={effort}>
            {effort.toUpperCase()}
          </option>
        ))}
      </select>
    </label>
  );
}

function UpdateBadge({ version, onClick }: { version: string; onClick: () => void }) {
  return (
    <button
      type="button"
      data-testid="header-update-badge"
      title={`Nova versão ${version} disponível! Clique para ver em Configurações.`}
      onClick={onClick}
      className="flex shrink-0 animate-pulse items-center gap-1 rounded-md border border-indigo-500/50 bg-indigo-500/15 px-2 py-1 text-[11px] font-semibold text-indigo-200 hover:bg-indigo-500/25"
    >
      <Download size={12} />
      <span className="hidden lg:inline">Update</span>
      <span className="font-mono">v{version}</span>
    </button>
  );
}

const COST_BADGE_CLASS: Record<CostLevel, string> = {
  exceeded: "animate-pulse border-red-500/50 bg-red-500/15 text-red-300",
  warning: "animate-pulse border-orange-500/50 bg-orange-500/15 text-orange-300",
  ok: "border-emerald-500/40 bg-emerald-500/10 text-emerald-300",
};

/** The session's cost so far: a sparkline of its history and a badge coloured by how near it is to the limit. */
function CostMeter({ totalCost, costLimit }: { totalCost: number; costLimit: number }) {
  const { costLimitEnabled } = useApp("costLimitEnabled");
  const [history, setHistory] = useState<number[]>(() => [totalCost]);
  useEffect(() => setHistory((current) => appendCost(current, totalCost)), [totalCost]);
  const level = costLevel(totalCost, costLimit, costLimitEnabled);
  return (
    <div className="flex shrink-0 items-center gap-2">
      <span className="hidden text-[10px] font-semibold text-slate-500 lg:inline">CUSTO:</span>
      <svg
        className="hidden overflow-hidden sm:block"
        width={SPARKLINE_WIDTH}
        height={SPARKLINE_HEIGHT}
        viewBox={`0 0 ${SPARKLINE_WIDTH} ${SPARKLINE_HEIGHT}`}
        data-testid="header-sparkline"
        aria-hidden="true"
      >
        <line x1="0" y1="0.5" x2={SPARKLINE_WIDTH} y2="0.5" stroke="#ef4444" strokeDasharray="2 2" opacity="0.3" />
        <polyline
          points={sparklinePoints(history, costLimit)}
          fill="none"
          stroke={SPARKLINE_COLOURS[level]}
          strokeWidth="1.5"
          strokeLinecap="round"
          strokeLinejoin="round"
        />
      </svg>
      <span
        className={`rounded-md border px-2 py-0.5 font-mono text-[11px] font-semibold ${COST_BADGE_CLASS[level]}`}
        data-testid="header-cost-badge"
        data-level={level}
      >
        ${totalCost.toFixed(3)}
      </span>
    </div>
  );
}

function StopSquadButton({ onClick }: { onClick: () => void }) {
  return (
    <button
      type="button"
      data-testid="header-stop-squad-btn"
      title="Parar execução do squad e encerrar todos os processos"
      aria-label="Parar Squad"
      onClick={onClick}
      className="flex shrink-0 items-center gap-1.5 rounded-md bg-red-600 px-2.5 py-1 text-xs font-semibold text-white hover:bg-red-500"
    >
      <Square size={12} fill="currentColor" />
      <span className="hidden whitespace-nowrap lg:inline">Parar Squad</span>
    </button>
  );
}

function SessionActions({
  onExport,
  onClear,
  clearDisabled,
}: {
  onExport: () => void;
  onClear: () => void;
  clearDisabled: boolean;
}) {
  return (
    <div className="hidden shrink-0 items-center gap-1.5 sm:flex">
      <button
        type="button"
        onClick={onExport}
        title="Exportar"
        aria-label="Exportar"
        className="flex items-center gap-1 rounded-md border border-slate-700 bg-card px-2 py-1.5 text-xs text-slate-200 hover:bg-slate-700 lg:py-1"
      >
        <FileDown size={12} /> <span className="hidden lg:inline">Exportar</span>
      </button>
      <button
        type="button"
        onClick={onClear}
        disabled={clearDisabled}
        title="Limpar"
        aria-label="Limpar"
        className="flex items-center gap-1 rounded-md border border-slate-700 bg-card px-2 py-1.5 text-xs text-slate-200 hover:bg-slate-700 disabled:cursor-not-allowed disabled:opacity-50 lg:py-1"
      >
        <Trash2 size={12} /> <span className="hidden lg:inline">Limpar</span>
      </button>
    </div>
  );
}

function SettingsButton({ onClick }: { onClick: () => void }) {
  const { notificationsEnabled } = useApp("notificationsEnabled");
  return (
    <button
      type="button"
      data-testid="header-settings-btn"
      title={`Configurações (Notificações ${notificationsEnabled ? "Ativas" : "Desativadas"})`}
      onClick={onClick}
      className="flex shrink-0 items-center gap-1.5 rounded-md border border-slate-700 bg-card px-2 py-1 text-xs text-slate-200 hover:bg-slate-700"
    >
      <span aria-hidden="true">⚙️</span>
      <span className="hidden md:inline">Config</span>
      <span className={`h-1.5 w-1.5 rounded-full ${notificationsEnabled ? "bg-emerald-400" : "bg-slate-600"}`} />
    </button>
  );
}
