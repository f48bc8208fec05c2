import { useCallback, useEffect, useRef } from "react";
import { useApp } from "../app/AppContext";
import { invoke, listen } from "../app/bridge";
import { toast } from "../app/components/toast";

/**
 * Stops every agent and task the moment the session's cost crosses the limit. The session's cost is the sum of the
 * highest cost each task reported. Answers the reset that comes before each deployment and with a cleared session.
 */
export function useCostLimitMonitor(): () => void {
  const { totalCost, setTotalCost, costLimit, costLimitEnabled } = useApp(
    "totalCost",
    "setTotalCost",
    "costLimit",
    "costLimitEnabled",
  );
  const costs = useRef(new Map<string, number>());
  const total = useRef(totalCost);
  total.current = totalCost;
  const limit = useRef({ costLimit, costLimitEnabled });
  limit.current = { costLimit, costLimitEnabled };

  useEffect(() => {
    let mounted = true;
    let unlisten = () => {};
    listen("token-usage", (usage) => {
      const id = usage.id || "default";
      const cost = Math.max(0, usage.cost ?? 0);
      if (!(cost > (costs.current.get(id) ?? 0))) return;
      costs.current.set(id, cost);
      const previous = total.current;
      const next = [...costs.current.values()].reduce((sum, value) => sum + value, 0);
      total.current = next;
      setTotalCost(next);
      const { costLimit, costLimitEnabled } = limit.current;
      if (costLimitEnabled && next > costLimit && !(previous > costLimit)) {
        invoke("kill_all_agents").catch((error) => console.error("kill_all_agents failed:", error));
        toast.error("Custo excedido! Agentes interrompidos.");
      }
    }).then(
      (stop) => (mounted ? (unlisten = stop) : stop()),
      (error) => console.error("Failed to listen to token usage:", error),
    );
    return () => {
      mounted = false;
      unlisten();
    };
  }, [setTotalCost]);

  return useCallback(() => {
    costs.current.clear();
    total.current = 0;
    setTotalCost(0);
  }, [setTotalCost]);
}
