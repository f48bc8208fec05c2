// The editor's body: the active file in Monaco, read-only with the reason when it could not be read, or a prompt to
// open one; and the question asked when a file changed on disk before a save.
import { Suspense } from "react";
import type { EditorTab } from "./editorSession";
import { MonacoPane } from "./editorMonaco";
import type { Conflict } from "./useEditorSave";

export interface EditorBodyProps {
  activeTab: EditorTab | undefined;
  revealLine: number | undefined;
  onRevealed: () => void;
  onChange: (value: string) => void;
  onSave: () => void;
  onClose: () => void;
  onOpen: () => void;
}

export function EditorBody({ activeTab, onOpen, ...pane }: EditorBodyProps) {
  return (
    <div className="relative min-h-0 flex-1">
      {!activeTab ? (
        <NoFileOpen onOpen={onOpen} />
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
                onOpen={onOpen}
                {...pane}
              />
            </Suspense>
          </div>
        </div>
      )}
    </div>
  );
}

function NoFileOpen({ onOpen }: { onOpen: () => void }) {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-2 text-sm text-slate-400">
      <p>Nenhum arquivo aberto no editor.</p>
      <p className="text-xs text-slate-500">Selecione um arquivo no explorador à esquerda ou abra diretamente.</p>
      <button
        type="button"
        onClick={onOpen}
        className="mt-2 rounded bg-card px-3 py-1.5 text-xs text-slate-200 hover:bg-slate-700"
      >
        Abrir Arquivo...
      </button>
    </div>
  );
}

export function ConflictDialog({ conflict }: { conflict: Conflict }) {
  const button = "rounded bg-card px-3 py-1.5 hover:bg-slate-700";
  return (
    <div
      className="absolute inset-0 z-50 flex items-center justify-center bg-black/60"
      data-testid="editor-conflict-dialog"
    >
      <div
        role="dialog"
        aria-modal="true"
        className="w-[28rem] rounded-lg border border-slate-700 bg-bar p-4 text-sm shadow-xl"
      >
        <h2 className="mb-2 text-base font-semibold text-white">Arquivo alterado no disco</h2>
        <p className="mb-4 text-slate-300">
          O arquivo "{conflict.label}" foi alterado fora do editor desde que foi aberto. Deseja sobrescrever as
          alterações do disco, recarregar o arquivo ou cancelar?
        </p>
        <div className="flex justify-end gap-2 text-xs">
          <button type="button" onClick={() => conflict.answer("cancel")} className={button}>
            Cancelar
          </button>
          <button type="button" onClick={() => conflict.answer("reload")} className={button}>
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
  );
}
