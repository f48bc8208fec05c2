// The pilot: the interactive Claude Code session that every cockpit opens first, its header and its state.

import { FolderOpen, Pause, Play, RotateCcw } from "lucide-react";
import { useCallback, useState } from "react";
import { invoke } from "../app/bridge";
import { toast } from "../app/components/toast";
import { InteractiveTerminal } from "./InteractiveTerminal";
import { Badge, LabelledButton, MaximizeButton, PaneFrame } from "./PaneFrame";

/** The pilot's pane id among the cockpit's panes. */
export const PILOT = "piloto";

export interface Pilot {
  /** The session's id; "" until it started. */
  id: string;
  /** When its session first started; null until then. */
  since: number | null;
  exited: boolean;
  paused: boolean;
  restartKey: number;
  onId: (id: string) => void;
  onExit: () => void;
  togglePause: () => Promise<void>;
  restart: () => void;
}

export function usePilot(): Pilot {
  const [restartKey, setRestartKey] = useState(0);
  const [exited, setExited] = useState(false);
  const [paused, setPaused] = useState(false);
  const [id, setId] = useState("");
  const [since, setSince] = useState<number | null>(null);

  const onId = useCallback((id: string) => {
    setId(id);
    if (id) setSince((since) => since ?? Date.now());
  }, []);
  const onExit = useCallback(() => setExited(true), []);
  const togglePause = async () => {
    try {
      await invoke(paused ? "resume_pane" : "pause_pane", { id });
      toast.success(paused ? "Piloto retomado!" : "Piloto pausado!");
      setPaused(!paused);
    } catch (error) {
      toast.error(`Falha ao alterar estado do Piloto: ${String(error)}`);
    }
  };
  const restart = () => {
    setExited(false);
    setPaused(false);
    setRestartKey((key) => key + 1);
  };
  return { id, since, exited, paused, restartKey, onId, onExit, togglePause, restart };
}

function pilotState(pilot: Pilot): string {
  return pilot.exited ? "Encerrado" : pilot.paused ? "Pausado" : "Claude Code CLI";
}

export function PilotPane({
  pilot,
  folder,
  effort,
  hidden,
  maximized,
  onToggleMaximize,
}: {
  pilot: Pilot;
  folder: string;
  effort: string;
  hidden: boolean;
  maximized: boolean;
  onToggleMaximize: () => void;
}) {
  return (
    <PaneFrame
      agentId={pilot.id || PILOT}
      hidden={hidden}
      testId="piloto-pane"
      region="Piloto"
      headerTitle={`🪖 PILOTO · ${pilotState(pilot)}`}
      header={<PilotHeader pilot={pilot} maximized={maximized} onToggleMaximize={onToggleMaximize} />}
    >
      {folder ? (
        <InteractiveTerminal
          folder={folder}
          effort={effort}
          isPiloto
          restartKey={pilot.restartKey}
          onIdReady={pilot.onId}
          onExit={pilot.onExit}
        />
      ) : (
        <NoProject />
      )}
    </PaneFrame>
  );
}

function PilotHeader({
  pilot,
  maximized,
  onToggleMaximize,
}: {
  pilot: Pilot;
  maximized: boolean;
  onToggleMaximize: () => void;
}) {
  const { id, exited, paused } = pilot;
  return (
    <>
      {/* A pilot that starts pulses a few times and then glows steadily: a dot that pulsed for as long as the pilot
          lives would have the whole cockpit drawn again at every step, hours on end. */}
      <span
        key={id}
        className={`h-2 w-2 shrink-0 rounded-full ${exited || paused ? "bg-amber-400" : id ? "animate-pulse-brief bg-cyan-400" : "bg-cyan-400"}`}
      />
      <span className="min-w-0 truncate whitespace-nowrap text-[11px] font-bold text-slate-100">🪖 PILOTO</span>
      <span className="hidden shrink-0 whitespace-nowrap font-mono text-[10px] text-slate-500 bar-sm:inline">
        #{id ? id.slice(0, 6) : "master"}
      </span>
      <Badge tone={exited || paused ? "amber" : "cyan"}>{pilotState(pilot)}</Badge>
      <div className="ml-auto flex shrink-0 items-center gap-1">
        {!exited && id && (
          <LabelledButton
            icon={paused ? <Play size={11} /> : <Pause size={11} />}
            label={paused ? "Retomar" : "Pausar"}
            title={paused ? "Retomar Piloto" : "Pausar Piloto"}
            testId="piloto-pause-toggle-btn"
            onClick={pilot.togglePause}
          />
        )}
        {exited && (
          <LabelledButton
            icon={<RotateCcw size={11} />}
            label="Reiniciar"
            title="Reiniciar Piloto"
            onClick={pilot.restart}
          />
        )}
        <MaximizeButton maximized={maximized} onClick={onToggleMaximize} />
      </div>
    </>
  );
}

function NoProject() {
  return (
    <div
      data-testid="piloto-empty-state"
      className="flex h-full flex-col items-center justify-center gap-2 p-6 text-center"
    >
      <FolderOpen size={28} className="text-slate-600" />
      <p className="text-sm font-medium text-slate-300">Nenhum projeto selecionado</p>
      <p className="max-w-xs text-xs text-slate-500">
        Selecione a pasta de um repositório na barra lateral para iniciar o terminal interativo.
      </p>
    </div>
  );
}
