import { EyeOff, ExternalLink, Play, RefreshCw, Unplug } from "lucide-react";
import { useEffect, useState, type FormEvent } from "react";
import { invoke } from "../app/bridge";
import { previewAddress, sanitizePort } from "./preview";

/** While nothing answers on the port, it is asked again this often. */
export const PROBE_INTERVAL_MS = 2000;

/** What the panel uses of the folder's preview server. */
export interface PreviewServer {
  isServerActive: boolean;
  isStartingServer: boolean;
  startServer: () => Promise<void>;
}

/** Scripts, forms, popups (which the shell hands to the desktop's browser) and its own origin; never navigating the
 * app's page away, nor freezing it with alert(). */
export const PREVIEW_SANDBOX = "allow-scripts allow-forms allow-popups allow-same-origin";

export interface CockpitPreviewPanelProps {
  previewPort: string;
  setPreviewPort: (port: string) => void;
  previewPath: string;
  setPath: (path: string) => void;
  onHide: () => void;
  server?: PreviewServer;
  /** Only a panel on screen asks whether anything answers. */
  active?: boolean;
}

/**
 * Whether anything answers on the port: asked when the address, the server or a reload changes, and again every two
 * seconds while nothing does. Null until the first answer; true when the back end cannot tell.
 */
function useAnswering(port: string, active: boolean, reload: number, serverActive: boolean): boolean | null {
  const [answering, setAnswering] = useState<boolean | null>(null);
  useEffect(() => {
    if (!active) return;
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const probe = () =>
      invoke("probe_preview_port", { port: Number(port) }).then(
        (answers) => {
          if (!live) return;
          setAnswering(answers === true);
          if (answers !== true) timer = setTimeout(probe, PROBE_INTERVAL_MS);
        },
        () => live && setAnswering(true),
      );
    void probe();
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [port, active, reload, serverActive]);
  return answering;
}

/** The live preview on the right of the cockpit's grid. */
export function CockpitPreviewPanel({
  previewPort,
  setPreviewPort,
  previewPath,
  setPath,
  onHide,
  server,
  active = true,
}: CockpitPreviewPanelProps) {
  const [port, setPort] = useState(previewPort);
  const [route, setRoute] = useState(previewPath);
  const [frameKey, setFrameKey] = useState(0);
  const address = previewAddress(previewPort, previewPath);
  const answering = useAnswering(sanitizePort(previewPort), active, frameKey, server?.isServerActive ?? false);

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

  const iconButton = "shrink-0 rounded p-1 text-slate-400 transition-colors hover:bg-slate-700 hover:text-white";
  return (
    <aside className="flex h-full w-full flex-col overflow-hidden rounded-lg border border-slate-800 bg-bar focus-within:border-cyan-700">
      <div
        className="flex h-8 shrink-0 items-center gap-2 border-b border-slate-800 px-2"
        data-testid="cockpit-preview-header"
      >
        <span className="h-2 w-2 shrink-0 animate-pulse rounded-full bg-emerald-400" />
        <span className="min-w-0 truncate font-mono text-[11px] text-slate-300">localhost · preview</span>
        <div className="ml-auto flex shrink-0 items-center gap-0.5">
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
        <span className="min-w-0 shrink truncate text-slate-500" title="http://localhost:">
          http://localhost:
        </span>
        <input
          value={port}
          onChange={(event) => setPort(event.target.value)}
          placeholder="5173"
          aria-label="Porta"
          className="h-6 w-14 shrink-0 rounded border border-slate-700 bg-card px-1 text-white outline-none focus:border-cyan-500"
        />
        <input
          value={route}
          onChange={(event) => setRoute(event.target.value)}
          placeholder="/rota"
          aria-label="Rota"
          className="h-6 min-w-[3rem] flex-1 rounded border border-slate-700 bg-card px-1 text-white outline-none focus:border-cyan-500"
        />
        <button
          type="submit"
          className="h-6 shrink-0 rounded bg-cyan-600 px-2 text-[11px] font-medium text-white hover:bg-cyan-500"
        >
          Ir
        </button>
      </form>
      {answering === true ? (
        <iframe
          key={frameKey}
          title="App Live Preview"
          src={address}
          sandbox={PREVIEW_SANDBOX}
          className="min-h-0 w-full flex-1 border-0 bg-white"
        />
      ) : (
        <NothingAnswering port={sanitizePort(previewPort)} probing={answering === null} server={server} />
      )}
    </aside>
  );
}

/** In place of a white frame while nothing serves the port: what is missing, and the button that starts it. */
function NothingAnswering({ port, probing, server }: { port: string; probing: boolean; server?: PreviewServer }) {
  if (probing) return <div className="min-h-0 flex-1" />;
  return (
    <div
      className="flex min-h-0 flex-1 flex-col items-center justify-center gap-3 p-4 text-center"
      data-testid="cockpit-preview-idle"
    >
      <Unplug size={24} className="text-slate-600" />
      <p className="text-xs text-slate-400">Nada respondendo em localhost:{port}</p>
      {server && (
        <button
          type="button"
          title="Iniciar servidor de preview local"
          disabled={server.isStartingServer}
          onClick={() => void server.startServer()}
          className="inline-flex items-center gap-1 rounded-md border border-emerald-500/40 bg-emerald-600/20 px-3 py-1 text-xs text-emerald-300 transition-colors hover:bg-emerald-600/30 disabled:cursor-wait disabled:opacity-60"
        >
          <Play size={12} /> {server.isStartingServer ? "Iniciando..." : "Iniciar"}
        </button>
      )}
    </div>
  );
}
