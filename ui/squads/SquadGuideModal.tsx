import { ArrowRight, Check, ChevronDown, ChevronUp, CircleQuestionMark, Search, Users } from "lucide-react";
import { useMemo, useRef, useState } from "react";
import { Modal } from "../app/components/Modal";
import { squadDescriptions, customSquadDescription } from "./squadDescriptions";
import type { SquadMap, SquadMember } from "../app/squads";

export interface SquadGuideModalProps {
  isOpen: boolean;
  onClose: () => void;
  squads: SquadMap;
  currentSquad: string;
  /** When given, every squad but the current one can be selected. */
  onSelectSquad?: (name: string) => void;
}

/** Whether the squad matches the lowercased search text: by name, description, or any member's role or prompt. */
export function squadMatches(name: string, members: SquadMember[], search: string): boolean {
  if (search === "") return true;
  const contains = (text: string) => text.toLowerCase().includes(search);
  return (
    contains(name) ||
    contains(squadDescriptions.get(name)?.description ?? "") ||
    members.some((member) => contains(member.role) || contains(member.prompt))
  );
}

/** The guide to every squad and its members' roles, from which a squad can be chosen. */
export function SquadGuideModal({ isOpen, onClose, squads, currentSquad, onSelectSquad }: SquadGuideModalProps) {
  const [search, setSearch] = useState("");
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());
  const searchField = useRef<HTMLInputElement>(null);

  const entries = Object.entries(squads);
  const listed = useMemo(() => {
    const needle = search.toLowerCase();
    return Object.entries(squads).filter(([name, members]) => squadMatches(name, members, needle));
  }, [squads, search]);

  if (!isOpen) return null;

  const toggle = (name: string) =>
    setExpanded((current) => {
      const next = new Set(current);
      if (!next.delete(name)) next.add(name);
      return next;
    });

  return (
    <Modal
      isOpen
      onClose={onClose}
      icon={<CircleQuestionMark size={20} className="text-cyan-400" />}
      title={
        <>
          Guia de Squads & Papéis dos Agentes
          <span className="rounded-full border border-cyan-500/30 bg-cyan-500/10 px-2 py-0.5 text-[10px] font-medium text-cyan-300">
            {entries.length} Squads
          </span>
        </>
      }
      subtitle="Consulte o objetivo de cada squad, a quantidade de agentes mobilizados e as responsabilidades específicas de cada função."
      closeTestId="close-squad-info-modal"
      initialFocus={searchField}
      widthClass="max-w-3xl"
      bodyClass="flex min-h-0 flex-1 flex-col"
      footerClass="flex items-center justify-between"
      footer={
        <>
          <span className="text-[11px] text-slate-500">Pressione Esc para fechar</span>
          <button
            type="button"
            onClick={onClose}
            className="rounded-md border border-slate-700 bg-card px-3 py-1.5 text-xs text-slate-200 transition-colors hover:bg-slate-700"
          >
            Fechar
          </button>
        </>
      }
    >
      <div className="border-b border-slate-800 px-5 py-3">
        <label className="flex items-center gap-2 rounded-md border border-slate-700 bg-card px-3 py-2 focus-within:border-cyan-500">
          <Search size={14} className="shrink-0 text-slate-500" />
          <input
            ref={searchField}
            value={search}
            onChange={(event) => setSearch(event.target.value)}
            placeholder="Buscar squad por nome, papel de agente ou palavra-chave..."
            className="w-full bg-transparent text-sm text-white placeholder-slate-500 outline-none"
          />
        </label>
      </div>

      <div className="min-h-0 flex-1 space-y-2 overflow-y-auto px-5 py-4">
        {listed.length === 0 ? (
          <div className="flex flex-col items-center gap-2 py-10 text-center text-slate-400">
            <Users size={28} className="text-slate-600" />
            <p className="text-sm font-medium text-slate-300">Nenhum squad encontrado</p>
            <p className="text-xs">Tente pesquisar com outros termos.</p>
          </div>
        ) : (
          listed.map(([name, members]) => (
            <SquadCard
              key={name}
              name={name}
              members={members}
              isCurrent={name === currentSquad}
              isExpanded={expanded.has(name)}
              onToggle={() => toggle(name)}
              onSelect={
                onSelectSquad && name !== currentSquad
                  ? () => {
                      onSelectSquad(name);
                      onClose();
                    }
                  : undefined
              }
            />
          ))
        )}
      </div>
    </Modal>
  );
}

interface SquadCardProps {
  name: string;
  members: SquadMember[];
  isCurrent: boolean;
  isExpanded: boolean;
  onToggle: () => void;
  onSelect?: () => void;
}

function SquadCard({ name, members, isCurrent, isExpanded, onToggle, onSelect }: SquadCardProps) {
  const { icon: Icon, colorClass, description } = squadDescriptions.get(name) ?? customSquadDescription;
  return (
    <div
      data-testid={`squad-card-${name}`}
      onClick={onToggle}
      className={`cursor-pointer rounded-lg border bg-card p-3 transition-colors hover:bg-slate-800/60 ${
        isCurrent ? "border-cyan-500/70" : "border-slate-700"
      }`}
    >
      <div className="flex items-start gap-3">
        <Icon size={16} className={`mt-0.5 shrink-0 ${colorClass}`} />
        <div className="min-w-0 flex-1">
          <div className="flex flex-wrap items-center gap-2">
            <span className="text-sm font-semibold text-white">{name}</span>
            {isCurrent && (
              <span className="inline-flex items-center gap-1 rounded-full bg-cyan-500/15 px-2 py-0.5 text-[10px] font-medium text-cyan-300">
                <Check size={10} />
                Ativo
              </span>
            )}
          </div>
          <p className="mt-1 text-xs text-slate-400">{description}</p>
        </div>
        <span className="shrink-0 font-mono text-[11px] text-slate-400">
          {members.length} {members.length === 1 ? "agente" : "agentes"}
        </span>
        {onSelect && (
          <button
            type="button"
            onClick={(event) => {
              event.stopPropagation();
              onSelect();
            }}
            className="inline-flex shrink-0 items-center gap-1 rounded-md bg-blue-600 px-2 py-1 text-[11px] font-medium text-white transition-colors hover:bg-blue-500"
          >
            Selecionar
            <ArrowRight size={12} />
          </button>
        )}
        {isExpanded ? (
          <ChevronUp size={16} className="shrink-0 text-slate-500" />
        ) : (
          <ChevronDown size={16} className="shrink-0 text-slate-500" />
        )}
      </div>
      {isExpanded && (
        <div className="mt-3 space-y-2 border-t border-slate-800 pt-3">
          <h3 className="text-[11px] font-semibold uppercase tracking-wide text-slate-400">Agentes & Atribuições:</h3>
          {members.map((member, index) => (
            <div key={`${member.role}-${index}`} className="rounded-md border border-slate-800 bg-bar p-2.5">
              <div className="flex flex-wrap items-center gap-1.5">
                <strong className="text-xs text-white">{member.role}</strong>
                {member.phase !== undefined && (
                  <span className="rounded bg-blue-500/15 px-1.5 py-0.5 font-mono text-[10px] text-blue-300">
                    Fase {member.phase}
                  </span>
                )}
                {member.dependsOn && member.dependsOn.length > 0 && (
                  <span className="rounded bg-purple-500/15 px-1.5 py-0.5 text-[10px] text-purple-300">
                    Após: {member.dependsOn.join(", ")}
                  </span>
                )}
              </div>
              <p className="mt-1 whitespace-pre-wrap text-xs leading-relaxed text-slate-300">{member.prompt}</p>
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
