// The squad builder: compose a custom squad, check it and save it into the squads map; export the whole map to a
// file and import custom squads from one.

import { Download, Plus, Trash2, Upload } from "lucide-react";
import { type ChangeEvent, useRef, useState } from "react";
import { useApp } from "../app/AppContext";
import { Modal } from "../app/components/Modal";
import { toast } from "../app/components/toast";
import { offerDownload } from "../app/download";
import { STORAGE_KEYS } from "../app/storage";
import { planSquadPhases } from "./planSquadPhases";
import {
  checkSquad,
  dependenciesFromField,
  MAX_SQUADS_FILE_BYTES,
  type MemberDraft,
  NOT_A_SQUAD_MAP,
  phaseFromField,
  readSquadsFile,
  squadsFileName,
  squadsFileText,
} from "./squadBuilderRules";
import { type SquadMap, withSquad } from "../app/squads";

/** A card: the member draft, and the texts of its phase and dependencies fields while the user is typing them. */
interface Card extends MemberDraft {
  phaseText?: string;
  dependsText?: string;
}

const emptyCard = (): Card => ({ role: "", prompt: "" });

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

const inputClass =
  "w-full rounded-md border border-slate-700 bg-card px-3 py-2 text-sm text-white placeholder:text-slate-500 focus:border-cyan-500 focus:outline-none";

function readText(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result ?? ""));
    reader.onerror = () => reject(reader.error ?? new Error("leitura falhou"));
    reader.readAsText(file);
  });
}

function storeSquads(squads: SquadMap): void {
  localStorage.setItem(STORAGE_KEYS.squads, JSON.stringify(squads));
}

/** Exports the whole squads map to a file, and imports the squads of a picked file into it. */
function useSquadsFile() {
  const { squads, setSquads } = useApp("squads", "setSquads");

  const exportSquads = async () => {
    try {
      const outcome = await offerDownload(squadsFileName(), "text/json", squadsFileText(squads));
      if (outcome.status === "saved") toast.success("Squads exportados em JSON!");
      else if (outcome.status === "failed") toast.error(`Erro ao exportar JSON: ${outcome.error ?? ""}`);
    } catch (error) {
      toast.error(`Erro ao exportar JSON: ${messageOf(error)}`);
    }
  };

  const importSquads = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    // Cleared after every pick, so that the same file can be picked again.
    event.target.value = "";
    if (!file) return;
    if (file.size > MAX_SQUADS_FILE_BYTES) {
      toast.error(NOT_A_SQUAD_MAP);
      return;
    }
    let text: string;
    try {
      text = await readText(file);
    } catch (error) {
      toast.error(`Erro ao ler JSON: ${messageOf(error)}`);
      return;
    }
    const read = readSquadsFile(text);
    if (!read.ok) {
      toast.error(read.error);
      return;
    }
    const next = read.squads.reduce((map, [squadName, members]) => withSquad(map, squadName, members), squads);
    setSquads(next);
    try {
      storeSquads(next);
    } catch (error) {
      toast.error(`Erro ao ler JSON: ${messageOf(error)}`);
      return;
    }
    toast.success("Squads importados com sucesso!");
  };

  return { exportSquads, importSquads };
}

/** Checks the squad and, when it is sound, stores it in the map, makes it the chosen squad and closes. */
function useSaveSquad(name: string, cards: Card[], onClose: () => void) {
  const { squads, setSquads, setSquad } = useApp("squads", "setSquads", "setSquad");
  return () => {
    const check = checkSquad(name, cards, planSquadPhases);
    if (!check.ok) {
      toast.error(check.error);
      return;
    }
    const next = withSquad(squads, check.name, check.members);
    try {
      storeSquads(next);
    } catch (error) {
      console.warn("Falha ao persistir squad no storage:", error);
    }
    setSquads(next);
    setSquad(check.name);
    toast.success(`Squad "${check.name}" salvo com sucesso!`);
    onClose();
  };
}

export function SquadBuilder({ onClose }: { onClose: () => void }) {
  const [name, setName] = useState("");
  const [cards, setCards] = useState<Card[]>([emptyCard()]);
  const save = useSaveSquad(name, cards, onClose);

  const edit = (index: number, change: Partial<Card>) =>
    setCards((current) => current.map((card, at) => (at === index ? { ...card, ...change } : card)));

  return (
    <Modal
      isOpen
      onClose={onClose}
      title="Squad Builder"
      testId="squad-builder"
      widthClass="max-w-3xl"
      heightClass="max-h-[90vh]"
      bodyClass="min-h-0 flex-1 space-y-4 overflow-y-auto px-5 py-4"
      closeOnEscape={false}
      headerActions={<SquadsFileActions />}
      footer={<BuilderFooter onCancel={onClose} onSave={save} />}
    >
      <label className="block space-y-1.5">
        <span className="text-xs font-medium text-slate-400">Nome do Squad</span>
        <input
          value={name}
          onChange={(event) => setName(event.target.value)}
          placeholder="Ex: API Backend"
          className={inputClass}
        />
      </label>

      <div className="space-y-3">
        <h3 className="text-xs font-medium text-slate-400">Membros ({cards.length})</h3>
        {cards.map((card, index) => (
          <MemberCard
            key={index}
            card={card}
            index={index}
            removable={cards.length > 1}
            edit={(change) => edit(index, change)}
            onRemove={() => setCards((current) => current.filter((_, at) => at !== index))}
          />
        ))}
        <button
          type="button"
          onClick={() => setCards((current) => [...current, emptyCard()])}
          className="flex w-full items-center justify-center gap-1.5 rounded-lg border border-dashed border-slate-700 py-2 text-xs text-slate-300 transition-colors hover:border-cyan-500 hover:text-cyan-300"
        >
          <Plus size={14} /> Adicionar Membro
        </button>
      </div>
    </Modal>
  );
}

function SquadsFileActions() {
  const { exportSquads, importSquads } = useSquadsFile();
  const fileInput = useRef<HTMLInputElement>(null);
  return (
    <div className="flex items-center gap-2">
      <button
        type="button"
        title="Exportar todos os squads para JSON"
        onClick={() => void exportSquads()}
        className="flex items-center gap-1.5 rounded-md border border-slate-700 bg-card px-2.5 py-1.5 text-xs text-slate-200 transition-colors hover:bg-slate-700"
      >
        <Download size={14} /> Exportar JSON
      </button>
      <button
        type="button"
        title="Importar squads de arquivo JSON"
        onClick={() => fileInput.current?.click()}
        className="flex items-center gap-1.5 rounded-md border border-slate-700 bg-card px-2.5 py-1.5 text-xs text-slate-200 transition-colors hover:bg-slate-700"
      >
        <Upload size={14} /> Importar JSON
      </button>
      <input
        ref={fileInput}
        type="file"
        accept=".json"
        className="hidden"
        data-testid="squad-import-input"
        onChange={(event) => void importSquads(event)}
      />
    </div>
  );
}

function BuilderFooter({ onCancel, onSave }: { onCancel: () => void; onSave: () => void }) {
  return (
    <>
      <button
        type="button"
        onClick={onCancel}
        className="rounded-md border border-slate-700 bg-card px-4 py-2 text-sm text-slate-200 transition-colors hover:bg-slate-700"
      >
        Cancelar
      </button>
      <button
        type="button"
        onClick={onSave}
        className="rounded-md border border-blue-500/50 bg-blue-600 px-4 py-2 text-sm font-medium text-white transition-colors hover:bg-blue-500"
      >
        Salvar Squad
      </button>
    </>
  );
}

interface MemberCardProps {
  card: Card;
  index: number;
  removable: boolean;
  edit: (change: Partial<Card>) => void;
  onRemove: () => void;
}

/** One member: its role, phase (its place in the list by default), dependencies and base prompt. */
function MemberCard({ card, index, removable, edit, onRemove }: MemberCardProps) {
  return (
    <div data-testid="squad-member-card" className="space-y-2 rounded-lg border border-slate-800 bg-card/60 p-3">
      <div className="flex items-center gap-2">
        <input
          value={card.role}
          onChange={(event) => edit({ role: event.target.value })}
          placeholder="Role (Ex: Arquiteto)"
          className={inputClass}
        />
        <label
          className="flex shrink-0 items-center gap-1.5 text-[11px] text-slate-400"
          title="Membros com a mesma Fase rodam concorrentemente"
        >
          Fase
          <input
            type="number"
            min={1}
            max={10}
            value={card.phaseText ?? String(card.phase ?? index + 1)}
            onChange={(event) => edit({ phase: phaseFromField(event.target.value), phaseText: event.target.value })}
            onBlur={() => edit({ phaseText: undefined })}
            className="w-16 rounded-md border border-slate-700 bg-card px-2 py-2 font-mono text-sm text-white focus:border-cyan-500 focus:outline-none"
          />
        </label>
        <button
          type="button"
          aria-label="Remover membro"
          disabled={!removable}
          onClick={onRemove}
          className="shrink-0 rounded-md p-2 text-slate-400 transition-colors hover:bg-rose-600/20 hover:text-rose-300 disabled:cursor-not-allowed disabled:opacity-40"
        >
          <Trash2 size={15} />
        </button>
      </div>
      <input
        value={card.dependsText ?? (card.dependsOn ?? []).join(", ")}
        onChange={(event) =>
          edit({ dependsOn: dependenciesFromField(event.target.value), dependsText: event.target.value })
        }
        onBlur={() => edit({ dependsText: undefined })}
        placeholder="Depende de (Roles opcionais separados por vírgula, ex: Arquiteto)"
        title="DAG de dependências: este agente só inicia após a conclusão bem-sucedida dos papéis informados"
        className={inputClass}
      />
      <textarea
        value={card.prompt}
        onChange={(event) => edit({ prompt: event.target.value })}
        placeholder="Prompt base"
        rows={3}
        className={`${inputClass} resize-y`}
      />
    </div>
  );
}
