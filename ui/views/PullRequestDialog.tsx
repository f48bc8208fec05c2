// The pull request of a run's branch on GitHub: a title and a body drafted from the run, edited, then published.
import { GitPullRequest, LoaderCircle } from "lucide-react";
import { useState } from "react";
import { invoke } from "../app/bridge";
import { Modal } from "../app/components/Modal";
import { toast } from "../app/components/toast";
import { actionFolder, pullRequestBody, pullRequestTitle, type SquadRun } from "./history";
import { NO_FOLDER } from "./useRunActions";

/** The draft of the run being proposed, if any; `folder` is the one a run without a folder of its own uses. */
export function usePullRequest(folder: string) {
  const [run, setRun] = useState<SquadRun | null>(null);
  const [title, setTitle] = useState("");
  const [body, setBody] = useState("");
  const [sending, setSending] = useState(false);

  const open = (chosen: SquadRun) => {
    setRun(chosen);
    setTitle(pullRequestTitle(chosen));
    setBody(pullRequestBody(chosen));
  };

  const publish = async () => {
    if (!run) return;
    const target = actionFolder(run, folder);
    if (!target) return void toast.error(NO_FOLDER);
    if (!title.trim()) return void toast.error("Informe o título do PR");
    setSending(true);
    try {
      const answer = await invoke("create_github_pr", {
        folder: target,
        branch: run.branch_name,
        title: title.trim(),
        body: body.trim(),
      });
      toast.success(`Pull Request criado com sucesso! ${answer ?? ""}`);
      setRun(null);
    } catch (error) {
      toast.error(`Erro ao criar PR no GitHub: ${String(error)}`);
    } finally {
      setSending(false);
    }
  };

  return { run, title, setTitle, body, setBody, sending, open, close: () => setRun(null), publish };
}

type PullRequest = ReturnType<typeof usePullRequest>;

const fieldClass = "w-full rounded-md border border-slate-700 bg-card px-3 py-2";

export function PullRequestDialog({ pr }: { pr: PullRequest }) {
  const { run, sending } = pr;
  return (
    <Modal
      isOpen={run !== null}
      onClose={() => !sending && pr.close()}
      title="Criar Pull Request no GitHub"
      icon={<GitPullRequest size={18} className="text-blue-400" />}
      widthClass="max-w-xl"
      footer={<PullRequestButtons pr={pr} />}
    >
      {run && (
        <div className="space-y-3">
          <label className="block space-y-1">
            <span className="text-xs text-slate-400">Branch de Origem</span>
            <input readOnly value={run.branch_name} className={`${fieldClass} font-mono text-sm text-slate-300`} />
          </label>
          <label className="block space-y-1">
            <span className="text-xs text-slate-400">Título do PR</span>
            <input
              value={pr.title}
              onChange={(event) => pr.setTitle(event.target.value)}
              placeholder="Título descritivo do PR..."
              className={`${fieldClass} text-sm text-white focus:border-cyan-500 focus:outline-none`}
            />
          </label>
          <label className="block space-y-1">
            <span className="text-xs text-slate-400">Corpo / Descrição do PR</span>
            <textarea
              rows={6}
              value={pr.body}
              onChange={(event) => pr.setBody(event.target.value)}
              className={`${fieldClass} font-mono text-xs text-white focus:border-cyan-500 focus:outline-none`}
            />
          </label>
        </div>
      )}
    </Modal>
  );
}

function PullRequestButtons({ pr }: { pr: PullRequest }) {
  const { sending } = pr;
  return (
    <>
      <button
        type="button"
        disabled={sending}
        onClick={pr.close}
        className="rounded-md border border-slate-700 bg-card px-4 py-2 text-sm text-slate-200 hover:bg-slate-700 disabled:opacity-50"
      >
        Cancelar
      </button>
      <button
        type="button"
        disabled={sending}
        onClick={() => void pr.publish()}
        className="flex items-center gap-2 rounded-md border border-blue-500/50 bg-blue-600 px-4 py-2 text-sm font-medium text-white hover:bg-blue-500 disabled:opacity-60"
      >
        {sending && <LoaderCircle size={14} className="animate-spin" />}
        {sending ? "Enviando PR..." : "Publicar PR"}
      </button>
    </>
  );
}
