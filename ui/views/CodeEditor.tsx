// The code editor: a file explorer, the open files as tabs, and Monaco for the active one.
import {
  Braces,
  ChevronDown,
  ChevronRight,
  File,
  FileCode,
  FileText,
  Folder,
  FolderOpen,
  PanelLeftClose,
  PanelLeftOpen,
  RefreshCw,
  Save,
  TriangleAlert,
  X,
} from "lucide-react";
import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { toast } from "../app/components/toast";
import { readKey, writeKey } from "../app/storage";
import type { FileLine } from "../app/AppContext";
import { invoke, openDialog } from "../app/bridge";
import {
  activeTabKey,
  type FileIconKind,
  fileIconKind,
  type FileTreeNode,
  folderName,
  openTabsKey,
  parseStoredTabs,
  resolveEditorPath,
  rootArgument,
  showExplorerKey,
  sortEntries,
  tabLabel,
} from "./editorPaths";
import { type EditorTab, isModified, keepSession, resumedTabs, sessionOf } from "./editorSession";

export interface CodeEditorProps {
  /** The file another view selected; relative paths are taken in the folder. */
  file: string;
  /** A line that a search hit asks to show: the file opens there. Each new value is one request. */
  line?: FileLine | null;
  /** The request of `line` is taken: it is not taken again when the view comes back. */
  onLineTaken?: () => void;
  /** The project folder, "." when none. */
  folder: string;
}

let monacoModule: typeof import("./MonacoPane") | null = null;
const loadMonaco = () =>
  import("./MonacoPane").then((module) => {
    monacoModule = module;
    return { default: module.MonacoPane };
  });
const MonacoPane = lazy(loadMonaco);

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

type ConflictChoice = "overwrite" | "reload" | "cancel";

const iconOf: Record<FileIconKind, { Icon: typeof File; className: string }> = {
  "code-cyan": { Icon: FileCode, className: "text-cyan-400" },
  "code-orange": { Icon: FileCode, className: "text-orange-400" },
  "braces-amber": { Icon: Braces, className: "text-amber-400" },
  "text-grey": { Icon: FileText, className: "text-slate-400" },
  "braces-purple": { Icon: Braces, className: "text-purple-400" },
  "file-grey": { Icon: File, className: "text-slate-500" },
};

export function CodeEditor({ file, line, onLineTaken, folder }: CodeEditorProps) {
  const [initial] = useState(() => tabsOf(folder, true));
  const [tabs, setTabs] = useState<EditorTab[]>(initial.tabs);
  const [activePath, setActivePath] = useState(initial.activePath);
  const [saving, setSaving] = useState(false);
  const [showExplorer, setShowExplorer] = useState(() => readKey(showExplorerKey) !== "false");
  const [entries, setEntries] = useState<FileTreeNode[]>([]);
  const [expanded, setExpanded] = useState<Set<string>>(() => new Set());
  const [explorerLoading, setExplorerLoading] = useState(false);
  const [conflict, setConflict] = useState<{ label: string; answer: (choice: ConflictChoice) => void } | null>(null);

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

  const savingRef = useRef(false);
  const folderRef = useRef(folder);
  folderRef.current = folder;
  const tabsRef = useRef(tabs);
  tabsRef.current = tabs;
  const activeRef = useRef(activePath);
  activeRef.current = activePath;

  const activeTab = tabsFolder === folder ? tabs.find((tab) => tab.path === activePath) : undefined;

  // Every change is held for the page's lifetime, so that unsaved texts outlive this view.
  useEffect(() => {
    keepSession(tabsFolder, { tabs, activePath });
  }, [tabsFolder, tabs, activePath]);

  // Persisting the tabs, 500 ms after the last change; a change still waiting is written when the folder changes or
  // the view goes away.
  const unpersisted = useRef<{ folder: string; write: () => void } | null>(null);
  useEffect(() => {
    const write = () => {
      unpersisted.current = null;
      try {
        const stored = tabs.map(({ path, label }) => ({ path, label }));
        window.localStorage.setItem(openTabsKey(tabsFolder), JSON.stringify(stored));
        window.localStorage.setItem(activeTabKey(tabsFolder), activePath);
      } catch (error) {
        console.error("Falha ao salvar abas:", error);
      }
    };
    if (unpersisted.current && unpersisted.current.folder !== tabsFolder) unpersisted.current.write();
    unpersisted.current = { folder: tabsFolder, write };
    const timer = setTimeout(write, 500);
    return () => clearTimeout(timer);
  }, [tabsFolder, tabs, activePath]);
  useEffect(() => () => unpersisted.current?.write(), []);

  useEffect(() => {
    writeKey(showExplorerKey, String(showExplorer));
  }, [showExplorer]);

  const updateTab = useCallback((path: string, change: (tab: EditorTab) => EditorTab) => {
    setTabs((current) => current.map((tab) => (tab.path === path ? change(tab) : tab)));
  }, []);

  const openPath = useCallback((path: string) => {
    setActivePath(path);
    setTabs((current) => (current.some((tab) => tab.path === path) ? current : [...current, newTab(path)]));
  }, []);

  // The file another view selected.
  useEffect(() => {
    const path = resolveEditorPath(file, folder);
    if (path) openPath(path);
  }, [file, folder, openPath]);

  // The line a search hit asked for, shown once its file's text is in the editor.
  const [jump, setJump] = useState<FileLine | null>(null);
  const lineTaken = useRef(onLineTaken);
  lineTaken.current = onLineTaken;
  useEffect(() => {
    const path = line ? resolveEditorPath(line.path, folder) : "";
    if (!line || !path) return;
    openPath(path);
    setJump({ path, line: line.line });
    lineTaken.current?.();
  }, [line, folder, openPath]);
  const revealLine = jump && activeTab?.path === jump.path && !activeTab.isLoading ? jump.line : undefined;

  // Reading the active tab's text.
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
  }, [activeTab, folder, updateTab]);

  const askConflict = (label: string) =>
    new Promise<ConflictChoice>((resolve) => {
      setConflict({
        label,
        answer: (choice) => {
          setConflict(null);
          resolve(choice);
        },
      });
    });

  const save = useCallback(async () => {
    const tab = tabsRef.current.find((candidate) => candidate.path === activeRef.current);
    if (!tab || !isModified(tab) || savingRef.current) return;
    const saveFolder = folderRef.current;
    const root = rootArgument(saveFolder);
    const { path, label, content } = tab;
    savingRef.current = true;
    setSaving(true);
    try {
      // An agent may have changed the file since it was read or saved here: ask before replacing its work.
      let onDisk: string | null = null;
      try {
        onDisk = await invoke("read_file", { path, ...root });
      } catch {
        onDisk = null;
      }
      if (onDisk !== null && onDisk !== tab.savedContent) {
        const choice = await askConflict(label);
        if (choice === "cancel") return;
        if (choice === "reload") {
          if (folderRef.current === saveFolder) {
            updateTab(path, (current) => ({ ...current, content: onDisk!, savedContent: onDisk! }));
          }
          return;
        }
      }
      await invoke("write_file", { path, contents: content, ...root });
      if (folderRef.current === saveFolder) updateTab(path, (current) => ({ ...current, savedContent: content }));
      else {
        const held = sessionOf(saveFolder);
        if (held) {
          const tabs = held.tabs.map((current) =>
            current.path === path ? { ...current, savedContent: content } : current,
          );
          keepSession(saveFolder, { ...held, tabs });
        }
      }
      toast.success(`Salvo: ${label}`);
    } catch (error) {
      toast.error(`Erro ao salvar: ${String(error)}`);
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  }, [updateTab]);

  const closeTab = useCallback((path: string) => {
    const tab = tabsRef.current.find((candidate) => candidate.path === path);
    if (!tab) return;
    if (isModified(tab) && typeof window.confirm === "function") {
      const question = `O arquivo "${tab.label}" possui alterações não salvas. Deseja fechar mesmo assim?`;
      if (!window.confirm(question)) return;
    }
    monacoModule?.disposeModel(path);
    const remaining = tabsRef.current.filter((candidate) => candidate.path !== path);
    setTabs(remaining);
    if (activeRef.current === path) setActivePath(remaining[remaining.length - 1]?.path ?? "");
  }, []);

  const chooseFile = useCallback(async () => {
    try {
      const chosen = await openDialog({ title: "Abrir Arquivo no Editor" });
      if (typeof chosen === "string" && chosen) openPath(chosen);
    } catch (error) {
      console.error("Erro ao selecionar arquivo:", error);
    }
  }, [openPath]);

  // The view's keys: save, close, explorer, open.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return;
      const key = event.key.toLowerCase();
      const actions: Record<string, () => void> = {
        s: () => void save(),
        w: () => activeRef.current && closeTab(activeRef.current),
        e: () => setShowExplorer((shown) => !shown),
        o: () => void chooseFile(),
      };
      if (!actions[key]) return;
      event.preventDefault();
      actions[key]();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [save, closeTab, chooseFile]);

  // Models are rebuilt from the held texts when the view comes back.
  useEffect(() => () => monacoModule?.disposeAllModels(), []);

  // The explorer.
  const listRequest = useRef(0);
  const listFolder = useCallback(async () => {
    const request = ++listRequest.current;
    if (!folder) {
      setEntries([]);
      return;
    }
    setExplorerLoading(true);
    try {
      const listed = await invoke("read_dir", { path: folder, ...rootArgument(folder), depth: 1 });
      if (request === listRequest.current) setEntries(sortEntries(listed ?? []));
    } catch (error) {
      console.error("Erro ao carregar explorador:", error);
    } finally {
      if (request === listRequest.current) setExplorerLoading(false);
    }
  }, [folder]);

  useEffect(() => {
    setExpanded(new Set());
    void listFolder();
  }, [listFolder]);

  const toggleDirectory = async (node: FileTreeNode) => {
    if (expanded.has(node.path)) {
      setExpanded((current) => {
        const next = new Set(current);
        next.delete(node.path);
        return next;
      });
      return;
    }
    if (!node.children || node.children.length === 0) {
      try {
        const listed = await invoke("read_dir", { path: node.path, ...rootArgument(folder), depth: 1 });
        const children = sortEntries(listed ?? []);
        const attach = (list: FileTreeNode[]): FileTreeNode[] =>
          list.map((entry) =>
            entry.path === node.path
              ? { ...entry, children }
              : entry.children
                ? { ...entry, children: attach(entry.children) }
                : entry,
          );
        setEntries((current) => attach(current));
      } catch (error) {
        console.error("Erro ao expandir diretório:", error);
      }
    }
    setExpanded((current) => new Set(current).add(node.path));
  };

  const renderEntries = (list: FileTreeNode[], depth: number) =>
    list.map((node) => {
      if (node.is_dir) {
        const open = expanded.has(node.path);
        return (
          <div key={node.path}>
            <button
              type="button"
              title={node.path}
              data-testid={`explorer-dir-${node.name}`}
              onClick={() => void toggleDirectory(node)}
              className="flex w-full items-center gap-1 py-0.5 pr-2 text-left text-xs text-slate-300 hover:bg-slate-800"
              style={{ paddingLeft: depth * 12 + 8 }}
            >
              {open ? <ChevronDown size={12} /> : <ChevronRight size={12} />}
              {open ? (
                <FolderOpen size={14} className="text-amber-400" />
              ) : (
                <Folder size={14} className="text-amber-400" />
              )}
              <span className="truncate">{node.name}</span>
            </button>
            {open && node.children && node.children.length > 0 && renderEntries(node.children, depth + 1)}
          </div>
        );
      }
      const { Icon, className } = iconOf[fileIconKind(node.name)];
      return (
        <button
          type="button"
          key={node.path}
          title={node.path}
          data-testid={`explorer-file-${node.name}`}
          onClick={() => openPath(node.path)}
          className={`flex w-full items-center gap-1.5 py-0.5 pr-2 text-left text-xs hover:bg-slate-800 ${
            node.path === activePath ? "bg-slate-800 text-white" : "text-slate-300"
          }`}
          style={{ paddingLeft: depth * 12 + 22 }}
        >
          <Icon size={14} className={className} />
          <span className="truncate">{node.name}</span>
        </button>
      );
    });

  const hasFolder = folder !== "" && folder !== ".";
  const activeModified = activeTab ? isModified(activeTab) : false;
  const canSave = !!activeTab && activeModified && !activeTab.isLoading && !saving;
  const monacoProps = useMemo(
    () => ({
      onChange: (value: string) => {
        const path = activeRef.current;
        updateTab(path, (tab) => (tab.isLoading || tab.readError ? tab : { ...tab, content: value ?? "" }));
      },
    }),
    [updateTab],
  );

  return (
    <div className="relative flex h-full w-full bg-[#0a0c10] text-slate-200" data-testid="code-editor">
      {showExplorer && (
        <aside
          className="flex w-60 shrink-0 flex-col border-r border-slate-800 bg-[#0d1117]"
          data-testid="editor-file-explorer"
        >
          <div className="flex h-9 items-center gap-1.5 border-b border-slate-800 px-2 text-xs">
            <Folder size={14} className="shrink-0 text-amber-400" />
            <span className="flex-1 truncate font-semibold" title={folder}>
              {folderName(hasFolder ? folder : "") || "Arquivos"}
            </span>
            <button
              type="button"
              title="Atualizar arquivos"
              data-testid="explorer-refresh-btn"
              disabled={explorerLoading}
              onClick={() => void listFolder()}
              className="rounded p-1 text-slate-400 hover:bg-slate-800 disabled:opacity-50"
            >
              <RefreshCw size={13} className={explorerLoading ? "animate-spin" : ""} />
            </button>
            <button
              type="button"
              title="Ocultar explorador (⌘E)"
              data-testid="editor-collapse-explorer-btn"
              onClick={() => setShowExplorer(false)}
              className="rounded p-1 text-slate-400 hover:bg-slate-800"
            >
              <PanelLeftClose size={13} />
            </button>
          </div>
          <div className="flex-1 overflow-auto py-1">
            {explorerLoading && entries.length === 0 ? (
              <div className="flex items-center gap-2 p-3 text-xs text-slate-500">
                <RefreshCw size={12} className="animate-spin" /> Carregando arquivos...
              </div>
            ) : entries.length === 0 ? (
              <div className="p-3 text-xs text-slate-500">
                {folder ? "Nenhum arquivo encontrado." : "Nenhum projeto selecionado."}
              </div>
            ) : (
              renderEntries(entries, 0)
            )}
          </div>
        </aside>
      )}
      <section className="flex min-w-0 flex-1 flex-col">
        <div className="flex h-9 shrink-0 items-stretch border-b border-slate-800 bg-[#0d1117] text-xs">
          <button
            type="button"
            title={showExplorer ? "Ocultar explorador de arquivos (⌘E)" : "Exibir explorador de arquivos (⌘E)"}
            data-testid="editor-toggle-explorer-btn"
            onClick={() => setShowExplorer((shown) => !shown)}
            className="px-2 text-slate-400 hover:bg-slate-800"
          >
            {showExplorer ? <PanelLeftClose size={14} /> : <PanelLeftOpen size={14} />}
          </button>
          <div className="flex min-w-0 flex-1 items-stretch overflow-x-auto">
            {tabs.map((tab) => {
              const active = tab.path === activePath;
              return (
                <div
                  key={tab.path}
                  data-testid="editor-tab"
                  data-path={tab.path}
                  className={`group flex shrink-0 cursor-pointer items-center gap-1.5 border-r border-slate-800 px-3 ${
                    active
                      ? "border-t-2 border-t-orange-400 bg-[#0a0c10] text-white"
                      : "text-slate-400 hover:bg-slate-800"
                  }`}
                  title={tab.path}
                  onClick={() => setActivePath(tab.path)}
                >
                  <span className="max-w-[10rem] truncate">{tab.label}</span>
                  {tab.isLoading && <span className="h-1.5 w-1.5 animate-pulse rounded-full bg-slate-500" />}
                  {tab.readError && (
                    <span title="Somente leitura: o arquivo não pôde ser lido" data-testid="editor-tab-unreadable">
                      <TriangleAlert size={12} className="text-rose-400" />
                    </span>
                  )}
                  {isModified(tab) && <span className="h-2 w-2 rounded-full bg-amber-400" title="Modificado" />}
                  <button
                    type="button"
                    title="Fechar aba (Ctrl+W / Cmd+W)"
                    aria-label={`Fechar ${tab.label}`}
                    onClick={(event) => {
                      event.stopPropagation();
                      closeTab(tab.path);
                    }}
                    className="rounded p-0.5 text-slate-500 hover:bg-slate-700 hover:text-white"
                  >
                    <X size={12} />
                  </button>
                </div>
              );
            })}
            <button
              type="button"
              title="Abrir Arquivo... (Ctrl+O / Cmd+O)"
              onClick={() => void chooseFile()}
              className="px-3 text-slate-400 hover:bg-slate-800"
            >
              +
            </button>
          </div>
          {activeTab && (
            <div className="flex shrink-0 items-center gap-2 px-2">
              {activeTab.isLoading ? (
                <span className="text-slate-500">Carregando...</span>
              ) : activeTab.readError ? (
                <span className="text-rose-400">Somente leitura</span>
              ) : activeModified ? (
                <span className="animate-pulse text-amber-400">Modificado</span>
              ) : (
                <span className="text-emerald-400">Salvo</span>
              )}
              <button
                type="button"
                title="Salvar alterações (Ctrl+S / Cmd+S)"
                data-testid="editor-save-btn"
                disabled={!canSave}
                onClick={() => void save()}
                className="flex items-center gap-1 rounded bg-blue-600 px-2 py-1 text-white hover:bg-blue-500 disabled:bg-[#161b22] disabled:text-slate-500"
              >
                <Save size={12} /> {saving ? "Salvando..." : "Salvar"}
              </button>
            </div>
          )}
        </div>
        <div className="relative min-h-0 flex-1">
          {!activeTab ? (
            <div className="flex h-full flex-col items-center justify-center gap-2 text-sm text-slate-400">
              <p>Nenhum arquivo aberto no editor.</p>
              <p className="text-xs text-slate-500">
                Selecione um arquivo no explorador à esquerda ou abra diretamente.
              </p>
              <button
                type="button"
                onClick={() => void chooseFile()}
                className="mt-2 rounded bg-[#161b22] px-3 py-1.5 text-xs text-slate-200 hover:bg-slate-700"
              >
                Abrir Arquivo...
              </button>
            </div>
          ) : (
            <div className="flex h-full flex-col">
              {activeTab.readError && (
                <div
                  className="border-b border-rose-900 bg-rose-950/60 px-3 py-1.5 text-xs text-rose-300"
                  data-testid="editor-read-error"
                >
                  Não foi possível ler o arquivo; a aba é somente leitura e não pode ser salva. {activeTab.readError}
                </div>
              )}
              <div className="min-h-0 flex-1">
                <Suspense fallback={<div className="p-4 text-xs text-slate-500">Carregando editor Monaco...</div>}>
                  <MonacoPane
                    path={activeTab.path}
                    value={activeTab.content}
                    readOnly={activeTab.isLoading || !!activeTab.readError}
                    onChange={monacoProps.onChange}
                    onSave={() => void save()}
                    onClose={() => activeRef.current && closeTab(activeRef.current)}
                    onOpen={() => void chooseFile()}
                    revealLine={revealLine}
                    onRevealed={() => setJump(null)}
                  />
                </Suspense>
              </div>
            </div>
          )}
        </div>
      </section>
      {conflict && (
        <div
          className="absolute inset-0 z-50 flex items-center justify-center bg-black/60"
          data-testid="editor-conflict-dialog"
        >
          <div
            role="dialog"
            aria-modal="true"
            className="w-[28rem] rounded-lg border border-slate-700 bg-[#0d1117] p-4 text-sm shadow-xl"
          >
            <h2 className="mb-2 text-base font-semibold text-white">Arquivo alterado no disco</h2>
            <p className="mb-4 text-slate-300">
              O arquivo "{conflict.label}" foi alterado fora do editor desde que foi aberto. Deseja sobrescrever as
              alterações do disco, recarregar o arquivo ou cancelar?
            </p>
            <div className="flex justify-end gap-2 text-xs">
              <button
                type="button"
                onClick={() => conflict.answer("cancel")}
                className="rounded bg-[#161b22] px-3 py-1.5 hover:bg-slate-700"
              >
                Cancelar
              </button>
              <button
                type="button"
                onClick={() => conflict.answer("reload")}
                className="rounded bg-[#161b22] px-3 py-1.5 hover:bg-slate-700"
              >
                Recarregar
              </button>
              <button
                type="button"
                onClick={() => conflict.answer("overwrite")}
                className="rounded bg-rose-600 px-3 py-1.5 text-white hover:bg-rose-500"
              >
                Sobrescrever
              </button>
            </div>
          </div>
        </div>
      )}
    </div>
  );
}

export default CodeEditor;
