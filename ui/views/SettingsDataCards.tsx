// The clean-up of stored data: the worktrees that aborted tasks left behind, the old logs, and the erasure of all.
import { Database, GitBranch, Trash2 } from "lucide-react";
import { useApp } from "../app/AppContext";
import { invoke } from "../app/bridge";
import { toast } from "../app/components";
import { actionClass, Card, dangerClass } from "./SettingsParts";
import { PRUNE_LOGS_QUESTION, PRUNE_WORKTREES_QUESTION, PURGE_QUESTION } from "./settingsOptions";
import { useTask } from "./useSettingsTask";

export function WorktreesCard() {
  const { folder, agents, isDeploying } = useApp("folder", "agents", "isDeploying");
  const [pruning, run] = useTask();
  // Pruning would take the worktrees from under the folder's squad or tasks.
  const folderBusy = isDeploying || agents.some((agent) => agent.folder === folder && agent.status === "working");

  const prune = async () => {
    if (!folder) {
      toast.error("Selecione uma pasta de projeto primeiro");
      return;
    }
    if (folderBusy || !window.confirm(PRUNE_WORKTREES_QUESTION)) return;
    await run(async () => {
      try {
        const count = await invoke("prune_zombie_worktrees", { folder });
        toast.success(`${count ?? 0} worktree(s) limpa(s) com sucesso`);
      } catch (error) {
        toast.error(`Erro ao limpar worktrees: ${String(error)}`);
      }
    });
  };

  return (
    <Card icon={<GitBranch size={18} />} title="Worktrees Git Efêmeras">
      <p className="text-xs text-slate-400">
        Remove diretórios residuais em <code className="font-mono text-slate-300">.velmora-worktrees/</code> de tarefas
        abortadas.
      </p>
      <button
        type="button"
        className={actionClass}
        disabled={pruning || !folder || folderBusy}
        title={folderBusy ? "Aguarde o fim do squad e das tarefas em andamento desta pasta" : undefined}
        onClick={() => void prune()}
      >
        <Trash2 size={14} /> {pruning ? "Limpando..." : "Limpar Worktrees"}
      </button>
    </Card>
  );
}

export function DataRetentionCard() {
  const [pruningLogs, runPruneLogs] = useTask();
  const [purging, runPurge] = useTask();

  const pruneLogs = async () => {
    if (!window.confirm(PRUNE_LOGS_QUESTION)) return;
    await runPruneLogs(async () => {
      try {
        const count = await invoke("prune_old_logs", { daysToKeep: 30 });
        toast.success(`${count ?? 0} registro(s) antigo(s) removido(s) do banco de dados`);
      } catch (error) {
        toast.error(`Erro ao expurgar logs: ${String(error)}`);
      }
    });
  };

  const purgeAll = async () => {
    if (!window.confirm(PURGE_QUESTION)) return;
    await runPurge(async () => {
      try {
        await invoke("purge_all_data");
        toast.success("Todos os dados foram excluídos com sucesso (LGPD)");
      } catch (error) {
        toast.error(`Erro ao limpar dados: ${String(error)}`);
      }
    });
  };

  return (
    <Card
      icon={<Database size={18} />}
      title="Banco de Dados e Retenção (LGPD)"
      description="Expurgação periódica de logs e direito ao esquecimento com exclusão total dos dados locais."
    >
      <div className="flex flex-wrap gap-2">
        <button
          type="button"
          data-testid="prune-logs-btn"
          className={actionClass}
          disabled={pruningLogs}
          onClick={() => void pruneLogs()}
        >
          {pruningLogs ? "Expurgando..." : "Expurgar >30 dias"}
        </button>
        <button
          type="button"
          data-testid="purge-all-data-btn"
          className={dangerClass}
          disabled={purging}
          onClick={() => void purgeAll()}
        >
          <Trash2 size={14} /> {purging ? "Limpando..." : "Excluir Todos os Dados"}
        </button>
      </div>
    </Card>
  );
}
