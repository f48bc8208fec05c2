// The history's data: one page of recorded runs with the metrics of all, and the agents of each run, loaded when the
// run is first expanded.
import { useCallback, useEffect, useRef, useState } from "react";
import { invoke } from "../app/bridge";
import { toast } from "../app/components/toast";
import { RUNS_PER_PAGE, type SquadAgentRun, type SquadMetricsSummary, type SquadRun } from "./history";

/** The shown page of runs; only the newest load is shown, and a failed metrics read keeps the metrics shown. */
export function useHistoryRuns() {
  const [runs, setRuns] = useState<SquadRun[]>([]);
  const [metrics, setMetrics] = useState<SquadMetricsSummary | null>(null);
  const [loading, setLoading] = useState(true);
  const [page, setPage] = useState(0);
  const loads = useRef(0);

  const load = useCallback(async (target: number) => {
    const mine = ++loads.current;
    setPage(target);
    setLoading(true);
    try {
      const [list, summary] = await Promise.all([
        invoke("list_squad_runs", { limit: RUNS_PER_PAGE, offset: RUNS_PER_PAGE * target }),
        invoke("get_squad_metrics_summary").catch(() => null),
      ]);
      if (loads.current !== mine) return;
      setRuns(list ?? []);
      if (summary && typeof summary.total_cost === "number") setMetrics(summary);
    } catch (error) {
      console.error("Falha ao carregar histórico:", error);
      if (loads.current === mine) toast.error("Falha ao carregar histórico");
    } finally {
      if (loads.current === mine) setLoading(false);
    }
  }, []);

  useEffect(() => {
    void load(0);
  }, [load]);

  return { runs, metrics, loading, page, load };
}

/** The one expanded run, and the agents of every run expanded so far. */
export function useAgentBreakdown() {
  const [expanded, setExpanded] = useState<string | null>(null);
  const [agentRuns, setAgentRuns] = useState<Map<string, SquadAgentRun[]>>(() => new Map());
  const [loadingOf, setLoadingOf] = useState<string | null>(null);

  const toggle = async (run: SquadRun) => {
    if (expanded === run.id) {
      setExpanded(null);
      return;
    }
    setExpanded(run.id);
    if (agentRuns.has(run.id)) return;
    setLoadingOf(run.id);
    try {
      const list = await invoke("list_squad_agent_runs", { squadRunId: run.id });
      setAgentRuns((current) => new Map(current).set(run.id, list ?? []));
    } catch (error) {
      console.error("Falha ao carregar detalhamento dos agentes:", error);
      toast.error("Falha ao carregar detalhamento dos agentes");
    } finally {
      setLoadingOf((current) => (current === run.id ? null : current));
    }
  };

  return { expanded, agentRuns, loadingOf, toggle };
}

export type AgentBreakdown = ReturnType<typeof useAgentBreakdown>;
