// A stand-in for the application shell, replaced whole by the real one: the header line, the folder, and the tab
// buttons and panes of the editor, graph and Redazir views, so that they can be reached in the window meanwhile.
import { lazy, Suspense } from "react";
import { KnowledgeGraph } from "../views/KnowledgeGraph";
import { useApp } from "./AppContext";

const CodeEditor = lazy(() => import("../views/CodeEditor").then((module) => ({ default: module.CodeEditor })));
const RedazirChat = lazy(() => import("../views/RedazirChat").then((module) => ({ default: module.RedazirChat })));

const tabs = [
  { id: "graph", label: "Grafo", title: "Atalho: ⌘2" },
  { id: "editor", label: "Editor", title: "Atalho: ⌘4" },
  { id: "redazir", label: "Redazir", title: "Atalho: ⌘M", testId: "header-tab-redazir" },
] as const;

export function AppShell() {
  const { folder, setFolder, activeTab, setActiveTab, selectedFile, setSelectedFile } = useApp();
  return (
    <main className="flex h-full flex-col bg-[#0a0c10] text-slate-200">
      <header className="flex h-12 items-center gap-3 border-b border-slate-800 bg-[#0d1117] px-4">
        <img src="/logo.svg" alt="" className="h-6 w-6" />
        <h1 className="text-sm font-bold text-white">Velmora KRO</h1>
        <span className="truncate font-mono text-[11px] text-slate-400">{folder || "Nenhum projeto selecionado"}</span>
      </header>
      <nav className="flex h-12 items-stretch border-b border-slate-800 bg-[#0d1117] text-xs">
        {tabs.map((tab) => (
          <button
            type="button"
            key={tab.id}
            title={tab.title}
            data-testid={"testId" in tab ? tab.testId : undefined}
            onClick={() => setActiveTab(tab.id)}
            className={`px-4 ${activeTab === tab.id ? "border-b-2 border-amber-400 text-white" : "text-slate-400"}`}
          >
            {tab.label}
          </button>
        ))}
      </nav>
      <div className="min-h-0 flex-1">
        {activeTab === "graph" && (
          <KnowledgeGraph
            folder={folder}
            onSelectFolder={setFolder}
            onNodeClick={(path) => {
              setSelectedFile(path);
              setActiveTab("editor");
            }}
          />
        )}
        {activeTab === "editor" && (
          <Suspense fallback={<div className="p-4 text-xs text-slate-500">Carregando editor...</div>}>
            <CodeEditor file={selectedFile} folder={folder || "."} />
          </Suspense>
        )}
        {activeTab === "redazir" && (
          <Suspense fallback={<div className="p-4 text-xs text-slate-500">Carregando Redazir...</div>}>
            <RedazirChat />
          </Suspense>
        )}
      </div>
    </main>
  );
}
