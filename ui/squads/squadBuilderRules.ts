// What the squad builder checks before it saves, and how it reads and writes the squads file. No React here.

import { isCustomSquadNameAllowed, isValidSquadMember, type SquadMap, type SquadMember } from "../app/squads";

/** A member as the builder's card holds it: phase and dependencies stay absent until the user edits them. */
export interface MemberDraft {
  role: string;
  prompt: string;
  phase?: number;
  dependsOn?: string[];
}

export type SquadCheck = { ok: true; name: string; members: SquadMember[] } | { ok: false; error: string };

/** The phase planner's signature: it throws when a dependency is missing or the dependencies form a cycle. */
export type PhasePlanner = (members: SquadMember[]) => unknown;

/** A name that every plain object already has (`__proto__`, `constructor`, `toString`…) can be no squad's. */
export function isObjectBuiltInName(name: string): boolean {
  return name in Object.prototype;
}

/** The phase field's text: its leading whole number, or 1 when there is none or it is below 1. */
export function phaseFromField(text: string): number {
  const parsed = Number.parseInt(text, 10);
  return Number.isNaN(parsed) || parsed < 1 ? 1 : parsed;
}

/** The dependencies field's text: split at commas, trimmed, blanks dropped. */
export function dependenciesFromField(text: string): string[] {
  return text
    .split(",")
    .map((role) => role.trim())
    .filter(Boolean);
}

/** Checks a squad in the builder's order and builds its members; the first failure is the message the user reads. */
export function checkSquad(name: string, drafts: MemberDraft[], plan: PhasePlanner): SquadCheck {
  const trimmedName = name.trim();
  if (!trimmedName || drafts.some((draft) => !draft.role.trim() || !draft.prompt.trim())) {
    return { ok: false, error: "Preencha todos os campos obrigatórios" };
  }
  if (!isCustomSquadNameAllowed(trimmedName) || isObjectBuiltInName(trimmedName)) {
    return { ok: false, error: `"${trimmedName}" é um nome reservado de squad padrão e não pode ser sobrescrito.` };
  }
  const roles = drafts.map((draft) => draft.role.trim());
  if (new Set(roles).size !== roles.length) {
    return { ok: false, error: "Cada membro do squad deve possuir um papel exclusivo." };
  }
  const known = new Set(roles);
  for (const [index, draft] of drafts.entries()) {
    for (const dependency of draft.dependsOn ?? []) {
      if (dependency === roles[index]) {
        return { ok: false, error: `O papel "${draft.role}" não pode depender de si mesmo.` };
      }
      if (!known.has(dependency)) {
        return { ok: false, error: `O papel "${draft.role}" depende de "${dependency}", que não existe no squad.` };
      }
    }
  }
  const members = drafts.map((draft, index): SquadMember => {
    const member: SquadMember = { role: roles[index], prompt: draft.prompt.trim(), phase: draft.phase ?? index + 1 };
    if (draft.dependsOn?.length) member.dependsOn = draft.dependsOn;
    return member;
  });
  try {
    plan(members);
  } catch (error) {
    const message = error instanceof Error ? error.message : "";
    return { ok: false, error: message || "Dependência cíclica detectada no squad." };
  }
  return { ok: true, name: trimmedName, members };
}

/** The whole map, built-in squads included, as the file the builder offers. */
export function squadsFileText(squads: SquadMap): string {
  return JSON.stringify(squads, null, 2);
}

export function squadsFileName(now = Date.now()): string {
  return `velmora-squads-${now}.json`;
}

/** A squads file far larger than any real one is refused before it is read. */
export const MAX_SQUADS_FILE_BYTES = 1024 * 1024;
/** A squads file nests four deep (map, members, member, dependencies); anything much deeper is no squads file. */
export const MAX_SQUADS_FILE_DEPTH = 16;

export const NOT_A_SQUAD_MAP = "Formato inválido: o JSON deve conter um mapa de squads.";
export const NO_VALID_SQUAD = "Formato inválido: nenhum squad válido com membros estruturados encontrado.";

/** How deep the text's objects and arrays nest, counted without parsing; strings are skipped. */
export function nestingDepth(text: string): number {
  let depth = 0;
  let deepest = 0;
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const char = text[i];
    if (inString) {
      if (char === "\\") i++;
      else if (char === '"') inString = false;
    } else if (char === '"') {
      inString = true;
    } else if (char === "{" || char === "[") {
      deepest = Math.max(deepest, ++depth);
    } else if (char === "}" || char === "]") {
      depth--;
    }
  }
  return deepest;
}

export type SquadsImport = { ok: true; squads: [string, SquadMember[]][] } | { ok: false; error: string };

/** Only the fields a member has; whatever else the file holds stays out of the map. */
function memberOf(value: SquadMember): SquadMember {
  const member: SquadMember = { role: value.role, prompt: value.prompt };
  if (value.phase !== undefined) member.phase = value.phase;
  if (value.dependsOn !== undefined) member.dependsOn = [...value.dependsOn];
  return member;
}

/** The custom squads of a squads file, in file order. Built-in and reserved names are skipped. */
export function readSquadsFile(text: string): SquadsImport {
  if (text.length > MAX_SQUADS_FILE_BYTES || nestingDepth(text) > MAX_SQUADS_FILE_DEPTH) {
    return { ok: false, error: NOT_A_SQUAD_MAP };
  }
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    return { ok: false, error: `Erro ao ler JSON: ${error instanceof Error ? error.message : String(error)}` };
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed))
    return { ok: false, error: NOT_A_SQUAD_MAP };
  const squads: [string, SquadMember[]][] = [];
  for (const [name, members] of Object.entries(parsed)) {
    if (!isCustomSquadNameAllowed(name) || isObjectBuiltInName(name)) continue;
    if (!Array.isArray(members) || members.length === 0 || !members.every(isValidSquadMember)) continue;
    squads.push([name, members.map(memberOf)]);
  }
  return squads.length ? { ok: true, squads } : { ok: false, error: NO_VALID_SQUAD };
}
