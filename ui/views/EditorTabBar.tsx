// The editor's bar: the explorer's switch, the open files as tabs, and the active file's state with its save button.
import { PanelLeftClose, PanelLeftOpen, Save, TriangleAlert, X } from "lucide-react";
import { type EditorTab, isModified } from "./editorSession";

export interface EditorTabBarProps {
  tabs: EditorTab[];
  activePath: string;
  activeTab: EditorTab | undefined;
  showExplorer: boolean;
  saving: boolean;
  onToggleExplorer: () => void;
  onActivate: (path: string) => void;
  onClose: (path: string) => void;
  onOpen: () => void;
  onSave: () => void;
}

export function EditorTabBar({ tabs, activePath, activeTab, showExplorer, ...actions }: EditorTabBarProps) {
  return (
    <div className="flex h-9 shrink-0 items-stretch border-b border-slate-800 bg-bar text-xs">
      <button
        type="button"
        title={showExplorer ? "Ocultar explorador de arquivos (⌘E)" : "Exibir explorador de arquivos (⌘E)"}
        data-testid="editor-toggle-explorer-btn"
        onClick={actions.onToggleExplorer}
        className="px-2 text-slate-400 hover:bg-slate-800"
      >
        {showExplorer ? <PanelLeftClose size={14} /> : <PanelLeftOpen size={14} />}
      </button>
      <div className="flex min-w-0 flex-1 items-stretch overflow-x-auto">
        {tabs.map((tab) => (
          <TabChip
            key={tab.path}
            tab={tab}
            active={tab.path === activePath}
            onActivate={actions.onActivate}
            onClose={actions.onClose}
          />
        ))}
        <button
          type="button"
          title="Abrir Arquivo... (Ctrl+O / Cmd+O)"
          onClick={actions.onOpen}
          className="px-3 text-slate-400 hover:bg-slate-800"
        >
          +
        </button>
      </div>
      {activeTab && <SaveState tab={activeTab} saving={actions.saving} onSave={actions.onSave} />}
    </div>
  );
}

function TabChip({
  tab,
  active,
  onActivate,
  onClose,
}: {
  tab: EditorTab;
  active: boolean;
  onActivate: (path: string) => void;
  onClose: (path: string) => void;
}) {
  return (
    <div
      data-testid="editor-tab"
      data-path={tab.path}
      className={`group flex shrink-0 cursor-pointer items-center gap-1.5 border-r border-slate-800 px-3 ${
        active ? "border-t-2 border-t-orange-400 bg-pane text-white" : "text-slate-400 hover:bg-slate-800"
      }`}
      title={tab.path}
      onClick={() => onActivate(tab.path)}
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
          onClose(tab.path);
        }}
        className="rounded p-0.5 text-slate-500 hover:bg-slate-700 hover:text-white"
      >
        <X size={12} />
      </button>
    </div>
  );
}

/** Whether the active file is loading, unreadable, modified or saved, and its save button. */
function SaveState({ tab, saving, onSave }: { tab: EditorTab; saving: boolean; onSave: () => void }) {
  const modified = isModified(tab);
  const canSave = modified && !tab.isLoading && !saving;
  return (
    <div className="flex shrink-0 items-center gap-2 px-2">
      {tab.isLoading ? (
        <span className="text-slate-500">Carregando...</span>
      ) : tab.readError ? (
        <span className="text-rose-400">Somente leitura</span>
      ) : modified ? (
        <span className="animate-pulse text-amber-400">Modificado</span>
      ) : (
        <span className="text-emerald-400">Salvo</span>
      )}
      <button
        type="button"
        title="Salvar alterações (Ctrl+S / Cmd+S)"
        data-testid="editor-save-btn"
        disabled={!canSave}
        onClick={onSave}
        className="flex items-center gap-1 rounded bg-blue-600 px-2 py-1 text-white hover:bg-blue-500 disabled:bg-card disabled:text-slate-500"
      >
        <Save size={12} /> {saving ? "Salvando..." : "Salvar"}
      </button>
    </div>
  );
}
