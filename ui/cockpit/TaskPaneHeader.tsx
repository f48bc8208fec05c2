// The header of a task's pane. It lays itself out by its own width: a wide pane shows every label; a narrower one
// icons with tooltips; the narrowest puts the view switch, auto-scroll and the filter into a menu, so that pause,
// abort, maximise and close always fit.

import {
  Ellipsis,
  ListChecks,
  Maximize2,
  Minimize2,
  Pause,
  Play,
  Search,
  Square,
  SquareTerminal,
  X,
} from "lucide-react";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { REGION_KEY_HINT } from "../app/regions";

export type ViewMode = "friendly" | "raw";

export function formatTokens(tokens: number): string {
  return tokens >= 1000 ? `${(tokens / 1000).toFixed(1)}k` : String(Math.trunc(tokens));
}

export interface TaskPaneHeaderProps {
  id: string;
  role: string;
  /** Amber and pulsing while working, green when done, red otherwise. */
  dot: string;
  working: boolean;
  isPaused: boolean;
  isMaximized: boolean;
  viewMode: ViewMode;
  chooseView: (mode: ViewMode) => void;
  autoScroll: boolean;
  toggleAutoScroll: () => void;
  openFilter: () => void;
  tokens: number;
  cost: number;
  onTogglePause?: () => void;
  onAbort?: () => void;
  onToggleMaximize?: () => void;
  onClose?: () => void;
}

/** A narrow header's buttons have less padding. */
const iconButton =
  "shrink-0 rounded p-0.5 text-slate-400 transition-colors hover:bg-slate-700 hover:text-white bar-xs:p-1";

/** The view switch, auto-scroll and the filter, inline in the header. */
function Tools({ viewMode, chooseView, autoScroll, toggleAutoScroll, openFilter, id }: TaskPaneHeaderProps) {
  const viewButton = (mode: ViewMode) =>
    `inline-flex items-center gap-1 rounded px-1 py-0.5 text-[10px] bar-lg:px-1.5 ${
      viewMode === mode ? "bg-slate-700 text-white" : "text-slate-400 hover:text-white"
    }`;
  return (
    <div className="hidden shrink-0 items-center gap-1 bar-xs:flex">
      <div className="flex rounded border border-slate-700 bg-card">
        <button
          type="button"
          className={viewButton("friendly")}
          title="Modo Amigável (Atividades)"
          aria-label="Atividades"
          aria-pressed={viewMode === "friendly"}
          data-testid={`btn-view-friendly-${id}`}
          onClick={() => chooseView("friendly")}
        >
          <ListChecks size={11} className="bar-lg:hidden" />
          <span className="hidden bar-lg:inline">Atividades</span>
        </button>
        <button
          type="button"
          className={viewButton("raw")}
          title="Modo Terminal (xterm)"
          aria-label="Terminal"
          aria-pressed={viewMode === "raw"}
          data-testid={`btn-view-raw-${id}`}
          onClick={() => chooseView("raw")}
        >
          <SquareTerminal size={11} className="bar-lg:hidden" />
          <span className="hidden bar-lg:inline">Terminal</span>
        </button>
      </div>
      {viewMode === "friendly" && (
        <>
          <button
            type="button"
            className="shrink-0 whitespace-nowrap rounded px-1 text-[10px] text-slate-400 hover:text-white"
            title={autoScroll ? "Rolagem automática ativada" : "Rolagem pausada"}
            onClick={toggleAutoScroll}
          >
            {autoScroll ? "⇣" : "⏸"}
            <span className="hidden bar-lg:inline">{autoScroll ? " Scroll ON" : " Scroll OFF"}</span>
          </button>
          <button type="button" className={iconButton} title="Filtrar atividades do agente" onClick={openFilter}>
            <Search size={11} />
          </button>
        </>
      )}
    </div>
  );
}

function MenuItem({ children, onClick, checked }: { children: ReactNode; onClick: () => void; checked?: boolean }) {
  return (
    <button
      type="button"
      role={checked === undefined ? "menuitem" : "menuitemradio"}
      aria-checked={checked}
      onClick={onClick}
      className={`flex w-full items-center gap-2 whitespace-nowrap rounded px-2 py-1 text-left text-[11px] hover:bg-slate-700 ${
        checked ? "text-white" : "text-slate-300"
      }`}
    >
      {children}
    </button>
  );
}

/** The same tools in a menu, for a header too narrow to hold them. */
function ToolsMenu(props: TaskPaneHeaderProps) {
  const { viewMode, chooseView, autoScroll, toggleAutoScroll, openFilter, tokens, cost } = props;
  const [open, setOpen] = useState(false);
  const menu = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    menu.current?.querySelector<HTMLElement>("[role^=menuitem]")?.focus();
    const away = (event: PointerEvent) => {
      if (!menu.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", away);
    return () => document.removeEventListener("pointerdown", away);
  }, [open]);
  const pick = (action: () => void) => () => {
    setOpen(false);
    action();
  };
  return (
    <div
      ref={menu}
      className="relative shrink-0 bar-xs:hidden"
      onKeyDown={(event) => {
        if (event.key === "Escape" && open) {
          event.stopPropagation();
          setOpen(false);
        }
      }}
    >
      <button
        type="button"
        className={iconButton}
        title="Mais opções do painel"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((shown) => !shown)}
      >
        <Ellipsis size={12} />
      </button>
      {open && (
        <div
          role="menu"
          className="absolute right-0 top-full z-20 mt-1 min-w-[9rem] rounded-md border border-slate-700 bg-card p-1 shadow-xl"
        >
          <MenuItem checked={viewMode === "friendly"} onClick={pick(() => chooseView("friendly"))}>
            <ListChecks size={12} /> Atividades
          </MenuItem>
          <MenuItem checked={viewMode === "raw"} onClick={pick(() => chooseView("raw"))}>
            <SquareTerminal size={12} /> Terminal
          </MenuItem>
          {viewMode === "friendly" && (
            <>
              <MenuItem onClick={pick(toggleAutoScroll)}>{autoScroll ? "⇣ Scroll ON" : "⏸ Scroll OFF"}</MenuItem>
              <MenuItem onClick={pick(openFilter)}>
                <Search size={12} /> Filtrar atividades
              </MenuItem>
            </>
          )}
          {tokens > 0 && <TokenCount tokens={tokens} cost={cost} className="block px-2 py-1" />}
        </div>
      )}
    </div>
  );
}

function TokenCount({ tokens, cost, className }: { tokens: number; cost: number; className: string }) {
  const full = `${formatTokens(tokens)} tokens${cost > 0 ? ` · $${cost.toFixed(3)}` : ""}`;
  return (
    <span className={`whitespace-nowrap font-mono text-[10px] text-slate-400 ${className}`} title={full}>
      {full}
    </span>
  );
}

export function TaskPaneHeader(props: TaskPaneHeaderProps) {
  const { id, role, dot, working, isPaused, isMaximized, tokens, cost } = props;
  const { onTogglePause, onAbort, onToggleMaximize, onClose } = props;
  const shortId = id.slice(0, 8);
  return (
    <div
      className="relative flex h-8 shrink-0 items-center gap-1 border-b border-slate-800 bg-bar px-2 [container-type:inline-size]"
      title={`${role} (pane-${shortId})\n${REGION_KEY_HINT}`}
      data-testid="pane-header"
    >
      <span className={`h-2 w-2 shrink-0 rounded-full ${dot}`} />
      <span className="min-w-[2.5rem] flex-1 truncate whitespace-nowrap text-[11px] font-bold text-slate-200">
        {role}
      </span>
      <span className="hidden shrink-0 whitespace-nowrap font-mono text-[10px] text-slate-500 bar-xl:inline">
        pane-{shortId}
      </span>
      {isPaused && (
        <span className="hidden shrink-0 rounded bg-amber-500/15 px-1.5 text-[9px] text-amber-400 bar-xs:inline">
          Pausado
        </span>
      )}
      <Tools {...props} />
      <ToolsMenu {...props} />
      {tokens > 0 && (
        <span
          className="hidden shrink-0 whitespace-nowrap font-mono text-[10px] text-slate-400 bar-sm:inline bar-lg:hidden"
          title={`${formatTokens(tokens)} tokens${cost > 0 ? ` · $${cost.toFixed(3)}` : ""}`}
        >
          {formatTokens(tokens)}
        </span>
      )}
      {tokens > 0 && <TokenCount tokens={tokens} cost={cost} className="hidden bar-lg:inline" />}
      {working && onTogglePause && (
        <button
          type="button"
          className={iconButton}
          title={isPaused ? "Retomar Tarefa" : "Pausar Tarefa"}
          data-testid={`pause-agent-btn-${id}`}
          onClick={onTogglePause}
        >
          {isPaused ? <Play size={12} /> : <Pause size={12} />}
        </button>
      )}
      {working && onAbort && (
        <button type="button" className={iconButton} title="Abortar Tarefa" onClick={onAbort}>
          <Square size={12} />
        </button>
      )}
      <button
        type="button"
        className={iconButton}
        title={isMaximized ? "Restaurar" : "Maximizar"}
        onClick={onToggleMaximize}
      >
        {isMaximized ? <Minimize2 size={12} /> : <Maximize2 size={12} />}
      </button>
      {!working && onClose && (
        <button
          type="button"
          className={iconButton}
          title="Fechar Janela do Agente"
          data-testid={`close-agent-btn-${id}`}
          onClick={onClose}
        >
          <X size={12} />
        </button>
      )}
    </div>
  );
}
