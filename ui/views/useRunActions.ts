// The actions on a recorded run, one at a time for the whole view, each in the run's own folder: load it into the
// cockpit, check its branch out, roll it back, export its report.
import { useMemo, useRef, useState } from "react";
import { useApp } from "../app/AppContext";
import { invoke } from "../app/bridge";
import { toast } from "../app/components/toast";
import { stripTerminalCodes } from "../app/terminalText";
import { actionFolder, reportFileName, type SquadRun } from "./history";

export const NO_FOLDER = "Pasta do projeto não definida";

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

/** Folders where a squad is running now: their runs' branch actions wait until it has ended. */
export function useBusyFolders(runs: SquadRun[]): ReadonlySet<string> {
  const { isDeploying, folder: openFolder } = useApp("isDeploying", "folder");
  return useMemo(() => {
    const folders = new Set(runs.filter((run) => run.status.toLowerCase() === "running").map((run) => run.folder));
    if (isDeploying && openFolder) folders.add(openFolder);
    return folders;
  }, [runs, isDeploying, openFolder]);
}

/** One action at a time: while one runs, another is not started. */
function useOneAtATime(): [busy: boolean, act: (key: string, work: () => Promise<void>) => Promise<void>] {
  const [busy, setBusy] = useState<string | null>(null);
  const busyRef = useRef<string | null>(null);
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
  return [busy !== null, act];
}

/** `folder` is the one a run without a folder of its own acts in; `reload` shows the page again after a rollback. */
export function useRunActions(folder: string, reload: () => Promise<void>) {
  const { setBriefing, setSquad, setActiveTab } = useApp("setBriefing", "setSquad", "setActiveTab");
  const [busy, act] = useOneAtATime();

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
      await reload();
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

  return { busy, loadIntoCockpit, checkout, rollback, exportReport };
}

export type RunActions = ReturnType<typeof useRunActions>;
