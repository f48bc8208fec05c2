// The panes below the tab bar. A view is mounted only while its tab is shown, except every opened folder's cockpit,
// which stays mounted so that its terminals keep running, and the office, which stays mounted once opened. Each pane
// has an error boundary of its own.

import { lazy, Suspense, useState, type ReactNode } from "react";
import { useApp, type TabId } from "../app/AppContext";
import { REGION } from "../app/regions";
import { Cockpit, type CockpitProps } from "../cockpit/Cockpit";
import type { PreviewDevice } from "../views/PreviewView";
import type { DevServer } from "../views/useDevServer";
import { TabErrorBoundary } from "./TabErrorBoundary";

// Views that start-up does not show load when first shown, so that the first paint waits for none of them.
const HistoryView = lazy(() => import("../views/HistoryView").then((module) => ({ default: module.HistoryView })));
const SettingsView = lazy(() => import("../views/SettingsView").then((module) => ({ default: module.SettingsView })));
const PreviewView = lazy(() => import("../views/PreviewView").then((module) => ({ default: module.PreviewView })));
// Views with heavy libraries of their own load when first shown.
const KnowledgeGraph = lazy(() =>
  import("../views/KnowledgeGraph").then((module) => ({ default: module.KnowledgeGraph })),
);
const CodeEditor = lazy(() => import("../views/CodeEditor").then((module) => ({ default: module.CodeEditor })));
const RedazirChat = lazy(() => import("../views/RedazirChat").then((module) => ({ default: module.RedazirChat })));
const OfficeView = lazy(() => import("../office/OfficeView").then((module) => ({ default: module.OfficeView })));

/** The preview's address and look, shared by the cockpit's preview and the preview tab. */
export interface PreviewSettings {
  port: string;
  setPort: (port: string) => void;
  path: string;
  setPath: (path: string) => void;
  reloadKey: number;
  reload: () => void;
  device: PreviewDevice;
  setDevice: (device: PreviewDevice) => void;
}

/** What every folder's cockpit gets alike. */
export type SharedCockpitProps = Omit<CockpitProps, "projectFolder" | "isActive">;

export interface TabPanesProps {
  cockpit: SharedCockpitProps;
  /** The folders whose cockpits stay mounted. */
  cockpitFolders: string[];
  devServer: DevServer;
  preview: PreviewSettings;
}

export function TabPanes({ cockpit, cockpitFolders, devServer, preview }: TabPanesProps) {
  const { folder, activeTab, setActiveTab } = useApp("folder", "activeTab", "setActiveTab");
  const showCockpit = () => setActiveTab("cockpit");
  const pane = (tab: TabId, label: string, view: ReactNode) => (
    <Pane active={activeTab === tab} label={label} onBack={showCockpit}>
      {view}
    </Pane>
  );
  return (
    <div className="relative min-h-0 flex-1">
      <OfficeSection activeTab={activeTab} onBack={showCockpit} />
      <CockpitSection cockpit={cockpit} folders={cockpitFolders} onBack={showCockpit} />
      {pane("graph", "Grafo", <GraphTab />)}
      {pane(
        "history",
        "Histórico",
        <Suspense fallback={null}>
          <HistoryView folder={folder} />
        </Suspense>,
      )}
      {pane("editor", "Editor", <EditorTab />)}
      {pane("preview", "Preview", <PreviewTab devServer={devServer} preview={preview} />)}
      {pane(
        "redazir",
        "Redazir",
        <Suspense fallback={<Loading text="Carregando Redazir..." pulse={false} />}>
          <RedazirChat />
        </Suspense>,
      )}
      {pane(
        "config",
        "Configurações",
        <Suspense fallback={null}>
          <SettingsView />
        </Suspense>,
      )}
    </div>
  );
}

function Pane({
  active,
  children,
  label,
  onBack,
}: {
  active: boolean;
  children: ReactNode;
  label: string;
  onBack: () => void;
}) {
  if (!active) return null;
  return (
    <section className="absolute inset-0 z-10 bg-pane" {...{ [REGION]: label }}>
      <TabErrorBoundary label={label} onBack={onBack}>
        {children}
      </TabErrorBoundary>
    </section>
  );
}

/**
 * The office is mounted the first time its tab is shown and stays mounted from then on, so that a start on another
 * tab pays neither for its engine nor for its art; while another tab is shown it is transparent and behind everything.
 */
function OfficeSection({ activeTab, onBack }: { activeTab: TabId; onBack: () => void }) {
  const [opened, setOpened] = useState(activeTab === "office");
  if (activeTab === "office" && !opened) setOpened(true);
  if (!opened) return null;
  return (
    <section
      className={`absolute inset-0 ${activeTab === "office" ? "z-10" : "pointer-events-none z-0 opacity-0"}`}
      aria-hidden={activeTab !== "office"}
    >
      <TabErrorBoundary label="Escritório 2.5D" onBack={onBack}>
        <Suspense fallback={null}>
          <OfficeView isVisible={activeTab === "office"} />
        </Suspense>
      </TabErrorBoundary>
    </section>
  );
}

/** Every opened folder's cockpit stays mounted, so that its terminals keep running. */
function CockpitSection({
  cockpit,
  folders,
  onBack,
}: {
  cockpit: SharedCockpitProps;
  folders: string[];
  onBack: () => void;
}) {
  const { folder, activeTab } = useApp("folder", "activeTab");
  return (
    <section
      className={`absolute inset-0 ${activeTab === "cockpit" ? "z-10" : "pointer-events-none invisible z-0"}`}
      aria-hidden={activeTab !== "cockpit"}
    >
      {folders.map((cockpitFolder) => (
        <div key={cockpitFolder} className={cockpitFolder === folder ? "h-full" : "hidden"}>
          <TabErrorBoundary label="Cockpit" onBack={onBack}>
            <Cockpit {...cockpit} projectFolder={cockpitFolder} isActive={cockpitFolder === folder} />
          </TabErrorBoundary>
        </div>
      ))}
      {!folder && (
        <div className="h-full">
          <TabErrorBoundary label="Cockpit" onBack={onBack}>
            <Cockpit {...cockpit} isActive />
          </TabErrorBoundary>
        </div>
      )}
    </section>
  );
}

function GraphTab() {
  const { folder, setFolder, setSelectedFile, setActiveTab } = useApp(
    "folder",
    "setFolder",
    "setSelectedFile",
    "setActiveTab",
  );
  return (
    <Suspense fallback={<Loading text="Carregando grafo..." />}>
      <KnowledgeGraph
        folder={folder}
        onNodeClick={(path) => {
          setSelectedFile(path);
          setActiveTab("editor");
        }}
        onSelectFolder={setFolder}
      />
    </Suspense>
  );
}

function EditorTab() {
  const { folder, selectedFile, selectedLine, setSelectedLine } = useApp(
    "folder",
    "selectedFile",
    "selectedLine",
    "setSelectedLine",
  );
  return (
    <Suspense fallback={<Loading text="Carregando editor..." />}>
      <CodeEditor
        file={selectedFile}
        line={selectedLine}
        onLineTaken={() => setSelectedLine(null)}
        folder={folder || "."}
      />
    </Suspense>
  );
}

function PreviewTab({ devServer, preview }: { devServer: DevServer; preview: PreviewSettings }) {
  return (
    <Suspense fallback={null}>
      <PreviewView
        serverInfo={devServer.serverInfo}
        isServerActive={devServer.isServerActive}
        isStartingServer={devServer.isStartingServer}
        startServer={devServer.startServer}
        stopServer={devServer.stopServer}
        previewPort={preview.port}
        setPreviewPort={preview.setPort}
        previewPath={preview.path}
        setPreviewPath={preview.setPath}
        previewReloadKey={preview.reloadKey}
        reloadPreview={preview.reload}
        previewDevice={preview.device}
        setPreviewDevice={preview.setDevice}
      />
    </Suspense>
  );
}

function Loading({ text, pulse = true }: { text: string; pulse?: boolean }) {
  return (
    <div className="flex h-full items-center justify-center gap-2 text-xs text-slate-400">
      {pulse && <span className="h-2 w-2 animate-ping rounded-full bg-cyan-400" />}
      {text}
    </div>
  );
}
