// The history tab: the recorded squad runs of every project, newest first, with the metrics of all runs and the
// actions on each run. Mounted only while its tab is active, so every visit loads afresh.

import {
  ChartColumn,
  ChevronDown,
  ChevronUp,
  Clock,
  Coins,
  Cpu,
  FileText,
  GitBranch,
  GitPullRequest,
  LoaderCircle,
  Play,
  RefreshCw,
  RotateCcw,
  Trash2,
  Users,
} from "lucide-react";
import { type ButtonHTMLAttributes, type ReactNode, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useApp } from "../app/AppContext";
import { invoke } from "../app/bridge";
import { Modal } from "../app/components/Modal";
import { toast } from "../app/components/toast";
import { stripTerminalCodes } from "../app/terminalText";
import {
  actionFolder,
  formatCost,
  formatTokens,
  isRunBusy,
  pullRequestBody,
  pullRequestTitle,
  reportFileName,
  RUNS_PER_PAGE,
  type SquadAgentRun,
  type SquadMetricsSummary,
  type SquadRun,
  statusBadge,
} from "./history";

const NO_FOLDER = "Pasta do projeto não definida";

async function copyToClipboard(text: string): Promise<void> {
  if (navigator.clipboard?.writeText) {
    await navigator.clipboard.writeText(text);
    return;
  }
  const area = document.createElement("textarea");
  area.value = text;
  area.style.position = "fixed";
  area.style.opacity = "0";
  document.body.append(area);
  area.select();
  try {
    document.execCommand("copy");
  } finally {
    area.remove();
  }
}

function StatusBadge({ status }: { status: string }) {
  const { label, className } = statusBadge(status);
  return (
    <span className={`rounded-full border px-2 py-0.5 text-[10px] font-semibold uppercase tracking-wide ${className}`}>
      {label}
    </span>
  );
}

function ActionButton({
  icon,
  children,
  ...rest
}: { icon: ReactNode; children: ReactNode } & ButtonHTMLAttributes<HTMLButtonElement>) {
  return (
    <button
      type="button"
      className="flex items-center gap-1.5 rounded-md border border-slate-700 bg-[#161b22] px-2.5 py-1.5 text-[11px] text-slate-200 transition-colors hover:bg-slate-700 disabled:cursor-not-allowed disabled:opacity-40"
      {...rest}
    >
      {icon}
      {children}
    </button>
  );
}

function MetricCard({ icon, label, value }: { icon: ReactNode; label: string; value: string }) {
  return (
    <div className="flex items-center gap-3 rounded-lg border border-slate-800 bg-[#161b22] p-3">
      <div className="rounded-md bg-slate-800/80 p-2 text-blue-400">{icon}</div>
      <div>
        <div className="text-[10px] uppercase tracking-wide text-slate-500">{label}</div>
        <div className="font-mono text-sm font-semibold text-white">{value}</div>
      </div>
    </div>
  );
}

export function HistoryView({ folder }: { folder: string }) {
  const {
    setBriefing,
    setSquad,
    setActiveTab,
    isDeploying,
    folder: openFolder,
  } = useApp("setBriefing", "setSquad", "setActiveTab", "isDeploying", "folder");
  const [runs, setRuns] = useState<SquadRun[]>([]);
  const [metrics, setMetrics] = useState<SquadMetricsSummary | null>(null);
  const [loading, setLoading] = useState(true);
  const [page, setPage] = useState(0);
  const [busy, setBusy] = useState<string | null>(null);
  const busyRef = useRef<string | null>(null);
  const [expanded, setExpanded] = useState<string | null>(null);
  const [agentRuns, setAgentRuns] = useState<Map<string, SquadAgentRun[]>>(() => new Map());
  const [loadingAgentsOf, setLoadingAgentsOf] = useState<string | null>(null);
  const [prRun, setPrRun] = useState<SquadRun | null>(null);
  const [prTitle, setPrTitle] = useState("");
  const [prBody, setPrBody] = useState("");
  const [sendingPr, setSendingPr] = useState(false);
  const [pruning, setPruning] = useState(false);
  const loads = useRef(0);

  const load = useCallback(async (target: number) => {
    const mine = ++loads.current;
    setPage(target);
    setLoading(true);
    try {
      const [list, summary] = await Promise.all([
        invoke("list_squad_runs", { limit: RUNS_PER_PAGE, offset: RUNS_PER_PAGE * target }),
        invoke("get_squad_metrics_summary").catch(() => null),
      ]);
      if (loads.current !== mine) return;
      setRuns(list ?? []);
      if (summary && typeof summary.total_cost === "number") setMetrics(summary);
    } catch (error) {
      console.error("Falha ao carregar histórico:", error);
      if (loads.current === mine) toast.error("Falha ao carregar histórico");
    } finally {
      if (loads.current === mine) setLoading(false);
    }
  }, []);

  useEffect(() => {
    void load(0);
  }, [load]);

  // Folders where a squad is running now: their runs' branch actions wait until it has ended.
  const busyFolders = useMemo(() => {
    const folders = new Set(runs.filter((run) => run.status.toLowerCase() === "running").map((run) => run.folder));
    if (isDeploying && openFolder) folders.add(openFolder);
    return folders;
  }, [runs, isDeploying, openFolder]);

  /** One action at a time for the whole view. */
  const act = async (key: string, work: () => Promise<void>) => {
    if (busyRef.current) return;
    busyRef.current = key;
    setBusy(key);
    try {
      await work();
    } finally {
      busyRef.current = null;
      setBusy(null);
    }
  };

  const toggleAgents = async (run: SquadRun) => {
    if (expanded === run.id) {
      setExpanded(null);
      return;
    }
    setExpanded(run.id);
    if (agentRuns.has(run.id)) return;
    setLoadingAgentsOf(run.id);
    try {
      const list = await invoke("list_squad_agent_runs", { squadRunId: run.id });
      setAgentRuns((current) => new Map(current).set(run.id, list ?? []));
    } catch (error) {
      console.error("Falha ao carregar detalhamento dos agentes:", error);
      toast.error("Falha ao carregar detalhamento dos agentes");
    } finally {
      setLoadingAgentsOf((current) => (current === run.id ? null : current));
    }
  };

  const loadIntoCockpit = (run: SquadRun) => {
    if (run.briefing) setBriefing(run.briefing);
    if (run.squad_name) setSquad(run.squad_name);
    setActiveTab("cockpit");
    toast.success(`Squad "${run.squad_name}" carregado no Cockpit!`);
  };

  const checkout = (run: SquadRun) => {
    const target = actionFolder(run, folder);
    if (!target) return void toast.error(NO_FOLDER);
    return act(`checkout-${run.id}`, async () => {
      try {
        await invoke("git_checkout_time", { folder: target, commitHash: run.branch_name });
        toast.success(`Checkout na branch ${run.branch_name} realizado!`);
      } catch (error) {
        toast.error(`Erro ao alternar para branch: ${String(error)}`);
      }
    });
  };

  const rollback = (run: SquadRun) => {
    const target = actionFolder(run, folder);
    if (!target) return void toast.error(NO_FOLDER);
    if (
      typeof window.confirm === "function" &&
      !window.confirm(`Deseja realmente reverter e excluir a branch ${run.branch_name}?`)
    ) {
      return;
    }
    return act(`rollback-${run.id}`, async () => {
      try {
        await invoke("rollback_squad_run", { folder: target, branchName: run.branch_name });
      } catch (error) {
        toast.error(`Erro ao executar rollback: ${String(error)}`);
        return;
      }
      await invoke("update_squad_run_status", {
        id: run.id,
        status: "rolled_back",
        totalCost: run.total_cost,
        totalTokens: Math.round(run.total_tokens || 0),
      }).catch(() => {});
      toast.success(`Rollback da branch ${run.branch_name} concluído!`);
      await load(page);
    });
  };

  const exportReport = (run: SquadRun, toFile: boolean) => {
    const target = actionFolder(run, folder);
    if (toFile && !target) return void toast.error(NO_FOLDER);
    return act(toFile ? `export-${run.id}-file` : `export-${run.id}`, async () => {
      try {
        // The agents' logs in it keep their terminal colours; the report is plain text.
        const report = stripTerminalCodes((await invoke("export_squad_report", { id: run.id })) ?? "");
        if (toFile) {
          const name = reportFileName(run.id);
          await invoke("write_file", { path: `${target}/${name}`, contents: report, root: target });
          toast.success(`Relatório salvo em ${name}!`);
        } else {
          await copyToClipboard(report);
          toast.success("Relatório copiado para a área de transferência!");
        }
      } catch (error) {
        toast.error(`Erro ao exportar relatório: ${error instanceof Error ? error.message : String(error)}`);
      }
    });
  };

  const openPullRequest = (run: SquadRun) => {
    setPrRun(run);
    setPrTitle(pullRequestTitle(run));
    setPrBody(pullRequestBody(run));
  };

  const publishPullRequest = async () => {
    if (!prRun) return;
    const target = actionFolder(prRun, folder);
    if (!target) return void toast.error(NO_FOLDER);
    if (!prTitle.trim()) return void toast.error("Informe o título do PR");
    setSendingPr(true);
    try {
      const answer = await invoke("create_github_pr", {
        folder: target,
        branch: prRun.branch_name,
        title: prTitle.trim(),
        body: prBody.trim(),
      });
      toast.success(`Pull Request criado com sucesso! ${answer ?? ""}`);
      setPrRun(null);
    } catch (error) {
      toast.error(`Erro ao criar PR no GitHub: ${String(error)}`);
    } finally {
      setSendingPr(false);
    }
  };

  const pruneBranches = async () => {
    const target = folder || runs[0]?.folder || "";
    if (!target) return void toast.error("Nenhuma pasta de projeto selecionada");
    setPruning(true);
    try {
      const deleted = await invoke("prune_completed_squad_branches", { folder: target });
      if (deleted > 0) toast.success(`${deleted} branch(es) concluída(s) limpa(s) com sucesso!`);
      else toast("Nenhuma branch concluída pendente de limpeza.", { icon: "ℹ️" });
    } catch (error) {
      toast.error(`Erro ao limpar branches: ${String(error)}`);
    } finally {
      setPruning(false);
    }
  };

  const showMetrics = metrics !== null && metrics.total_runs > 0;

  return (
    <div className="flex h-full min-h-0 flex-col overflow-y-auto bg-[#0a0c10] p-6 text-slate-200">
      <header className="mb-5 flex flex-wrap items-start justify-between gap-3">
        <div>
          <h2 className="flex items-center gap-2 text-base font-semibold text-white">
            <GitBranch size={18} className="text-blue-400" /> Histórico de Execuções de Squads
          </h2>
          <p className="mt-1 text-xs text-slate-400">
            {runs.length === 1 ? "1 execução registrada" : `${runs.length} execuções registradas`}
          </p>
        </div>
        <div className="flex items-center gap-2">
          <ActionButton
            icon={<Trash2 size={13} />}
            title="Apaga branches locais squad-run-* de execuções concluídas"
            disabled={pruning}
            onClick={() => void pruneBranches()}
          >
            Limpar Branches Concluídas
          </ActionButton>
          <ActionButton
            icon={<RefreshCw size={13} className={loading ? "animate-spin" : ""} />}
            disabled={loading}
            onClick={() => void load(page)}
          >
            Atualizar
          </ActionButton>
        </div>
      </header>

      {showMetrics && (
        <section data-testid="squad-metrics-dashboard" className="mb-5 space-y-3">
          <div className="grid grid-cols-1 gap-3 sm:grid-cols-3">
            <MetricCard
              icon={<Coins size={16} />}
              label="Custo Acumulado"
              value={`$${formatCost(metrics.total_cost)}`}
            />
            <MetricCard icon={<Cpu size={16} />} label="Tokens Totais" value={formatTokens(metrics.total_tokens)} />
            <MetricCard icon={<GitBranch size={16} />} label="Total Execuções" value={String(metrics.total_runs)} />
          </div>
          {(metrics.by_squad.length > 0 || metrics.by_role.length > 0) && (
            <div className="rounded-lg border border-slate-800 bg-[#161b22] p-3">
              <h3 className="mb-2 flex items-center gap-2 text-xs font-semibold text-slate-300">
                <ChartColumn size={14} className="text-blue-400" /> Consumo por Squad &amp; Papel
              </h3>
              <div className="grid grid-cols-1 gap-4 text-[11px] sm:grid-cols-2">
                <div>
                  <div className="mb-1 text-[10px] uppercase tracking-wide text-slate-500">Squads</div>
                  {metrics.by_squad.map((row) => (
                    <div key={row.name} className="flex justify-between gap-2 py-0.5">
                      <span className="truncate">
                        {row.name.toUpperCase()} ({row.count}x)
                      </span>
                      <span className="font-mono text-slate-400">${formatCost(row.total_cost)}</span>
                    </div>
                  ))}
                </div>
                <div>
                  <div className="mb-1 text-[10px] uppercase tracking-wide text-slate-500">Top Agentes</div>
                  {metrics.by_role.slice(0, 4).map((row) => (
                    <div key={row.name} className="flex justify-between gap-2 py-0.5">
                      <span className="truncate">
                        {row.name} ({row.count}x)
                      </span>
                      <span className="font-mono text-slate-400">${formatCost(row.total_cost)}</span>
                    </div>
                  ))}
                </div>
              </div>
            </div>
          )}
        </section>
      )}

      {loading && runs.length === 0 ? (
        <p className="py-10 text-center text-sm text-slate-400">Carregando histórico...</p>
      ) : runs.length === 0 ? (
        <div className="flex flex-col items-center gap-2 py-14 text-center">
          <GitBranch size={32} className="text-slate-600" />
          <p className="text-sm font-medium text-slate-300">Nenhuma execução de squad registrada ainda</p>
          <p className="text-xs text-slate-500">
            Execute squads para gerar ramificações isoladas e relatórios de progresso.
          </p>
        </div>
      ) : (
        <>
          <ul className="space-y-3">
            {runs.map((run) => {
              const isExpanded = expanded === run.id;
              const agents = agentRuns.get(run.id);
              const branchBusy = isRunBusy(run, actionFolder(run, folder), busyFolders);
              const lockedBy = branchBusy ? "Aguarde: um squad está em execução nesta pasta" : undefined;
              return (
                <li
                  key={run.id}
                  data-testid="squad-run-card"
                  className="rounded-lg border border-slate-800 bg-[#0d1117] p-4"
                >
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
                  <div className="mt-3 flex flex-wrap gap-2">
                    <ActionButton icon={<Users size={13} />} onClick={() => void toggleAgents(run)}>
                      {isExpanded ? "Ocultar Agentes" : "Ver Agentes"}
                      {isExpanded ? <ChevronUp size={12} /> : <ChevronDown size={12} />}
                    </ActionButton>
                    <ActionButton
                      icon={<Play size={13} />}
                      title="Carregar briefing e squad no Cockpit para reexecutar ou ajustar"
                      onClick={() => loadIntoCockpit(run)}
                    >
                      Carregar no Cockpit
                    </ActionButton>
                    <ActionButton
                      icon={<GitBranch size={13} />}
                      title={lockedBy}
                      disabled={busy !== null || branchBusy}
                      onClick={() => void checkout(run)}
                    >
                      Checkout Branch
                    </ActionButton>
                    <ActionButton
                      icon={<RotateCcw size={13} />}
                      title={lockedBy}
                      disabled={busy !== null || branchBusy || run.status.toLowerCase() === "rolled_back"}
                      onClick={() => void rollback(run)}
                    >
                      Rollback
                    </ActionButton>
                    <ActionButton
                      icon={<FileText size={13} />}
                      title="Copiar relatório em Markdown para a área de transferência"
                      disabled={busy !== null}
                      onClick={() => void exportReport(run, false)}
                    >
                      Exportar Relatório
                    </ActionButton>
                    <ActionButton
                      icon={<FileText size={13} />}
                      title="Salvar relatório Markdown diretamente no diretório do projeto"
                      disabled={busy !== null}
                      onClick={() => void exportReport(run, true)}
                    >
                      Salvar .md
                    </ActionButton>
                    <ActionButton
                      icon={<GitPullRequest size={13} />}
                      title={lockedBy}
                      disabled={busy !== null || branchBusy}
                      onClick={() => openPullRequest(run)}
                    >
                      Criar PR
                    </ActionButton>
                  </div>
                  {isExpanded && (
                    <div className="mt-3 rounded-md border border-slate-800 bg-[#161b22] p-3">
                      <h4 className="mb-2 flex items-center gap-2 text-xs font-semibold text-slate-300">
                        Detalhamento por Agente
                        {loadingAgentsOf === run.id && <span className="text-slate-500">Carregando...</span>}
                      </h4>
                      {loadingAgentsOf === run.id && !agents ? (
                        <p className="text-xs text-slate-500">Carregando agentes...</p>
                      ) : !agents || agents.length === 0 ? (
                        <p className="text-xs text-slate-500">
                          Nenhum agente individual registrado para esta execução.
                        </p>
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
                  )}
                </li>
              );
            })}
          </ul>
          <nav className="mt-4 flex items-center justify-center gap-3 text-xs text-slate-400">
            <ActionButton icon={null} disabled={page === 0 || loading} onClick={() => void load(Math.max(0, page - 1))}>
              Anterior
            </ActionButton>
            <span>Página {page + 1}</span>
            <ActionButton
              icon={null}
              disabled={runs.length < RUNS_PER_PAGE || loading}
              onClick={() => void load(page + 1)}
            >
              Próxima
            </ActionButton>
          </nav>
        </>
      )}

      <Modal
        isOpen={prRun !== null}
        onClose={() => !sendingPr && setPrRun(null)}
        title="Criar Pull Request no GitHub"
        icon={<GitPullRequest size={18} className="text-blue-400" />}
        widthClass="max-w-xl"
        footer={
          <>
            <button
              type="button"
              disabled={sendingPr}
              onClick={() => setPrRun(null)}
              className="rounded-md border border-slate-700 bg-[#161b22] px-4 py-2 text-sm text-slate-200 hover:bg-slate-700 disabled:opacity-50"
            >
              Cancelar
            </button>
            <button
              type="button"
              disabled={sendingPr}
              onClick={() => void publishPullRequest()}
              className="flex items-center gap-2 rounded-md border border-blue-500/50 bg-blue-600 px-4 py-2 text-sm font-medium text-white hover:bg-blue-500 disabled:opacity-60"
            >
              {sendingPr && <LoaderCircle size={14} className="animate-spin" />}
              {sendingPr ? "Enviando PR..." : "Publicar PR"}
            </button>
          </>
        }
      >
        {prRun && (
          <div className="space-y-3">
            <label className="block space-y-1">
              <span className="text-xs text-slate-400">Branch de Origem</span>
              <input
                readOnly
                value={prRun.branch_name}
                className="w-full rounded-md border border-slate-700 bg-[#161b22] px-3 py-2 font-mono text-sm text-slate-300"
              />
            </label>
            <label className="block space-y-1">
              <span className="text-xs text-slate-400">Título do PR</span>
              <input
                value={prTitle}
                onChange={(event) => setPrTitle(event.target.value)}
                placeholder="Título descritivo do PR..."
                className="w-full rounded-md border border-slate-700 bg-[#161b22] px-3 py-2 text-sm text-white focus:border-cyan-500 focus:outline-none"
              />
            </label>
            <label className="block space-y-1">
              <span className="text-xs text-slate-400">Corpo / Descrição do PR</span>
              <textarea
                rows={6}
                value={prBody}
                onChange={(event) => setPrBody(event.target.value)}
                className="w-full rounded-md border border-slate-700 bg-[#161b22] px-3 py-2 font-mono text-xs text-white focus:border-cyan-500 focus:outline-none"
              />
            </label>
          </div>
        )}
      </Modal>
    </div>
  );
}
