// The editor's file explorer: the folder's tree, listed one level at a time as directories open.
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
  RefreshCw,
} from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { invoke } from "../app/bridge";
import {
  type FileIconKind,
  fileIconKind,
  type FileTreeNode,
  folderName,
  rootArgument,
  sortEntries,
} from "./editorPaths";

const iconOf: Record<FileIconKind, { Icon: typeof File; className: string }> = {
  "code-cyan": { Icon: FileCode, className: "text-cyan-400" },
  "code-orange": { Icon: FileCode, className: "text-orange-400" },
  "braces-amber": { Icon: Braces, className: "text-amber-400" },
  "text-grey": { Icon: FileText, className: "text-slate-400" },
  "braces-purple": { Icon: Braces, className: "text-purple-400" },
  "file-grey": { Icon: File, className: "text-slate-500" },
};

/** The tree with `children` hung under the directory at `path`, wherever it is. */
function withChildren(list: FileTreeNode[], path: string, children: FileTreeNode[]): FileTreeNode[] {
  return list.map((entry) =>
    entry.path === path
      ? { ...entry, children }
      : entry.children
        ? { ...entry, children: withChildren(entry.children, path, children) }
        : entry,
  );
}

/**
 * The folder's entries and the open directories. Held by the view, so that hiding the explorer keeps them; a new
 * folder closes every directory and lists afresh, and only the newest listing is shown.
 */
export function useExplorer(folder: string) {
  const [entries, setEntries] = useState<FileTreeNode[]>([]);
  const [expanded, setExpanded] = useState<Set<string>>(() => new Set());
  const [loading, setLoading] = useState(false);

  const listRequest = useRef(0);
  const refresh = useCallback(async () => {
    const request = ++listRequest.current;
    if (!folder) {
      setEntries([]);
      return;
    }
    setLoading(true);
    try {
      const listed = await invoke("read_dir", { path: folder, ...rootArgument(folder), depth: 1 });
      if (request === listRequest.current) setEntries(sortEntries(listed ?? []));
    } catch (error) {
      console.error("Erro ao carregar explorador:", error);
    } finally {
      if (request === listRequest.current) setLoading(false);
    }
  }, [folder]);

  useEffect(() => {
    setExpanded(new Set());
    void refresh();
  }, [refresh]);

  const toggle = async (node: FileTreeNode) => {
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
        setEntries((current) => withChildren(current, node.path, children));
      } catch (error) {
        console.error("Erro ao expandir diretório:", error);
      }
    }
    setExpanded((current) => new Set(current).add(node.path));
  };

  return { entries, expanded, loading, refresh, toggle };
}

export type Explorer = ReturnType<typeof useExplorer>;

export function FileExplorer({
  folder,
  explorer,
  activePath,
  onOpen,
  onHide,
}: {
  folder: string;
  explorer: Explorer;
  activePath: string;
  onOpen: (path: string) => void;
  onHide: () => void;
}) {
  const { entries, loading } = explorer;
  const hasFolder = folder !== "" && folder !== ".";
  return (
    <aside className="flex w-60 shrink-0 flex-col border-r border-slate-800 bg-bar" data-testid="editor-file-explorer">
      <div className="flex h-9 items-center gap-1.5 border-b border-slate-800 px-2 text-xs">
        <Folder size={14} className="shrink-0 text-amber-400" />
        <span className="flex-1 truncate font-semibold" title={folder}>
          {folderName(hasFolder ? folder : "") || "Arquivos"}
        </span>
        <button
          type="button"
          title="Atualizar arquivos"
          data-testid="explorer-refresh-btn"
          disabled={loading}
          onClick={() => void explorer.refresh()}
          className="rounded p-1 text-slate-400 hover:bg-slate-800 disabled:opacity-50"
        >
          <RefreshCw size={13} className={loading ? "animate-spin" : ""} />
        </button>
        <button
          type="button"
          title="Ocultar explorador (⌘E)"
          data-testid="editor-collapse-explorer-btn"
          onClick={onHide}
          className="rounded p-1 text-slate-400 hover:bg-slate-800"
        >
          <PanelLeftClose size={13} />
        </button>
      </div>
      <div className="flex-1 overflow-auto py-1">
        {loading && entries.length === 0 ? (
          <div className="flex items-center gap-2 p-3 text-xs text-slate-500">
            <RefreshCw size={12} className="animate-spin" /> Carregando arquivos...
          </div>
        ) : entries.length === 0 ? (
          <div className="p-3 text-xs text-slate-500">
            {folder ? "Nenhum arquivo encontrado." : "Nenhum projeto selecionado."}
          </div>
        ) : (
          <ExplorerEntries list={entries} depth={0} explorer={explorer} activePath={activePath} onOpen={onOpen} />
        )}
      </div>
    </aside>
  );
}

interface EntriesProps {
  list: FileTreeNode[];
  depth: number;
  explorer: Explorer;
  activePath: string;
  onOpen: (path: string) => void;
}

function ExplorerEntries({ list, ...rest }: EntriesProps) {
  return list.map((node) =>
    node.is_dir ? (
      <ExplorerDirectory key={node.path} node={node} {...rest} />
    ) : (
      <ExplorerFile key={node.path} node={node} {...rest} />
    ),
  );
}

function ExplorerDirectory({ node, depth, explorer, ...rest }: Omit<EntriesProps, "list"> & { node: FileTreeNode }) {
  const open = explorer.expanded.has(node.path);
  return (
    <div>
      <button
        type="button"
        title={node.path}
        data-testid={`explorer-dir-${node.name}`}
        onClick={() => void explorer.toggle(node)}
        className="flex w-full items-center gap-1 py-0.5 pr-2 text-left text-xs text-slate-300 hover:bg-slate-800"
        style={{ paddingLeft: depth * 12 + 8 }}
      >
        {open ? <ChevronDown size={12} /> : <ChevronRight size={12} />}
        {open ? <FolderOpen size={14} className="text-amber-400" /> : <Folder size={14} className="text-amber-400" />}
        <span className="truncate">{node.name}</span>
      </button>
      {open && node.children && node.children.length > 0 && (
        <ExplorerEntries list={node.children} depth={depth + 1} explorer={explorer} {...rest} />
      )}
    </div>
  );
}

function ExplorerFile({ node, depth, activePath, onOpen }: Omit<EntriesProps, "list"> & { node: FileTreeNode }) {
  const { Icon, className } = iconOf[fileIconKind(node.name)];
  return (
    <button
      type="button"
      title={node.path}
      data-testid={`explorer-file-${node.name}`}
      onClick={() => onOpen(node.path)}
      className={`flex w-full items-center gap-1.5 py-0.5 pr-2 text-left text-xs hover:bg-slate-800 ${
        node.path === activePath ? "bg-slate-800 text-white" : "text-slate-300"
      }`}
      style={{ paddingLeft: depth * 12 + 22 }}
    >
      <Icon size={14} className={className} />
      <span className="truncate">{node.name}</span>
    </button>
  );
}
