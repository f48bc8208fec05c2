// The small pieces of the history tab: a run's or an agent's status badge, and the tab's action button.
import type { ButtonHTMLAttributes, ReactNode } from "react";
import { statusBadge } from "./history";

export function StatusBadge({ status }: { status: string }) {
  const { label, className } = statusBadge(status);
  return (
    <span className={`rounded-full border px-2 py-0.5 text-[10px] font-semibold uppercase tracking-wide ${className}`}>
      {label}
    </span>
  );
}

export function ActionButton({
  icon,
  children,
  ...rest
}: { icon: ReactNode; children: ReactNode } & ButtonHTMLAttributes<HTMLButtonElement>) {
  return (
    <button
      type="button"
      className="flex items-center gap-1.5 rounded-md border border-slate-700 bg-card px-2.5 py-1.5 text-[11px] text-slate-200 transition-colors hover:bg-slate-700 disabled:cursor-not-allowed disabled:opacity-40"
      {...rest}
    >
      {icon}
      {children}
    </button>
  );
}
