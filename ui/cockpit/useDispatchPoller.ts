import { useEffect, useRef } from "react";
import { invoke } from "../app/bridge";
import { toast } from "../app/components/toast";
import { hasSquad, type SquadMap } from "../app/squads";
import {
  DISPATCH_FILE,
  dispatchFilePath,
  isPilotsRequest,
  readDispatchRequest,
  rewriteDispatchFile,
  type DispatchFileState,
  type DispatchRequest,
} from "./dispatch";

export const DISPATCH_POLL_MS = 1000;

export const UNEXPECTED_DISPATCH_TOAST = `Arquivo de despacho inesperado ignorado: ${DISPATCH_FILE} não foi escrito pelo piloto desta sessão.`;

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

/** One state of the file: the same text written again is another. */
const stateKey = (state: DispatchFileState | null) => (state ? `${state.changed_at} ${state.text}` : "");

/**
 * Takes the pilot's requests from its dispatch file: reads it every second and deploys the squad of a pending request.
 *
 * Anybody can put a dispatch file into a project, a cloned repository first of all, and a request runs agents with the
 * user's rights. So a request counts only when this cockpit's pilot can have written it: the file has changed since the
 * cockpit first looked at the folder and since the pilot started, git does not keep it (a checkout or a pull brings
 * only what git keeps), and its timestamp is not in the future. Any other request is left alone, said once. Each
 * request is taken at most once for the cockpit's whole life, also when marking it dispatched fails.
 */
export function useDispatchPoller(options: DispatchPollerOptions): void {
  const latest = useRef(options);
  latest.current = options;
  const handled = useRef(new Set<number>());
  // Per folder once looked at, the state of its file last refused ("" for none), which is said once and not judged again.
  const refused = useRef(new Map<string, string>());
  // A read that has not been answered yet, of any run of the poller: no second one starts meanwhile.
  const reading = useRef(false);
  const { active, folder } = options;

  useEffect(() => {
    if (!active || !folder) return;
    let stopped = false;
    const path = dispatchFilePath(folder);
    const write = (contents: string) => invoke("write_file", { path, contents, root: folder });

    const refuse = (key: string) => {
      refused.current.set(folder, key);
      toast.error(UNEXPECTED_DISPATCH_TOAST);
    };

    /** The pending request that the pilot wrote, or null. */
    const poll = async (): Promise<DispatchRequest | null> => {
      const state = await invoke("read_dispatch_file", { folder });
      if (stopped) return null;
      const key = stateKey(state);
      const request = state?.text ? readDispatchRequest(state.text) : null;
      // What the folder held when the cockpit first looked came with it, not from the pilot.
      if (!refused.current.has(folder)) {
        refused.current.set(folder, "");
        if (request) refuse(key);
        return null;
      }
      if (!state || !request || key === refused.current.get(folder) || handled.current.has(request.timestamp)) {
        return null;
      }
      if (latest.current.isDeploying) return null; // taken once the run under way has ended
      if (!isPilotsRequest(state, request, latest.current.pilotSince, Date.now()) || (await isTracked(folder))) {
        refuse(key);
        return null;
      }
      return stopped ? null : request;
    };

    const take = async (request: DispatchRequest) => {
      handled.current.add(request.timestamp);
      const { squads, squad, setSquad, setBriefing, deploySquad } = latest.current;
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

    const tick = async () => {
      if (reading.current) return;
      reading.current = true;
      let request: DispatchRequest | null;
      try {
        request = await poll();
      } catch {
        return; // the file cannot be read now; it is looked at again next time
      } finally {
        reading.current = false;
      }
      if (request) await take(request);
    };

    const run = () => void tick().catch((error) => console.error("Dispatch poll failed:", error));
    // At once, so that what the folder brought is seen before anything else can write the file.
    run();
    const timer = setInterval(run, DISPATCH_POLL_MS);
    return () => {
      stopped = true;
      clearInterval(timer);
    };
  }, [active, folder]);
}

/** Whether git keeps the file; when git cannot tell, it is taken for kept. */
async function isTracked(folder: string): Promise<boolean> {
  try {
    return await invoke("is_git_tracked", { folder, path: DISPATCH_FILE });
  } catch {
    return true;
  }
}
