// The project's MCP servers (.mcp.json, which the agent CLI reads), edited as raw JSON and checked by the back end.
import { Eye, EyeOff, Save, Server } from "lucide-react";
import { Modal } from "../app/components";
import { maskEnvValues } from "./mcpConfig";
import { useMcpConfig } from "./useMcpConfig";

export interface McpManagerModalProps {
  /** The current folder, or "." when none is open. */
  folder: string;
  onClose: () => void;
}

function SaveFooter({ saved, canSave, onSave }: { saved: boolean; canSave: boolean; onSave: () => void }) {
  return (
    <>
      {saved && <span className="text-xs text-emerald-400">Salvo com sucesso!</span>}
      <button
        type="button"
        disabled={!canSave}
        onClick={onSave}
        className="flex items-center gap-1.5 rounded-md bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white hover:bg-blue-500 disabled:cursor-not-allowed disabled:opacity-50"
      >
        <Save size={14} /> Salvar Configuração
      </button>
    </>
  );
}

function MaskedNotice({ onReveal }: { onReveal: () => void }) {
  return (
    <div className="flex items-center justify-between rounded-md border border-amber-500/30 bg-amber-500/10 px-3 py-1.5 text-[11px] text-amber-200">
      <span>Os valores de env estão ocultos. Revele-os para editar.</span>
      <button
        type="button"
        onClick={onReveal}
        className="flex items-center gap-1 rounded px-2 py-0.5 hover:bg-amber-500/20"
      >
        <Eye size={12} /> Revelar valores
      </button>
    </div>
  );
}

export function McpManagerModal({ folder, onClose }: McpManagerModalProps) {
  const { content, setContent, loaded, revealed, setRevealed, saved, canSave, save } = useMcpConfig(folder);
  const masked = loaded.state === "ready" && !revealed ? maskEnvValues(content) : null;

  return (
    <Modal
      isOpen
      onClose={onClose}
      icon={<Server size={18} className="text-cyan-400" />}
      title="Gerenciador MCP Visual"
      subtitle="Edite as ferramentas MCP locais (.mcp.json). As mudanças recarregam o contexto no backend."
      closeLabel="Fechar modal MCP"
      closeText="Fechar"
      widthClass="max-w-3xl"
      bodyClass="flex min-h-0 flex-1 flex-col gap-2 px-5 py-4"
      footerClass="flex items-center justify-end gap-3"
      footer={<SaveFooter saved={saved} canSave={canSave} onSave={() => void save()} />}
    >
      {loaded.state === "failed" && (
        <p role="alert" className="rounded-md border border-rose-500/40 bg-rose-500/10 px-3 py-2 text-xs text-rose-300">
          Não foi possível ler a configuração MCP: {loaded.error}
        </p>
      )}
      {masked !== null && <MaskedNotice onReveal={() => setRevealed(true)} />}
      {revealed && maskEnvValues(content) !== null && (
        <button
          type="button"
          onClick={() => setRevealed(false)}
          className="flex items-center gap-1 self-end rounded px-2 py-0.5 text-[11px] text-slate-400 hover:bg-slate-800"
        >
          <EyeOff size={12} /> Ocultar valores
        </button>
      )}
      <textarea
        aria-label="Conteúdo JSON de configuração MCP"
        spellCheck={false}
        value={masked ?? content}
        readOnly={masked !== null || loaded.state !== "ready"}
        onChange={(event) => setContent(event.target.value)}
        className="min-h-[320px] flex-1 resize-none rounded-md border border-slate-800 bg-card p-3 font-mono text-xs text-white focus:border-cyan-500 focus:outline-none"
      />
    </Modal>
  );
}
