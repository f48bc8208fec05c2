import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type Dispatch,
  type ReactNode,
  type SetStateAction,
} from "react";
import { DEFAULT_SQUAD, restoreSquads, type SquadMap } from "./squads";
import { invoke } from "./bridge";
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

export { STORAGE_KEYS } from "./storage";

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

export interface AppContextValue {
  /** The current project folder; "" while none is chosen. */
  folder: string;
  setFolder: Setter<string>;
  model: string;
  setModel: Setter<string>;
  /** The session's cost in US dollars. */
  totalCost: number;
  setTotalCost: Setter<number>;
  /** In US dollars. */
  costLimit: number;
  setCostLimit: Setter<number>;
  costLimitEnabled: boolean;
  setCostLimitEnabled: Setter<boolean>;
  /** Files the user opened from a search, without duplicates. */
  pinnedFiles: string[];
  setPinnedFiles: Setter<string[]>;
  /** The current folder's agents. */
  agents: AgentEntry[];
  setAgents: Setter<AgentEntry[]>;
  isDeploying: boolean;
  setIsDeploying: Setter<boolean>;
  squads: SquadMap;
  setSquads: Setter<SquadMap>;
  /** The selected squad's name. */
  squad: string;
  setSquad: Setter<string>;
  briefing: string;
  setBriefing: Setter<string>;
  selectedEffort: string;
  setSelectedEffort: Setter<string>;
  selectedFile: string;
  setSelectedFile: Setter<string>;
  /** A line of a file that a search hit asks the editor to show; each new value is one more request. */
  selectedLine: FileLine | null;
  setSelectedLine: Setter<FileLine | null>;
  activeTab: TabId;
  setActiveTab: Setter<TabId>;
  interactiveQualityGate: boolean;
  setInteractiveQualityGate: Setter<boolean>;
  notificationsEnabled: boolean;
  setNotificationsEnabled: Setter<boolean>;
  isSidebarCollapsed: boolean;
  setIsSidebarCollapsed: Setter<boolean>;
  cavemanMode: boolean;
  setCavemanMode: Setter<boolean>;
  ponytailMode: boolean;
  setPonytailMode: Setter<boolean>;
  autoGraphify: boolean;
  setAutoGraphify: Setter<boolean>;
}

const AppContext = createContext<AppContextValue | null>(null);

/**
 * The newest values of what long-running flows check between their steps, as set, before React renders them: a
 * squad run reads the session's cost right after the cost monitor changed it.
 */
export interface AppLiveState {
  totalCost: () => number;
  isDeploying: () => boolean;
}

const AppLiveContext = createContext<AppLiveState | null>(null);

/** A state and its setter, whose newest value can be read at once. */
function useLiveState<T>(initial: T): [T, Setter<T>, () => T] {
  const [value, setValue] = useState(initial);
  const latest = useRef(initial);
  const set = useCallback<Setter<T>>((update) => {
    const next = typeof update === "function" ? (update as (previous: T) => T)(latest.current) : update;
    latest.current = next;
    setValue(next);
  }, []);
  const read = useCallback(() => latest.current, []);
  return [value, set, read];
}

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

function usePersisted<T>(initial: () => T, persist: (value: T) => void): [T, Setter<T>] {
  const [value, setValue] = useState(initial);
  // Runs once at mount too, so that a fresh start writes its defaults.
  useEffect(() => persist(value), [value]);
  return [value, setValue];
}

const persistFlag = (key: string) => (value: boolean) => writeFlag(key, value);

/** A switch kept under a storage key as "true" or "false". */
function usePersistedFlag(key: string): [boolean, Setter<boolean>] {
  return usePersisted(() => readFlag(key), persistFlag(key));
}

/** The agents and the folder they belong to, changed together so that one folder's list never lands under another's key. */
interface FolderAgents {
  folder: string;
  agents: AgentEntry[];
}

export function AppProvider({ children }: { children: ReactNode }) {
  const [folderAgents, setFolderAgents] = useState<FolderAgents>(() => {
    const folder = readKey(STORAGE_KEYS.folder) ?? "";
    return { folder, agents: restoreAgents(folder) };
  });
  const { folder, agents } = folderAgents;
  const folderRef = useRef(folder);

  const setFolder = useCallback<Setter<string>>((value) => {
    const next = typeof value === "function" ? value(folderRef.current) : value;
    if (next === folderRef.current) return;
    folderRef.current = next;
    // The new folder's stored list is read before anything is written under its key.
    setFolderAgents({ folder: next, agents: restoreAgents(next) });
  }, []);

  const setAgents = useCallback<Setter<AgentEntry[]>>((value) => {
    setFolderAgents((current) => ({
      folder: current.folder,
      agents: typeof value === "function" ? value(current.agents) : value,
    }));
  }, []);

  useEffect(() => {
    if (folder) writeKey(STORAGE_KEYS.folder, folder);
    else removeKey(STORAGE_KEYS.folder);
  }, [folder]);
  useEffect(
    () => writeJson(folderKey(STORAGE_KEYS.activeAgents, folderAgents.folder), folderAgents.agents),
    [folderAgents],
  );

  const [model, setModel] = usePersisted(
    () => restoreModel(readKey(STORAGE_KEYS.model)),
    (value) => writeKey(STORAGE_KEYS.model, value),
  );
  const [totalCost, setTotalCost, readTotalCost] = useLiveState(0);
  const [costLimit, setCostLimit] = usePersisted(
    () => restoreCostLimit(readKey(STORAGE_KEYS.costLimit)),
    (value) => writeKey(STORAGE_KEYS.costLimit, String(value)),
  );
  const [costLimitEnabled, setCostLimitEnabled] = usePersisted(
    () => readFlagDefaultOn(STORAGE_KEYS.costLimitEnabled),
    persistFlag(STORAGE_KEYS.costLimitEnabled),
  );
  const [pinnedFiles, setPinnedFilesState] = useState<string[]>([]);
  const setPinnedFiles = useCallback<Setter<string[]>>((value) => {
    setPinnedFilesState((current) => [...new Set(typeof value === "function" ? value(current) : value)]);
  }, []);
  const [isDeploying, setIsDeploying, readIsDeploying] = useLiveState(false);
  const [squads, setSquads] = usePersisted(
    () => restoreSquads(readKey(STORAGE_KEYS.squads)),
    (value) => writeJson(STORAGE_KEYS.squads, value),
  );
  const [squad, setSquad] = useState(DEFAULT_SQUAD);
  const [briefing, setBriefing] = useState("");
  const [selectedEffort, setSelectedEffort] = usePersisted(
    () => readKey(STORAGE_KEYS.effort) ?? "high",
    (value) => {
      writeKey(STORAGE_KEYS.effort, value);
      invoke("set_effort", { effort: value }).catch(() => {});
    },
  );
  const [selectedFile, setSelectedFile] = useState("");
  const [selectedLine, setSelectedLine] = useState<FileLine | null>(null);
  const [activeTab, setActiveTab] = usePersisted(
    () => restoreTab(readKey(STORAGE_KEYS.activeTab)),
    (value) => writeKey(STORAGE_KEYS.activeTab, value),
  );
  const [interactiveQualityGate, setInteractiveQualityGate] = usePersistedFlag(STORAGE_KEYS.interactiveQualityGate);
  const [notificationsEnabled, setNotificationsEnabled] = usePersistedFlag(STORAGE_KEYS.notificationsEnabled);
  const [isSidebarCollapsed, setIsSidebarCollapsed] = usePersistedFlag(STORAGE_KEYS.sidebarCollapsed);
  const [cavemanMode, setCavemanMode] = usePersistedFlag(STORAGE_KEYS.cavemanMode);
  const [ponytailMode, setPonytailMode] = usePersistedFlag(STORAGE_KEYS.ponytailMode);
  const [autoGraphify, setAutoGraphify] = usePersistedFlag(STORAGE_KEYS.autoGraphify);

  const value = useMemo<AppContextValue>(
    () => ({
      folder,
      setFolder,
      model,
      setModel,
      totalCost,
      setTotalCost,
      costLimit,
      setCostLimit,
      costLimitEnabled,
      setCostLimitEnabled,
      pinnedFiles,
      setPinnedFiles,
      agents,
      setAgents,
      isDeploying,
      setIsDeploying,
      squads,
      setSquads,
      squad,
      setSquad,
      briefing,
      setBriefing,
      selectedEffort,
      setSelectedEffort,
      selectedFile,
      setSelectedFile,
      selectedLine,
      setSelectedLine,
      activeTab,
      setActiveTab,
      interactiveQualityGate,
      setInteractiveQualityGate,
      notificationsEnabled,
      setNotificationsEnabled,
      isSidebarCollapsed,
      setIsSidebarCollapsed,
      cavemanMode,
      setCavemanMode,
      ponytailMode,
      setPonytailMode,
      autoGraphify,
      setAutoGraphify,
    }),
    [
      folder,
      setFolder,
      model,
      setModel,
      totalCost,
      costLimit,
      setCostLimit,
      costLimitEnabled,
      setCostLimitEnabled,
      pinnedFiles,
      setPinnedFiles,
      agents,
      setAgents,
      isDeploying,
      squads,
      setSquads,
      squad,
      briefing,
      selectedEffort,
      setSelectedEffort,
      selectedFile,
      selectedLine,
      activeTab,
      setActiveTab,
      interactiveQualityGate,
      setInteractiveQualityGate,
      notificationsEnabled,
      setNotificationsEnabled,
      isSidebarCollapsed,
      setIsSidebarCollapsed,
      cavemanMode,
      setCavemanMode,
      ponytailMode,
      setPonytailMode,
      autoGraphify,
      setAutoGraphify,
    ],
  );

  const live = useMemo<AppLiveState>(
    () => ({ totalCost: readTotalCost, isDeploying: readIsDeploying }),
    [readTotalCost, readIsDeploying],
  );

  return (
    <AppLiveContext.Provider value={live}>
      <AppContext.Provider value={value}>{children}</AppContext.Provider>
    </AppLiveContext.Provider>
  );
}

/** The application's state; only below `AppProvider`. */
export function useAppContext(): AppContextValue {
  const value = useContext(AppContext);
  if (value === null) throw new Error("useAppContext must be used within AppProvider");
  return value;
}

export function useAppLive(): AppLiveState {
  const value = useContext(AppLiveContext);
  if (value === null) throw new Error("useAppLive must be used within AppProvider");
  return value;
}

/** Short name of `useAppContext`. */
export const useApp = useAppContext;
