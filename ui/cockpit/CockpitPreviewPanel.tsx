import { EyeOff, ExternalLink, RefreshCw } from "lucide-react";
import { useState, type FormEvent } from "react";
import { invoke } from "../app/bridge";
import { previewAddress, sanitizePort } from "./preview";

/** Scripts, forms, popups (which the shell hands to the desktop's browser) and its own origin; never navigating the
 * app's page away, nor freezing it with alert(). */
export const PREVIEW_SANDBOX = "allow-scripts allow-forms allow-popups allow-same-origin";

export interface CockpitPreviewPanelProps {
  previewPort: string;
  setPreviewPort: (port: string) => void;
  previewPath: string;
  setPath: (path: string) => void;
  onHide: () => void;
}

/** The live preview on the right of the cockpit's grid. */
export function CockpitPreviewPanel({
  previewPort,
  setPreviewPort,
  previewPath,
  setPath,
  onHide,
}: CockpitPreviewPanelProps) {
  const [port, setPort] = useState(previewPort);
  const [route, setRoute] = useState(previewPath);
  const [frameKey, setFrameKey] = useState(0);
  const address = previewAddress(previewPort, previewPath);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const sanitized = sanitizePort(port);
    setPort(sanitized);
    setPreviewPort(sanitized);
    setPath(route);
    setFrameKey((key) => key + 1);
  };
  const openOutside = () => {
    invoke("open_external", { url: address }).catch(() => window.open(address, "_blank"));
  };

  const iconButton = "rounded p-1 text-slate-400 transition-colors hover:bg-slate-700 hover:text-white";
  return (
    <aside className="flex h-full w-full flex-col overflow-hidden rounded-lg border border-slate-800 bg-[#0d1117]">
      <div className="flex h-8 shrink-0 items-center gap-2 border-b border-slate-800 px-2">
        <span className="h-2 w-2 animate-pulse rounded-full bg-emerald-400" />
        <span className="font-mono text-[11px] text-slate-300">localhost · preview</span>
        <div className="ml-auto flex items-center gap-0.5">
          <button
            type="button"
            className={iconButton}
            title="Recarregar Preview"
            onClick={() => setFrameKey((key) => key + 1)}
          >
            <RefreshCw size={12} />
          </button>
          <button type="button" className={iconButton} title="Abrir no Navegador" onClick={openOutside}>
            <ExternalLink size={12} />
          </button>
          <button type="button" className={iconButton} title="Ocultar Preview" onClick={onHide}>
            <EyeOff size={12} />
          </button>
        </div>
      </div>
      <form
        onSubmit={submit}
        className="flex shrink-0 items-center gap-1 border-b border-slate-800 px-2 py-1.5 font-mono text-[11px]"
      >
        <span className="text-slate-500">http://localhost:</span>
        <input
          value={port}
          onChange={(event) => setPort(event.target.value)}
          placeholder="5173"
          aria-label="Porta"
          className="h-6 w-14 rounded border border-slate-700 bg-[#161b22] px-1 text-white outline-none focus:border-cyan-500"
        />
        <input
          value={route}
          onChange={(event) => setRoute(event.target.value)}
          placeholder="/rota"
          aria-label="Rota"
          className="h-6 min-w-0 flex-1 rounded border border-slate-700 bg-[#161b22] px-1 text-white outline-none focus:border-cyan-500"
        />
        <button
          type="submit"
          className="h-6 rounded bg-cyan-600 px-2 text-[11px] font-medium text-white hover:bg-cyan-500"
        >
          Ir
        </button>
      </form>
      <iframe
        key={frameKey}
        title="App Live Preview"
        src={address}
        sandbox={PREVIEW_SANDBOX}
        className="min-h-0 w-full flex-1 border-0 bg-white"
      />
    </aside>
  );
}
