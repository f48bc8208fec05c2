import { LoaderCircle, Rocket, Square } from "lucide-react";
import { useApp } from "../app/AppContext";

export interface DeployBarProps {
  isDeploying: boolean;
  /** What the deploy button says: "Deploy", or how far the run is. */
  deployLabel: string;
  onDeploy: () => void;
  abortSquad?: () => unknown;
}

/**
 * The squad, the briefing and the buttons that deploy and stop it. It alone reads the briefing, so that a key typed
 * in it renders the bar again and not the cockpit around it.
 */
export function DeployBar({ isDeploying, deployLabel, onDeploy, abortSquad }: DeployBarProps) {
  const { squad, setSquad, squads, briefing, setBriefing } = useApp(
    "squad",
    "setSquad",
    "squads",
    "briefing",
    "setBriefing",
  );
  return (
    <div className="hidden min-w-0 flex-1 items-center gap-2 md:flex">
      <select
        value={squad}
        onChange={(event) => setSquad(event.target.value)}
        aria-label="Squad"
        title={squad}
        className="h-7 w-28 min-w-[5rem] shrink rounded-md border border-slate-700 bg-card px-2 text-xs text-white outline-none focus:border-cyan-500 bar-2xl:w-36"
      >
        {Object.keys(squads).map((name) => (
          <option key={name} value={name}>
            {name}
          </option>
        ))}
      </select>
      <input
        value={briefing}
        onChange={(event) => setBriefing(event.target.value)}
        placeholder="Briefing rápido para o squad..."
        title={briefing || undefined}
        className="h-7 min-w-[4rem] flex-1 basis-24 rounded-md border border-slate-700 bg-card px-2 text-xs text-white outline-none placeholder:text-slate-500 focus:border-cyan-500"
      />
      <button
        type="button"
        disabled={isDeploying || !briefing.trim()}
        onClick={onDeploy}
        title={isDeploying ? deployLabel : undefined}
        data-testid="deploy-squad-btn"
        className="inline-flex h-7 min-w-[4.5rem] max-w-[9rem] shrink items-center gap-1.5 rounded-md bg-cyan-600 px-3 text-xs font-medium text-white transition-colors hover:bg-cyan-500 disabled:cursor-not-allowed disabled:opacity-50 bar-3xl:max-w-[18rem]"
      >
        {isDeploying ? (
          <LoaderCircle size={13} className="shrink-0 animate-spin" />
        ) : (
          <Rocket size={13} className="shrink-0" />
        )}
        <span className="min-w-0 truncate">{deployLabel}</span>
      </button>
      {isDeploying && abortSquad && (
        <button
          type="button"
          onClick={() => abortSquad()}
          title="Parar execução do squad e encerrar todos os processos"
          aria-label="Parar Squad"
          data-testid="stop-squad-btn"
          className="inline-flex h-7 shrink-0 items-center gap-1.5 rounded-md bg-rose-600 px-2 text-xs font-medium text-white hover:bg-rose-500 bar-2xl:px-3"
        >
          <Square size={12} />
          <span className="hidden whitespace-nowrap bar-2xl:inline">Parar Squad</span>
        </button>
      )}
    </div>
  );
}
