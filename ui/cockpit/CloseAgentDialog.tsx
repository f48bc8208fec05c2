// Closing an agent's pane ends its process and forgets it; it is confirmed first, unless the user chose not to be
// asked again for this folder.

import { useCallback, useState } from "react";
import type { AgentEntry } from "../app/AppContext";
import { invoke } from "../app/bridge";
import { Modal } from "../app/components/Modal";
import { toast } from "../app/components/toast";
import { STORAGE_KEYS, folderKey, readFlag, writeFlag } from "../app/storage";
import { forgetTask } from "./taskOutputs";

type SetAgents = (update: (agents: AgentEntry[]) => AgentEntry[]) => void;

export interface AgentClosing {
  /** Closes at once, or asks first. */
  request: (agent: AgentEntry) => void;
  /** The agent whose close waits for the user's answer. */
  pending: AgentEntry | null;
  skipNextTime: boolean;
  setSkipNextTime: (skip: boolean) => void;
  confirm: () => void;
  cancel: () => void;
}

/** `onClosed` hears of every agent closed, after its process was told to end. */
export function useAgentClosing(folder: string, setAgents: SetAgents, onClosed: (id: string) => void): AgentClosing {
  const [pending, setPending] = useState<AgentEntry | null>(null);
  const [skipNextTime, setSkipNextTime] = useState(false);
  const close = useCallback(
    (agent: AgentEntry) => {
      invoke("kill_task", { id: agent.id }).catch(() => {});
      invoke("kill_agent", { id: agent.id }).catch(() => {});
      setAgents((current) => current.filter((entry) => entry.id !== agent.id));
      forgetTask(agent.id);
      invoke("remove_agent", { id: agent.id }).catch(() => {});
      onClosed(agent.id);
      toast.success("Janela do agente fechada e processo encerrado");
    },
    [setAgents, onClosed],
  );
  const skipKey = folderKey(STORAGE_KEYS.skipConfirmCloseAgent, folder);
  const request = useCallback(
    (agent: AgentEntry) => {
      if (readFlag(skipKey)) return close(agent);
      setSkipNextTime(false);
      setPending(agent);
    },
    [skipKey, close],
  );
  const confirm = () => {
    if (!pending) return;
    if (skipNextTime) writeFlag(skipKey, true);
    close(pending);
    setPending(null);
  };
  return { request, pending, skipNextTime, setSkipNextTime, confirm, cancel: () => setPending(null) };
}

export function CloseAgentDialog({ closing }: { closing: AgentClosing }) {
  return (
    <Modal
      isOpen={closing.pending !== null}
      onClose={closing.cancel}
      title="Fechar Agente"
      testId="confirm-close-agent-modal"
      widthClass="max-w-md"
      footer={
        <div className="flex justify-end gap-2">
          <button
            type="button"
            data-testid="cancel-close-agent-btn"
            onClick={closing.cancel}
            className="h-8 rounded-md border border-slate-700 bg-card px-3 text-xs text-slate-200 hover:bg-slate-700"
          >
            Cancelar
          </button>
          <button
            type="button"
            data-testid="confirm-close-agent-btn"
            onClick={closing.confirm}
            className="h-8 rounded-md bg-rose-600 px-3 text-xs font-medium text-white hover:bg-rose-500"
          >
            Fechar Agente
          </button>
        </div>
      }
    >
      <p className="text-sm text-slate-300">Deseja mesmo fechar o agente {closing.pending?.role}?</p>
      <label className="mt-3 flex items-center gap-2 text-xs text-slate-400">
        <input
          type="checkbox"
          data-testid="dont-ask-again-checkbox"
          checked={closing.skipNextTime}
          onChange={(event) => closing.setSkipNextTime(event.target.checked)}
        />
        Não repetir mais essa pergunta quando for fechar agents desse projeto
      </label>
    </Modal>
  );
}
