import { CircleAlert, RotateCcw } from "lucide-react";
import { Component, type ErrorInfo, type ReactNode } from "react";
import { reloadPage } from "../app/bridge";
import { STORAGE_KEYS, writeKey } from "../app/storage";

interface State {
  error: unknown;
  failed: boolean;
}

function messageOf(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === "object" && error !== null && "message" in error && typeof error.message === "string") {
    return error.message;
  }
  return String(error);
}

/** Replaces the whole window with an explanation when rendering fails; only a reload leaves it. */
export class AppErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: null, failed: false };

  static getDerivedStateFromError(error: unknown): State {
    return { error, failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error("Uncaught exception in Velmora:", error, info.componentStack);
  }

  render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="flex h-full w-full items-center justify-center bg-pane p-6">
        <div
          role="alert"
          className="flex w-full max-w-md flex-col items-center gap-4 rounded-xl border border-rose-900/60 bg-bar p-8 text-center shadow-2xl"
        >
          <div className="flex h-14 w-14 items-center justify-center rounded-full bg-rose-500/15 text-rose-400">
            <CircleAlert size={30} />
          </div>
          <h1 className="text-lg font-semibold text-white">Erro Crítico Inesperado</h1>
          <p className="text-sm text-slate-400">
            Ocorreu uma falha não tratada no Velmora KRO. Você pode recarregar a aplicação para restaurar o estado.
          </p>
          <pre className="max-h-32 w-full overflow-auto whitespace-pre-wrap break-words rounded-md border border-slate-800 bg-black/40 p-3 text-left font-mono text-[11px] text-rose-300">
            {messageOf(this.state.error)}
          </pre>
          <button
            type="button"
            onClick={() => {
              // A view that fails at every start must not be the one the reload opens again.
              writeKey(STORAGE_KEYS.activeTab, "cockpit");
              // The shell refuses a reload that the page starts itself, as a preview frame could start one.
              void reloadPage().catch(console.error);
            }}
            className="inline-flex items-center gap-2 rounded-md bg-rose-600 px-4 py-2 text-sm font-medium text-white transition-colors hover:bg-rose-500"
          >
            <RotateCcw size={15} />
            Recarregar Aplicação
          </button>
        </div>
      </div>
    );
  }
}
