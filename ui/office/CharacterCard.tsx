// The card of the selected character at the office's right edge: who it is, its tokens and its task log, or what it
// is doing when it has no log yet.
import { X } from "lucide-react";
import { useApp } from "../app/AppContext";
import type { OfficeAgentRecord, OfficeSnapshot, SnapshotAgent } from "./engine/snapshot";
import { StatusDot } from "./StatusDot";

export interface CardInfo {
  id: string;
  name: string;
  role: string;
  status: string;
  folder: string | null | undefined;
  stats: OfficeAgentRecord["stats"] | undefined;
  pilot: boolean;
}

/** The application's agent behind a selected character: the same id, or else the same role. */
export function appAgentOf(
  selected: string | null,
  snapshot: OfficeSnapshot,
  agents: readonly SnapshotAgent[],
): SnapshotAgent | undefined {
  if (!selected) return undefined;
  const snapshotAgent = snapshot.agents.find((agent) => agent.id === selected);
  return (
    agents.find((agent) => agent.id === selected) ??
    (snapshotAgent ? agents.find((agent) => agent.role === snapshotAgent.role) : undefined)
  );
}

/** What the card shows of the selected character; none when nothing is selected or it is gone. */
export function cardOf(
  selected: string | null,
  snapshot: OfficeSnapshot,
  appAgent: SnapshotAgent | undefined,
  where: { isDeploying: boolean; folder: string | null | undefined },
): CardInfo | null {
  const snapshotAgent = snapshot.agents.find((agent) => agent.id === selected);
  if (!selected || !(snapshotAgent || appAgent)) return null;
  return {
    id: appAgent?.id ?? snapshotAgent?.id ?? selected,
    name: snapshotAgent?.name ?? appAgent?.role ?? "Agente",
    role: snapshotAgent?.role ?? appAgent?.role ?? "Membro da Squad",
    status: appAgent?.status ?? (where.isDeploying ? "waiting" : (snapshotAgent?.status ?? "idle")),
    folder: appAgent?.folder ?? where.folder,
    stats: snapshotAgent?.stats,
    pilot: selected === "pilot",
  };
}

function PilotBriefing() {
  const { briefing } = useApp("briefing");
  return <p className="italic">{briefing || "Nenhum briefing configurado no momento."}</p>;
}

function CardTitle({ card, onClose }: { card: CardInfo; onClose(): void }) {
  const { setActiveTab } = useApp("setActiveTab");
  return (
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
      <button type="button" aria-label="Fechar" onClick={onClose} className="shrink-0 text-slate-400 hover:text-white">
        <X size={14} />
      </button>
    </div>
  );
}

function CardWithoutLog({ card, memberPrompt }: { card: CardInfo; memberPrompt: string | undefined }) {
  if (card.pilot) {
    return (
      <div className="space-y-2">
        <div className="font-semibold text-cyan-300">PILOTO / REDAZIR</div>
        <p>Orquestrador do ecossistema Velmora.</p>
        <div className="text-slate-400">Briefing atual:</div>
        <PilotBriefing />
      </div>
    );
  }
  return (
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
  );
}

export interface CharacterCardProps {
  card: CardInfo;
  memberPrompt: string | undefined;
  log: { text: string; loading: boolean };
  onClose(): void;
}

export function CharacterCard({ card, memberPrompt, log, onClose }: CharacterCardProps) {
  return (
    <aside
      data-testid="office-character-card"
      className="absolute inset-y-0 right-0 flex w-80 flex-col border-l border-slate-800 bg-bar/95 text-xs text-slate-200"
    >
      <CardTitle card={card} onClose={onClose} />
      <div className="flex gap-3 border-b border-slate-800 px-3 py-1.5 font-mono text-[11px] text-slate-400">
        <span>ID: {card.id.slice(0, 16)}</span>
        {card.stats && <span>Tokens: {((card.stats.tokensIn + card.stats.tokensOut) / 1000).toFixed(1)}k</span>}
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto p-3">
        {log.loading ? (
          <div className="flex items-center gap-2 text-slate-400">
            <span className="h-3 w-3 animate-spin rounded-full border-2 border-slate-600 border-t-cyan-400" />
            Carregando logs da tarefa...
          </div>
        ) : log.text ? (
          <pre className="select-text whitespace-pre-wrap break-words font-mono text-[11px] text-slate-300">
            {log.text}
          </pre>
        ) : (
          <CardWithoutLog card={card} memberPrompt={memberPrompt} />
        )}
      </div>
    </aside>
  );
}
