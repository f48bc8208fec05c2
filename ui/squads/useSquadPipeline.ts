// The squad pipeline for the page: one machine per mount, which reads the app's newest state and renders what the run
// shows (the phase under way, the quality gate's dialog).

import { useState, useSyncExternalStore, type Dispatch, type SetStateAction } from "react";
import { useAppLive, useAppRef, type AppContextValue, type AppLiveState } from "../app/AppContext";
import { SquadPipelineMachine, type DiffReviewState, type PipelineHost, type SquadProgress } from "./squadPipeline";

export { isAboveLimit } from "./memberTask";
export { planSquadPhases } from "./planSquadPhases";
export { CLOSED_DIFF_REVIEW, type DiffReviewState, type SquadProgress } from "./squadPipeline";
export { summarizeTaskLog } from "./summarizeTaskLog";

export interface SquadPipeline {
  /** Runs a squad (the selected one when none) on a briefing (the current one when the argument is not given). */
  deploySquad: (squadName?: string, briefing?: string) => Promise<void>;
  abortSquad: () => Promise<void>;
  diffReviewState: DiffReviewState;
  setDiffReviewState: Dispatch<SetStateAction<DiffReviewState>>;
  squadProgress: SquadProgress | null;
}

/** The app as the machine sees it: read when a step runs, so that every step gets the newest state. */
function appHost(app: { readonly current: AppContextValue }, live: AppLiveState): PipelineHost {
  return {
    settings: () => {
      const { folder, squads, squad, briefing, model, selectedEffort: effort, notificationsEnabled } = app.current;
      const { autoGraphify, costLimitEnabled, costLimit, interactiveQualityGate } = app.current;
      return {
        folder,
        squads,
        squad,
        briefing,
        model,
        effort,
        notificationsEnabled,
        autoGraphify,
        costLimitEnabled,
        costLimit,
        interactiveQualityGate,
      };
    },
    totalCost: () => live.totalCost(),
    isDeploying: () => live.isDeploying(),
    setDeploying: (value) => app.current.setIsDeploying(value),
    setAgents: (update) => app.current.setAgents(update),
    setFolder: (folder) => app.current.setFolder(folder),
    setTotalCost: (cost) => app.current.setTotalCost(cost),
    setInteractiveQualityGate: (on) => app.current.setInteractiveQualityGate(on),
  };
}

export function useSquadPipeline(): SquadPipeline {
  // Neither subscribes: the pipeline renders again for none of the application's fields.
  const app = useAppRef();
  const live = useAppLive();
  const [machine] = useState(() => new SquadPipelineMachine(appHost(app, live)));
  const { progress, review } = useSyncExternalStore(machine.subscribe, machine.view);
  return {
    deploySquad: machine.deploy,
    abortSquad: machine.abort,
    diffReviewState: review,
    setDiffReviewState: machine.setReview,
    squadProgress: progress,
  };
}
