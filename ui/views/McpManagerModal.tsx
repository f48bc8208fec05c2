// The project's MCP servers (.mcp.json, which the agent CLI reads), edited as raw JSON and checked by the back end.
import { Eye, EyeOff, Save, Server } from "lucide-react";
import { useEffect, useState } from "react";
import { invoke } from "../app/bridge";
import { Modal, toast } from "../app/components";
import { DEFAULT_MCP_CONFIG, isMissingFile, maskEnvValues } from "./mcpConfig";

export interface McpManagerModalProps {
  /** The current folder, or "." when none is open. */
  folder: string;
  onClose: () => void;
}

type Loaded = { state: "loading" } | { state: "ready" } | { state: "failed"; error: string };

export function McpManagerModal({ folder, onClose }: McpManagerModalProps) {
  const [content, setContent] = useState("");
  const [loaded, setLoaded] = useState<Loaded>({ state: "loading" });
  const [revealed, setRevealed] = useState(false);
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState(false);

  useEffect(() => {
    let live = true;
    setLoaded({ state: "loading" });
    setRevealed(false);
    invoke("read_mcp_config", { folder })
      .then((text) => {
        if (!live) return;
        setContent(typeof text === "string" ? text : DEFAULT_MCP_CONFIG);
        setLoaded({ state: "ready" });
      })
      .catch((error) => {
        if (!live) return;
        if (isMissingFile(error)) {
          setContent(DEFAULT_MCP_CONFIG);
          setLoaded({ state: "ready" });
        } else {
          // Saving now would replace the user's configuration with whatever the box holds.
          setContent("");
          setLoaded({ state: "failed", error: String(error) });
        }
      });
    return () => {
      live = false;
    };
  }, [folder]);

  useEffect(() => {
    if (!saved) return;
    const timer = window.setTimeout(() => setSaved(false), 2000);
    return () => window.clearTimeout(timer);
  }, [saved]);

  const validFolder = folder.trim() !== "" && folder.trim() !== ".";
  const masked = loaded.state === "ready" && !revealed ? maskEnvValues(content) : null;
  const canSave = validFolder && loaded.state === "ready" && !saving;

  const save = async () => {
    if (!validFolder) {
      toast.error("Selecione um projeto válido para salvar a configuração MCP.");
      return;
    }
    if (loaded.state !== "ready") return;
    // Each save replaces what the last one said: a failure never stands beside an earlier success.
    setSaved(false);
    setSaving(true);
    try {
      // The real text, never the masked view of it.
      await invoke("write_mcp_config", { folder, config: content });
      setSaved(true);
    } catch (error) {
      toast(String(error));
    } finally {
      setSaving(false);
    }
  };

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
      footer={
        <>
          {saved && <span className="text-xs text-emerald-400">Salvo com sucesso!</span>}
          <button
            type="button"
            disabled={!canSave}
            onClick={() => void save()}
            className="flex items-center gap-1.5 rounded-md bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white hover:bg-blue-500 disabled:cursor-not-allowed disabled:opacity-50"
          >
            <Save size={14} /> Salvar Configuração
          </button>
        </>
      }
    >
      {loaded.state === "failed" && (
        <p role="alert" className="rounded-md border border-rose-500/40 bg-rose-500/10 px-3 py-2 text-xs text-rose-300">
          Não foi possível ler a configuração MCP: {loaded.error}
        </p>
      )}
      {masked !== null && (
        <div className="flex items-center justify-between rounded-md border border-amber-500/30 bg-amber-500/10 px-3 py-1.5 text-[11px] text-amber-200">
          <span>Os valores de env estão ocultos. Revele-os para editar.</span>
          <button
            type="button"
            onClick={() => setRevealed(true)}
            className="flex items-center gap-1 rounded px-2 py-0.5 hover:bg-amber-500/20"
          >
            <Eye size={12} /> Revelar valores
          </button>
        </div>
      )}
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
