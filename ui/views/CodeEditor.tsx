// The code editor: a file explorer, the open files as tabs, and Monaco for the active one.
import { useCallback, useEffect, useRef, useState } from "react";
import type { FileLine } from "../app/AppContext";
import { openDialog } from "../app/bridge";
import { readKey, writeKey } from "../app/storage";
import { ConflictDialog, EditorBody } from "./EditorBody";
import { disposeAllModels } from "./editorMonaco";
import { resolveEditorPath, showExplorerKey } from "./editorPaths";
import type { EditorTab } from "./editorSession";
import { EditorTabBar } from "./EditorTabBar";
import { FileExplorer, useExplorer } from "./FileExplorer";
import { useEditorSave } from "./useEditorSave";
import { useEditorTabs } from "./useEditorTabs";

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

/**
 * Opens what other views ask for: the file they selected, and the line of a search hit, shown once its file's text
 * is in the editor. The line comes after the file, so that it wins when both change at once.
 */
function useRequestedFile(
  { file, line, onLineTaken, folder }: CodeEditorProps,
  openPath: (path: string) => void,
  activeTab: EditorTab | undefined,
) {
  useEffect(() => {
    const path = resolveEditorPath(file, folder);
    if (path) openPath(path);
  }, [file, folder, openPath]);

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
  const onRevealed = useCallback(() => setJump(null), []);
  return { revealLine, onRevealed };
}

/** Whether the explorer is shown, remembered across visits. */
function useExplorerShown() {
  const [shown, setShown] = useState(() => readKey(showExplorerKey) !== "false");
  useEffect(() => {
    writeKey(showExplorerKey, String(shown));
  }, [shown]);
  return [shown, setShown] as const;
}

/** The view's keys with Ctrl or Cmd, each running the newest of its actions. */
function useEditorKeys(actions: Record<"s" | "w" | "e" | "o", () => void>) {
  const latest = useRef(actions);
  latest.current = actions;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return;
      const key = event.key.toLowerCase();
      if (!Object.hasOwn(latest.current, key)) return;
      event.preventDefault();
      latest.current[key as keyof typeof actions]();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}

export function CodeEditor(props: CodeEditorProps) {
  const { folder } = props;
  const editor = useEditorTabs(folder);
  const { activeTab, refs, updateTab, openPath, closeTab } = editor;
  const { save, saving, conflict } = useEditorSave(refs, updateTab);
  const [showExplorer, setShowExplorer] = useExplorerShown();
  const { revealLine, onRevealed } = useRequestedFile(props, openPath, activeTab);

  const chooseFile = useCallback(async () => {
    try {
      const chosen = await openDialog({ title: "Abrir Arquivo no Editor" });
      if (typeof chosen === "string" && chosen) openPath(chosen);
    } catch (error) {
      console.error("Erro ao selecionar arquivo:", error);
    }
  }, [openPath]);
  const closeActive = () => refs.active.current && closeTab(refs.active.current);
  const toggleExplorer = () => setShowExplorer((shown) => !shown);
  useEditorKeys({ s: () => void save(), w: closeActive, e: toggleExplorer, o: () => void chooseFile() });

  // Models are rebuilt from the held texts when the view comes back.
  useEffect(() => () => disposeAllModels(), []);
  const explorer = useExplorer(folder);

  // Typing goes to the tab that is active when it arrives; a tab still loading or unreadable takes none.
  const editActive = useCallback(
    (value: string) =>
      updateTab(refs.active.current, (tab) =>
        tab.isLoading || tab.readError ? tab : { ...tab, content: value ?? "" },
      ),
    [refs, updateTab],
  );

  return (
    <div className="relative flex h-full w-full bg-pane text-slate-200" data-testid="code-editor">
      {showExplorer && (
        <FileExplorer
          folder={folder}
          explorer={explorer}
          activePath={editor.activePath}
          onOpen={openPath}
          onHide={() => setShowExplorer(false)}
        />
      )}
      <section className="flex min-w-0 flex-1 flex-col">
        <EditorTabBar
          tabs={editor.tabs}
          activePath={editor.activePath}
          activeTab={activeTab}
          showExplorer={showExplorer}
          saving={saving}
          onToggleExplorer={toggleExplorer}
          onActivate={editor.setActivePath}
          onClose={closeTab}
          onOpen={() => void chooseFile()}
          onSave={() => void save()}
        />
        <EditorBody
          activeTab={activeTab}
          revealLine={revealLine}
          onRevealed={onRevealed}
          onChange={editActive}
          onSave={() => void save()}
          onClose={closeActive}
          onOpen={() => void chooseFile()}
        />
      </section>
      {conflict && <ConflictDialog conflict={conflict} />}
    </div>
  );
}

export default CodeEditor;
