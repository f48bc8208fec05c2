// The project's MCP servers (.mcp.json, which the agent CLI reads), edited as raw JSON and checked by the back end.
import { Eye, EyeOff, Save, Server, X } from "lucide-react";
import { useEffect, useId, useRef, useState } from "react";
import { invoke } from "../app/bridge";
import { toast } from "../app/components";
import { focusableIn, trapTab } from "../app/focusTrap";
import { DEFAULT_MCP_CONFIG, isMissingFile, maskEnvValues } from "./mcpConfig";

export interface McpManagerModalProps {
  /** The current folder, or "." when none is open. */
  folder: string;
  onClose: () => void;
}

type Loaded = { state: "loading" } | { state: "ready" } | { state: "failed"; error: string };

export function McpManagerModal({ folder, onClose }: McpManagerModalProps) {
  const titleId = useId();
  const dialogRef = useRef<HTMLDivElement>(null);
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

  useEffect(() => {
    const dialog = dialogRef.current;
    if (dialog) focusableIn(dialog)[0]?.focus();
    const onKeyDown = (event: KeyboardEvent) => {
      if (dialogRef.current) trapTab(event, dialogRef.current);
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);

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
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/70 p-4 backdrop-blur-sm">
      <div
        ref={dialogRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className="flex max-h-[88vh] w-full max-w-3xl flex-col overflow-hidden rounded-xl border border-slate-800 bg-[#0d1117] text-slate-200 shadow-2xl"
      >
        <header className="flex items-start gap-3 border-b border-slate-800 px-5 py-4">
          <Server size={18} className="mt-0.5 text-cyan-400" />
          <div className="min-w-0 flex-1">
            <h2 id={titleId} className="text-base font-semibold text-white">
              Gerenciador MCP Visual
            </h2>
            <p className="mt-1 text-xs text-slate-400">
              Edite as ferramentas MCP locais (.mcp.json). As mudanças recarregam o contexto no backend.
            </p>
          </div>
          <button
            type="button"
            aria-label="Fechar modal MCP"
            onClick={onClose}
            className="flex items-center gap-1 rounded-md px-2 py-1 text-xs text-slate-400 hover:bg-slate-800 hover:text-white"
          >
            <X size={14} /> Fechar
          </button>
        </header>

        <div className="flex min-h-0 flex-1 flex-col gap-2 px-5 py-4">
          {loaded.state === "failed" && (
            <p
              role="alert"
              className="rounded-md border border-rose-500/40 bg-rose-500/10 px-3 py-2 text-xs text-rose-300"
            >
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
            className="min-h-[320px] flex-1 resize-none rounded-md border border-slate-800 bg-[#161b22] p-3 font-mono text-xs text-white focus:border-cyan-500 focus:outline-none"
          />
        </div>

        <footer className="flex items-center justify-end gap-3 border-t border-slate-800 px-5 py-3">
          {saved && <span className="text-xs text-emerald-400">Salvo com sucesso!</span>}
          <button
            type="button"
            disabled={!canSave}
            onClick={() => void save()}
            className="flex items-center gap-1.5 rounded-md bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white hover:bg-blue-500 disabled:cursor-not-allowed disabled:opacity-50"
          >
            <Save size={14} /> Salvar Configuração
          </button>
        </footer>
      </div>
    </div>
  );
}
