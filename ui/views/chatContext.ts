// Pure parts of the Redazir chat: the workspace search behind a message, the prompt, and paths added to the input.

import type { SearchHit } from "../app/commands";

export type { SearchHit } from "../app/commands";

/** The first five words of the message (split at runs of white space) joined with blanks. */
export function searchQuery(text: string): string {
  return text.split(/\s+/).slice(0, 5).join(" ");
}

/** Per hit "--- {path} ---", a line feed and its snippet; the blocks joined with a blank line. */
export function contextBlocks(hits: SearchHit[]): string {
  return hits.map((hit) => `--- ${hit.path} ---\n${hit.snippet}`).join("\n\n");
}

/** The number of "--- … ---" lines of a context, or 1 when there is none. */
export function countContextBlocks(context: string): number {
  return context.split("\n").filter((line) => /^--- .+ ---$/.test(line)).length || 1;
}

/** "default" for no model; otherwise the model without characters a command line could misread. */
export function chatModel(model: string | null | undefined): string {
  if (!model || model === "default") return "default";
  return model.replace(/[^A-Za-z0-9\-./:]/g, "");
}

export function buildPrompt(text: string, context: string, pinnedFiles: string[]): string {
  let prompt = text;
  if (context) prompt += `\nContexto injetado:\n${context}`;
  if (pinnedFiles.length > 0) prompt += `\n[ARQUIVOS FIXADOS NO CONTEXTO]:\n${pinnedFiles.join("\n")}`;
  return prompt;
}

export const critiquePrompt =
  "Analise a resposta anterior criticamente e aponte falhas. Seja direto e como um advogado do diabo.";

/** Appends paths to the input, after a blank when it is not empty; `quote` puts paths holding white space in quotes. */
export function appendPaths(input: string, paths: string[], quote: boolean): string {
  if (paths.length === 0) return input;
  const words = paths.map((path) => (quote && /\s/.test(path) ? `"${path}"` : path)).join(" ");
  return input ? `${input} ${words}` : words;
}

/** Whether `get_git_status` reported changes: a non-empty list, or a non-blank text. */
export function hasGitChanges(status: unknown): boolean {
  if (Array.isArray(status)) return status.length > 0;
  return typeof status === "string" && status.trim() !== "";
}
