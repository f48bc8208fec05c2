// The Preview tab's bar: the server's state and start/stop, port, route, device width, reload and the browser link.
import { ChevronDown, Monitor, Play, RefreshCw, Smartphone, Square, Tablet } from "lucide-react";
import type { ReactNode } from "react";
import { previewBrowserAddress } from "./previewAddress";
import type { DevServer } from "./useDevServer";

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

export const DEVICES: { device: PreviewDevice; label: string; title: string; icon: ReactNode; width: string }[] = [
  { device: "desktop", label: "Desktop", title: "Desktop (100%)", icon: <Monitor size={14} />, width: "100%" },
  { device: "tablet", label: "Tablet", title: "Tablet (768px)", icon: <Tablet size={14} />, width: "768px" },
  { device: "mobile", label: "Mobile", title: "Mobile (375px)", icon: <Smartphone size={14} />, width: "375px" },
];

type ServerProps = Pick<
  PreviewViewProps,
  "serverInfo" | "isServerActive" | "isStartingServer" | "startServer" | "stopServer" | "previewPort"
>;

function ServerBadge({ serverInfo, isServerActive, previewPort }: ServerProps) {
  const projectType = serverInfo?.project_type;
  const text = isServerActive
    ? `Servidor Ativo (${previewPort}${projectType ? ` · ${projectType}` : ""})`
    : "Servidor Inativo";
  return (
    <div
      data-testid="devserver-status-badge"
      className="flex min-w-0 items-center gap-2 rounded-md border border-slate-800 bg-card px-2 py-1"
      title={text}
    >
      <span
        className={`h-2 w-2 shrink-0 rounded-full ${isServerActive ? "animate-pulse bg-emerald-400" : "bg-slate-500"}`}
      />
      <span className={`sr-only bar-xl:not-sr-only ${isServerActive ? "text-emerald-300" : "text-slate-400"}`}>
        {text}
      </span>
    </div>
  );
}

function ServerButton({ isServerActive, isStartingServer, startServer, stopServer }: ServerProps) {
  if (isServerActive) {
    return (
      <button
        type="button"
        title="Parar servidor de preview"
        data-testid="devserver-stop-btn"
        onClick={() => void stopServer()}
        className="flex items-center gap-1 rounded-md border border-rose-500/40 bg-rose-600/20 px-2 py-1 text-rose-300 transition-colors hover:bg-rose-600/30"
      >
        <Square size={12} /> Parar
      </button>
    );
  }
  return (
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
  );
}

function PortSelect({ previewPort, setPreviewPort, reloadPreview }: PreviewViewProps) {
  // A port the server chose itself (5174, say) is shown too, not silently replaced by the first option.
  const ports = PORTS.some(([value]) => value === previewPort)
    ? PORTS
    : [...PORTS, [previewPort, previewPort] as const];
  return (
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
  );
}

function PathInput({ previewPath, setPreviewPath, reloadPreview }: PreviewViewProps) {
  return (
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
  );
}

function DeviceButtons({ previewDevice, setPreviewDevice }: PreviewViewProps) {
  return (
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
            previewDevice === device ? "bg-blue-600 text-white" : "text-slate-400 hover:bg-slate-800 hover:text-white"
          }`}
        >
          {icon}
          <span className="hidden bar-2xl:inline">{label}</span>
        </button>
      ))}
    </div>
  );
}

export function PreviewBar(props: PreviewViewProps) {
  // The bar fits its controls to its width, their words giving way first; narrower still, it takes a second row.
  return (
    <div
      className="flex min-h-10 shrink-0 flex-wrap items-center gap-x-2 gap-y-1 whitespace-nowrap border-b border-slate-800 bg-bar px-3 py-1 text-xs text-slate-300 [container-type:inline-size]"
      data-testid="preview-bar"
    >
      <ServerBadge {...props} />
      <ServerButton {...props} />
      <PortSelect {...props} />
      <PathInput {...props} />
      <DeviceButtons {...props} />
      <button
        type="button"
        title="Recarregar tela"
        aria-label="Recarregar"
        onClick={props.reloadPreview}
        className="flex items-center gap-1 rounded-md px-2 py-1 text-slate-300 transition-colors hover:bg-slate-800 hover:text-white"
      >
        <RefreshCw size={13} /> <span className="hidden bar-2xl:inline">Recarregar</span>
      </button>
      <a
        href={previewBrowserAddress(props.previewPort, props.previewPath)}
        target="_blank"
        rel="noreferrer"
        title="Abrir no navegador"
        aria-label="Navegador"
        className="flex items-center gap-1 rounded-md px-2 py-1 text-cyan-400 transition-colors hover:bg-slate-800 hover:text-cyan-300"
      >
        <span className="hidden bar-3xl:inline">Navegador</span> ↗
      </a>
    </div>
  );
}
