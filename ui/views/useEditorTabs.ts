// The editor's open tabs in a folder: which are open and which is active, their texts as read and as edited, kept
// for the page's lifetime and stored 500 ms after the last change.
import { type RefObject, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { invoke } from "../app/bridge";
import { readKey } from "../app/storage";
import { activeTabKey, openTabsKey, parseStoredTabs, rootArgument, tabLabel } from "./editorPaths";
import { type EditorTab, isModified, keepSession, resumedTabs, sessionOf } from "./editorSession";
import { disposeModel } from "./editorMonaco";

const newTab = (path: string, label = tabLabel(path)): EditorTab => ({
  path,
  label,
  content: "",
  savedContent: "",
  isLoading: true,
});

/** The tabs of a folder as the view finds them: what this page still holds, else what storage remembers. */
function tabsOf(folder: string, atMount: boolean): { tabs: EditorTab[]; activePath: string } {
  const held = sessionOf(folder);
  if (held) return { tabs: resumedTabs(held.tabs), activePath: held.activePath };
  const stored = parseStoredTabs(readKey(openTabsKey(folder)));
  const tabs = (stored ?? []).map((entry) => newTab(entry.path, entry.label));
  const activeStored = readKey(activeTabKey(folder));
  if (atMount) return { tabs: tabs.length > 0 ? tabs : [], activePath: activeStored ?? "" };
  if (stored === undefined) return { tabs: [], activePath: "" };
  return { tabs, activePath: activeStored ?? tabs[0]?.path ?? "" };
}

/** The newest folder, tabs and active path, for the work that outlives the render that started it. */
export interface EditorRefs {
  folder: RefObject<string>;
  tabs: RefObject<EditorTab[]>;
  active: RefObject<string>;
}

export function useEditorTabs(folder: string) {
  const [initial] = useState(() => tabsOf(folder, true));
  const [tabs, setTabs] = useState<EditorTab[]>(initial.tabs);
  const [activePath, setActivePath] = useState(initial.activePath);

  // The folder whose tabs are in state. Switching folders swaps them during the render, so that no effect ever sees
  // one folder's tabs under another's name: the old folder's tabs stay held, the new folder's come back.
  const [tabsFolder, setTabsFolder] = useState(folder);
  if (tabsFolder !== folder) {
    keepSession(tabsFolder, { tabs, activePath });
    const next = tabsOf(folder, false);
    setTabsFolder(folder);
    setTabs(next.tabs);
    setActivePath(next.activePath);
  }

  const folderRef = useRef(folder);
  folderRef.current = folder;
  const tabsRef = useRef(tabs);
  tabsRef.current = tabs;
  const activeRef = useRef(activePath);
  activeRef.current = activePath;
  const refs = useMemo<EditorRefs>(() => ({ folder: folderRef, tabs: tabsRef, active: activeRef }), []);

  const activeTab = tabsFolder === folder ? tabs.find((tab) => tab.path === activePath) : undefined;
  useKeptTabs(tabsFolder, tabs, activePath);

  const updateTab = useCallback((path: string, change: (tab: EditorTab) => EditorTab) => {
    setTabs((current) => current.map((tab) => (tab.path === path ? change(tab) : tab)));
  }, []);

  const openPath = useCallback((path: string) => {
    setActivePath(path);
    setTabs((current) => (current.some((tab) => tab.path === path) ? current : [...current, newTab(path)]));
  }, []);

  const closeTab = useCallback((path: string) => {
    const tab = tabsRef.current.find((candidate) => candidate.path === path);
    if (!tab) return;
    if (isModified(tab) && typeof window.confirm === "function") {
      const question = `O arquivo "${tab.label}" possui alterações não salvas. Deseja fechar mesmo assim?`;
      if (!window.confirm(question)) return;
    }
    disposeModel(path);
    const remaining = tabsRef.current.filter((candidate) => candidate.path !== path);
    setTabs(remaining);
    if (activeRef.current === path) setActivePath(remaining[remaining.length - 1]?.path ?? "");
  }, []);

  useActiveTabText(activeTab, folder, folderRef, updateTab);
  return { tabs, activePath, setActivePath, activeTab, refs, updateTab, openPath, closeTab };
}

/** Holds every change for the page's lifetime, so that unsaved texts outlive the view, and stores the tabs. */
function useKeptTabs(folder: string, tabs: EditorTab[], activePath: string) {
  useEffect(() => {
    keepSession(folder, { tabs, activePath });
  }, [folder, tabs, activePath]);

  // Stored 500 ms after the last change; a change still waiting is written when the folder changes or the view goes
  // away.
  const unpersisted = useRef<{ folder: string; write: () => void } | null>(null);
  useEffect(() => {
    const write = () => {
      unpersisted.current = null;
      try {
        const stored = tabs.map(({ path, label }) => ({ path, label }));
        window.localStorage.setItem(openTabsKey(folder), JSON.stringify(stored));
        window.localStorage.setItem(activeTabKey(folder), activePath);
      } catch (error) {
        console.error("Falha ao salvar abas:", error);
      }
    };
    if (unpersisted.current && unpersisted.current.folder !== folder) unpersisted.current.write();
    unpersisted.current = { folder, write };
    const timer = setTimeout(write, 500);
    return () => clearTimeout(timer);
  }, [folder, tabs, activePath]);
  useEffect(() => () => unpersisted.current?.write(), []);
}

/** Reads the active tab's text once; an answer for a folder that is no longer shown is dropped. */
function useActiveTabText(
  activeTab: EditorTab | undefined,
  folder: string,
  folderRef: RefObject<string>,
  updateTab: (path: string, change: (tab: EditorTab) => EditorTab) => void,
) {
  useEffect(() => {
    if (!activeTab || !activeTab.isLoading || activeTab.content !== "" || activeTab.savedContent !== "") return;
    const { path } = activeTab;
    const readFolder = folder;
    let current = true;
    invoke("read_file", { path, ...rootArgument(folder) }).then(
      (text) => {
        if (!current || folderRef.current !== readFolder) return;
        updateTab(path, (tab) => ({
          ...tab,
          content: text,
          savedContent: text,
          isLoading: false,
          readError: undefined,
        }));
      },
      (error) => {
        console.error("Erro ao ler arquivo:", error);
        if (!current || folderRef.current !== readFolder) return;
        updateTab(path, (tab) => ({ ...tab, isLoading: false, readError: String(error) }));
      },
    );
    return () => {
      current = false;
    };
  }, [activeTab, folder, folderRef, updateTab]);
}
