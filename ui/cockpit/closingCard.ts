// The end of a task's feed: one closing card, the one of the task's final status. A line of the log that only looks
// like an end (the agent's own "✔ Finalizado com sucesso." before a merge that then conflicts) is no card of its own.

import type { AgentStatus } from "../app/AppContext";
import { failureReasonText } from "../squads/pipelineText";
import type { TaskActivity } from "./parseAgentActivities";

export interface TaskEnd {
  status: AgentStatus;
  /** Why it failed, as its finish event says. */
  reason?: string;
  /** It was running when the application stopped. */
  interrupted?: boolean;
}

export const INSTALL_CLAUDE = "npm install -g @anthropic-ai/claude-code";

const ENDINGS = new Set(["Tarefa concluída com sucesso", "Tarefa falhou", "Tarefa cancelada"]);
const MISSING_CLAUDE = /\[SPAWN ERROR\] Failed to spawn (?:\S*\/)?claude: .*\(os error 2\)/;

function isEnding(item: TaskActivity): boolean {
  return (item.type === "success" || item.type === "error") && ENDINGS.has(item.title);
}

function closingCard(end: TaskEnd, endings: TaskActivity[]): TaskActivity | null {
  const card = (type: "success" | "error", title: string, detail?: string): TaskActivity => ({
    id: "act-end",
    type,
    title,
    ...(detail ? { detail } : {}),
    status: type === "success" ? "done" : "error",
  });
  if (end.status === "working") return null;
  if (end.status === "done") return card("success", "Tarefa concluída com sucesso");
  if (end.interrupted) return card("error", "Interrompido", "A tarefa parou quando o aplicativo foi encerrado.");
  const cancelled = end.reason === "cancelled" || endings.some((item) => item.title === "Tarefa cancelada");
  if (cancelled) return card("error", "Tarefa cancelada");
  const said = endings.findLast((item) => item.type === "error")?.detail;
  return card("error", "Tarefa falhou", end.reason ? failureReasonText(end.reason) : said);
}

/** The feed's items with the lines that look like an end taken out, a hint where the agent CLI is missing, and the
 * closing card of `end`. */
export function closeFeed(activities: TaskActivity[], end: TaskEnd): TaskActivity[] {
  const items = activities.filter((item) => !isEnding(item));
  if (activities.some((item) => item.type === "text" && MISSING_CLAUDE.test(item.title))) {
    items.push({
      id: "act-no-cli",
      type: "error",
      title: "Claude CLI não encontrado",
      detail: `Instale-o com: ${INSTALL_CLAUDE}`,
      status: "error",
    });
  }
  const card = closingCard(end, activities.filter(isEnding));
  return card ? [...items, card] : items;
}
