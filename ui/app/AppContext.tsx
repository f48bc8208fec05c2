import {
  createContext,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type ReactNode,
} from "react";
import { AppStore, type AppContextValue } from "./appState";

export { STORAGE_KEYS } from "./storage";
export {
  DEFAULT_COST_LIMIT,
  EFFORT_LEVELS,
  TAB_IDS,
  restoreAgents,
  restoreCostLimit,
  restoreModel,
  restoreTab,
  type AgentEntry,
  type AgentStatus,
  type AppContextValue,
  type AppState,
  type FileLine,
  type TabId,
} from "./appState";

const AppStoreContext = createContext<AppStore | null>(null);

/** Holds the application's state for everything below it. */
export function AppProvider({ children }: { children: ReactNode }) {
  const [store] = useState(() => new AppStore());
  // After the children's first effects, as the stored values were written before.
  useEffect(() => {
    store.setOpen(true);
    store.persistAll();
    return () => store.setOpen(false);
  }, [store]);
  return <AppStoreContext.Provider value={store}>{children}</AppStoreContext.Provider>;
}

function useStore(hook: string): AppStore {
  const store = useContext(AppStoreContext);
  if (store === null) throw new Error(`${hook} must be used within AppProvider`);
  return store;
}

/** The application's whole state; a component that uses it renders again at every change of any field. */
export function useAppContext(): AppContextValue {
  const store = useStore("useAppContext");
  return useSyncExternalStore(store.subscribe, store.get);
}

type Field = keyof AppContextValue;

/**
 * The fields that a component reads, by name: `const { folder, setFolder } = useApp("folder", "setFolder")`. It
 * renders again only when one of them changes; setters never change. Without names, the whole state.
 */
export function useApp<Key extends Field>(...fields: [Key, ...Key[]]): Pick<AppContextValue, Key>;
export function useApp(): AppContextValue;
export function useApp(...fields: Field[]): Partial<AppContextValue> {
  const store = useStore("useAppContext");
  const chosen = useRef<Partial<AppContextValue> | null>(null);
  const read = () => {
    const value = store.get();
    if (fields.length === 0) return value;
    const previous = chosen.current;
    if (previous && fields.every((field) => Object.is(previous[field], value[field]))) return previous;
    chosen.current = Object.fromEntries(fields.map((field) => [field, value[field]]));
    return chosen.current;
  };
  return useSyncExternalStore(store.subscribe, read);
}

/**
 * The newest values of what long-running flows check between their steps, as set, before React renders them: a
 * squad run reads the session's cost right after the cost monitor changed it.
 */
export interface AppLiveState {
  totalCost: () => number;
  isDeploying: () => boolean;
}

export function useAppLive(): AppLiveState {
  const store = useStore("useAppLive");
  return useMemo(
    () => ({ totalCost: () => store.get().totalCost, isDeploying: () => store.get().isDeploying }),
    [store],
  );
}

/** The newest state, for callbacks and flows that read it when they run: reading it renders nothing again. */
export function useAppRef(): { readonly current: AppContextValue } {
  const store = useStore("useAppRef");
  return useMemo(
    () => ({
      get current() {
        return store.get();
      },
    }),
    [store],
  );
}
