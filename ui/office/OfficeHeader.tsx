// The office's top bar: the active squad and briefing, the counts, and the switches for the list, the sound and the
// terminals.
import { Building2, Monitor, Users, Volume2, VolumeX } from "lucide-react";
import { useApp } from "../app/AppContext";

// The briefing is read only where it is shown: the view does not render again at every key typed in the cockpit.
function HeaderBriefing() {
  const { briefing } = useApp("briefing");
  if (!briefing) return null;
  return <span className="hidden max-w-[28ch] truncate italic text-slate-400 lg:inline">"{briefing}"</span>;
}

function AgentCounts() {
  const { agents, isDeploying } = useApp("agents", "isDeploying");
  const working = agents.filter((agent) => agent.status === "working").length;
  const done = agents.filter((agent) => agent.status === "done").length;
  return (
    <span className="hidden xl:inline">
      {working} trabalhando · {done} prontos
      {isDeploying && (
        <>
          {" "}
          · <span className="animate-pulse text-amber-300">deployando</span>
        </>
      )}
    </span>
  );
}

export interface OfficeHeaderProps {
  rowCount: number;
  listOpen: boolean;
  onToggleList(): void;
  soundOn: boolean;
  onToggleSound(): void;
}

export function OfficeHeader({ rowCount, listOpen, onToggleList, soundOn, onToggleSound }: OfficeHeaderProps) {
  const { squad, setActiveTab } = useApp("squad", "setActiveTab");
  return (
    <header className="flex h-11 shrink-0 items-center gap-3 overflow-hidden whitespace-nowrap border-b border-slate-800 px-4 text-xs text-slate-300">
      <span className="h-2 w-2 animate-pulse rounded-full bg-cyan-400" />
      <Building2 size={14} className="text-cyan-300" />
      <span className="font-semibold text-slate-100">Escritório 2.5D · Velmora Engine (Tovimar)</span>
      <span className="text-slate-600">|</span>
      <span className="min-w-0 truncate">
        Squad Ativo: <span className="font-medium text-cyan-300">{squad}</span>
      </span>
      <HeaderBriefing />
      <div className="ml-auto flex shrink-0 items-center gap-2">
        <AgentCounts />
        <button
          type="button"
          data-testid="toggle-agent-list-hud-btn"
          title="Alternar lista de agentes do squad"
          onClick={onToggleList}
          className={`inline-flex h-7 items-center gap-1 rounded-md border px-2 ${listOpen ? "border-cyan-500 bg-cyan-500/10 text-cyan-200" : "border-slate-700 bg-card hover:bg-slate-700"}`}
        >
          <Users size={13} />
          Agentes ({rowCount})
        </button>
        <button
          type="button"
          title={soundOn ? "Desativar efeitos de som" : "Ativar efeitos de som"}
          onClick={onToggleSound}
          className="inline-flex h-7 w-7 items-center justify-center rounded-md border border-slate-700 bg-card hover:bg-slate-700"
        >
          {soundOn ? <Volume2 size={14} /> : <VolumeX size={14} />}
        </button>
        <button
          type="button"
          title="Abrir visão de terminais"
          onClick={() => setActiveTab("cockpit")}
          className="inline-flex h-7 items-center gap-1 rounded-md border border-slate-700 bg-card px-2 hover:bg-slate-700"
        >
          <Monitor size={13} />
          Ver Terminais
        </button>
      </div>
    </header>
  );
}
