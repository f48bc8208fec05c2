// The office tab: the project as one room of a pixel-art building, the pilot and every squad member a character in
// it. The view turns the application's state into snapshots for the engine and draws the panels around its canvas.
import { Building2, CircleHelp, Monitor, Users, Volume2, VolumeX, X } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { useApp } from "../app/AppContext";
import { invoke } from "../app/bridge";
import { SquadGuideModal } from "../squads/SquadGuideModal";
import type { OfficeEngine } from "./engine/engine";
import { startOfficeEngine } from "./engine/officeRuntime";
import {
  VelmoraOfficeStore,
  buildOfficeSnapshot,
  characterOfRow,
  officeAgentRows,
  currentMembers,
  statusChip,
  stripTerminalSequences,
  type AgentRow,
} from "./engine/snapshot";
import { SoundSynth } from "./engine/sound";

export const SOUND_KEY = "velmora_sound_enabled";

function readSoundFlag(): boolean {
  try {
    return window.localStorage.getItem(SOUND_KEY) === "true";
  } catch {
    return false;
  }
}

function writeSoundFlag(on: boolean) {
  try {
    window.localStorage.setItem(SOUND_KEY, on ? "true" : "false");
  } catch {
    // The switch still works for this session.
  }
}

const DOT: Record<string, string> = {
  cyan: "bg-cyan-400",
  emerald: "bg-emerald-400",
  rose: "bg-rose-400",
  amber: "bg-amber-400",
  slate: "bg-slate-400",
};
const TEXT: Record<string, string> = {
  cyan: "text-cyan-300",
  emerald: "text-emerald-300",
  rose: "text-rose-300",
  amber: "text-amber-300",
  slate: "text-slate-300",
};

function StatusDot({ status }: { status: string }) {
  const chip = statusChip(status);
  return (
    <span
      className={`inline-block h-2 w-2 shrink-0 rounded-full ${DOT[chip.color]} ${chip.pulse ? "animate-pulse" : ""}`}
    />
  );
}

const LEGEND = ["working", "waiting", "done", "failed", "idle"];

// The briefing is read only where it is shown: the view does not render again at every key typed in the cockpit.
function HeaderBriefing() {
  const { briefing } = useApp("briefing");
  if (!briefing) return null;
  return <span className="hidden max-w-[28ch] truncate italic text-slate-400 lg:inline">"{briefing}"</span>;
}

function PilotBriefing() {
  const { briefing } = useApp("briefing");
  return <p className="italic">{briefing || "Nenhum briefing configurado no momento."}</p>;
}

export function OfficeView({ isVisible = true }: { isVisible?: boolean }) {
  const { agents, squad, setSquad, squads, isDeploying, folder, setActiveTab } = useApp(
    "agents",
    "squad",
    "setSquad",
    "squads",
    "isDeploying",
    "folder",
    "setActiveTab",
  );
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const storeRef = useRef<VelmoraOfficeStore>(null);
  storeRef.current ??= new VelmoraOfficeStore();
  const engineRef = useRef<OfficeEngine | null>(null);
  const synthRef = useRef<SoundSynth>(null);
  synthRef.current ??= new SoundSynth();
  const [selected, setSelected] = useState<string | null>(null);
  const [listOpen, setListOpen] = useState(false);
  const [guideOpen, setGuideOpen] = useState(false);
  const [logText, setLogText] = useState("");
  const [logLoading, setLogLoading] = useState(false);
  const [soundOn, setSoundOn] = useState(readSoundFlag);
  // Read at the moment of a sound event, not as last rendered.
  const live = useRef({ soundOn, isVisible });
  live.current = { soundOn, isVisible };
  // What the engine starts from when it mounts; later changes reach it through snapshots.
  const inputs = useRef({ agents, squad, squads, isDeploying, folder });
  inputs.current = { agents, squad, squads, isDeploying, folder };

  const snapshot = useMemo(
    () => buildOfficeSnapshot({ agents, squad, squads, isDeploying, folder }),
    [agents, squad, squads, isDeploying, folder],
  );
  const rows = useMemo(
    () => officeAgentRows({ agents, squad, squads, isDeploying }),
    [agents, squad, squads, isDeploying],
  );
  const members = currentMembers(squads, squad);

  // Mount: the engine on the canvas, fed by the store.
  useEffect(() => {
    const canvas = canvasRef.current;
    const store = storeRef.current!;
    if (!canvas) return;
    store.setSnapshot(buildOfficeSnapshot(inputs.current));
    let engine: OfficeEngine;
    try {
      engine = startOfficeEngine(canvas, store);
    } catch (error) {
      console.error("[escritório] o motor não iniciou", error);
      return;
    }
    engineRef.current = engine;
    engine.setShown(live.current.isVisible);
    const offSelect = engine.onSelect((selection) => setSelected(selection?.type === "agent" ? selection.id : null));
    const offSound = engine.onSound((event) => {
      if (!live.current.soundOn || !live.current.isVisible) return;
      if (event.kind === "keys") synthRef.current!.play("keys", { gain: 0.25 });
      else if (event.kind === "elevator") synthRef.current!.play("elevator", { gain: 0.4 });
    });
    return () => {
      offSelect();
      offSound();
      engine.destroy();
      engineRef.current = null;
    };
    // The engine lives as long as the view; later state reaches it through snapshots.
  }, []);

  useEffect(() => {
    storeRef.current!.setSnapshot(snapshot);
    engineRef.current?.wakeUp();
  }, [snapshot]);

  useEffect(() => {
    engineRef.current?.setShown(isVisible);
    if (isVisible) engineRef.current?.wakeUp();
  }, [isVisible]);

  useEffect(() => {
    synthRef.current!.configure(soundOn, { volume: 0.5, categories: { keys: true, elevator: true } });
  }, [soundOn]);

  // The task log of the selected character, when the application knows its agent.
  const snapshotAgent = snapshot.agents.find((agent) => agent.id === selected);
  const appAgent = selected
    ? (agents.find((agent) => agent.id === selected) ??
      (snapshotAgent ? agents.find((agent) => agent.role === snapshotAgent.role) : undefined))
    : undefined;
  const logFor = appAgent?.id ?? null;
  useEffect(() => {
    if (!logFor) {
      setLogText("");
      setLogLoading(false);
      return;
    }
    let current = true;
    setLogLoading(true);
    invoke("get_task_logs", { id: logFor })
      .then((text) => current && setLogText(stripTerminalSequences(text || "Nenhum log gravado até o momento.")))
      .catch((error) => current && setLogText(`Aviso: ${String(error)}`))
      .finally(() => current && setLogLoading(false));
    return () => {
      current = false;
    };
  }, [logFor, agents]);

  const toggleSound = () => {
    const next = !soundOn;
    setSoundOn(next);
    writeSoundFlag(next);
    if (next) {
      synthRef.current!.configure(true, { volume: 0.5 });
      void synthRef.current!.unlock();
    }
  };

  const chooseRow = (row: AgentRow) => {
    const id = characterOfRow(row, storeRef.current!.snapshot);
    setSelected(id);
    const engine = engineRef.current;
    engine?.select({ type: "agent", id }, { focus: true });
    engine?.focusAgent(id, { follow: true });
    engine?.wakeUp();
  };

  const onCanvasClick = () => {
    engineRef.current?.wakeUp();
    if (soundOn) void synthRef.current!.unlock();
  };

  const working = agents.filter((agent) => agent.status === "working").length;
  const done = agents.filter((agent) => agent.status === "done").length;
  const anyWorking = rows.some((row) => row.status === "working");

  const card =
    isVisible && selected && (snapshotAgent || appAgent)
      ? {
          id: appAgent?.id ?? snapshotAgent?.id ?? selected,
          name: snapshotAgent?.name ?? appAgent?.role ?? "Agente",
          role: snapshotAgent?.role ?? appAgent?.role ?? "Membro da Squad",
          status: appAgent?.status ?? (isDeploying ? "waiting" : (snapshotAgent?.status ?? "idle")),
          folder: appAgent?.folder ?? folder,
          stats: snapshotAgent?.stats,
          pilot: selected === "pilot",
        }
      : null;
  const memberPrompt = card ? members.find((member) => member.role === card.role)?.prompt : undefined;

  return (
    <div className="flex h-full w-full flex-col bg-pane" data-testid="office-view">
      {isVisible && (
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
            <span className="hidden xl:inline">
              {working} trabalhando · {done} prontos
              {isDeploying && (
                <>
                  {" "}
                  · <span className="animate-pulse text-amber-300">deployando</span>
                </>
              )}
            </span>
            <button
              type="button"
              data-testid="toggle-agent-list-hud-btn"
              title="Alternar lista de agentes do squad"
              onClick={() => setListOpen((open) => !open)}
              className={`inline-flex h-7 items-center gap-1 rounded-md border px-2 ${listOpen ? "border-cyan-500 bg-cyan-500/10 text-cyan-200" : "border-slate-700 bg-card hover:bg-slate-700"}`}
            >
              <Users size={13} />
              Agentes ({rows.length})
            </button>
            <button
              type="button"
              title={soundOn ? "Desativar efeitos de som" : "Ativar efeitos de som"}
              onClick={toggleSound}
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
      )}

      <div className="relative min-h-0 flex-1 cursor-crosshair">
        <canvas ref={canvasRef} className="absolute inset-0 h-full w-full" onClick={onCanvasClick} />

        {isVisible && !listOpen && (
          <button
            type="button"
            data-testid="open-agent-list-btn"
            title="Abrir lista de agentes do squad"
            onClick={() => setListOpen(true)}
            className="absolute left-3 top-3 inline-flex items-center gap-2 rounded-md border border-slate-700 bg-bar/90 px-3 py-1.5 text-xs text-slate-200 shadow hover:bg-slate-800"
          >
            {anyWorking && <span className="h-2 w-2 animate-pulse rounded-full bg-cyan-400" />}
            Agentes ({rows.length})
          </button>
        )}

        {isVisible && listOpen && (
          <div
            data-testid="agent-status-list"
            className="absolute left-3 top-3 flex w-72 flex-col rounded-lg border border-slate-700 bg-bar/95 text-xs text-slate-200 shadow-lg"
          >
            <div className="flex items-center gap-2 border-b border-slate-800 px-3 py-2">
              <span className="font-semibold">Agentes ({rows.length})</span>
              <button
                type="button"
                data-testid="squad-info-help-btn-office"
                title="Guia de Squads & Papéis dos Agentes (?)"
                onClick={() => setGuideOpen(true)}
                className="ml-auto text-slate-400 hover:text-cyan-300"
              >
                <CircleHelp size={14} />
              </button>
              <button
                type="button"
                data-testid="close-agent-list-btn"
                title="Fechar lista de agentes"
                onClick={() => setListOpen(false)}
                className="text-slate-400 hover:text-white"
              >
                <X size={14} />
              </button>
            </div>
            <div className="px-3 py-1.5 text-[10px] uppercase tracking-wider text-slate-500">
              SQUAD ATIVO: <span className="text-cyan-300">{squad}</span>
            </div>
            <ul className="max-h-[22rem] overflow-y-auto px-1 pb-2">
              {rows.map((row) => {
                const chip = statusChip(row.status);
                const isSelected = selected !== null && (row.id === selected || row.activeId === selected);
                return (
                  <li key={row.id}>
                    <button
                      type="button"
                      title={`Clique para dar zoom no agente: ${row.role} · Status: ${chip.label}`}
                      onClick={() => chooseRow(row)}
                      className={`flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left hover:bg-slate-800 ${isSelected ? "outline outline-1 outline-cyan-500" : ""}`}
                    >
                      <StatusDot status={row.status} />
                      <span className="min-w-0 flex-1 truncate">{row.role}</span>
                      <span className={`shrink-0 ${TEXT[chip.color]}`}>{chip.label}</span>
                    </button>
                  </li>
                );
              })}
            </ul>
          </div>
        )}

        {isVisible && (
          <div className="pointer-events-none absolute bottom-3 left-3 flex gap-3 rounded-md border border-slate-800 bg-bar/85 px-3 py-1.5 text-[11px] text-slate-300">
            {LEGEND.map((status) => (
              <span key={status} className="inline-flex items-center gap-1.5">
                <StatusDot status={status} />
                {statusChip(status).label}
              </span>
            ))}
          </div>
        )}

        {card && (
          <aside
            data-testid="office-character-card"
            className="absolute inset-y-0 right-0 flex w-80 flex-col border-l border-slate-800 bg-bar/95 text-xs text-slate-200"
          >
            <div className="flex items-start gap-2 border-b border-slate-800 p-3">
              <span className="mt-1">
                <StatusDot status={card.status} />
              </span>
              <div className="min-w-0 flex-1">
                <div className="truncate text-sm font-semibold text-white">
                  {card.name} · {card.role}
                </div>
                <div className="truncate text-slate-400">
                  Status: {card.status.toUpperCase()} · Pasta: {card.folder}
                </div>
              </div>
              <button
                type="button"
                title="Abrir no Cockpit de Terminais"
                onClick={() => setActiveTab("cockpit")}
                className="shrink-0 rounded-md border border-slate-700 bg-card px-2 py-1 hover:bg-slate-700"
              >
                Abrir no Cockpit
              </button>
              <button
                type="button"
                aria-label="Fechar"
                onClick={() => {
                  setSelected(null);
                  engineRef.current?.select(null);
                }}
                className="shrink-0 text-slate-400 hover:text-white"
              >
                <X size={14} />
              </button>
            </div>
            <div className="flex gap-3 border-b border-slate-800 px-3 py-1.5 font-mono text-[11px] text-slate-400">
              <span>ID: {card.id.slice(0, 16)}</span>
              {card.stats && <span>Tokens: {((card.stats.tokensIn + card.stats.tokensOut) / 1000).toFixed(1)}k</span>}
            </div>
            <div className="min-h-0 flex-1 overflow-y-auto p-3">
              {logLoading ? (
                <div className="flex items-center gap-2 text-slate-400">
                  <span className="h-3 w-3 animate-spin rounded-full border-2 border-slate-600 border-t-cyan-400" />
                  Carregando logs da tarefa...
                </div>
              ) : logText ? (
                <pre className="select-text whitespace-pre-wrap break-words font-mono text-[11px] text-slate-300">
                  {logText}
                </pre>
              ) : card.pilot ? (
                <div className="space-y-2">
                  <div className="font-semibold text-cyan-300">PILOTO / REDAZIR</div>
                  <p>Orquestrador do ecossistema Velmora.</p>
                  <div className="text-slate-400">Briefing atual:</div>
                  <PilotBriefing />
                </div>
              ) : (
                <div className="space-y-2">
                  <div className="font-semibold text-cyan-300">{card.role}</div>
                  <p>
                    {card.status === "waiting"
                      ? "Aguardando dependências ou comando de início do squad."
                      : card.status === "working"
                        ? "Processando tarefa do squad..."
                        : "Agente em repouso/standby no escritório."}
                  </p>
                  {memberPrompt && (
                    <>
                      <div className="text-slate-400">Prompt da função:</div>
                      <p className="whitespace-pre-wrap text-slate-300">{memberPrompt}</p>
                    </>
                  )}
                </div>
              )}
            </div>
          </aside>
        )}
      </div>

      <SquadGuideModal
        isOpen={guideOpen}
        onClose={() => setGuideOpen(false)}
        squads={squads}
        currentSquad={squad}
        onSelectSquad={(name: string) => setSquad(name)}
      />
    </div>
  );
}
