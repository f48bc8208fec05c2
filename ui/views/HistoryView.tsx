// The history tab: the recorded squad runs of every project, newest first, with the metrics of all runs and the
// actions on each run. Mounted only while its tab is active, so every visit loads afresh.
import { GitBranch, RefreshCw, Trash2 } from "lucide-react";
import { useState } from "react";
import { invoke } from "../app/bridge";
import { toast } from "../app/components/toast";
import { RUNS_PER_PAGE, type SquadRun } from "./history";
import { MetricsDashboard } from "./HistoryMetrics";
import { ActionButton } from "./HistoryParts";
import { RunCard } from "./HistoryRunCard";
import { PullRequestDialog, usePullRequest } from "./PullRequestDialog";
import { useAgentBreakdown, useHistoryRuns } from "./useHistoryRuns";
import { useBusyFolders, useRunActions } from "./useRunActions";

export function HistoryView({ folder }: { folder: string }) {
  const { runs, metrics, loading, page, load } = useHistoryRuns();
  const busyFolders = useBusyFolders(runs);
  const actions = useRunActions(folder, () => load(page));
  const breakdown = useAgentBreakdown();
  const pr = usePullRequest(folder);
  const cardProps = { folder, busyFolders, actions, breakdown, onPullRequest: pr.open };

  return (
    <div className="flex h-full min-h-0 flex-col overflow-y-auto bg-pane p-6 text-slate-200">
      <HistoryHeader folder={folder} runs={runs} loading={loading} onRefresh={() => void load(page)} />
      {metrics !== null && metrics.total_runs > 0 && <MetricsDashboard metrics={metrics} />}
      {loading && runs.length === 0 ? (
        <p className="py-10 text-center text-sm text-slate-400">Carregando histórico...</p>
      ) : runs.length === 0 ? (
        <NoRuns />
      ) : (
        <>
          <ul className="space-y-3">
            {runs.map((run) => (
              <RunCard key={run.id} run={run} {...cardProps} />
            ))}
          </ul>
          <Pager page={page} lastPage={runs.length < RUNS_PER_PAGE} loading={loading} onLoad={(at) => void load(at)} />
        </>
      )}
      <PullRequestDialog pr={pr} />
    </div>
  );
}

/** Deletes the local branches of completed runs, in the open folder or else the newest run's. */
function usePruneBranches(folder: string, runs: SquadRun[]) {
  const [pruning, setPruning] = useState(false);
  const prune = async () => {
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
  return [pruning, prune] as const;
}

function HistoryHeader({
  folder,
  runs,
  loading,
  onRefresh,
}: {
  folder: string;
  runs: SquadRun[];
  loading: boolean;
  onRefresh: () => void;
}) {
  const [pruning, prune] = usePruneBranches(folder, runs);
  return (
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
          onClick={() => void prune()}
        >
          Limpar Branches Concluídas
        </ActionButton>
        <ActionButton
          icon={<RefreshCw size={13} className={loading ? "animate-spin" : ""} />}
          disabled={loading}
          onClick={onRefresh}
        >
          Atualizar
        </ActionButton>
      </div>
    </header>
  );
}

function NoRuns() {
  return (
    <div className="flex flex-col items-center gap-2 py-14 text-center">
      <GitBranch size={32} className="text-slate-600" />
      <p className="text-sm font-medium text-slate-300">Nenhuma execução de squad registrada ainda</p>
      <p className="text-xs text-slate-500">
        Execute squads para gerar ramificações isoladas e relatórios de progresso.
      </p>
    </div>
  );
}

function Pager({
  page,
  lastPage,
  loading,
  onLoad,
}: {
  page: number;
  lastPage: boolean;
  loading: boolean;
  onLoad: (page: number) => void;
}) {
  return (
    <nav className="mt-4 flex items-center justify-center gap-3 text-xs text-slate-400">
      <ActionButton icon={null} disabled={page === 0 || loading} onClick={() => onLoad(Math.max(0, page - 1))}>
        Anterior
      </ActionButton>
      <span>Página {page + 1}</span>
      <ActionButton icon={null} disabled={lastPage || loading} onClick={() => onLoad(page + 1)}>
        Próxima
      </ActionButton>
    </nav>
  );
}
