// The Preview tab: the project's page, live, in a frame, with the server's state, port, route and device width.

import { ChevronDown, Monitor, Play, RefreshCw, Smartphone, Square, Tablet } from "lucide-react";
import type { ReactNode } from "react";
import { type DevServer, startsDevScript } from "./useDevServer";
import { PREVIEW_FRAME_SANDBOX, previewBrowserAddress, previewFrameAddress } from "./previewAddress";

export type PreviewDevice = "desktop" | "tablet" | "mobile";

export interface PreviewViewProps extends Pick<
  DevServer,
  "serverInfo" | "isServerActive" | "isStartingServer" | "startServer" | "stopServer"
> {
  previewPort: string;
  setPreviewPort: (port: string) => void;
  previewPath: string;
  setPreviewPath: (path: string) => void;
  /** The frame is built again whenever this changes. */
  previewReloadKey: number;
  reloadPreview: () => void;
  previewDevice: PreviewDevice;
  setPreviewDevice: (device: PreviewDevice) => void;
}

const PORTS = [
  ["5173", "5173 (Vite)"],
  ["3000", "3000 (Next/Node)"],
  ["8080", "8080 (Web/API)"],
  ["4173", "4173 (Vite Preview)"],
] as const;

const DEVICES: { device: PreviewDevice; label: string; title: string; icon: ReactNode; width: string }[] = [
  { device: "desktop", label: "Desktop", title: "Desktop (100%)", icon: <Monitor size={14} />, width: "100%" },
  { device: "tablet", label: "Tablet", title: "Tablet (768px)", icon: <Tablet size={14} />, width: "768px" },
  { device: "mobile", label: "Mobile", title: "Mobile (375px)", icon: <Smartphone size={14} />, width: "375px" },
];

export function PreviewView({
  serverInfo,
  isServerActive,
  isStartingServer,
  startServer,
  stopServer,
  previewPort,
  setPreviewPort,
  previewPath,
  setPreviewPath,
  previewReloadKey,
  reloadPreview,
  previewDevice,
  setPreviewDevice,
}: PreviewViewProps) {
  const projectType = serverInfo?.project_type;
  // Opening the tab starts only the static server; the project's own code runs on the user's click alone.
  const waitsForStart = !isServerActive && !isStartingServer && serverInfo !== null && startsDevScript(serverInfo);
  const frameWidth = DEVICES.find(({ device }) => device === previewDevice)?.width ?? "100%";
  // A port the server chose itself (5174, say) is shown too, not silently replaced by the first option.
  const ports = PORTS.some(([value]) => value === previewPort)
    ? PORTS
    : [...PORTS, [previewPort, previewPort] as const];

  return (
    <div className="flex h-full min-h-0 flex-col bg-pane">
      {/* The bar fits its controls to its width, their words giving way first; narrower still, it takes a second row. */}
      <div
        className="flex min-h-10 shrink-0 flex-wrap items-center gap-x-2 gap-y-1 whitespace-nowrap border-b border-slate-800 bg-bar px-3 py-1 text-xs text-slate-300 [container-type:inline-size]"
        data-testid="preview-bar"
      >
        <div
          data-testid="devserver-status-badge"
          className="flex min-w-0 items-center gap-2 rounded-md border border-slate-800 bg-card px-2 py-1"
          title={
            isServerActive
              ? `Servidor Ativo (${previewPort}${projectType ? ` · ${projectType}` : ""})`
              : "Servidor Inativo"
          }
        >
          <span
            className={`h-2 w-2 shrink-0 rounded-full ${isServerActive ? "animate-pulse bg-emerald-400" : "bg-slate-500"}`}
          />
          <span className={`sr-only bar-xl:not-sr-only ${isServerActive ? "text-emerald-300" : "text-slate-400"}`}>
            {isServerActive
              ? `Servidor Ativo (${previewPort}${projectType ? ` · ${projectType}` : ""})`
              : "Servidor Inativo"}
          </span>
        </div>
        {isServerActive ? (
          <button
            type="button"
            title="Parar servidor de preview"
            data-testid="devserver-stop-btn"
            onClick={() => void stopServer()}
            className="flex items-center gap-1 rounded-md border border-rose-500/40 bg-rose-600/20 px-2 py-1 text-rose-300 transition-colors hover:bg-rose-600/30"
          >
            <Square size={12} /> Parar
          </button>
        ) : (
          <button
            type="button"
            title="Iniciar servidor de preview local"
            data-testid="devserver-start-btn"
            disabled={isStartingServer}
            onClick={() => void startServer()}
            className="flex items-center gap-1 rounded-md border border-emerald-500/40 bg-emerald-600/20 px-2 py-1 text-emerald-300 transition-colors hover:bg-emerald-600/30 disabled:cursor-wait disabled:opacity-60"
          >
            <Play size={12} /> {isStartingServer ? "Iniciando..." : "Iniciar"}
          </button>
        )}

        <label className="relative flex items-center gap-1.5 text-slate-400">
          <span className="hidden bar-3xl:inline">Porta:</span>
          <select
            value={previewPort}
            onChange={(event) => {
              setPreviewPort(event.target.value);
              reloadPreview();
            }}
            aria-label="Porta"
            title="Porta"
            className="max-w-[8.5rem] appearance-none truncate rounded-md border border-slate-700 bg-card py-1 pl-2 pr-6 font-mono text-white focus:border-cyan-500 focus:outline-none"
          >
            {ports.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
          <ChevronDown size={12} className="pointer-events-none absolute right-1.5 text-slate-400" />
        </label>

        <label className="flex min-w-[5rem] flex-1 items-center gap-1.5 text-slate-400">
          <span className="hidden bar-3xl:inline">URL:</span>
          <input
            value={previewPath}
            placeholder="/"
            aria-label="URL"
            onChange={(event) => setPreviewPath(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Enter") reloadPreview();
            }}
            className="w-full min-w-0 rounded-md border border-slate-700 bg-card px-2 py-1 font-mono text-white focus:border-cyan-500 focus:outline-none"
          />
        </label>

        <div className="flex items-center gap-1">
          {DEVICES.map(({ device, label, title, icon }) => (
            <button
              key={device}
              type="button"
              title={title}
              aria-label={label}
              aria-pressed={previewDevice === device}
              onClick={() => setPreviewDevice(device)}
              className={`flex items-center gap-1 rounded-md px-2 py-1 transition-colors ${
                previewDevice === device
                  ? "bg-blue-600 text-white"
                  : "text-slate-400 hover:bg-slate-800 hover:text-white"
              }`}
            >
              {icon}
              <span className="hidden bar-2xl:inline">{label}</span>
            </button>
          ))}
        </div>

        <button
          type="button"
          title="Recarregar tela"
          aria-label="Recarregar"
          onClick={reloadPreview}
          className="flex items-center gap-1 rounded-md px-2 py-1 text-slate-300 transition-colors hover:bg-slate-800 hover:text-white"
        >
          <RefreshCw size={13} /> <span className="hidden bar-2xl:inline">Recarregar</span>
        </button>
        <a
          href={previewBrowserAddress(previewPort, previewPath)}
          target="_blank"
          rel="noreferrer"
          title="Abrir no navegador"
          aria-label="Navegador"
          className="flex items-center gap-1 rounded-md px-2 py-1 text-cyan-400 transition-colors hover:bg-slate-800 hover:text-cyan-300"
        >
          <span className="hidden bar-3xl:inline">Navegador</span> ↗
        </a>
      </div>

      {waitsForStart && (
        <p
          data-testid="preview-dev-script-hint"
          className="shrink-0 border-b border-amber-500/30 bg-amber-500/10 px-4 py-2 text-xs text-amber-200"
        >
          O script dev deste projeto (npm run dev) só é executado quando você pressiona "Iniciar".
        </p>
      )}
      <div className="flex min-h-0 flex-1 justify-center overflow-auto bg-pane p-4">
        <div
          className="h-full max-w-full overflow-hidden rounded-lg bg-white shadow-2xl transition-[width] duration-300"
          style={{ width: frameWidth }}
        >
          {/* Built again, too, when the server comes up: a frame that loaded before it shows only an error page. */}
          <iframe
            key={`${previewReloadKey}-${isServerActive}`}
            title="Live App Preview"
            src={previewFrameAddress(previewPort, previewPath)}
            sandbox={PREVIEW_FRAME_SANDBOX}
            className="h-full w-full border-0"
          />
        </div>
      </div>
    </div>
  );
}
