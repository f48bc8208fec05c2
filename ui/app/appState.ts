// The application's run-time state, outside React: its fields, where they start from, how each is stored, and a store
// that tells its subscribers of every change. AppContext.tsx lets components read parts of it.
import type { Dispatch, SetStateAction } from "react";
import { invoke } from "./bridge";
import { DEFAULT_SQUAD, restoreSquads, type SquadMap } from "./squads";
import {
  STORAGE_KEYS,
  folderKey,
  readFlag,
  readFlagDefaultOn,
  readJson,
  readKey,
  removeKey,
  writeFlag,
  writeJson,
  writeKey,
} from "./storage";

export type AgentStatus = "working" | "done" | "failed";

/** One agent as the interface lists it: a squad member's task, or an agent the cockpit started. */
export interface AgentEntry {
  /** The task's or agent's id. */
  id: string;
  role: string;
  folder: string;
  status: AgentStatus;
  /** It was still working when the application stopped: it failed without an end of its own. */
  interrupted?: boolean;
}

export const TAB_IDS = ["cockpit", "graph", "history", "editor", "preview", "office", "redazir", "config"] as const;
export type TabId = (typeof TAB_IDS)[number];

export const EFFORT_LEVELS = ["low", "medium", "high", "xhigh", "max"] as const;

export const DEFAULT_COST_LIMIT = 10;

type Setter<T> = Dispatch<SetStateAction<T>>;

/** A line of a file, counted from 1. */
export interface FileLine {
  path: string;
  line: number;
}

export interface AppState {
  /** The current project folder; "" while none is chosen. */
  folder: string;
  model: string;
  /** The session's cost in US dollars. */
  totalCost: number;
  /** In US dollars. */
  costLimit: number;
  costLimitEnabled: boolean;
  /** Files the user opened from a search, without duplicates. */
  pinnedFiles: string[];
  /** The current folder's agents. */
  agents: AgentEntry[];
  isDeploying: boolean;
  squads: SquadMap;
  /** The selected squad's name. */
  squad: string;
  briefing: string;
  selectedEffort: string;
  selectedFile: string;
  /** A line of a file that a search hit asks the editor to show; each new value is one more request. */
  selectedLine: FileLine | null;
  activeTab: TabId;
  interactiveQualityGate: boolean;
  notificationsEnabled: boolean;
  isSidebarCollapsed: boolean;
  cavemanMode: boolean;
  ponytailMode: boolean;
  autoGraphify: boolean;
}

/** Each field's setter: "set" and the field's name. */
export type AppSetters = { [Key in keyof AppState as `set${Capitalize<Key>}`]: Setter<AppState[Key]> };

export type AppContextValue = AppState & AppSetters;

/** The stored cost limit, or the default when it is missing, not a number or not above 0. */
export function restoreCostLimit(stored: string | null): number {
  const limit = stored === null ? Number.NaN : Number.parseFloat(stored);
  return Number.isFinite(limit) && limit > 0 ? limit : DEFAULT_COST_LIMIT;
}

export function restoreModel(stored: string | null): string {
  return stored === null || stored === "Combo-modelos" ? "default" : stored;
}

export function restoreTab(stored: string | null): TabId {
  return (TAB_IDS as readonly string[]).includes(stored ?? "") ? (stored as TabId) : "cockpit";
}

/** A folder's stored agents. One that was working when the page went away is not running any more. */
export function restoreAgents(folder: string): AgentEntry[] {
  const stored = readJson(folderKey(STORAGE_KEYS.activeAgents, folder));
  if (!Array.isArray(stored)) return [];
  return stored
    .filter((entry): entry is AgentEntry => entry !== null && typeof entry === "object")
    .map((entry) => (entry.status === "working" ? { ...entry, status: "failed", interrupted: true } : entry));
}

const FLAGS = {
  interactiveQualityGate: STORAGE_KEYS.interactiveQualityGate,
  notificationsEnabled: STORAGE_KEYS.notificationsEnabled,
  isSidebarCollapsed: STORAGE_KEYS.sidebarCollapsed,
  cavemanMode: STORAGE_KEYS.cavemanMode,
  ponytailMode: STORAGE_KEYS.ponytailMode,
  autoGraphify: STORAGE_KEYS.autoGraphify,
} as const;

function restoreState(): AppState {
  const folder = readKey(STORAGE_KEYS.folder) ?? "";
  const flags = Object.fromEntries(Object.entries(FLAGS).map(([field, key]) => [field, readFlag(key)]));
  return {
    folder,
    model: restoreModel(readKey(STORAGE_KEYS.model)),
    totalCost: 0,
    costLimit: restoreCostLimit(readKey(STORAGE_KEYS.costLimit)),
    costLimitEnabled: readFlagDefaultOn(STORAGE_KEYS.costLimitEnabled),
    pinnedFiles: [],
    agents: restoreAgents(folder),
    isDeploying: false,
    squads: restoreSquads(readKey(STORAGE_KEYS.squads)),
    squad: DEFAULT_SQUAD,
    briefing: "",
    selectedEffort: readKey(STORAGE_KEYS.effort) ?? "high",
    selectedFile: "",
    selectedLine: null,
    activeTab: restoreTab(readKey(STORAGE_KEYS.activeTab)),
    ...(flags as Record<keyof typeof FLAGS, boolean>),
  };
}

type Persist = { [Key in keyof AppState]?: (state: AppState) => void };

/** How each stored field is written, in the order a fresh start writes them. */
const PERSIST: Persist = {
  folder: ({ folder }) => (folder ? writeKey(STORAGE_KEYS.folder, folder) : removeKey(STORAGE_KEYS.folder)),
  // The list is written under its own folder's key, so one folder's list never lands under another's.
  agents: ({ folder, agents }) => writeJson(folderKey(STORAGE_KEYS.activeAgents, folder), agents),
  model: ({ model }) => writeKey(STORAGE_KEYS.model, model),
  costLimit: ({ costLimit }) => writeKey(STORAGE_KEYS.costLimit, String(costLimit)),
  costLimitEnabled: ({ costLimitEnabled }) => writeFlag(STORAGE_KEYS.costLimitEnabled, costLimitEnabled),
  squads: ({ squads }) => writeJson(STORAGE_KEYS.squads, squads),
  selectedEffort: ({ selectedEffort }) => {
    writeKey(STORAGE_KEYS.effort, selectedEffort);
    invoke("set_effort", { effort: selectedEffort }).catch(() => {});
  },
  activeTab: ({ activeTab }) => writeKey(STORAGE_KEYS.activeTab, activeTab),
  ...Object.fromEntries(
    Object.entries(FLAGS).map(([field, key]) => [
      field,
      (state: AppState) => writeFlag(key, state[field as keyof typeof FLAGS]),
    ]),
  ),
};

const setterName = (field: string) => `set${field[0].toUpperCase()}${field.slice(1)}`;

/**
 * The state and its setters in one value, which is replaced at every change. A setter writes the field's stored form
 * at once, and one that leaves the value as it was changes nothing. A closed store ignores every setter: its provider
 * is gone, as React ignores the setters of an unmounted component.
 */
export class AppStore {
  #value: AppContextValue;
  readonly #listeners = new Set<() => void>();
  #open = true;

  constructor() {
    const state = restoreState();
    const setters = Object.fromEntries(
      Object.keys(state).map((field) => [setterName(field), this.#setter(field as keyof AppState)]),
    ) as AppSetters;
    this.#value = { ...state, ...setters, ...this.#specialSetters() };
  }

  readonly get = (): AppContextValue => this.#value;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.#listeners.add(listener);
    return () => void this.#listeners.delete(listener);
  };

  /** Opens or closes the store with its provider. */
  setOpen(open: boolean): void {
    this.#open = open;
  }

  /** Writes every stored field, as at a fresh start: then the defaults are in storage too. */
  persistAll(): void {
    for (const persist of Object.values(PERSIST)) persist?.(this.#value);
  }

  #setter<Key extends keyof AppState>(field: Key): Setter<AppState[Key]> {
    return (update) => {
      const previous = this.#value[field];
      const next =
        typeof update === "function" ? (update as (value: AppState[Key]) => AppState[Key])(previous) : update;
      this.#change({ [field]: next } as Partial<AppState>);
    };
  }

  #specialSetters(): Pick<AppSetters, "setFolder" | "setPinnedFiles"> {
    return {
      setFolder: (update) => {
        const current = this.#value.folder;
        const folder = typeof update === "function" ? update(current) : update;
        if (folder === current) return;
        // The new folder's stored list is read before anything is written under its key.
        this.#change({ folder, agents: restoreAgents(folder) });
      },
      setPinnedFiles: (update) => {
        const current = this.#value.pinnedFiles;
        this.#change({ pinnedFiles: [...new Set(typeof update === "function" ? update(current) : update)] });
      },
    };
  }

  #change(change: Partial<AppState>): void {
    if (!this.#open) return;
    const fields = (Object.keys(change) as (keyof AppState)[]).filter(
      (field) => !Object.is(change[field], this.#value[field]),
    );
    if (fields.length === 0) return;
    this.#value = { ...this.#value, ...change };
    const written = new Set(fields.includes("folder") ? [...fields, "agents" as const] : fields);
    for (const field of written) PERSIST[field]?.(this.#value);
    for (const listener of [...this.#listeners]) listener();
  }
}
