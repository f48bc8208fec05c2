import { useEffect, useRef } from "react";
import { invoke } from "../app/bridge";
import { toast } from "../app/components/toast";
import { hasSquad, type SquadMap } from "../app/squads";
import { dispatchFilePath, readDispatchRequest, rewriteDispatchFile } from "./dispatch";

export const DISPATCH_POLL_MS = 1000;

export interface DispatchPollerOptions {
  /** Polls only while true and a folder is set. */
  active: boolean;
  folder: string;
  isDeploying: boolean;
  /** When this cockpit's pilot session first started; null before. Older requests are not the pilot's. */
  pilotSince: number | null;
  squad: string;
  squads: SquadMap;
  setSquad: (squad: string) => void;
  setBriefing: (briefing: string) => void;
  deploySquad: (squad?: string, briefing?: string) => Promise<unknown> | unknown;
}

/**
 * Takes the pilot's requests from its dispatch file: reads it every second and deploys the squad of a pending request.
 *
 * A request counts only when it is newer than this cockpit's pilot, so a repository that was committed with a pending
 * request does not start a run on its own; and each request is taken at most once for the cockpit's whole life, also
 * when marking it dispatched fails.
 */
export function useDispatchPoller(options: DispatchPollerOptions): void {
  const latest = useRef(options);
  latest.current = options;
  const handled = useRef(new Set<number>());
  const { active, folder } = options;

  useEffect(() => {
    if (!active || !folder) return;
    let stopped = false;
    const path = dispatchFilePath(folder);
    const write = (contents: string) => invoke("write_file", { path, contents, root: folder });

    const tick = async () => {
      let text: string | null;
      try {
        text = await invoke("read_file", { path, root: folder });
      } catch {
        return; // no file is the usual case
      }
      if (stopped || !text) return;
      const request = readDispatchRequest(text);
      if (!request || handled.current.has(request.timestamp)) return;
      const { isDeploying, pilotSince, squads, squad, setSquad, setBriefing, deploySquad } = latest.current;
      if (pilotSince === null || request.timestamp <= pilotSince) return;
      if (isDeploying) return; // taken once the run under way has ended
      handled.current.add(request.timestamp);

      const name = request.squad || squad;
      if (!hasSquad(squads, name)) {
        toast.error(`🪖 PILOTO pediu o squad "${name}", que não existe. Pedido cancelado.`);
        await write(rewriteDispatchFile(request.file, "cancelled")).catch(() => {});
        return;
      }
      try {
        await write(rewriteDispatchFile(request.file, "dispatched"));
      } catch (error) {
        toast.error(`Falha ao marcar o pedido do piloto como despachado: ${String(error)}`);
        return;
      }
      if (stopped) return;
      setSquad(name);
      setBriefing(request.briefing);
      toast(`🪖 PILOTO delegou tarefa para o squad "${name}"!`, { duration: 4000 });
      await deploySquad(name, request.briefing);
    };

    const timer = setInterval(
      () => void tick().catch((error) => console.error("Dispatch poll failed:", error)),
      DISPATCH_POLL_MS,
    );
    return () => {
      stopped = true;
      clearInterval(timer);
    };
  }, [active, folder]);
}
