// A stand-in for the application shell, replaced whole by the real one: the folder, a deploy bar and the agents.
import { Rocket, Square } from "lucide-react";
import { useState } from "react";
import { SquadGuideModal } from "../squads/SquadGuideModal";
import { useSquadPipeline } from "../squads/useSquadPipeline";
import { useApp } from "./AppContext";
import { Button, Spinner } from "./components/Button";

export function AppShell() {
  const { folder, squads, squad, setSquad, briefing, setBriefing, isDeploying, agents } = useApp();
  const { deploySquad, abortSquad, squadProgress } = useSquadPipeline();
  const [guideOpen, setGuideOpen] = useState(false);
  const label = !isDeploying
    ? "Deploy"
    : squadProgress
      ? `Fase ${squadProgress.current} de ${squadProgress.total} · [${squadProgress.roles.join(", ")}]`
      : "Deployando...";

  return (
    <main className="flex h-full flex-col bg-[#0a0c10] text-slate-200 [color-scheme:dark]">
      <header className="flex h-12 shrink-0 items-center gap-3 border-b border-slate-800 bg-[#0d1117] px-4">
        <img src="/logo.svg" alt="" className="h-6 w-6" />
        <h1 className="text-sm font-bold text-white">Velmora KRO</h1>
        <span className="truncate font-mono text-[11px] text-slate-400">{folder || "Nenhum projeto selecionado"}</span>
      </header>
      <div className="flex h-11 shrink-0 items-center gap-2 border-b border-slate-800 bg-[#0d1117] px-3">
        <select
          value={squad}
          onChange={(event) => setSquad(event.target.value)}
          aria-label="Squad"
          className="h-7 max-w-[14rem] rounded-md border border-slate-700 bg-[#161b22] px-2 text-xs text-white outline-none focus:border-cyan-500"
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
          className="h-7 min-w-0 flex-1 rounded-md border border-slate-700 bg-[#161b22] px-2 text-xs text-white outline-none placeholder:text-slate-500 focus:border-cyan-500"
        />
        <Button
          variant="primary"
          data-testid="deploy-squad-btn"
          disabled={isDeploying || !briefing.trim()}
          icon={isDeploying ? <Spinner /> : <Rocket size={13} />}
          onClick={() => void deploySquad()}
        >
          {label}
        </Button>
        {isDeploying && (
          <Button variant="danger" data-testid="stop-squad-btn" icon={<Square size={12} />} onClick={abortSquad}>
            Parar Squad
          </Button>
        )}
        <Button
          data-testid="squad-info-help-btn"
          title="Guia de Squads & Papéis dos Agentes (?)"
          onClick={() => setGuideOpen(true)}
        >
          ?
        </Button>
      </div>
      <ul className="flex-1 space-y-1 overflow-y-auto p-4 font-mono text-xs">
        {agents.map((agent) => (
          <li key={agent.id} data-testid={`agent-${agent.id}`} className="flex gap-3">
            <span
              className={
                agent.status === "failed"
                  ? "text-rose-400"
                  : agent.status === "done"
                    ? "text-emerald-400"
                    : "text-cyan-400"
              }
            >
              {agent.status}
            </span>
            <span>{agent.role}</span>
          </li>
        ))}
      </ul>
      <SquadGuideModal
        isOpen={guideOpen}
        onClose={() => setGuideOpen(false)}
        squads={squads}
        currentSquad={squad}
        onSelectSquad={setSquad}
      />
    </main>
  );
}
