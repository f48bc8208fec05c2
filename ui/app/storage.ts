// Every read and write of local storage goes through here. Storage may be missing, full or refused (a private
// window, a locked profile): a failing read counts as a missing key and a failing write is ignored, so the interface
// keeps working with its defaults.

/** Every key that the interface keeps in local storage. Per-folder keys take `_` and the folder with `folderKey`. */
export const STORAGE_KEYS = {
  costLimit: "kro_cost_limit",
  costLimitEnabled: "kro_cost_limit_enabled",
  folder: "kro_folder",
  model: "kro_model",
  /** Per folder. */
  activeAgents: "kro_active_agents",
  effort: "kro_effort",
  activeTab: "kro_active_tab",
  interactiveQualityGate: "kro_interactive_qg",
  notificationsEnabled: "kro_notifications_enabled",
  sidebarCollapsed: "kro_sidebar_collapsed",
  cavemanMode: "kro_caveman_mode",
  ponytailMode: "kro_ponytail_mode",
  autoGraphify: "kro_auto_graphify",
  squads: "kro_squads",
  testCommand: "kro_test_cmd",
  projectsList: "kro_projects_list",
  activeProjectId: "kro_active_project_id",
  agentViewMode: "kro_agent_view_mode",
  cockpitShowPreview: "kro_cockpit_show_preview",
  /** Per folder. */
  extraPanes: "kro_extra_panes",
  /** Per folder. */
  skipConfirmCloseAgent: "kro_skip_confirm_close_agent",
  /** Per folder. */
  editorOpenTabs: "velmora_editor_open_tabs",
  /** Per folder. */
  editorActiveTab: "velmora_editor_active_tab",
  editorShowExplorer: "velmora_editor_show_explorer",
  soundEnabled: "velmora_sound_enabled",
  wallets: "tovimar.wallets.v1",
} as const;

export type StorageKey = (typeof STORAGE_KEYS)[keyof typeof STORAGE_KEYS];

function storage(): Storage | null {
  try {
    return window.localStorage ?? null;
  } catch {
    return null;
  }
}

/** The stored text, or null when the key is missing or storage fails. */
export function readKey(key: string): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** The stored text, null when the key is missing, or undefined when storage cannot be read at all. */
export function tryReadKey(key: string): string | null | undefined {
  try {
    const store = storage();
    return store ? store.getItem(key) : undefined;
  } catch {
    return undefined;
  }
}

export function writeKey(key: string, value: string): void {
  try {
    storage()?.setItem(key, value);
  } catch {
    // Full or refused storage: the value lives on in memory only.
  }
}

export function removeKey(key: string): void {
  try {
    storage()?.removeItem(key);
  } catch {
    // As for writes.
  }
}

/** The key of a per-folder value: the plain key while no folder is set. */
export function folderKey(key: string, folder: string): string {
  return folder ? `${key}_${folder}` : key;
}

/** True only when the key holds exactly "true". */
export function readFlag(key: string): boolean {
  return readKey(key) === "true";
}

/** False only when the key holds exactly "false": for switches that are on by default. */
export function readFlagDefaultOn(key: string): boolean {
  return readKey(key) !== "false";
}

export function writeFlag(key: string, value: boolean): void {
  writeKey(key, value ? "true" : "false");
}

/** The key's JSON, or undefined when it is missing, storage fails or it does not parse. */
export function readJson(key: string): unknown {
  const text = readKey(key);
  if (text === null) return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

export function writeJson(key: string, value: unknown): void {
  let text: string;
  try {
    text = JSON.stringify(value);
  } catch {
    return;
  }
  writeKey(key, text);
}
