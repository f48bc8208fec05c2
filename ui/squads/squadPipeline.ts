// A squad run, driven from the interface: the back end knows runs only as records, branches, stashes and single
// tasks. The pipeline prepares the squad branch and the run's record, starts each phase's members as tasks on that
// branch, hands each phase's summaries to the next, optionally stops for the user's review after every phase, and at
// the end records the outcome, restores the user's stashed changes and refreshes the workspace.
//
// Plain TypeScript, without React: a run is a state machine whose steps (prepare, phase, gate, finish) each do one
// thing and name the next; what the view shows (the phase under way, the quality gate's dialog) is a snapshot that
// subscribers hear of. The app's state comes in through a host, read at the moment a step asks.

import type { AgentEntry } from "../app/AppContext";
import { invoke, listen, openDialog, type Unlisten } from "../app/bridge";
import { toast } from "../app/components/toast";
import { notifyUser } from "../app/sound/notifyUser";
import { squadMembers, type SquadMap, type SquadMember } from "../app/squads";
import { STORAGE_KEYS, readKey, tryReadKey } from "../app/storage";
import { runMember, type MemberHost, type MemberRun, type Usage } from "./memberTask";
import { planSquadPhases } from "./planSquadPhases";
import { drawRunId, errorText, phaseResult } from "./pipelineText";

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

/** What the view shows of the pipeline. */
export interface PipelineView {
  progress: SquadProgress | null;
  review: DiffReviewState;
}

export const CLOSED_DIFF_REVIEW: DiffReviewState = { isOpen: false, role: "", diff: "" };

/** The app's settings that a run reads. */
export interface RunSettings {
  folder: string;
  squads: SquadMap;
  /** The selected squad's name. */
  squad: string;
  briefing: string;
  model: string;
  effort: string;
  notificationsEnabled: boolean;
  autoGraphify: boolean;
  costLimitEnabled: boolean;
  costLimit: number;
  interactiveQualityGate: boolean;
}

/** What the pipeline needs of the app: its settings as they are now, and the state that a run changes. */
export interface PipelineHost {
  settings(): RunSettings;
  /** The newest values, as set before they are rendered. */
  totalCost(): number;
  isDeploying(): boolean;
  setDeploying(value: boolean): void;
  setAgents(update: (agents: AgentEntry[]) => AgentEntry[]): void;
  setFolder(folder: string): void;
  setTotalCost(cost: number): void;
  setInteractiveQualityGate(on: boolean): void;
}

/** One call of deploy. */
interface Run extends MemberRun {
  generation: number;
  aborted: boolean;
  squadName: string;
  briefing: string;
  /** The settings as they were when the run started. */
  start: RunSettings;
  phases: [number, SquadMember[]][];
  /** The last phase's hand-over to the next one. */
  previousResult: string;
  /** "Aprovar todas" was chosen: no more gates in this run. */
  autonomous: boolean;
  statusWritten: boolean;
  stopUsage: Unlisten | null;
}

/** A run's steps: each does one thing and names the next. */
type Step =
  | { to: "prepare" }
  | { to: "phase"; index: number }
  | { to: "gate"; index: number; base: string }
  | { to: "finish"; succeeded: boolean }
  | { to: "end" };

const END: Step = { to: "end" };
const FAILED: Step = { to: "finish", succeeded: false };

type GateDecision = "approve" | "approveAll" | "abort";

const DISPATCH_FILE = ".velmora/squad_dispatch.json";

export class SquadPipelineMachine {
  readonly #host: PipelineHost;
  /** What the storage held at start-up: the fallback for storage that cannot be read at all. */
  readonly #testCommandAtStart = readKey(STORAGE_KEYS.testCommand) ?? "";
  #generation = 0;
  #current: Run | null = null;
  #view: PipelineView = { progress: null, review: CLOSED_DIFF_REVIEW };
  readonly #subscribers = new Set<() => void>();

  constructor(host: PipelineHost) {
    this.#host = host;
  }

  subscribe = (subscriber: () => void): (() => void) => {
    this.#subscribers.add(subscriber);
    return () => this.#subscribers.delete(subscriber);
  };

  view = (): PipelineView => this.#view;

  #show(change: Partial<PipelineView>) {
    this.#view = { ...this.#view, ...change };
    this.#subscribers.forEach((subscriber) => subscriber());
  }

  setReview = (update: DiffReviewState | ((state: DiffReviewState) => DiffReviewState)): void => {
    this.#show({ review: typeof update === "function" ? update(this.#view.review) : update });
  };

  #closeReview() {
    this.setReview((state) => ({ ...state, isOpen: false }));
  }

  /** Runs a squad (the selected one when none) on a briefing (the current one when the argument is not given). */
  deploy = async (squadName?: string, briefing?: string): Promise<void> => {
    const start = this.#host.settings();
    // Only a briefing not given takes the current one; a wrapper that passes its own undefined along counts as not.
    const text = briefing !== undefined ? briefing : start.briefing;
    if (text.trim() === "") {
      toast("Digite o briefing.");
      return;
    }
    const run = this.#begin(start, squadName || start.squad, text);
    try {
      for (let step: Step = { to: "prepare" }; step.to !== "end";) step = await this.#take(run, step);
    } catch (error) {
      await this.#fail(run, error);
    } finally {
      await this.#end(run);
    }
  };

  #begin(start: RunSettings, squadName: string, briefing: string): Run {
    const run: Run = {
      generation: ++this.#generation,
      aborted: false,
      folder: "",
      id: "",
      branch: "",
      taskIds: new Set(),
      usage: new Map(),
      squadName,
      briefing,
      start,
      phases: [],
      previousResult: "",
      autonomous: false,
      statusWritten: false,
      stopUsage: null,
    };
    this.#current = run;
    this.#host.setDeploying(true);
    return run;
  }

  #take(run: Run, step: Step): Promise<Step> {
    switch (step.to) {
      case "prepare":
        return this.#prepare(run);
      case "phase":
        return this.#phase(run, step.index);
      case "gate":
        return this.#gate(run, step.index, step.base);
      case "finish":
        return this.#finish(run, step.succeeded);
      case "end":
        return Promise.resolve(END);
    }
  }

  #stillRunning(run: Run): boolean {
    return !run.aborted && this.#host.isDeploying() && this.#generation === run.generation;
  }

  /** The folder, the squad branch, the run's record and its usage; then the phases' plan. */
  async #prepare(run: Run): Promise<Step> {
    const folder = await this.#folder(run);
    if (!folder) return END;
    run.folder = folder;
    const { squads } = run.start;
    const members = squadMembers(squads, run.squadName) ?? Object.values(squads)[0] ?? [];

    await invoke("clear_all_agents");
    this.#host.setAgents(() => []);
    this.#host.setTotalCost(0);

    run.id = drawRunId();
    run.branch = (await invoke("init_squad_branch", { folder, runId: run.id })) ?? "";
    await invoke("create_squad_run", {
      id: `squad-run-${run.id}`,
      briefing: run.briefing,
      squadName: run.squadName,
      branchName: run.branch,
      folder,
    });
    run.stopUsage = await listen("token-usage", (usage) => {
      if (!usage?.id) return;
      const known = run.usage.get(usage.id) ?? { cost: 0, tokens: 0 };
      run.usage.set(usage.id, {
        cost: Math.max(known.cost, usage.cost ?? 0),
        tokens: Math.max(known.tokens, usage.tokens ?? 0),
      });
    });
    run.phases = [...planSquadPhases(members)];
    return { to: "phase", index: 0 };
  }

  /** The app's folder, or one the user chooses; "" when the choice was cancelled or the run stopped meanwhile. */
  async #folder(run: Run): Promise<string> {
    if (run.start.folder) return run.start.folder;
    const chosen = await openDialog({ directory: true, title: "Selecione a pasta raiz do projeto" });
    if (!chosen || !this.#stillRunning(run)) return "";
    this.#host.setFolder(chosen);
    return chosen;
  }

  /** Runs a phase's members together; the gate follows when it is on. */
  async #phase(run: Run, index: number): Promise<Step> {
    if (index >= run.phases.length) return { to: "finish", succeeded: true };
    if (!this.#stillRunning(run)) return FAILED;
    const [, group] = run.phases[index]!;
    const roles = group.map(({ role }) => role);
    this.#show({ progress: { current: index + 1, total: run.phases.length, roles } });
    const base = await this.#branchHead(run);

    const { briefing, previousResult, start } = run;
    const context = { briefing, previousResult, model: start.model, effort: start.effort };
    const host = this.#memberHost();
    const outcomes = await Promise.all(group.map((member) => runMember(run, member, context, host)));
    if (outcomes.some(({ success }) => !success) || !this.#stillRunning(run)) return FAILED;
    run.previousResult = phaseResult(outcomes);

    if (this.#host.settings().interactiveQualityGate && !run.autonomous) return { to: "gate", index, base };
    return { to: "phase", index: index + 1 };
  }

  /** The squad branch's head before a phase, so that the gate shows exactly that phase's change. */
  async #branchHead(run: Run): Promise<string> {
    try {
      return (await invoke("resolve_git_revision", { folder: run.folder, rev: run.branch })) ?? "";
    } catch (error) {
      console.warn("Início da fase desconhecido:", error);
      return "";
    }
  }

  #memberHost(): MemberHost {
    const host = this.#host;
    return {
      costLimit: () => {
        const { costLimitEnabled, costLimit } = host.settings();
        return { enabled: costLimitEnabled, limit: costLimit };
      },
      totalCost: () => host.totalCost(),
      setAgents: (update) => host.setAgents(update),
      testCommand: () => this.#testCommand(),
    };
  }

  // A missing or empty key means no test command: the settings' "Limpar" removes it. Only storage that cannot be read
  // at all falls back to what it held when the pipeline started.
  #testCommand(): string | null {
    const now = tryReadKey(STORAGE_KEYS.testCommand);
    const command = (now === undefined ? this.#testCommandAtStart : (now ?? "")).trim();
    return command || null;
  }

  async #gate(run: Run, index: number, base: string): Promise<Step> {
    const [phase, group] = run.phases[index]!;
    const roles = group.map(({ role }) => role).join(", ");
    const decision = await this.#qualityGate(run, phase, roles, base);
    if (decision === "approveAll") run.autonomous = true;
    if (decision === "abort") {
      toast("Pipeline cancelada pelo Quality Gate.");
      return FAILED;
    }
    return { to: "phase", index: index + 1 };
  }

  /** Shows the phase's change for approval and waits for the user's decision. */
  async #qualityGate(run: Run, phase: number, roles: string, base: string): Promise<GateDecision> {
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
    const notify = run.start.notificationsEnabled;
    notifyUser("Velmora: Quality Gate Aguardando", `Revisão de diff pendente para Fase ${phase} (${roles}).`, notify);
    return new Promise<GateDecision>((resolve) => {
      this.setReview({
        isOpen: true,
        role: `Fase ${phase} (${roles})`,
        diff,
        onApprove: () => {
          this.#closeReview();
          resolve("approve");
        },
        onApproveAll: () => {
          this.#host.setInteractiveQualityGate(false);
          this.#closeReview();
          toast.success("Modo autônomo ativado: todas as próximas etapas serão concluídas sem novas aprovações.");
          resolve("approveAll");
        },
        onAbort: () => {
          this.#closeReview();
          resolve("abort");
        },
      });
    });
  }

  /** Records the outcome and says it; a success refreshes the workspace. */
  async #finish(run: Run, succeeded: boolean): Promise<Step> {
    await this.#writeStatus(run, succeeded ? "completed" : "failed");
    const { notificationsEnabled: notify, autoGraphify } = run.start;
    if (succeeded) {
      notifyUser("Velmora: Squad Concluído!", `Pipeline ${run.squadName} finalizado com sucesso.`, notify);
      refreshWorkspace(run.folder, autoGraphify);
    } else {
      notifyUser("Velmora: Squad Falhou", `Pipeline ${run.squadName} encerrou com pendências.`, notify, "pop");
    }
    return END;
  }

  async #writeStatus(run: Run, status: "completed" | "failed") {
    const { cost, tokens } = runTotals(run);
    await invoke("update_squad_run_status", {
      id: `squad-run-${run.id}`,
      status,
      totalCost: cost,
      totalTokens: Math.round(tokens),
    });
    run.statusWritten = true;
  }

  /** A step that threw: the run is recorded failed, once it has a record. */
  async #fail(run: Run, error: unknown) {
    console.error("Erro no deploy:", error);
    toast(`Erro no deploy: ${errorText(error)}`);
    if (!run.id || run.statusWritten) return;
    try {
      await this.#writeStatus(run, "failed");
    } catch (statusError) {
      console.error("update_squad_run_status:", statusError);
    }
    notifyUser(
      "Velmora: Erro no Squad",
      `Falha na execução do squad ${run.squadName}: ${errorText(error)}`,
      run.start.notificationsEnabled,
      "pop",
    );
  }

  /** However the run ended: the stash comes back and the run lets go of the view, unless a newer one holds it. */
  async #end(run: Run) {
    if (run.id && run.folder) await restoreStash(run.folder, run.id);
    run.stopUsage?.();
    // A run aborted and overtaken by a newer one leaves the newer one's state alone.
    if (this.#generation !== run.generation) return;
    this.#show({ progress: null });
    this.#host.setDeploying(false);
    this.#current = null;
  }

  abort = async (): Promise<void> => {
    const run = this.#current;
    if (run) run.aborted = true;
    this.#host.setDeploying(false);
    this.#show({ progress: null });

    // Only the run's own folder and tasks: the folder open now may be another project.
    if (run?.folder) {
      const { folder } = run;
      await invoke("kill_folder_processes", { folder }).catch(() => {});
      await Promise.all([...run.taskIds].map((id) => invoke("kill_task", { id }).catch(() => {})));
      await cancelDispatchFile(folder);
    }

    const review = this.#view.review;
    if (review.isOpen && review.onAbort) {
      try {
        review.onAbort();
      } catch {
        // The run ends all the same.
      }
    }
    this.#closeReview();
    this.#host.setAgents((agents) =>
      agents.map((agent) => (agent.status === "working" ? { ...agent, status: "failed" as const } : agent)),
    );
    toast.error("Squad interrompido com sucesso.");
  };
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

async function restoreStash(folder: string, runId: string) {
  try {
    const restored = await invoke("restore_squad_stash", { folder, runId });
    if (restored === false) {
      toast.error(
        "Aviso: Existem alterações locais em stash que não puderam ser restauradas automaticamente por conflito.",
      );
    }
  } catch (error) {
    console.error("restore_squad_stash:", error);
  }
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
