// The one seam between the user interface and the native side; component tests mock this module.
// The shell injects the other half, src/shell/page/bridge.js, before any script of the page runs.

import type { ArgsOf, CommandName, ResultOf } from "./commands";

export type { ArgsOf, CommandName, ResultOf } from "./commands";

interface ShellBridge {
  invoke(command: string, args: unknown): Promise<unknown>;
  request(component: string, operation: string, args: unknown): Promise<unknown>;
  listen(event: string, handler: (payload: never) => void): Promise<Unlisten>;
}

declare global {
  interface Window {
    __VELMORA__: ShellBridge;
  }
}

/** One read of an agent's terminal, or one piece of a task's output. */
export interface OutputChunk {
  id: string;
  data: Uint8Array;
}

export interface TaskFinished {
  id: string;
  success: boolean;
  reason?: "quality_gate" | "execution_error" | "git_conflict" | "cancelled" | "crash" | "timeout";
}

export interface TokenUsage {
  id: string;
  tokens: number;
  /** In US dollars. */
  cost: number;
}

/** The back end's events and their payloads. */
export interface Events {
  "pty-output": OutputChunk;
  /** The session's id. */
  "pty-exit": string;
  "task-output": OutputChunk;
  "task-finished": TaskFinished;
  "token-usage": TokenUsage;
  /** The task's branch, a colon, and the conflicting files joined by ", ". */
  "merge-conflict": string;
  /** The next piece of the reply. */
  "redazir-chunk": string;
}

export type Unlisten = () => void;

export interface FileDialogOptions {
  title?: string;
  /** The file or folder at which the dialog starts. */
  defaultPath?: string;
}

/** The arguments may be left out when the command needs none. */
type ArgsParameter<Name extends CommandName> =
  Partial<ArgsOf<Name>> extends ArgsOf<Name> ? [args?: ArgsOf<Name>] : [args: ArgsOf<Name>];

/** Runs a command of the back end. A failure rejects with the error text itself, not with an Error. */
export function invoke<Name extends CommandName>(name: Name, ...[args]: ArgsParameter<Name>): Promise<ResultOf<Name>> {
  return window.__VELMORA__.invoke(name, args ?? {}) as Promise<ResultOf<Name>>;
}

/** Resolves once the back end knows of the listener; events and answers arrive in the order they were sent. */
export function listen<Name extends keyof Events>(
  event: Name,
  handler: (payload: Events[Name]) => void,
): Promise<Unlisten> {
  return window.__VELMORA__.listen(event, handler);
}

function request<Result>(component: string, operation: string, args: object): Promise<Result> {
  return window.__VELMORA__.request(component, operation, args) as Promise<Result>;
}

// The file dialogs open one at a time: a button pressed again while its dialog is up, or another view asking meanwhile,
// gets null at once, as if cancelled, instead of a second dialog over the first.
let fileDialogOpen = false;

function fileDialog<Result>(operation: "open" | "save", args: object): Promise<Result | null> {
  if (fileDialogOpen) return Promise.resolve(null);
  fileDialogOpen = true;
  return request<Result | null>("dialog", operation, args).finally(() => {
    fileDialogOpen = false;
  });
}

/** Asks for an existing file, or a folder with `directory`. Resolves with its path, or null when cancelled. */
export function openDialog(options: FileDialogOptions & { directory?: boolean } = {}): Promise<string | null> {
  return fileDialog("open", options);
}

/** Loads the application's page afresh, as after a fault. The page cannot reload itself: the shell refuses that. */
export function reloadPage(): Promise<null> {
  return request("webview", "reload", {});
}

// The open dialog with several choices.
/** Asks for one or more existing files. Resolves with their paths, or null when cancelled. */
export function openFilesDialog(options: FileDialogOptions = {}): Promise<string[] | null> {
  return fileDialog("open", { ...options, multiple: true });
}

// Files dropped on the window from the desktop, with their full paths.
export interface FileDrop {
  type: "drop";
  paths: string[];
  /** Where they were let go, in the view's physical pixels: divide by devicePixelRatio for the page's. */
  position: { x: number; y: number };
}

export function onFileDrop(handler: (drop: FileDrop) => void): Promise<Unlisten> {
  return window.__VELMORA__.listen("drag-drop", handler);
}

// The updater: finds a newer release in the signed manifest, then downloads, verifies and installs it.
export interface Update {
  version: string;
  currentVersion: string;
  /** The release's date, as the manifest gives it ("" when it gives none). */
  date: string;
  /** The release notes. */
  body: string;
}

/** Resolves with the newer release the manifest offers, or null when this version is the newest. */
export function checkForUpdate(): Promise<Update | null> {
  return request("updater", "check", {});
}

/** Installs the update that the last check found, once its signature holds. Takes effect at the next start. */
export function downloadAndInstallUpdate(update: Update): Promise<null> {
  return request("updater", "download_and_install", { version: update.version });
}

// The application's version, as it was configured at build time.
export function getAppVersion(): Promise<string> {
  return request("app", "version", {});
}

// Downloads: the shell asks where to save each download of the page (a data address on a link with `download`, for
// instance), writes the file there, and tells the page how it ended.

/** How one download ended. `name` is the file name the page suggested. */
export interface DownloadOutcome {
  name: string;
  status: "saved" | "cancelled" | "failed";
  /** Where the file was written, when saved. */
  path?: string;
  /** Why it failed, when failed. */
  error?: string;
}

export interface Events {
  "download-finished": DownloadOutcome;
}
