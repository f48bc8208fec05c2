// Saving the active tab: one save at a time, and never over a change an agent made to the file since it was read or
// saved here without asking first.
import { useCallback, useRef, useState } from "react";
import { invoke } from "../app/bridge";
import { toast } from "../app/components/toast";
import { rootArgument } from "./editorPaths";
import { type EditorTab, isModified, keepSession, sessionOf } from "./editorSession";
import type { EditorRefs } from "./useEditorTabs";

export type ConflictChoice = "overwrite" | "reload" | "cancel";

/** The question about a file changed on disk, while it waits for an answer. */
export interface Conflict {
  label: string;
  answer: (choice: ConflictChoice) => void;
}

type UpdateTab = (path: string, change: (tab: EditorTab) => EditorTab) => void;

/** Marks a tab saved in a folder that is no longer shown, in the tabs the page holds for it. */
function markSavedInHeld(folder: string, path: string, content: string) {
  const held = sessionOf(folder);
  if (!held) return;
  const tabs = held.tabs.map((current) => (current.path === path ? { ...current, savedContent: content } : current));
  keepSession(folder, { ...held, tabs });
}

export function useEditorSave(refs: EditorRefs, updateTab: UpdateTab) {
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const [conflict, setConflict] = useState<Conflict | null>(null);

  const askConflict = useCallback(
    (label: string) =>
      new Promise<ConflictChoice>((resolve) => {
        setConflict({
          label,
          answer: (choice) => {
            setConflict(null);
            resolve(choice);
          },
        });
      }),
    [],
  );

  /** Whether the file may be written: it is as read or saved here, or the user chose to overwrite it. */
  const mayWrite = useCallback(
    async (tab: EditorTab, folder: string): Promise<boolean> => {
      let onDisk: string | null = null;
      try {
        onDisk = await invoke("read_file", { path: tab.path, ...rootArgument(folder) });
      } catch {
        onDisk = null;
      }
      if (onDisk === null || onDisk === tab.savedContent) return true;
      const choice = await askConflict(tab.label);
      if (choice === "reload" && refs.folder.current === folder) {
        updateTab(tab.path, (current) => ({ ...current, content: onDisk, savedContent: onDisk }));
      }
      return choice === "overwrite";
    },
    [refs, updateTab, askConflict],
  );

  const save = useCallback(async () => {
    const tab = refs.tabs.current.find((candidate) => candidate.path === refs.active.current);
    if (!tab || !isModified(tab) || savingRef.current) return;
    const saveFolder = refs.folder.current;
    const { path, label, content } = tab;
    savingRef.current = true;
    setSaving(true);
    try {
      if (!(await mayWrite(tab, saveFolder))) return;
      await invoke("write_file", { path, contents: content, ...rootArgument(saveFolder) });
      if (refs.folder.current === saveFolder) updateTab(path, (current) => ({ ...current, savedContent: content }));
      else markSavedInHeld(saveFolder, path, content);
      toast.success(`Salvo: ${label}`);
    } catch (error) {
      toast.error(`Erro ao salvar: ${String(error)}`);
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  }, [refs, updateTab, mayWrite]);

  return { save, saving, conflict };
}
