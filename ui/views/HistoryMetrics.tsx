// The metrics of all recorded runs: their cost, tokens and count, and the consumption by squad and by role.
import { ChartColumn, Coins, Cpu, GitBranch } from "lucide-react";
import type { ReactNode } from "react";
import { formatCost, formatTokens, type SquadMetricsRow, type SquadMetricsSummary } from "./history";

function MetricCard({ icon, label, value }: { icon: ReactNode; label: string; value: string }) {
  return (
    <div className="flex items-center gap-3 rounded-lg border border-slate-800 bg-card p-3">
      <div className="rounded-md bg-slate-800/80 p-2 text-blue-400">{icon}</div>
      <div>
        <div className="text-[10px] uppercase tracking-wide text-slate-500">{label}</div>
        <div className="font-mono text-sm font-semibold text-white">{value}</div>
      </div>
    </div>
  );
}

export function MetricsDashboard({ metrics }: { metrics: SquadMetricsSummary }) {
  return (
    <section data-testid="squad-metrics-dashboard" className="mb-5 space-y-3">
      <div className="grid grid-cols-1 gap-3 sm:grid-cols-3">
        <MetricCard icon={<Coins size={16} />} label="Custo Acumulado" value={`$${formatCost(metrics.total_cost)}`} />
        <MetricCard icon={<Cpu size={16} />} label="Tokens Totais" value={formatTokens(metrics.total_tokens)} />
        <MetricCard icon={<GitBranch size={16} />} label="Total Execuções" value={String(metrics.total_runs)} />
      </div>
      {(metrics.by_squad.length > 0 || metrics.by_role.length > 0) && (
        <div className="rounded-lg border border-slate-800 bg-card p-3">
          <h3 className="mb-2 flex items-center gap-2 text-xs font-semibold text-slate-300">
            <ChartColumn size={14} className="text-blue-400" /> Consumo por Squad &amp; Papel
          </h3>
          <div className="grid grid-cols-1 gap-4 text-[11px] sm:grid-cols-2">
            <Consumption title="Squads" rows={metrics.by_squad} name={(row) => row.name.toUpperCase()} />
            <Consumption title="Top Agentes" rows={metrics.by_role.slice(0, 4)} name={(row) => row.name} />
          </div>
        </div>
      )}
    </section>
  );
}

function Consumption({
  title,
  rows,
  name,
}: {
  title: string;
  rows: SquadMetricsRow[];
  name: (row: SquadMetricsRow) => string;
}) {
  return (
    <div>
      <div className="mb-1 text-[10px] uppercase tracking-wide text-slate-500">{title}</div>
      {rows.map((row) => (
        <div key={row.name} className="flex justify-between gap-2 py-0.5">
          <span className="truncate">
            {name(row)} ({row.count}x)
          </span>
          <span className="font-mono text-slate-400">${formatCost(row.total_cost)}</span>
        </div>
      ))}
    </div>
  );
}
