// A stand-in for the header, replaced whole by its own module.
export interface AppHeaderProps {
  totalCost: number;
  costLimit: number;
  hasAgents: boolean;
  folder: string;
  onClearSession: () => void;
  isDeploying: boolean;
  abortSquad?: () => void;
}

export function AppHeader({ folder }: AppHeaderProps) {
  return (
    <header className="flex h-12 shrink-0 items-center gap-3 border-b border-slate-800 bg-[#0d1117] px-4">
      <img src="/logo.svg" alt="" className="h-6 w-6" />
      <h1 className="text-sm font-bold text-white">Velmora KRO</h1>
      <span className="truncate font-mono text-[11px] text-slate-400">{folder || "Nenhum projeto selecionado"}</span>
    </header>
  );
}
