// What the Redazir chat does outside itself: files let go over it, attached files, and going back to a commit.
import { type ClipboardEvent, type DragEvent, type RefObject, useEffect } from "react";
import { invoke, onFileDrop, openFilesDialog } from "../app/bridge";
import { toast } from "../app/components/toast";
import { appendPaths, hasGitChanges } from "./chatContext";

type SetInput = (update: (current: string) => string) => void;

// Files let go over the chat come from the shell with their full paths.
export function useShellFileDrop(
  view: RefObject<HTMLDivElement | null>,
  setDragging: (on: boolean) => void,
  setInput: SetInput,
) {
  useEffect(() => {
    let unlisten: (() => void) | undefined;
    let live = true;
    onFileDrop((drop) => {
      setDragging(false);
      const box = view.current?.getBoundingClientRect();
      const ratio = window.devicePixelRatio || 1;
      const [x, y] = [drop.position.x / ratio, drop.position.y / ratio];
      if (box && box.width > 0 && (x < box.left || x > box.right || y < box.top || y > box.bottom)) return;
      setInput((current) => appendPaths(current, drop.paths, true));
    }).then(
      (stop) => (live ? (unlisten = stop) : stop()),
      (error) => console.error("Falha ao ouvir arquivos soltos:", error),
    );
    return () => {
      live = false;
      unlisten?.();
    };
  }, [view, setDragging, setInput]);
}

export async function attachFiles(setInput: SetInput) {
  try {
    const chosen = await openFilesDialog({ title: "Anexar arquivos" });
    if (Array.isArray(chosen) && chosen.length > 0) setInput((current) => appendPaths(current, chosen, false));
  } catch (error) {
    console.error("Erro ao anexar arquivos:", error);
  }
}

const pagePaths = (files: FileList) =>
  [...files].map((file) => (file as File & { path?: string }).path || file.name).filter(Boolean);

// Files dragged over or pasted into the chat from the page itself; their paths go into the message.
export function pageFileHandlers(setDragging: (on: boolean) => void, setInput: SetInput) {
  return {
    onDragEnter: (event: DragEvent) => {
      event.preventDefault();
      setDragging(true);
    },
    onDragOver: (event: DragEvent) => event.preventDefault(),
    onDragLeave: (event: DragEvent) => {
      if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setDragging(false);
    },
    onDrop: (event: DragEvent) => {
      event.preventDefault();
      setDragging(false);
      if (event.dataTransfer.files.length > 0) {
        setInput((current) => appendPaths(current, pagePaths(event.dataTransfer.files), true));
      }
    },
    onPaste: (event: ClipboardEvent) => {
      if (event.clipboardData.files.length === 0) return;
      event.preventDefault();
      setInput((current) => appendPaths(current, pagePaths(event.clipboardData.files), true));
    },
  };
}

// Checks the workspace out at a commit the user names, after a warning when it has uncommitted changes.
export async function rewindGit(folder: string) {
  const hash = window.prompt("Hash do Commit para Replay desta task (Ex: abc1234):");
  if (!hash) return;
  const target = folder || ".";
  try {
    const status = await invoke("get_git_status", { folder: target });
    if (
      hasGitChanges(status) &&
      !window.confirm(
        "Atenção: Existem alterações não commitadas no workspace que podem ser perdidas ou entrar em conflito. Deseja continuar com o Time Travel?",
      )
    ) {
      return;
    }
    await invoke("git_checkout_time", { folder: target, commitHash: hash });
    toast.success("Time Travel realizado! Workspace no passado.");
  } catch (error) {
    toast.error(`Falha no Rewind: ${String(error)}`);
  }
}
