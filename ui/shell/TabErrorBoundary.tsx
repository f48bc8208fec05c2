import { CircleAlert, RotateCcw } from "lucide-react";
import { Component, type ErrorInfo, type ReactNode } from "react";

interface Props {
  /** The view's name, as its tab shows it. */
  label: string;
  children: ReactNode;
  /** Leaves the failed view for the cockpit. */
  onBack?: () => void;
}

interface State {
  error: unknown;
}

/** Keeps a view that fails to render (or to load) to its own pane: the other tabs go on working. */
export class TabErrorBoundary extends Component<Props, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error ?? new Error("unknown") };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error(`The view ${this.props.label} failed:`, error, info.componentStack);
  }

  render() {
    if (this.state.error === null) return this.props.children;
    const message = this.state.error instanceof Error ? this.state.error.message : String(this.state.error);
    return (
      <div className="flex h-full w-full items-center justify-center bg-pane p-6" role="alert">
        <div className="flex w-full max-w-md flex-col items-center gap-3 rounded-xl border border-rose-900/60 bg-bar p-6 text-center">
          <CircleAlert size={26} className="text-rose-400" />
          <h2 className="text-base font-semibold text-white">Falha ao exibir {this.props.label}</h2>
          <pre className="max-h-28 w-full overflow-auto whitespace-pre-wrap break-words rounded-md border border-slate-800 bg-black/40 p-2 text-left font-mono text-[11px] text-rose-300">
            {message}
          </pre>
          <div className="flex gap-2">
            <button
              type="button"
              onClick={() => this.setState({ error: null })}
              className="inline-flex h-8 items-center gap-1.5 rounded-md bg-rose-600 px-3 text-xs font-medium text-white hover:bg-rose-500"
            >
              <RotateCcw size={13} />
              Tentar novamente
            </button>
            {this.props.onBack && (
              <button
                type="button"
                onClick={() => {
                  this.setState({ error: null });
                  this.props.onBack?.();
                }}
                className="h-8 rounded-md border border-slate-700 bg-card px-3 text-xs text-slate-200 hover:bg-slate-700"
              >
                Voltar ao Cockpit
              </button>
            )}
          </div>
        </div>
      </div>
    );
  }
}
