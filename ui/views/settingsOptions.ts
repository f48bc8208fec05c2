// What the settings offer: the agents' permission modes and efforts, the efficiency modes, and the questions asked
// before stored data is removed.

import type { AgentModes } from "../app/commands";

export const PERMISSION_MODES: [value: string, label: string][] = [
  ["manual", "Manual (Interativo / Pergunta Sempre)"],
  ["auto", "Auto (Decisão Automática)"],
  ["acceptEdits", "AcceptEdits (Aceita Edições)"],
  ["plan", "Plan (Apenas Planejamento)"],
  ["dontAsk", "DontAsk (Execução sem Diálogos)"],
  ["bypassPermissions", "Bypass (Autonomia Total / CI)"],
  ["prompt", "Prompt (Legado / Manual)"],
];

export const EFFORT_OPTIONS: [value: string, label: string][] = [
  ["low", "Low (Rápido / Menor Consumo)"],
  ["medium", "Medium (Balanceado)"],
  ["high", "High (Aprofundado / Recomendado)"],
  ["xhigh", "X-High (Extremo / Complexo)"],
  ["max", "Max (Máximo / Ultracode)"],
];

export const PURGE_QUESTION =
  "Atenção: Todos os registros de squads, logs e mensagens serão excluídos permanentemente. Deseja continuar?";
export const PRUNE_LOGS_QUESTION = "Excluir permanentemente os registros de log com mais de 30 dias?";
export const PRUNE_WORKTREES_QUESTION =
  "Limpar as worktrees de .velmora-worktrees/ apaga à força o trabalho não salvo que os agentes deixaram nelas. Deseja continuar?";

export type ModeKey = "caveman" | "ponytail" | "autoGraphify";
export type Modes = Record<ModeKey, boolean>;

/** Each mode under the name the back end gives it. */
export const MODE_FIELDS: [field: keyof AgentModes, key: ModeKey][] = [
  ["caveman", "caveman"],
  ["ponytail", "ponytail"],
  ["auto_graphify", "autoGraphify"],
];

export interface ModeCell {
  key: ModeKey;
  name: string;
  text: string;
  testId: string;
  short: string;
  on: string;
  off: string;
  icon: string;
  errorPrefix: string;
}

export const MODE_CELLS: ModeCell[] = [
  {
    key: "caveman",
    name: "Modo Caveman",
    text: "Respostas ultradiretas e sem floreios. Elimina preâmbulos e saudações, preservando código e comandos técnicos. Economiza até 40% em tokens.",
    testId: "toggle-caveman-btn",
    short: "Caveman",
    on: "Modo Caveman ativado: respostas ultradiretas e economia de tokens",
    off: "Modo Caveman desativado",
    icon: "🦴",
    errorPrefix: "Erro ao sincronizar Modo Caveman: ",
  },
  {
    key: "ponytail",
    name: "Modo Ponytail",
    text: "Engenharia sênior minimalista (YAGNI). O melhor código é o não escrito: stdlib primeiro, sem abstrações especulativas e menor diff funcional.",
    testId: "toggle-ponytail-btn",
    short: "Ponytail",
    on: "Modo Ponytail ativado: código minimalista e YAGNI rigoroso",
    off: "Modo Ponytail desativado",
    icon: "✂️",
    errorPrefix: "Erro ao sincronizar Modo Ponytail: ",
  },
  {
    key: "autoGraphify",
    name: "Auto-Graphify",
    text: "Extração automática de AST via Graphify ao concluir squads. Mantém o Grafo Semântico de Conhecimento sincronizado.",
    testId: "toggle-auto-graphify-btn",
    short: "Auto-Graphify",
    on: "Auto-Graphify ativado: grafo semântico atualizado automaticamente",
    off: "Auto-Graphify desativado",
    icon: "📊",
    errorPrefix: "Erro ao sincronizar Auto-Graphify: ",
  },
];
