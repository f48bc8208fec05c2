// The window: header, project sidebar, tab bar and panes, the keyboard map and the dialogs above everything.

import { useCallback, useEffect, useRef, useState } from "react";
import { useApp } from "../app/AppContext";
import { invoke } from "../app/bridge";
import { useSquadPipeline } from "../squads/useSquadPipeline";
import type { PreviewDevice } from "../views/PreviewView";
import { useDevServer } from "../views/useDevServer";
import { AppHeader } from "./AppHeader";
import { useCostLimitMonitor } from "./costLimitMonitor";
import { GlobalDialogs, useGlobalDialogs } from "./GlobalDialogs";
import { ProjectSidebar } from "./ProjectSidebar";
import { TabBar } from "./TabBar";
import { TabPanes, type PreviewSettings, type SharedCockpitProps } from "./TabPanes";
import { useShellEvents } from "./useShellEvents";
import { useShellKeyboard } from "./useShellKeyboard";

export { describeMergeConflict, restoreSavedAgents } from "./useShellEvents";

export function AppShell() {
  const app = useApp(
    "folder",
    "setFolder",
    "agents",
    "setAgents",
    "activeTab",
    "setActiveTab",
    "isSidebarCollapsed",
    "setIsSidebarCollapsed",
    "isDeploying",
    "setIsDeploying",
    "totalCost",
    "costLimit",
    "setBriefing",
    "setSquad",
  );
  const { folder, setFolder, agents, setAgents, activeTab, setActiveTab, isDeploying, setIsDeploying } = app;
  const { isSidebarCollapsed, setIsSidebarCollapsed, setBriefing, setSquad } = app;

  const busy = isDeploying || agents.some((agent) => agent.status === "working");
  const { pipeline, deploySquad, resetCostMonitor } = useShellPipeline();

  const dialogs = useGlobalDialogs();
  const preview = usePreviewSettings();
  const devServer = useDevServer(folder, preview.setPort);
  const { cockpitFolders, onFolderClosed } = useCockpitFolders();
  useShellEvents({
    agents,
    folder,
    isDeploying,
    setAgents,
    setBriefing,
    setSquad,
    setIsDeploying,
    setAutoPr: dialogs.setAutoPr,
  });
  useShellKeyboard({ dialogs, setIsSidebarCollapsed, setActiveTab });

  const clearSession = useCallback(() => {
    resetCostMonitor();
    invoke("clear_all_agents").catch((error) => console.error("clear_all_agents failed:", error));
    setAgents([]);
    setIsDeploying(false);
  }, [resetCostMonitor, setAgents, setIsDeploying]);

  const cockpit: SharedCockpitProps = {
    deploySquad,
    abortSquad: pipeline.abortSquad,
    isDeploying,
    squadProgress: pipeline.squadProgress,
    previewPort: preview.port,
    setPreviewPort: preview.setPort,
    previewPath: preview.path,
    setPath: preview.setPath,
    previewServer: devServer,
    isSidebarCollapsed,
    setIsSidebarCollapsed,
  };

  return (
    <main className="flex h-full flex-col bg-pane text-slate-200">
      <AppHeader
        totalCost={app.totalCost}
        costLimit={app.costLimit}
        hasAgents={agents.length > 0}
        folder={folder}
        onClearSession={clearSession}
        isDeploying={isDeploying}
        abortSquad={pipeline.abortSquad}
      />
      <div className="flex min-h-0 flex-1">
        {!isSidebarCollapsed && (
          <ProjectSidebar
            folder={folder}
            setFolder={setFolder}
            agents={agents}
            setAgents={setAgents}
            onFolderClosed={onFolderClosed}
          />
        )}
        <div className="flex min-w-0 flex-1 flex-col">
          <TabBar
            activeTab={activeTab}
            setActiveTab={setActiveTab}
            busy={busy}
            isSidebarCollapsed={isSidebarCollapsed}
            expandSidebar={() => setIsSidebarCollapsed(false)}
            openBuilder={() => dialogs.setBuilderOpen(true)}
            openMcp={() => dialogs.setMcpOpen(true)}
          />
          <TabPanes cockpit={cockpit} cockpitFolders={cockpitFolders} devServer={devServer} preview={preview} />
        </div>
      </div>
      <GlobalDialogs dialogs={dialogs} folder={folder} review={pipeline.diffReviewState} />
    </main>
  );
}

/** The squad pipeline, whose every deploy starts the session's cost monitor afresh. */
function useShellPipeline() {
  const pipeline = useSquadPipeline();
  const resetCostMonitor = useCostLimitMonitor();
  const pipelineDeploy = pipeline.deploySquad;
  // Keeps the pipeline's difference between a briefing not given and an empty one.
  const deploySquad = useCallback(
    (...args: [squad?: string, briefing?: string]) => {
      resetCostMonitor();
      return pipelineDeploy(...args);
    },
    [resetCostMonitor, pipelineDeploy],
  );
  return { pipeline, deploySquad, resetCostMonitor };
}

function usePreviewSettings(): PreviewSettings {
  const [port, setPort] = useState("5173");
  const [path, setPath] = useState("/");
  const [reloadKey, setReloadKey] = useState(0);
  const [device, setDevice] = useState<PreviewDevice>("desktop");
  const reload = () => setReloadKey((key) => key + 1);
  return { port, setPort, path, setPath, reloadKey, reload, device, setDevice };
}

/**
 * The folders whose cockpits are mounted: every folder opened since start-up, until its project is closed. Another
 * folder also lets go of the file the editor was asked to show.
 */
function useCockpitFolders() {
  const { folder, setSelectedFile, setSelectedLine } = useApp("folder", "setSelectedFile", "setSelectedLine");
  const [cockpitFolders, setCockpitFolders] = useState<string[]>(() => (folder ? [folder] : []));
  const firstFolder = useRef(true);
  useEffect(() => {
    if (folder) setCockpitFolders((mounted) => (mounted.includes(folder) ? mounted : [...mounted, folder]));
    if (firstFolder.current) firstFolder.current = false;
    else {
      setSelectedFile("");
      setSelectedLine(null);
    }
  }, [folder, setSelectedFile, setSelectedLine]);
  const onFolderClosed = useCallback(
    (closed: string) => setCockpitFolders((mounted) => mounted.filter((entry) => entry !== closed)),
    [],
  );
  return { cockpitFolders, onFolderClosed };
}
