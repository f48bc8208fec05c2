// A squad run, driven from the interface: the back end knows runs only as records, branches, stashes and single
// tasks. The pipeline prepares the squad branch and the run's record, starts each phase's members as tasks on that
// branch, hands each phase's summaries to the next, optionally stops for the user's review after every phase, and at
// the end records the outcome, restores the user's stashed changes and refreshes the workspace.

import { useCallback, useRef, useState, type Dispatch, type SetStateAction } from "react";
import { useAppLive, useAppRef, type AgentEntry } from "../app/AppContext";
import { invoke, listen, openDialog, type TaskFinished, type TokenUsage, type Unlisten } from "../app/bridge";
import { toast } from "../app/components/toast";
import { notifyUser } from "../app/sound/notifyUser";
import { STORAGE_KEYS, readKey, tryReadKey } from "../app/storage";
import { planSquadPhases } from "./planSquadPhases";
import {
  drawRunId,
  errorText,
  failureReasonText,
  memberPrompt,
  newClientTaskId,
  phaseResult,
  taskModel,
} from "./pipelineText";
import { squadMembers, type SquadMember } from "../app/squads";
import { summarizeTaskLog } from "./summarizeTaskLog";

export { planSquadPhases } from "./planSquadPhases";
export { summarizeTaskLog } from "./summarizeTaskLog";

/** The quality-gate dialog's state. */
export interface DiffReviewState {
  isOpen: boolean;
  /** What finished: "Fase {n} ({roles})". */
  role: string;
  diff: string;
  onApprove?: () => void;
  onApproveAll?: () => void;
  onAbort?: () => void;
}

/** The phase under way: its 1-based index among the run's phases, their number and its roles. */
export interface SquadProgress {
  current: number;
  total: number;
  roles: string[];
}

export interface SquadPipeline {
  /** Runs a squad (the selected one when none) on a briefing (the current one when the argument is not given). */
  deploySquad: (squadName?: string, briefing?: string) => Promise<void>;
  abortSquad: () => Promise<void>;
  diffReviewState: DiffReviewState;
  setDiffReviewState: Dispatch<SetStateAction<DiffReviewState>>;
  squadProgress: SquadProgress | null;
}

export const CLOSED_DIFF_REVIEW: DiffReviewState = { isOpen: false, role: "", diff: "" };

/** Sums of money compare with a margin, so that 9.99 + 0.01 is not above 10. */
export function isAboveLimit(total: number, limit: number): boolean {
  return total - limit > 1e-9;
}

interface Usage {
  cost: number;
  tokens: number;
}

/** One call of deploySquad. */
interface Run {
  generation: number;
  aborted: boolean;
  folder: string;
  /** The bare run id; the record is "squad-run-" + it. */
  id: string;
  branch: string;
  /** Every id under which the run's member tasks may report: the interface's ids and the back end's. */
  taskIds: Set<string>;
  /** Highest cost and tokens reported per task id, the run's and any other. */
  usage: Map<string, Usage>;
}

interface Outcome {
  success: boolean;
  role: string;
  summary: string;
  taskId: string;
}

/**
 * The session's cost as far as the run can tell: the shell's cost monitor sets `totalCost`, but its newest sum may not
 * be rendered yet when the next member starts; every task's usage that the run heard counts as well.
 */
function sessionCost(run: Run, totalCost: number): number {
  let heard = 0;
  for (const { cost } of run.usage.values()) heard += cost;
  return Math.max(totalCost, heard);
}

function runTotals(run: Run): Usage {
  let cost = 0;
  let tokens = 0;
  for (const [id, usage] of run.usage) {
    if (!run.taskIds.has(id)) continue;
    cost += usage.cost;
    tokens += usage.tokens;
  }
  return { cost, tokens };
}

const DISPATCH_FILE = ".velmora/squad_dispatch.json";
/** The summary is made of a log's last lines: only its end is read. */
const SUMMARY_LOG_TAIL = 200_000;

type GateDecision = "approve" | "approveAll" | "abort";

export function useSquadPipeline(): SquadPipeline {
  // Read when the run needs them, so that the pipeline renders again for none of the fields.
  const appRef = useAppRef();

  const [diffReviewState, setDiffReviewState] = useState<DiffReviewState>(CLOSED_DIFF_REVIEW);
  const diffReviewRef = useRef(diffReviewState);
  diffReviewRef.current = diffReviewState;
  const [squadProgress, setSquadProgress] = useState<SquadProgress | null>(null);

  // Read at every check, so that a change made while a run is under way counts at once.
  const live = useAppLive();

  const [testCommandAtMount] = useState(() => readKey(STORAGE_KEYS.testCommand) ?? "");
  const generationRef = useRef(0);
  const currentRunRef = useRef<Run | null>(null);

  const setDeploying = useCallback((value: boolean) => appRef.current.setIsDeploying(value), [appRef]);

  const setAgents = useCallback(
    (update: (agents: AgentEntry[]) => AgentEntry[]) => {
      appRef.current.setAgents(update);
    },
    [appRef],
  );

  // A missing or empty key means no test command: the settings' "Limpar" removes it. Only storage that cannot be read
  // at all falls back to what it held when the pipeline was mounted.
  const testCommand = useCallback((): string | null => {
    const now = tryReadKey(STORAGE_KEYS.testCommand);
    const command = (now === undefined ? testCommandAtMount : (now ?? "")).trim();
    return command || null;
  }, [testCommandAtMount]);

  const runMember = useCallback(
    async (
      run: Run,
      member: SquadMember,
      context: { briefing: string; previousResult: string; model: string; effort: string },
    ): Promise<Outcome> => {
      const { role } = member;
      const { folder, branch } = run;
      const clientId = newClientTaskId();
      let taskId = clientId;
      const isMine = (id: string) => id === taskId || id === clientId;
      let cost = 0;
      let tokens = 0;
      let warnedAt = 0;
      const finishedById = new Map<string, TaskFinished>();
      let deliver: ((finished: TaskFinished) => void) | null = null;

      let stopUsage: Unlisten | null = null;
      try {
        stopUsage = await listen("token-usage", (usage: TokenUsage) => {
          if (!usage?.id || !isMine(usage.id)) return;
          cost = Math.max(cost, usage.cost ?? 0);
          tokens = Math.max(tokens, usage.tokens ?? 0);
          if (tokens >= warnedAt + 1_000_000) {
            warnedAt = Math.floor(tokens / 1_000_000) * 1_000_000;
            toast(`Aviso: Agente "${role}" atingiu ${warnedAt.toLocaleString()} tokens. Continuando execução...`, {
              icon: "⚠️",
            });
          }
        });
      } catch (error) {
        console.error(`Falha ao acompanhar o consumo de ${role}:`, error);
      }

      let stopFinished: Unlisten | null = null;
      try {
        stopFinished = await listen("task-finished", (finished: TaskFinished) => {
          if (!finished?.id) return;
          finishedById.set(finished.id, finished);
          if (isMine(finished.id)) deliver?.(finished);
        });
      } catch (error) {
        console.error(`Falha ao acompanhar o fim de ${role}:`, error);
      }
      const unsubscribe = () => {
        stopUsage?.();
        stopFinished?.();
      };

      const { costLimitEnabled, costLimit } = appRef.current;
      if (costLimitEnabled && isAboveLimit(sessionCost(run, live.totalCost()), costLimit)) {
        toast(`Limite de custo atingido ($${costLimit}). Abortando.`);
        unsubscribe();
        return { success: false, role, summary: "", taskId: "" };
      }
      // Without that event the member could never learn how its task ended: it is not started at all.
      if (!stopFinished) {
        unsubscribe();
        toast.error(`Agente "${role}" falhou: ${failureReasonText(undefined)}`);
        return { success: false, role, summary: "", taskId: "" };
      }

      const prompt = memberPrompt(member, context.previousResult, context.briefing);
      run.taskIds.add(clientId);
      setAgents((agents) => [
        ...agents.filter(({ id }) => id !== clientId),
        { id: clientId, role, folder, status: "working" },
      ]);
      invoke("save_agent", { id: clientId, role, folder }).catch((error) => console.error("save_agent:", error));

      let success = false;
      let reason: string | undefined;
      // Why the task could not even start, as the back end says it (git's own reason, for one).
      let refusal: string | undefined;
      let summary = "";
      try {
        const answered = await invoke("spawn_task", {
          folder,
          prompt,
          model: taskModel(context.model),
          effort: context.effort,
          squadBranch: branch,
          testCmd: testCommand(),
          taskId: clientId,
        }).catch((error: unknown) => {
          refusal = errorText(error);
          throw error;
        });
        taskId = typeof answered === "string" && answered ? answered : clientId;
        run.taskIds.add(taskId);
        if (taskId !== clientId) {
          const newId = taskId;
          setAgents((agents) => agents.map((agent) => (agent.id === clientId ? { ...agent, id: newId } : agent)));
          invoke("save_agent", { id: newId, role, folder }).catch((error) => console.error("save_agent:", error));
        }
        // It may have ended before spawn_task answered.
        const finished =
          finishedById.get(taskId) ??
          finishedById.get(clientId) ??
          (await new Promise<TaskFinished>((resolve) => (deliver = resolve)));
        success = finished.success === true;
        reason = finished.reason;
        if (success) {
          try {
            const log = await invoke("get_task_logs", { id: taskId, tail: SUMMARY_LOG_TAIL });
            if (log) summary = summarizeTaskLog(role, log);
          } catch (error) {
            console.error("get_task_logs:", error);
          }
        }
      } catch (error) {
        console.error(`Agente ${role}:`, error);
        success = false;
      } finally {
        const finalId = taskId;
        const status = success ? "done" : "failed";
        setAgents((agents) =>
          agents.map((agent) =>
            agent.id === finalId || agent.id === clientId ? { ...agent, id: finalId, status } : agent,
          ),
        );
        unsubscribe();
      }

      try {
        await invoke("record_squad_agent_run", {
          id: taskId,
          squadRunId: `squad-run-${run.id}`,
          role,
          cost,
          tokens: Math.round(tokens),
          status: success ? "completed" : "failed",
        });
      } catch (error) {
        console.error("record_squad_agent_run:", error);
      }
      if (!success) toast.error(`Agente "${role}" falhou: ${refusal ?? failureReasonText(reason)}`);
      return { success, role, summary: success ? summary : "", taskId };
    },
    [appRef, live, setAgents, testCommand],
  );

  /** Shows the phase's change for approval and waits for the user's decision. */
  const qualityGate = useCallback(
    async (run: Run, phase: number, roles: string, base: string, notify: boolean): Promise<GateDecision> => {
      const { folder, branch } = run;
      // From the branch's head before the phase: "{branch}~1" would be only the last member's merge.
      const rev = base ? `${base}..${branch}` : `${branch}~1..${branch}`;
      let diff = "";
      try {
        diff = (await invoke("get_git_diff", { folder, rev })) ?? "";
      } catch (error) {
        console.warn("Diff do Quality Gate indisponível:", error);
      }
      if (base && diff.trim() === "") toast(`A Fase ${phase} não alterou nenhum arquivo da branch do squad.`);
      notifyUser("Velmora: Quality Gate Aguardando", `Revisão de diff pendente para Fase ${phase} (${roles}).`, notify);

      return new Promise<GateDecision>((resolve) => {
        const close = () => setDiffReviewState((state) => ({ ...state, isOpen: false }));
        setDiffReviewState({
          isOpen: true,
          role: `Fase ${phase} (${roles})`,
          diff,
          onApprove: () => {
            close();
            resolve("approve");
          },
          onApproveAll: () => {
            appRef.current.setInteractiveQualityGate(false);
            close();
            toast.success("Modo autônomo ativado: todas as próximas etapas serão concluídas sem novas aprovações.");
            resolve("approveAll");
          },
          onAbort: () => {
            close();
            resolve("abort");
          },
        });
      });
    },
    [appRef],
  );

  const deploySquad = useCallback(
    async (...args: [squadName?: string, briefing?: string]): Promise<void> => {
      const start = appRef.current;
      const squadName = args[0] || start.squad;
      // Only a briefing not given takes the current one; a wrapper that passes its own undefined along counts as not.
      const briefing = args[1] !== undefined ? args[1] : start.briefing;
      if (briefing.trim() === "") {
        toast("Digite o briefing.");
        return;
      }
      const { squads, model, selectedEffort: effort, notificationsEnabled, autoGraphify } = start;

      const run: Run = {
        generation: ++generationRef.current,
        aborted: false,
        folder: "",
        id: "",
        branch: "",
        taskIds: new Set(),
        usage: new Map(),
      };
      currentRunRef.current = run;
      const stillRunning = () => !run.aborted && live.isDeploying() && generationRef.current === run.generation;
      setDeploying(true);

      let statusWritten = false;
      let stopRunUsage: Unlisten | null = null;
      const writeStatus = async (status: "completed" | "failed") => {
        const { cost, tokens } = runTotals(run);
        await invoke("update_squad_run_status", {
          id: `squad-run-${run.id}`,
          status,
          totalCost: cost,
          totalTokens: Math.round(tokens),
        });
        statusWritten = true;
      };

      try {
        let folder = start.folder;
        if (!folder) {
          const chosen = await openDialog({ directory: true, title: "Selecione a pasta raiz do projeto" });
          if (!chosen || !stillRunning()) return;
          folder = chosen;
          appRef.current.setFolder(chosen);
        }
        run.folder = folder;
        const members = squadMembers(squads, squadName) ?? Object.values(squads)[0] ?? [];

        await invoke("clear_all_agents");
        setAgents(() => []);
        appRef.current.setTotalCost(0);

        run.id = drawRunId();
        run.branch = (await invoke("init_squad_branch", { folder, runId: run.id })) ?? "";
        await invoke("create_squad_run", {
          id: `squad-run-${run.id}`,
          briefing,
          squadName,
          branchName: run.branch,
          folder,
        });

        stopRunUsage = await listen("token-usage", (usage: TokenUsage) => {
          if (!usage?.id) return;
          const known = run.usage.get(usage.id) ?? { cost: 0, tokens: 0 };
          run.usage.set(usage.id, {
            cost: Math.max(known.cost, usage.cost ?? 0),
            tokens: Math.max(known.tokens, usage.tokens ?? 0),
          });
        });

        const phases = [...planSquadPhases(members)];
        let succeeded = true;
        let autonomous = false;
        let previousResult = "";
        for (const [index, [phase, group]] of phases.entries()) {
          if (!stillRunning()) {
            succeeded = false;
            break;
          }
          const roles = group.map(({ role }) => role);
          setSquadProgress({ current: index + 1, total: phases.length, roles });
          let base = "";
          try {
            base = (await invoke("resolve_git_revision", { folder, rev: run.branch })) ?? "";
          } catch (error) {
            console.warn("Início da fase desconhecido:", error);
          }

          const context = { briefing, previousResult, model, effort };
          const outcomes = await Promise.all(group.map((member) => runMember(run, member, context)));
          if (outcomes.some(({ success }) => !success) || !stillRunning()) {
            succeeded = false;
            break;
          }
          previousResult = phaseResult(outcomes);

          if (appRef.current.interactiveQualityGate && !autonomous) {
            const decision = await qualityGate(run, phase, roles.join(", "), base, notificationsEnabled);
            if (decision === "approveAll") autonomous = true;
            if (decision === "abort") {
              toast("Pipeline cancelada pelo Quality Gate.");
              succeeded = false;
              break;
            }
          }
        }

        await writeStatus(succeeded ? "completed" : "failed");
        if (succeeded) {
          notifyUser(
            "Velmora: Squad Concluído!",
            `Pipeline ${squadName} finalizado com sucesso.`,
            notificationsEnabled,
          );
          refreshWorkspace(folder, autoGraphify);
        } else {
          notifyUser(
            "Velmora: Squad Falhou",
            `Pipeline ${squadName} encerrou com pendências.`,
            notificationsEnabled,
            "pop",
          );
        }
      } catch (error) {
        console.error("Erro no deploy:", error);
        toast(`Erro no deploy: ${errorText(error)}`);
        if (run.id && !statusWritten) {
          try {
            await writeStatus("failed");
          } catch (statusError) {
            console.error("update_squad_run_status:", statusError);
          }
          notifyUser(
            "Velmora: Erro no Squad",
            `Falha na execução do squad ${squadName}: ${errorText(error)}`,
            notificationsEnabled,
            "pop",
          );
        }
      } finally {
        if (run.id && run.folder) {
          try {
            const restored = await invoke("restore_squad_stash", { folder: run.folder, runId: run.id });
            if (restored === false) {
              toast.error(
                "Aviso: Existem alterações locais em stash que não puderam ser restauradas automaticamente por conflito.",
              );
            }
          } catch (error) {
            console.error("restore_squad_stash:", error);
          }
        }
        stopRunUsage?.();
        // A run aborted and overtaken by a newer one leaves the newer one's state alone.
        if (generationRef.current === run.generation) {
          setSquadProgress(null);
          setDeploying(false);
          currentRunRef.current = null;
        }
      }
    },
    [appRef, live, qualityGate, runMember, setAgents, setDeploying],
  );

  const abortSquad = useCallback(async (): Promise<void> => {
    const run = currentRunRef.current;
    if (run) run.aborted = true;
    setDeploying(false);
    setSquadProgress(null);

    // Only the run's own folder and tasks: the folder open now may be another project.
    if (run?.folder) {
      const { folder } = run;
      await invoke("kill_folder_processes", { folder }).catch(() => {});
      await Promise.all([...run.taskIds].map((id) => invoke("kill_task", { id }).catch(() => {})));
      await cancelDispatchFile(folder);
    }

    const review = diffReviewRef.current;
    if (review.isOpen && review.onAbort) {
      try {
        review.onAbort();
      } catch {
        // The run ends all the same.
      }
    }
    setDiffReviewState((state) => ({ ...state, isOpen: false }));
    setAgents((agents) =>
      agents.map((agent) => (agent.status === "working" ? { ...agent, status: "failed" as const } : agent)),
    );
    toast.error("Squad interrompido com sucesso.");
  }, [setAgents, setDeploying]);

  return { deploySquad, abortSquad, diffReviewState, setDiffReviewState, squadProgress };
}

/** After a successful run: index the folder, start its preview when it has a page, and redraw its graph. */
function refreshWorkspace(folder: string, autoGraphify: boolean) {
  invoke("index_workspace", { folder }).catch((error) => console.error("index_workspace:", error));
  invoke("detect_workspace_server", { folder })
    .then(async (server) => {
      if (!server?.has_index_html || server.is_server_running) return;
      const port = await invoke("start_preview_server", { folder, preferredPort: 5173 });
      if (port) window.dispatchEvent(new CustomEvent("devserver-started", { detail: { port } }));
    })
    .catch((error) => console.error("Preview:", error));
  if (autoGraphify) {
    invoke("run_graphify", { folder })
      .then((graph) => {
        if (graph?.success) toast.success(`Grafo Graphify atualizado (${graph.nodes_count} nós).`);
      })
      .catch((error) => console.error("run_graphify:", error));
  }
}

/** Marks the pilot's pending request as cancelled, so that it is not taken up again. */
async function cancelDispatchFile(folder: string) {
  try {
    const path = `${folder}/${DISPATCH_FILE}`;
    // Bounded: a project can bring a dispatch file of any size.
    const text = (await invoke("read_dispatch_file", { folder }))?.text;
    if (!text) return;
    const request: unknown = JSON.parse(text);
    if (typeof request !== "object" || request === null || Array.isArray(request)) return;
    const { status } = request as { status?: unknown };
    if (status !== "pending" && status !== "dispatched") return;
    await invoke("write_file", {
      path,
      contents: JSON.stringify({ ...request, status: "cancelled" }, null, 2),
      root: folder,
    });
  } catch {
    // No request, or one that cannot be read: nothing to cancel.
  }
}
