// The small pure pieces of a squad run: ids, the member's prompt and model, and the texts it shows.

import type { TaskFinished } from "../app/bridge";

/** Up to 8 base-36 digits of a random fraction; names the run's record, squad branch and stash. */
export function drawRunId(random: () => number = Math.random): string {
  for (;;) {
    const digits = random().toString(36).split(".")[1]?.slice(0, 8);
    if (digits) return digits;
  }
}

/** The id that the interface gives a member's task before the back end knows of it. */
export function newClientTaskId(): string {
  const crypto = globalThis.crypto;
  if (typeof crypto?.randomUUID === "function") return crypto.randomUUID();
  return `task-${Date.now()}-${Math.random().toString(36).slice(2, 8).padEnd(6, "0")}`;
}

/** The model as the agent's command line may take it: letters, digits and "-./:" only. */
export function taskModel(model: string): string {
  if (!model || model === "default") return "default";
  return model.replace(/[^A-Za-z0-9\-./:]/g, "") || "default";
}

export function memberPrompt(
  member: { role: string; prompt: string },
  previousResult: string,
  briefing: string,
): string {
  let prompt =
    `${member.prompt}\n\n[DIRETRIZ DE ESCOPO DO AGENTE]\nVocê está atuando exclusivamente como "${member.role}".\n` +
    "Concentre-se APENAS nas entregas e responsabilidades específicas da sua fase. Não implemente partes do projeto " +
    "atribuídas a outros papéis ou outras fases da squad. Mantenha as alterações estritamente no escopo da sua especialidade.";
  if (previousResult) prompt += `\n\n[Resultado Etapa Anterior:\n${previousResult}\nConstrua sobre esta entrega.]`;
  return `${prompt}\n\n[Objetivo Geral do Projeto:\n${briefing}]`;
}

export function failureReasonText(reason: TaskFinished["reason"] | string | undefined): string {
  switch (reason) {
    case "timeout":
      return "Tempo limite excedido";
    case "git_conflict":
      return "Conflito de merge git";
    case "quality_gate":
      return "Falha no Quality Gate de testes";
    case "cancelled":
      return "Cancelado";
    case "crash":
      return "Processo finalizado de forma anormal";
    default:
      return "Erro de execução";
  }
}

/** The phase's hand-over to the next one: each member's summary under its role. */
export function phaseResult(outcomes: { role: string; summary: string }[]): string {
  return outcomes
    .filter(({ summary }) => summary !== "")
    .map(({ role, summary }) => `--- ${role} ---\n${summary}`)
    .join("\n\n");
}

/** How an error reads in a toast: as the web view prints it ("Error: …" for an Error, the bare text otherwise). */
export function errorText(error: unknown): string {
  return String(error);
}
