// One member of a squad run: its task started on the squad branch, followed to its end through the back end's events,
// shown among the agents and recorded under the run. Plain TypeScript: the run hands in what it needs of the app.

import type { AgentEntry } from "../app/AppContext";
import { invoke, listen, type TaskFinished, type TokenUsage, type Unlisten } from "../app/bridge";
import { toast } from "../app/components/toast";
import type { SquadMember } from "../app/squads";
import { errorText, failureReasonText, memberPrompt, newClientTaskId, taskModel } from "./pipelineText";
import { summarizeTaskLog } from "./summarizeTaskLog";

export interface Usage {
  cost: number;
  tokens: number;
}

/** What a member needs to know of its run. */
export interface MemberRun {
  folder: string;
  /** The bare run id; the record is "squad-run-" + it. */
  id: string;
  branch: string;
  /** Every id under which the run's member tasks may report: the interface's ids and the back end's. */
  taskIds: Set<string>;
  /** Highest cost and tokens reported per task id, the run's and any other. */
  usage: Map<string, Usage>;
}

/** What a member needs of the app, read at the moment it asks. */
export interface MemberHost {
  costLimit(): { enabled: boolean; limit: number };
  /** The session's cost as the shell's cost monitor last set it. */
  totalCost(): number;
  setAgents(update: (agents: AgentEntry[]) => AgentEntry[]): void;
  /** The command that checks each task's work; null for none. */
  testCommand(): string | null;
}

export interface MemberContext {
  briefing: string;
  previousResult: string;
  model: string;
  effort: string;
}

export interface Outcome {
  success: boolean;
  role: string;
  summary: string;
  taskId: string;
}

/** Sums of money compare with a margin, so that 9.99 + 0.01 is not above 10. */
export function isAboveLimit(total: number, limit: number): boolean {
  return total - limit > 1e-9;
}

/**
 * The session's cost as far as the run can tell: the shell's cost monitor sets `totalCost`, but its newest sum may not
 * be rendered yet when the next member starts; every task's usage that the run heard counts as well.
 */
function sessionCost(run: MemberRun, totalCost: number): number {
  let heard = 0;
  for (const { cost } of run.usage.values()) heard += cost;
  return Math.max(totalCost, heard);
}

/** The summary is made of a log's last lines: only its end is read. */
const SUMMARY_LOG_TAIL = 200_000;

/** What the member hears of its task, under the interface's id and, once known, the back end's. */
class TaskWatch {
  readonly clientId = newClientTaskId();
  taskId = this.clientId;
  cost = 0;
  tokens = 0;
  #warnedAt = 0;
  #finishedById = new Map<string, TaskFinished>();
  #deliver: ((finished: TaskFinished) => void) | null = null;
  #stopUsage: Unlisten | null = null;
  #stopFinished: Unlisten | null = null;

  constructor(readonly role: string) {}

  #isMine(id: string) {
    return id === this.taskId || id === this.clientId;
  }

  async listen(): Promise<void> {
    try {
      this.#stopUsage = await listen("token-usage", (usage) => this.#heardUsage(usage));
    } catch (error) {
      console.error(`Falha ao acompanhar o consumo de ${this.role}:`, error);
    }
    try {
      this.#stopFinished = await listen("task-finished", (finished) => this.#heardEnd(finished));
    } catch (error) {
      console.error(`Falha ao acompanhar o fim de ${this.role}:`, error);
    }
  }

  #heardUsage(usage: TokenUsage) {
    if (!usage?.id || !this.#isMine(usage.id)) return;
    this.cost = Math.max(this.cost, usage.cost ?? 0);
    this.tokens = Math.max(this.tokens, usage.tokens ?? 0);
    if (this.tokens < this.#warnedAt + 1_000_000) return;
    this.#warnedAt = Math.floor(this.tokens / 1_000_000) * 1_000_000;
    toast(`Aviso: Agente "${this.role}" atingiu ${this.#warnedAt.toLocaleString()} tokens. Continuando execução...`, {
      icon: "⚠️",
    });
  }

  #heardEnd(finished: TaskFinished) {
    if (!finished?.id) return;
    this.#finishedById.set(finished.id, finished);
    if (this.#isMine(finished.id)) this.#deliver?.(finished);
  }

  /** Without that event the member could never learn how its task ended. */
  get hearsEnd(): boolean {
    return this.#stopFinished !== null;
  }

  /** The task's end; it may have come before spawn_task answered. */
  ended(): Promise<TaskFinished> {
    const known = this.#finishedById.get(this.taskId) ?? this.#finishedById.get(this.clientId);
    return known ? Promise.resolve(known) : new Promise((resolve) => (this.#deliver = resolve));
  }

  stop() {
    this.#stopUsage?.();
    this.#stopFinished?.();
  }
}

/** One member's start: what its task needs, and what it hears of it. */
interface Job {
  run: MemberRun;
  member: SquadMember;
  context: MemberContext;
  host: MemberHost;
  watch: TaskWatch;
}

/** Runs one member's task to its end; a member that cannot start fails without a task. */
export async function runMember(
  run: MemberRun,
  member: SquadMember,
  context: MemberContext,
  host: MemberHost,
): Promise<Outcome> {
  const { role } = member;
  const watch = new TaskWatch(role);
  await watch.listen();
  if (!mayStart(run, watch, host)) {
    watch.stop();
    return { success: false, role, summary: "", taskId: "" };
  }
  showMember(run, watch, host);
  const { success, refusal, reason, summary } = await followTask({ run, member, context, host, watch });
  await recordMember(run, watch, success);
  if (!success) toast.error(`Agente "${role}" falhou: ${refusal ?? failureReasonText(reason)}`);
  return { success, role, summary: success ? summary : "", taskId: watch.taskId };
}

/** The cost limit, and a task's end that can be heard, let a member start. */
function mayStart(run: MemberRun, watch: TaskWatch, host: MemberHost): boolean {
  const { enabled, limit } = host.costLimit();
  if (enabled && isAboveLimit(sessionCost(run, host.totalCost()), limit)) {
    toast(`Limite de custo atingido ($${limit}). Abortando.`);
    return false;
  }
  if (!watch.hearsEnd) {
    toast.error(`Agente "${watch.role}" falhou: ${failureReasonText(undefined)}`);
    return false;
  }
  return true;
}

/** The member shows among the agents, at work, under the interface's id. */
function showMember(run: MemberRun, watch: TaskWatch, host: MemberHost) {
  const { clientId: id, role } = watch;
  const { folder } = run;
  run.taskIds.add(id);
  host.setAgents((agents) => [...agents.filter((agent) => agent.id !== id), { id, role, folder, status: "working" }]);
  invoke("save_agent", { id, role, folder }).catch((error) => console.error("save_agent:", error));
}

interface TaskEnd {
  success: boolean;
  /** Why the task could not even start, as the back end says it (git's own reason, for one). */
  refusal?: string;
  reason?: string;
  summary: string;
}

/** Starts the task, waits for its end and reads its summary; the agent's entry ends done or failed. */
async function followTask(job: Job): Promise<TaskEnd> {
  const end: TaskEnd = { success: false, summary: "" };
  try {
    await spawnTask(job, end);
    const finished = await job.watch.ended();
    end.success = finished.success === true;
    end.reason = finished.reason;
    if (end.success) end.summary = await taskSummary(job.watch);
  } catch (error) {
    console.error(`Agente ${job.member.role}:`, error);
    end.success = false;
  } finally {
    markEnded(job.watch, end.success, job.host);
    job.watch.stop();
  }
  return end;
}

/** Starts the task; the back end may answer with an id of its own, which the agent's entry then takes. */
async function spawnTask({ run, member, context, host, watch }: Job, end: TaskEnd) {
  const { clientId } = watch;
  const answered = await invoke("spawn_task", {
    folder: run.folder,
    prompt: memberPrompt(member, context.previousResult, context.briefing),
    model: taskModel(context.model),
    effort: context.effort,
    squadBranch: run.branch,
    testCmd: host.testCommand(),
    taskId: clientId,
  }).catch((error: unknown) => {
    end.refusal = errorText(error);
    throw error;
  });
  const taskId = typeof answered === "string" && answered ? answered : clientId;
  watch.taskId = taskId;
  run.taskIds.add(taskId);
  if (taskId === clientId) return;
  host.setAgents((agents) => agents.map((agent) => (agent.id === clientId ? { ...agent, id: taskId } : agent)));
  invoke("save_agent", { id: taskId, role: member.role, folder: run.folder }).catch((error) =>
    console.error("save_agent:", error),
  );
}

async function taskSummary(watch: TaskWatch): Promise<string> {
  try {
    const log = await invoke("get_task_logs", { id: watch.taskId, tail: SUMMARY_LOG_TAIL });
    return log ? summarizeTaskLog(watch.role, log) : "";
  } catch (error) {
    console.error("get_task_logs:", error);
    return "";
  }
}

function markEnded(watch: TaskWatch, success: boolean, host: MemberHost) {
  const { taskId, clientId } = watch;
  const status = success ? "done" : "failed";
  host.setAgents((agents) =>
    agents.map((agent) => (agent.id === taskId || agent.id === clientId ? { ...agent, id: taskId, status } : agent)),
  );
}

async function recordMember(run: MemberRun, watch: TaskWatch, success: boolean) {
  try {
    await invoke("record_squad_agent_run", {
      id: watch.taskId,
      squadRunId: `squad-run-${run.id}`,
      role: watch.role,
      cost: watch.cost,
      tokens: Math.round(watch.tokens),
      status: success ? "completed" : "failed",
    });
  } catch (error) {
    console.error("record_squad_agent_run:", error);
  }
}
