export function App() {
  return (
    <main className="flex h-full flex-col items-center justify-center gap-3 bg-[#0a0c10]">
      <img src="/logo.svg" alt="Velmora KRO" className="h-24 w-24" />
      <h1 className="bg-gradient-to-r from-[#00D7E8] via-[#176BFF] to-[#B20BFA] bg-clip-text text-4xl font-bold text-transparent">
        Velmora KRO
      </h1>
      <p className="text-xs uppercase tracking-widest text-slate-400">Velmora Engine</p>
    </main>
  );
}
