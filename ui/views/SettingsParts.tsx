// The pieces every settings card is made of: the card itself, its badge, its on/off button and the button styles.
import type { ReactNode } from "react";

export function Card({
  icon,
  title,
  badge,
  description,
  children,
  testId,
}: {
  icon: ReactNode;
  title: string;
  badge?: ReactNode;
  description?: ReactNode;
  children: ReactNode;
  testId?: string;
}) {
  return (
    <section className="rounded-xl border border-slate-800 bg-bar p-5" data-testid={testId}>
      <div className="flex items-start gap-3">
        <div className="mt-0.5 text-slate-400">{icon}</div>
        <div className="min-w-0 flex-1">
          <h3 className="flex flex-wrap items-center gap-2 text-sm font-semibold text-white">
            {title}
            {badge}
          </h3>
          {description && <p className="mt-1 text-xs text-slate-400">{description}</p>}
        </div>
      </div>
      <div className="mt-4 space-y-3">{children}</div>
    </section>
  );
}

export function Badge({ on, children }: { on?: boolean; children: ReactNode }) {
  const colour =
    on === undefined
      ? "border-slate-700 bg-slate-800 text-slate-300"
      : on
        ? "border-emerald-500/40 bg-emerald-500/10 text-emerald-300"
        : "border-slate-700 bg-slate-800 text-slate-400";
  return (
    <span className={`rounded-full border px-2 py-0.5 font-mono text-[10px] font-semibold ${colour}`}>{children}</span>
  );
}

export function Toggle({
  on,
  onClick,
  testId,
  children,
}: {
  on: boolean;
  onClick: () => void;
  testId?: string;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      data-testid={testId}
      aria-pressed={on}
      onClick={onClick}
      className={`rounded-md border px-3 py-1.5 text-xs font-medium transition-colors ${
        on
          ? "border-slate-700 bg-card text-slate-200 hover:bg-slate-700"
          : "border-blue-500/50 bg-blue-600 text-white hover:bg-blue-500"
      }`}
    >
      {children}
    </button>
  );
}

export const actionClass =
  "inline-flex items-center gap-1.5 rounded-md border border-slate-700 bg-card px-3 py-1.5 text-xs font-medium text-slate-200 transition-colors hover:bg-slate-700 disabled:cursor-not-allowed disabled:opacity-50";
export const dangerClass =
  "inline-flex items-center gap-1.5 rounded-md border border-rose-500/50 bg-rose-600 px-3 py-1.5 text-xs font-medium text-white transition-colors hover:bg-rose-500 disabled:cursor-not-allowed disabled:opacity-50";
export const selectClass =
  "w-full max-w-md rounded-md border border-slate-700 bg-card px-2 py-1.5 text-xs text-white focus:border-cyan-500 focus:outline-none";
