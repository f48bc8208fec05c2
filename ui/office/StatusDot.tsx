// The coloured dot of an agent's status, and the legend of every status under the office's canvas.
import { statusChip } from "./engine/snapshot";

const DOT: Record<string, string> = {
  cyan: "bg-cyan-400",
  emerald: "bg-emerald-400",
  rose: "bg-rose-400",
  amber: "bg-amber-400",
  slate: "bg-slate-400",
};
export const STATUS_TEXT: Record<string, string> = {
  cyan: "text-cyan-300",
  emerald: "text-emerald-300",
  rose: "text-rose-300",
  amber: "text-amber-300",
  slate: "text-slate-300",
};

export function StatusDot({ status }: { status: string }) {
  const chip = statusChip(status);
  return (
    <span
      className={`inline-block h-2 w-2 shrink-0 rounded-full ${DOT[chip.color]} ${chip.pulse ? "animate-pulse" : ""}`}
    />
  );
}

const LEGEND = ["working", "waiting", "done", "failed", "idle"];

export function StatusLegend() {
  return (
    <div className="pointer-events-none absolute bottom-3 left-3 flex gap-3 rounded-md border border-slate-800 bg-bar/85 px-3 py-1.5 text-[11px] text-slate-300">
      {LEGEND.map((status) => (
        <span key={status} className="inline-flex items-center gap-1.5">
          <StatusDot status={status} />
          {statusChip(status).label}
        </span>
      ))}
    </div>
  );
}
