// The frame of a cockpit pane and the small parts of its header: the state badge and the buttons.

import { Maximize2, Minimize2 } from "lucide-react";
import type { ReactNode } from "react";
import { REGION, REGION_KEY_HINT } from "../app/regions";

/** In a pane's header, a narrow pane's buttons have less padding. */
export const iconButton =
  "shrink-0 rounded p-0.5 text-slate-400 transition-colors hover:bg-slate-700 hover:text-white disabled:opacity-40 bar-xs:p-1";

export function PaneFrame({
  agentId,
  hidden,
  header,
  headerTitle,
  region,
  children,
  testId,
}: {
  agentId?: string;
  hidden: boolean;
  header: ReactNode;
  /** The header's tooltip, which also names the way out of the terminal. */
  headerTitle: string;
  region: string;
  children: ReactNode;
  testId?: string;
}) {
  return (
    <div
      data-agent-id={agentId}
      data-testid={testId}
      {...{ [REGION]: region }}
      className={`flex min-h-[240px] flex-col overflow-hidden rounded-lg border border-slate-800 bg-pane focus-within:border-cyan-700 md:min-h-0 ${
        hidden ? "hidden" : ""
      } `}
    >
      <div
        className="flex h-8 shrink-0 items-center gap-1.5 border-b border-slate-800 bg-bar px-2 [container-type:inline-size]"
        title={`${headerTitle}\n${REGION_KEY_HINT}`}
        data-testid="pane-header"
      >
        {header}
      </div>
      <div className="relative min-h-0 flex-1">{children}</div>
    </div>
  );
}

/** A pane's state; a narrow header leaves it to the dot and the tooltip. */
export function Badge({ children, tone }: { children: ReactNode; tone: "amber" | "slate" | "cyan" | "emerald" }) {
  const tones = {
    amber: "bg-amber-500/15 text-amber-400",
    slate: "bg-slate-700/40 text-slate-400",
    cyan: "bg-cyan-500/10 text-cyan-400",
    emerald: "bg-emerald-500/10 text-emerald-400",
  };
  return (
    <span
      className={`hidden shrink-0 whitespace-nowrap rounded px-1.5 py-px text-[9px] font-medium bar-xs:inline ${tones[tone]}`}
    >
      {children}
    </span>
  );
}

/** A header button with an icon and a label, the label only where the header has room for it. */
export function LabelledButton({
  icon,
  label,
  title,
  onClick,
  testId,
}: {
  icon: ReactNode;
  label: string;
  title: string;
  onClick: () => void;
  testId?: string;
}) {
  return (
    <button
      type="button"
      className="inline-flex shrink-0 items-center gap-1 rounded px-1 py-0.5 text-[10px] text-slate-300 hover:bg-slate-700 bar-md:px-1.5"
      title={title}
      aria-label={label}
      data-testid={testId}
      onClick={onClick}
    >
      {icon}
      <span className="hidden bar-md:inline">{label}</span>
    </button>
  );
}

/** Maximise or restore a pane. */
export function MaximizeButton({ maximized, onClick }: { maximized: boolean; onClick: () => void }) {
  return (
    <button type="button" className={iconButton} title={maximized ? "Restaurar" : "Maximizar"} onClick={onClick}>
      {maximized ? <Minimize2 size={12} /> : <Maximize2 size={12} />}
    </button>
  );
}
