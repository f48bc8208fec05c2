// The project tabs of the sidebar: what is stored of them, and how their folders are named and shown.

export interface ProjectTab {
  /** "proj-1" for the first default tab, else "proj-" and the creation time in milliseconds. */
  id: string;
  name: string;
  /** The project folder; "" for a tab without one. */
  path: string;
}

export const NEW_SESSION_NAME = "New session";

/** The folder's last path component, or "Projeto" when it has none ("/"). */
export function tabNameOf(folder: string): string {
  const components = folder.split(/[\\/]/).filter(Boolean);
  return components.at(-1) ?? "Projeto";
}

function isProjectTab(value: unknown): value is ProjectTab {
  if (typeof value !== "object" || value === null) return false;
  const { id, name, path } = value as Record<string, unknown>;
  return typeof id === "string" && typeof name === "string" && typeof path === "string";
}

/** The stored list when it is a non-empty list of tabs; otherwise one tab "proj-1" for the current folder. */
export function restoreProjectTabs(stored: string | null, folder: string): ProjectTab[] {
  if (stored !== null) {
    try {
      const parsed: unknown = JSON.parse(stored);
      if (Array.isArray(parsed) && parsed.length > 0 && parsed.every(isProjectTab)) {
        return parsed.map(({ id, name, path }) => ({ id, name, path }));
      }
    } catch {
      // A damaged list starts over.
    }
  }
  return [{ id: "proj-1", name: folder ? tabNameOf(folder) : NEW_SESSION_NAME, path: folder }];
}

/** A path under /Users/<name> is shown from "~"; an empty path is "~". */
export function displayPath(path: string): string {
  if (!path) return "~";
  const match = /^\/Users\/[^/]+(\/.*)?$/.exec(path);
  return match ? `~${match[1] ?? ""}` : path;
}
