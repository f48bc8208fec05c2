// The editor's open tabs per folder, for as long as the page lives: the view is mounted only while its tab is shown,
// and unsaved texts must survive a visit to another view or folder.

export interface EditorTab {
  /** The file's path as opened (absolute, or as given). */
  path: string;
  label: string;
  /** The text in the editor. */
  content: string;
  /** The text last read from or written to the file. */
  savedContent: string;
  /** The file's text has not been read yet. */
  isLoading: boolean;
  /** Why the file could not be read; such a tab is read-only, so that a save never replaces the file. */
  readError?: string;
}

export interface FolderSession {
  tabs: EditorTab[];
  activePath: string;
}

export const isModified = (tab: EditorTab) => !tab.isLoading && !tab.readError && tab.content !== tab.savedContent;

const sessions = new Map<string, FolderSession>();

export function sessionOf(folder: string): FolderSession | undefined {
  return sessions.get(folder);
}

export function keepSession(folder: string, session: FolderSession): void {
  sessions.set(folder, session);
}

export function forgetSessions(): void {
  sessions.clear();
}

/** Whether any folder holds a tab whose edits are not saved. */
export function hasUnsavedEdits(): boolean {
  for (const session of sessions.values()) if (session.tabs.some(isModified)) return true;
  return false;
}

/**
 * A session taken up again after the view was away: unsaved texts are kept as they are, the other tabs are read
 * again, since an agent may have changed their files meanwhile.
 */
export function resumedTabs(tabs: EditorTab[]): EditorTab[] {
  return tabs.map((tab) =>
    isModified(tab) ? tab : { ...tab, content: "", savedContent: "", isLoading: true, readError: undefined },
  );
}

if (typeof window !== "undefined") {
  // A reload or a closing window asks first while edits are unsaved.
  window.addEventListener("beforeunload", (event) => {
    if (hasUnsavedEdits()) event.preventDefault();
  });
}
