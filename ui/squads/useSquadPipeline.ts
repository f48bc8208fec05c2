// A stand-in for the squad pipeline, replaced whole by its own module.
import { useState } from "react";

export interface DiffReviewState {
  isOpen: boolean;
  role: string;
  diff: string;
  onApprove?: () => void;
  onApproveAll?: () => void;
  onAbort?: () => void;
}

export interface SquadProgress {
  current: number;
  total: number;
  roles: string[];
}

export function useSquadPipeline() {
  const [diffReviewState, setDiffReviewState] = useState<DiffReviewState>({ isOpen: false, role: "", diff: "" });
  return {
    deploySquad: async (_squad?: string, _briefing?: string) => {},
    abortSquad: () => {},
    diffReviewState,
    setDiffReviewState,
    squadProgress: null as SquadProgress | null,
  };
}
