// The terminals that the user opens beside the pilot: kept per folder (as new terminals on the next start), each
// with a header to pause, restart, maximise or close it.

import { Pause, Play, RotateCcw, SquareTerminal, X } from "lucide-react";
import { memo, useCallback, useEffect, useState } from "react";
import { invoke } from "../app/bridge";
import { toast } from "../app/components/toast";
import { STORAGE_KEYS, folderKey, readJson, writeJson } from "../app/storage";
import { InteractiveTerminal } from "./InteractiveTerminal";
import { Badge, LabelledButton, MaximizeButton, PaneFrame, iconButton } from "./PaneFrame";

/** A terminal the user opened beside the pilot. */
export interface ExtraPane {
  id: string;
  name: string;
  exited: boolean;
  restartKey: number;
  paused?: boolean;
  /** The session's id once known. */
  agentId?: string;
}

type UpdatePane = (id: string, change: (pane: ExtraPane) => ExtraPane) => void;

/** Stored extra panes come back as new, not yet started terminals. */
export function restoreExtraPanes(stored: unknown): ExtraPane[] {
  if (!Array.isArray(stored)) return [];
  return stored
    .filter((entry) => entry && typeof entry.id === "string" && typeof entry.name === "string")
    .map(({ id, name }) => ({ id, name, exited: false, restartKey: 0 }));
}

function extraPaneState(pane: ExtraPane): string {
  return pane.exited ? "Encerrado" : pane.paused ? "Pausado" : "PTY Shell";
}

export interface ExtraPanes {
  panes: ExtraPane[];
  /** Opens one more, unless the cockpit is full. */
  add: (canAdd: boolean) => void;
  update: UpdatePane;
  togglePause: (pane: ExtraPane) => Promise<void>;
  remove: (id: string) => void;
}

/** The folder's extra panes, stored by name whenever they change. */
export function useExtraPanes(folder: string): ExtraPanes {
  const key = folderKey(STORAGE_KEYS.extraPanes, folder);
  const [panes, setPanes] = useState<ExtraPane[]>(() => restoreExtraPanes(readJson(key)));
  useEffect(
    () =>
      writeJson(
        key,
        panes.map(({ id, name }) => ({ id, name })),
      ),
    [key, panes],
  );
  const update = useCallback<UpdatePane>(
    (id, change) => setPanes((current) => current.map((pane) => (pane.id === id ? change(pane) : pane))),
    [],
  );
  const add = (canAdd: boolean) => {
    if (!canAdd) {
      toast.error("Limite do cockpit atingido: máximo de 8 agentes (+ 1 piloto).");
      return;
    }
    setPanes((current) => [
      ...current,
      { id: `extra-${Date.now()}`, name: `pane-${current.length + 1}`, exited: false, restartKey: 0 },
    ]);
    toast.success("Novo painel de terminal aberto");
  };
  const togglePause = async (pane: ExtraPane) => {
    if (pane.exited || !pane.agentId) return;
    try {
      await invoke(pane.paused ? "resume_pane" : "pause_pane", { id: pane.agentId });
      update(pane.id, (current) => ({ ...current, paused: !pane.paused }));
      toast.success(pane.paused ? `Painel ${pane.name} retomado!` : `Painel ${pane.name} pausado!`);
    } catch (error) {
      toast.error(`Falha ao alterar estado do painel: ${String(error)}`);
    }
  };
  const remove = (id: string) => setPanes((current) => current.filter((pane) => pane.id !== id));
  return { panes, add, update, togglePause, remove };
}

export function ExtraPaneView({
  pane,
  panes,
  folder,
  effort,
  hidden,
  maximized,
  onToggleMaximize,
  onClose,
}: {
  pane: ExtraPane;
  panes: ExtraPanes;
  folder: string;
  effort: string;
  hidden: boolean;
  maximized: boolean;
  onToggleMaximize: () => void;
  onClose: () => void;
}) {
  const hasTerminalFolder = folder !== "" && folder !== ".";
  return (
    <PaneFrame
      agentId={pane.agentId ?? pane.id}
      hidden={hidden}
      testId={`extra-pane-${pane.id}`}
      region={pane.name}
      headerTitle={`${pane.name} · ${extraPaneState(pane)}`}
      header={
        <ExtraPaneHeader
          pane={pane}
          panes={panes}
          maximized={maximized}
          onToggleMaximize={onToggleMaximize}
          onClose={onClose}
        />
      }
    >
      {hasTerminalFolder ? (
        <ExtraPaneTerminal
          paneId={pane.id}
          folder={folder}
          effort={effort}
          restartKey={pane.restartKey}
          updatePane={panes.update}
        />
      ) : (
        <div className="flex h-full items-center justify-center text-xs text-slate-500">
          Selecione um projeto para carregar o terminal
        </div>
      )}
    </PaneFrame>
  );
}

function ExtraPaneHeader({
  pane,
  panes,
  maximized,
  onToggleMaximize,
  onClose,
}: {
  pane: ExtraPane;
  panes: ExtraPanes;
  maximized: boolean;
  onToggleMaximize: () => void;
  onClose: () => void;
}) {
  const restart = () =>
    panes.update(pane.id, (current) => ({
      ...current,
      exited: false,
      paused: false,
      agentId: undefined,
      restartKey: current.restartKey + 1,
    }));
  return (
    <>
      <SquareTerminal
        size={13}
        className={`shrink-0 ${pane.exited || pane.paused ? "text-amber-400" : "text-emerald-400"}`}
      />
      <span className="min-w-0 truncate whitespace-nowrap text-[11px] font-bold text-slate-200">{pane.name}</span>
      <Badge tone={pane.exited || pane.paused ? "amber" : "emerald"}>{extraPaneState(pane)}</Badge>
      <div className="ml-auto flex shrink-0 items-center gap-1">
        {!pane.exited && (
          <button
            type="button"
            className={iconButton}
            disabled={!pane.agentId}
            title={pane.paused ? `Retomar ${pane.name}` : `Pausar ${pane.name}`}
            onClick={() => panes.togglePause(pane)}
          >
            {pane.paused ? <Play size={12} /> : <Pause size={12} />}
          </button>
        )}
        {pane.exited && (
          <LabelledButton
            icon={<RotateCcw size={11} />}
            label="Reiniciar"
            title={`Reiniciar ${pane.name}`}
            onClick={restart}
          />
        )}
        <MaximizeButton maximized={maximized} onClick={onToggleMaximize} />
        <button type="button" className={iconButton} title="Fechar Painel" onClick={onClose}>
          <X size={12} />
        </button>
      </div>
    </>
  );
}

/** An extra pane's terminal, with callbacks that stay the same between renders of the cockpit. */
const ExtraPaneTerminal = memo(function ExtraPaneTerminal({
  paneId,
  folder,
  effort,
  restartKey,
  updatePane,
}: {
  paneId: string;
  folder: string;
  effort: string;
  restartKey: number;
  updatePane: UpdatePane;
}) {
  const onIdReady = useCallback(
    (id: string) => updatePane(paneId, (current) => ({ ...current, agentId: id || undefined })),
    [paneId, updatePane],
  );
  const onExit = useCallback(
    () => updatePane(paneId, (current) => ({ ...current, exited: true, agentId: undefined, paused: false })),
    [paneId, updatePane],
  );
  return (
    <InteractiveTerminal
      folder={folder}
      effort={effort}
      restartKey={restartKey}
      onIdReady={onIdReady}
      onExit={onExit}
    />
  );
});
