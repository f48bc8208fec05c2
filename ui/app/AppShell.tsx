// A stand-in for the application shell, replaced whole by the real one: the header line, the folder and a deploy bar.
import { useApp } from "./AppContext";

export function AppShell() {
  const { folder } = useApp();
  return (
    <main className="flex h-full flex-col bg-[#0a0c10] text-slate-200">
      <header className="flex h-12 items-center gap-3 border-b border-slate-800 bg-[#0d1117] px-4">
        <img src="/logo.svg" alt="" className="h-6 w-6" />
        <h1 className="text-sm font-bold text-white">Velmora KRO</h1>
        <span className="truncate font-mono text-[11px] text-slate-400">{folder || "Nenhum projeto selecionado"}</span>
      </header>
    </main>
  );
}
