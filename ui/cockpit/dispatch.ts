// The pilot's dispatch file: the pilot agent writes a request into it, and the cockpit takes it.

import type { DispatchFile } from "../app/commands";

/** Relative to the project folder. */
export const DISPATCH_FILE = ".velmora/squad_dispatch.json";

export interface SquadDispatchFile {
  squad: string;
  briefing: string;
  status: "pending" | "dispatched" | "cancelled";
  /** Milliseconds since the epoch; it names the request. */
  timestamp: number;
}

export interface DispatchRequest {
  /** The whole object as read, unknown keys included, so that a rewrite changes nothing but the status. */
  file: Record<string, unknown>;
  squad: string;
  briefing: string;
  timestamp: number;
}

/** What `read_dispatch_file` answers for an existing file. */
export type DispatchFileState = DispatchFile;

/** Clocks and the file system's time stamps differ by less than this. */
export const CLOCK_SLACK_MS = 1000;

export function dispatchFilePath(folder: string): string {
  return `${folder}/${DISPATCH_FILE}`;
}

/** The pending request that the file's text holds, or null for anything else. */
export function readDispatchRequest(text: string): DispatchRequest | null {
  let file: unknown;
  try {
    file = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof file !== "object" || file === null || Array.isArray(file)) return null;
  const { squad, briefing, status, timestamp } = file as Record<string, unknown>;
  if (status !== "pending" || typeof squad !== "string" || typeof briefing !== "string") return null;
  if (typeof timestamp !== "number" || !Number.isFinite(timestamp) || timestamp === 0) return null;
  return { file: file as Record<string, unknown>, squad, briefing, timestamp };
}

/** The file as read with only its status replaced, keys in their order. */
export function rewriteDispatchFile(file: Record<string, unknown>, status: SquadDispatchFile["status"]): string {
  return JSON.stringify({ ...file, status }, null, 2);
}

/**
 * Whether the pilot that started at `pilotSince` can have written the request at `now`: the file changed after the
 * pilot started, and the request's timestamp lies between the pilot's start and now.
 */
export function isPilotsRequest(
  state: DispatchFileState,
  request: DispatchRequest,
  pilotSince: number | null,
  now: number,
): boolean {
  if (pilotSince === null || state.changed_at < pilotSince) return false;
  return request.timestamp > pilotSince && request.timestamp <= now + CLOCK_SLACK_MS;
}
