// One recorded run in the history: what it was, its actions, and the breakdown of its agents when expanded.
import {
  ChevronDown,
  ChevronUp,
  Clock,
  FileText,
  GitBranch,
  GitPullRequest,
  Play,
  RotateCcw,
  Users,
} from "lucide-react";
import { actionFolder, formatCost, formatTokens, isRunBusy, type SquadAgentRun, type SquadRun } from "./history";
import { ActionButton, StatusBadge } from "./HistoryParts";
import type { AgentBreakdown } from "./useHistoryRuns";
import type { RunActions } from "./useRunActions";

export interface RunCardProps {
  run: SquadRun;
  /** The folder a run without a folder of its own acts in. */
  folder: string;
  busyFolders: ReadonlySet<string>;
  actions: RunActions;
  breakdown: AgentBreakdown;
  onPullRequest: (run: SquadRun) => void;
}

export function RunCard({ run, folder, busyFolders, actions, breakdown, onPullRequest }: RunCardProps) {
  const isExpanded = breakdown.expanded === run.id;
  const agents = breakdown.agentRuns.get(run.id);
  const loadingAgents = breakdown.loadingOf === run.id;
  return (
    <li data-testid="squad-run-card" className="rounded-lg border border-slate-800 bg-bar p-4">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <div className="flex items-center gap-2">
          <span className="text-sm font-semibold text-white">{run.squad_name.toUpperCase()}</span>
          <StatusBadge status={run.status} />
        </div>
        <span className="flex items-center gap-1 font-mono text-[11px] text-slate-500">
          <Clock size={12} /> {run.created_at || "Data n/d"}
        </span>
      </div>
      <p className="mt-2 line-clamp-3 whitespace-pre-line text-xs text-slate-300">
        <span className="font-semibold text-slate-400">Briefing:</span> {run.briefing}
      </p>
      <div className="mt-2 flex flex-wrap items-center gap-4 font-mono text-[11px] text-slate-400">
        <span className="flex items-center gap-1">
          <GitBranch size={12} /> {run.branch_name}
        </span>
        <span>${formatCost(run.total_cost)}</span>
        <span>{formatTokens(run.total_tokens)} tokens</span>
      </div>
      <RunActionBar
        run={run}
        branchBusy={isRunBusy(run, actionFolder(run, folder), busyFolders)}
        isExpanded={isExpanded}
        actions={actions}
        onToggleAgents={() => void breakdown.toggle(run)}
        onPullRequest={onPullRequest}
      />
      {isExpanded && <AgentTable agents={agents} loading={loadingAgents} />}
    </li>
  );
}

function RunActionBar({
  run,
  branchBusy,
  isExpanded,
  actions,
  onToggleAgents,
  onPullRequest,
}: {
  run: SquadRun;
  /** A squad runs in the run's folder: its branch is left alone. */
  branchBusy: boolean;
  isExpanded: boolean;
  actions: RunActions;
  onToggleAgents: () => void;
  onPullRequest: (run: SquadRun) => void;
}) {
  const { busy } = actions;
  const lockedBy = branchBusy ? "Aguarde: um squad está em execução nesta pasta" : undefined;
  return (
    <div className="mt-3 flex flex-wrap gap-2">
      <ActionButton icon={<Users size={13} />} onClick={onToggleAgents}>
        {isExpanded ? "Ocultar Agentes" : "Ver Agentes"}
        {isExpanded ? <ChevronUp size={12} /> : <ChevronDown size={12} />}
      </ActionButton>
      <ActionButton
        icon={<Play size={13} />}
        title="Carregar briefing e squad no Cockpit para reexecutar ou ajustar"
        onClick={() => actions.loadIntoCockpit(run)}
      >
        Carregar no Cockpit
      </ActionButton>
      <ActionButton
        icon={<GitBranch size={13} />}
        title={lockedBy}
        disabled={busy || branchBusy}
        onClick={() => void actions.checkout(run)}
      >
        Checkout Branch
      </ActionButton>
      <ActionButton
        icon={<RotateCcw size={13} />}
        title={lockedBy}
        disabled={busy || branchBusy || run.status.toLowerCase() === "rolled_back"}
        onClick={() => void actions.rollback(run)}
      >
        Rollback
      </ActionButton>
      <ActionButton
        icon={<FileText size={13} />}
        title="Copiar relatório em Markdown para a área de transferência"
        disabled={busy}
        onClick={() => void actions.exportReport(run, false)}
      >
        Exportar Relatório
      </ActionButton>
      <ActionButton
        icon={<FileText size={13} />}
        title="Salvar relatório Markdown diretamente no diretório do projeto"
        disabled={busy}
        onClick={() => void actions.exportReport(run, true)}
      >
        Salvar .md
      </ActionButton>
      <ActionButton
        icon={<GitPullRequest size={13} />}
        title={lockedBy}
        disabled={busy || branchBusy}
        onClick={() => onPullRequest(run)}
      >
        Criar PR
      </ActionButton>
    </div>
  );
}

function AgentTable({ agents, loading }: { agents: SquadAgentRun[] | undefined; loading: boolean }) {
  return (
    <div className="mt-3 rounded-md border border-slate-800 bg-card p-3">
      <h4 className="mb-2 flex items-center gap-2 text-xs font-semibold text-slate-300">
        Detalhamento por Agente
        {loading && <span className="text-slate-500">Carregando...</span>}
      </h4>
      {loading && !agents ? (
        <p className="text-xs text-slate-500">Carregando agentes...</p>
      ) : !agents || agents.length === 0 ? (
        <p className="text-xs text-slate-500">Nenhum agente individual registrado para esta execução.</p>
      ) : (
        <table className="w-full text-left text-[11px]">
          <thead className="text-slate-500">
            <tr>
              <th className="py-1 font-medium">Agente (Papel)</th>
              <th className="py-1 font-medium">Status</th>
              <th className="py-1 font-medium">Tokens</th>
              <th className="py-1 font-medium">Custo ($)</th>
            </tr>
          </thead>
          <tbody>
            {agents.map((agent) => (
              <tr key={agent.id} className="border-t border-slate-800">
                <td className="py-1.5 text-slate-200">{agent.role}</td>
                <td className="py-1.5">
                  <StatusBadge status={agent.status} />
                </td>
                <td className="py-1.5 font-mono">{formatTokens(agent.tokens)}</td>
                <td className="py-1.5 font-mono">${formatCost(agent.cost)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}
