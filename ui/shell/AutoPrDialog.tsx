import { Zap } from "lucide-react";
import { useEffect, useState } from "react";
import { useApp } from "../app/AppContext";
import { invoke } from "../app/bridge";
import { Modal } from "../app/components/Modal";
import { toast } from "../app/components/toast";

export interface AutoPrDialogProps {
  title: string;
  setTitle: (title: string) => void;
  diff: string;
  /** The folder the task worked in; the current folder when empty. */
  folder: string;
  busy: boolean;
  setBusy: (busy: boolean) => void;
  onClose: () => void;
}

/** The lines of `git status` for the folder; null while they are asked for, empty when the ask fails. */
function useFolderChanges(target: string) {
  const [changes, setChanges] = useState<string[] | null>(null);
  useEffect(() => {
    let current = true;
    invoke("get_git_status", { folder: target }).then(
      (lines) => current && setChanges(lines ?? []),
      (error) => {
        console.error("get_git_status failed:", error);
        if (current) setChanges([]);
      },
    );
    return () => {
      current = false;
    };
  }, [target]);
  return changes;
}

type PrActionsProps = Pick<AutoPrDialogProps, "title" | "setBusy" | "onClose"> & { target: string };

/** The two approvals: all of them (autonomous from now on) and this one (a pull request with the title). */
function usePrActions({ title, setBusy, onClose, target }: PrActionsProps) {
  const { setInteractiveQualityGate } = useApp("setInteractiveQualityGate");
  const commit = () => invoke("git_commit_and_pr", { folder: target, title: title.trim() });

  const approveAll = async () => {
    setInteractiveQualityGate(false);
    if (!title.trim()) {
      onClose();
      toast.success("Aprovação autônoma ativada.");
      return;
    }
    setBusy(true);
    try {
      const answer = (await commit()) ?? "";
      onClose();
      if (answer.includes("Push failed")) toast.error(answer);
      else toast.success(answer || "Aprovado com sucesso! Execução autônoma ativada.");
    } catch (error) {
      onClose();
      toast.error(`Erro ao criar PR: ${String(error)}`);
    } finally {
      setBusy(false);
    }
  };

  const approveAndMerge = async () => {
    if (!title.trim()) {
      toast.error("Informe título para o PR.");
      return;
    }
    setBusy(true);
    try {
      const answer = (await commit()) ?? "";
      onClose();
      if (answer.includes("Push failed")) toast.error(answer);
      else if (answer.includes("Nothing to commit")) toast(answer, { icon: "ℹ️" });
      else toast.success(answer || "PR criado com sucesso!");
    } catch (error) {
      toast.error(`Erro ao criar PR: ${String(error)}`);
    } finally {
      setBusy(false);
    }
  };

  return { approveAll, approveAndMerge };
}

/** The automatic pull request after a task: what will be committed, the task's diff, and the decisions. */
export function AutoPrDialog({ title, setTitle, diff, folder, busy, setBusy, onClose }: AutoPrDialogProps) {
  const app = useApp("folder");
  const target = folder || app.folder || ".";
  // git_commit_and_pr commits everything that is changed in the folder, which may be more than the task's diff.
  const changes = useFolderChanges(target);
  const { approveAll, approveAndMerge } = usePrActions({ title, setBusy, onClose, target });

  return (
    <Modal
      isOpen
      onClose={onClose}
      title="Auto-PR Code Diff"
      backdropTestId="auto-pr-dialog"
      widthClass="max-w-4xl"
      bodyClass="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto p-4"
      footerClass="flex flex-wrap justify-end gap-2"
      footer={
        <AutoPrFooter
          busy={busy}
          onApproveAll={() => void approveAll()}
          onCancel={onClose}
          onApproveAndMerge={() => void approveAndMerge()}
        />
      }
    >
      <input
        value={title}
        onChange={(event) => setTitle(event.target.value)}
        aria-label="Título do PR"
        className="h-9 shrink-0 rounded-md border border-slate-700 bg-card px-3 text-sm text-white outline-none focus:border-cyan-500"
      />
      <ChangesList changes={changes} />
      <pre className="max-h-[45vh] min-h-[8rem] overflow-auto rounded-md border border-slate-800 bg-black p-3 font-mono text-xs text-slate-300">
        {diff}
      </pre>
    </Modal>
  );
}

interface AutoPrFooterProps {
  busy: boolean;
  onApproveAll: () => void;
  onCancel: () => void;
  onApproveAndMerge: () => void;
}

function AutoPrFooter({ busy, onApproveAll, onCancel, onApproveAndMerge }: AutoPrFooterProps) {
  return (
    <>
      <button
        type="button"
        disabled={busy}
        onClick={onApproveAll}
        className="inline-flex h-9 items-center gap-1.5 rounded-md border border-amber-500/40 bg-amber-500/10 px-3 text-sm text-amber-300 hover:bg-amber-500/20 disabled:opacity-50"
      >
        <Zap size={14} />
        Aprovar Tudo (Autônomo)
      </button>
      <button
        type="button"
        disabled={busy}
        onClick={onCancel}
        className="h-9 rounded-md border border-slate-700 bg-card px-3 text-sm text-slate-200 hover:bg-slate-700 disabled:opacity-50"
      >
        Cancelar
      </button>
      <button
        type="button"
        disabled={busy}
        onClick={onApproveAndMerge}
        className="h-9 rounded-md bg-blue-600 px-4 text-sm font-medium text-white hover:bg-blue-500 disabled:opacity-50"
      >
        {busy ? "Processando..." : "Aprovar & Merge"}
      </button>
    </>
  );
}

/** The files the commit will take, as `git status` lists them. */
function ChangesList({ changes }: { changes: string[] | null }) {
  return (
    <div data-testid="auto-pr-changes" className="rounded-md border border-slate-800 bg-card p-3">
      <div className="mb-1 text-[11px] font-medium uppercase tracking-wide text-slate-400">
        Arquivos que serão commitados
      </div>
      {changes === null ? (
        <div className="text-xs text-slate-500">Verificando alterações...</div>
      ) : changes.length === 0 ? (
        <div className="text-xs text-slate-500">Nenhuma alteração pendente na pasta.</div>
      ) : (
        <ul className="max-h-32 overflow-y-auto font-mono text-xs text-slate-300">
          {changes.map((line) => (
            <li key={line} className="whitespace-pre">
              {line}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
