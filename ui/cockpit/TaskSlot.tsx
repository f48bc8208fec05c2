// A squad member's task in the cockpit's grid, and what its header's buttons do to it.

import { memo, useCallback, useRef, useState } from "react";
import type { AgentEntry } from "../app/AppContext";
import { invoke } from "../app/bridge";
import { toast } from "../app/components/toast";
import { AgentTaskPane } from "./AgentTaskPane";

type SetAgents = (update: (agents: AgentEntry[]) => AgentEntry[]) => void;

export interface TaskControls {
  pausedTasks: Record<string, boolean>;
  togglePause: (agent: AgentEntry) => Promise<void>;
  abort: (agent: AgentEntry) => void;
}

/** Pause and abort, with callbacks that stay the same between renders. */
export function useTaskControls(setAgents: SetAgents): TaskControls {
  const [pausedTasks, setPausedTasks] = useState<Record<string, boolean>>({});
  const pausedRef = useRef(pausedTasks);
  pausedRef.current = pausedTasks;
  const togglePause = useCallback(async (agent: AgentEntry) => {
    const paused = pausedRef.current[agent.id] ?? false;
    try {
      await invoke(paused ? "resume_pane" : "pause_pane", { id: agent.id });
      setPausedTasks((current) => ({ ...current, [agent.id]: !paused }));
      toast.success(paused ? "Agente retomado!" : "Agente pausado!");
    } catch (error) {
      toast.error(`Falha ao alterar estado do agente: ${String(error)}`);
    }
  }, []);
  const abort = useCallback(
    (agent: AgentEntry) => {
      invoke("kill_task", { id: agent.id }).catch(() => {});
      setAgents((current) => current.map((entry) => (entry.id === agent.id ? { ...entry, status: "failed" } : entry)));
      toast.error("Tarefa abortada");
    },
    [setAgents],
  );
  return { pausedTasks, togglePause, abort };
}

interface TaskSlotProps {
  agent: AgentEntry;
  isPaused: boolean;
  isMaximized: boolean;
  hidden: boolean;
  onTogglePause: (agent: AgentEntry) => void;
  onAbort: (agent: AgentEntry) => void;
  onClose: (agent: AgentEntry) => void;
  onToggleMaximize: (id: string) => void;
}

/** Keeps the task pane's callbacks the same between renders of the cockpit. */
export const TaskSlot = memo(function TaskSlot({
  agent,
  isPaused,
  isMaximized,
  hidden,
  onTogglePause,
  onAbort,
  onClose,
  onToggleMaximize,
}: TaskSlotProps) {
  const latest = useRef(agent);
  latest.current = agent;
  const pause = useCallback(() => onTogglePause(latest.current), [onTogglePause]);
  const abort = useCallback(() => onAbort(latest.current), [onAbort]);
  const close = useCallback(() => onClose(latest.current), [onClose]);
  const maximize = useCallback(() => onToggleMaximize(latest.current.id), [onToggleMaximize]);
  return (
    <div className={`min-h-[240px] min-w-0 md:min-h-0 ${hidden ? "hidden" : ""}`} data-testid={`task-pane-${agent.id}`}>
      <AgentTaskPane
        id={agent.id}
        role={agent.role}
        status={agent.status}
        interrupted={agent.interrupted}
        isPaused={isPaused}
        isMaximized={isMaximized}
        onTogglePause={pause}
        onAbort={abort}
        onClose={close}
        onToggleMaximize={maximize}
      />
    </div>
  );
});
