// What the shell does once, when it mounts: it takes back the saved agents, the state of a run that a kill
// interrupted and the recovery notices, and it follows every task's end (offering an auto-PR of its change) and every
// merge conflict.

import { useEffect, useRef } from "react";
import type { AgentEntry } from "../app/AppContext";
import { invoke, listen, type Unlisten } from "../app/bridge";
import { toast } from "../app/components/toast";
import { listenToTasks } from "../cockpit/taskOutputs";
import type { AutoPrState } from "./GlobalDialogs";

interface SavedAgent {
  id: string;
  role: string;
  folder?: string | null;
  status: string;
}

/** The saved agents that belong on screen: all of them without a folder, else those of no folder or this one. */
export function restoreSavedAgents(saved: SavedAgent[], folder: string): AgentEntry[] {
  return saved
    .filter((agent) => !folder || !agent.folder || agent.folder === folder)
    .map((agent) => {
      const interrupted = agent.status === "working" || agent.status === "interrupted";
      return {
        id: agent.id,
        role: agent.role,
        folder: agent.folder ?? "",
        status: interrupted ? "failed" : (agent.status as AgentEntry["status"]),
        ...(interrupted ? { interrupted } : {}),
      };
    });
}

/** The branch and files of a merge-conflict event's text. */
export function describeMergeConflict(payload: string): { branch: string; files: string } {
  const colon = payload.indexOf(":");
  const branch = (colon < 0 ? payload : payload.slice(0, colon)).trim();
  const files = colon < 0 ? "" : payload.slice(colon + 1).trim();
  return { branch: branch || "squad", files: files || "verifique o log" };
}

/** The newest state and setters, as the listeners read them. */
export interface ShellState {
  agents: AgentEntry[];
  folder: string;
  isDeploying: boolean;
  setAgents: (update: AgentEntry[] | ((agents: AgentEntry[]) => AgentEntry[])) => void;
  setBriefing: (briefing: string) => void;
  setSquad: (squad: string) => void;
  setIsDeploying: (deploying: boolean) => void;
  setAutoPr: (state: AutoPrState) => void;
}

type Latest = { readonly current: ShellState };
type Mounted = () => boolean;

export function useShellEvents(state: ShellState) {
  const latest = useRef(state);
  latest.current = state;
  useEffect(() => {
    let mounted = true;
    const isMounted = () => mounted;
    const unlistens: Unlisten[] = [];
    const keep = (unlisten: Unlisten) => (mounted ? unlistens.push(unlisten) : unlisten());
    restoreSession(latest, isMounted);
    listenToTaskEnds(latest, isMounted).then(keep, (error) =>
      console.error("Failed to listen to finished tasks:", error),
    );
    listenToMergeConflicts().then(keep, (error) => console.error("Failed to listen to merge conflicts:", error));
    return () => {
      mounted = false;
      unlistens.forEach((unlisten) => unlisten());
    };
  }, []);
}

function restoreSession(latest: Latest, mounted: Mounted) {
  // Task panes mount after their tasks start: the page hears every task's output from now on.
  listenToTasks().catch((error) => console.error("Failed to listen to task output:", error));
  invoke("get_saved_agents").then(
    (saved) => mounted() && latest.current.setAgents(restoreSavedAgents(saved ?? [], latest.current.folder)),
    (error) => console.error("get_saved_agents failed:", error),
  );
  invoke("get_active_squad_run").then(
    (run) => {
      if (!mounted() || !run) return;
      const { folder, setBriefing, setSquad, setIsDeploying } = latest.current;
      // A run that a kill interrupted never decides which project is shown: only the shown one's lends its briefing.
      if (run.folder && run.folder === folder) {
        if (run.briefing) setBriefing(run.briefing);
        if (run.squad_name) setSquad(run.squad_name);
      }
      setIsDeploying(false);
    },
    (error) => console.error("get_active_squad_run failed:", error),
  );
  // Handed over once: shown even when this mount is already gone, as nobody will be told again.
  invoke("take_squad_recovery_notices").then(
    (notices) => notices?.forEach(({ message }) => toast.error(message, { duration: Infinity })),
    (error) => console.error("take_squad_recovery_notices failed:", error),
  );
}

/** A task's end marks its agent; a task that succeeded outside a squad run offers its change as an auto-PR. */
function listenToTaskEnds(latest: Latest, mounted: Mounted): Promise<Unlisten> {
  return listen("task-finished", ({ id, success }) => {
    const { agents, folder: current, isDeploying, setAgents } = latest.current;
    const taskFolder = agents.find((agent) => agent.id === id)?.folder || current || ".";
    setAgents((entries) =>
      entries.map((entry) => (entry.id === id ? { ...entry, status: success ? "done" : "failed" } : entry)),
    );
    if (!success || isDeploying) return;
    invoke("get_git_diff", { folder: taskFolder }).then(
      (diff) => {
        if (!mounted() || !diff?.trim()) return;
        latest.current.setAutoPr({
          open: true,
          title: `Auto-PR: Atualização pelo Agente ${id.slice(0, 6)}`,
          diff,
          folder: taskFolder,
          busy: false,
        });
      },
      (error) => console.error("get_git_diff failed:", error),
    );
  });
}

function listenToMergeConflicts(): Promise<Unlisten> {
  return listen("merge-conflict", (payload) => {
    const { branch, files } = describeMergeConflict(String(payload));
    toast.error(`Conflito de Git Merge na branch ${branch}!`, { description: `Arquivos: ${files}`, duration: 8000 });
  });
}
