// The list of the squad's agents over the office's canvas: closed, a button that opens it; open, one row per agent
// that zooms to its character.
import { CircleHelp, X } from "lucide-react";
import { statusChip, type AgentRow } from "./engine/snapshot";
import { STATUS_TEXT, StatusDot } from "./StatusDot";

export function OpenAgentListButton({ rows, onOpen }: { rows: AgentRow[]; onOpen(): void }) {
  const anyWorking = rows.some((row) => row.status === "working");
  return (
    <button
      type="button"
      data-testid="open-agent-list-btn"
      title="Abrir lista de agentes do squad"
      onClick={onOpen}
      className="absolute left-3 top-3 inline-flex items-center gap-2 rounded-md border border-slate-700 bg-bar/90 px-3 py-1.5 text-xs text-slate-200 shadow hover:bg-slate-800"
    >
      {anyWorking && <span className="h-2 w-2 animate-pulse rounded-full bg-cyan-400" />}
      Agentes ({rows.length})
    </button>
  );
}

function AgentListRow({ row, selected, onChoose }: { row: AgentRow; selected: boolean; onChoose(): void }) {
  const chip = statusChip(row.status);
  return (
    <li>
      <button
        type="button"
        title={`Clique para dar zoom no agente: ${row.role} · Status: ${chip.label}`}
        onClick={onChoose}
        className={`flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left hover:bg-slate-800 ${selected ? "outline outline-1 outline-cyan-500" : ""}`}
      >
        <StatusDot status={row.status} />
        <span className="min-w-0 flex-1 truncate">{row.role}</span>
        <span className={`shrink-0 ${STATUS_TEXT[chip.color]}`}>{chip.label}</span>
      </button>
    </li>
  );
}

export interface AgentListProps {
  rows: AgentRow[];
  squad: string;
  selected: string | null;
  onChoose(row: AgentRow): void;
  onHelp(): void;
  onClose(): void;
}

export function AgentList({ rows, squad, selected, onChoose, onHelp, onClose }: AgentListProps) {
  return (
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
          onClick={onHelp}
          className="ml-auto text-slate-400 hover:text-cyan-300"
        >
          <CircleHelp size={14} />
        </button>
        <button
          type="button"
          data-testid="close-agent-list-btn"
          title="Fechar lista de agentes"
          onClick={onClose}
          className="text-slate-400 hover:text-white"
        >
          <X size={14} />
        </button>
      </div>
      <div className="px-3 py-1.5 text-[10px] uppercase tracking-wider text-slate-500">
        SQUAD ATIVO: <span className="text-cyan-300">{squad}</span>
      </div>
      <ul className="max-h-[22rem] overflow-y-auto px-1 pb-2">
        {rows.map((row) => (
          <AgentListRow
            key={row.id}
            row={row}
            selected={selected !== null && (row.id === selected || row.activeId === selected)}
            onChoose={() => onChoose(row)}
          />
        ))}
      </ul>
    </div>
  );
}
