// The history's records and the rules of its actions. No React here.

import type { SquadRun } from "../app/commands";

export type { SquadAgentRun, SquadMetricsRow, SquadMetricsSummary, SquadRun } from "../app/commands";

export const RUNS_PER_PAGE = 25;

const isFolder = (folder: string | undefined) => !!folder && folder.trim() !== "" && folder !== ".";

/**
 * The folder a run's actions work in: the run's own, so that acting on a run of another project never touches the
 * open one; the open folder only for a run recorded without one. Empty when there is neither.
 */
export function actionFolder(run: SquadRun, openFolder: string): string {
  if (isFolder(run.folder)) return run.folder;
  return isFolder(openFolder) ? openFolder : "";
}

/** "squad-run-" and the first 8 characters of the run's short id, then "-report.md". */
export function reportFileName(runId: string): string {
  return `squad-run-${runId.replace(/^squad-run-/, "").slice(0, 8)}-report.md`;
}

export function formatCost(cost: number): string {
  return (Number.isFinite(cost) ? cost : 0).toFixed(4);
}

export function formatTokens(tokens: number): string {
  return (tokens || 0).toLocaleString();
}

export function pullRequestTitle(run: SquadRun): string {
  return `[${run.squad_name}] Entrega da pipeline ${run.id}`;
}

export function pullRequestBody(run: SquadRun): string {
  return [
    "## Resumo da Execução do Squad",
    "",
    `**Squad:** ${run.squad_name}`,
    `**Branch:** \`${run.branch_name}\``,
    `**Custo:** $${formatCost(run.total_cost)}`,
    `**Tokens:** ${formatTokens(run.total_tokens)}`,
    "",
    "### Briefing",
    run.briefing,
    "",
    "---",
    "*Gerado automaticamente via Velmora.*",
  ].join("\n");
}

const BADGES: Record<string, { label: string; className: string }> = {
  completed: { label: "Concluído", className: "border-emerald-500/40 bg-emerald-500/15 text-emerald-300" },
  failed: { label: "Falhou", className: "border-rose-500/40 bg-rose-500/15 text-rose-300" },
  running: { label: "Executando", className: "animate-pulse border-blue-500/40 bg-blue-500/15 text-blue-300" },
  rolled_back: { label: "Revertido", className: "border-purple-500/40 bg-purple-500/15 text-purple-300" },
};

const OTHER_BADGE = "border-slate-600 bg-slate-700/30 text-slate-300";

export function statusBadge(status: string): { label: string; className: string } {
  const key = (status ?? "").toLowerCase();
  if (Object.hasOwn(BADGES, key)) return BADGES[key];
  return { label: status || "Desconhecido", className: OTHER_BADGE };
}

/**
 * Whether a run's checkout, rollback and pull request must wait: the run is still running, or a squad is being
 * deployed in its folder, where they would change or delete the branch under the running tasks.
 */
export function isRunBusy(run: SquadRun, folder: string, busyFolders: ReadonlySet<string>): boolean {
  return run.status.toLowerCase() === "running" || (folder !== "" && busyFolders.has(folder));
}
