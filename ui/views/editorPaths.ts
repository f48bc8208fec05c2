// Pure helpers of the code editor: paths, labels, listing order and stored tabs.
import { folderKey, STORAGE_KEYS } from "../app/storage";
import type { FileTreeNode } from "../app/commands";

export type { FileTreeNode } from "../app/commands";

/** The incoming file as the editor opens it: absolute paths unchanged, others joined to the folder. */
export function resolveEditorPath(file: string, folder: string): string | null {
  if (!file) return null;
  if (file.startsWith("/") || /:\\/.test(file)) return file;
  if (folder && folder !== ".") return `${folder.replace(/[/\\]$/, "")}/${file}`;
  return file;
}

/** The name shown on a tab: the text after the last slash or backslash, else the whole path. */
export function tabLabel(path: string): string {
  return path.split(/[/\\]/).pop() || path;
}

/** The folder's last path component, split at slashes and backslashes; empty when it has none. */
export function folderName(folder: string): string {
  return folder.split(/[/\\]/).filter(Boolean).pop() ?? "";
}

/** Directories first, then by name in locale order within each group. */
export function sortEntries(entries: FileTreeNode[]): FileTreeNode[] {
  return [...entries].sort((a, b) => {
    if (a.is_dir !== b.is_dir) return a.is_dir ? -1 : 1;
    return a.name.localeCompare(b.name);
  });
}

/** The `root` argument of the workspace file commands: absent for the folder ".". */
export function rootArgument(folder: string): { root?: string } {
  return folder && folder !== "." ? { root: folder } : {};
}

export interface StoredTab {
  path: string;
  label: string;
}

/**
 * Reads a stored open-tabs value. `undefined` when it is missing or unreadable; a value that is not an array gives no
 * tabs. Entries without a usable path are skipped.
 */
export function parseStoredTabs(raw: string | null): StoredTab[] | undefined {
  if (raw === null) return undefined;
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch (error) {
    console.error("Falha ao restaurar abas:", error);
    return undefined;
  }
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry) => {
    const path = entry && typeof entry === "object" ? (entry as { path?: unknown }).path : undefined;
    if (typeof path !== "string" || !path) return [];
    const label = (entry as { label?: unknown }).label;
    return [{ path, label: typeof label === "string" && label ? label : path.split("/").pop() || "arquivo" }];
  });
}

export const openTabsKey = (folder: string) => folderKey(STORAGE_KEYS.editorOpenTabs, folder);
export const activeTabKey = (folder: string) => folderKey(STORAGE_KEYS.editorActiveTab, folder);
export const showExplorerKey = STORAGE_KEYS.editorShowExplorer;

export type FileIconKind = "code-cyan" | "code-orange" | "braces-amber" | "text-grey" | "braces-purple" | "file-grey";

export function fileIconKind(name: string): FileIconKind {
  const lower = name.toLowerCase();
  const endsWith = (...endings: string[]) => endings.some((ending) => lower.endsWith(ending));
  if (endsWith(".tsx", ".ts", ".jsx", ".js")) return "code-cyan";
  if (endsWith(".rs")) return "code-orange";
  if (endsWith(".json")) return "braces-amber";
  if (endsWith(".md", ".txt")) return "text-grey";
  if (endsWith(".css", ".html", ".astro")) return "braces-purple";
  return "file-grey";
}
