// The working view of one project folder: the deploy bar, the grid of panes (the pilot, the agents' tasks, the extra
// terminals) and the preview at its side.

import { useRef, useState } from "react";
import { useApp } from "../app/AppContext";
import { REGION } from "../app/regions";
import { toast } from "../app/components/toast";
import { STORAGE_KEYS, readFlagDefaultOn, writeFlag } from "../app/storage";
import { SquadGuideModal } from "../squads/SquadGuideModal";
import { squadMembers } from "../app/squads";
import type { SquadProgress } from "../squads/useSquadPipeline";
import { CloseAgentDialog, useAgentClosing } from "./CloseAgentDialog";
import { CockpitPreviewPanel, type PreviewServer } from "./CockpitPreviewPanel";
import { DeployBar, deployLabel } from "./DeployBar";
import { useExtraPanes } from "./ExtraPanes";
import { MAX_AGENT_PANES, squadFits } from "./layout";
import { PaneGrid, usePaneLayout } from "./PaneGrid";
import { usePilot } from "./PilotPane";
import { useTaskControls } from "./TaskSlot";
import { useDispatchPoller } from "./useDispatchPoller";
import { useFileDrops } from "./useFileDrops";

export { restoreExtraPanes, type ExtraPane } from "./ExtraPanes";

export interface CockpitProps {
  deploySquad: (squad?: string, briefing?: string) => Promise<unknown> | unknown;
  abortSquad?: () => unknown;
  isDeploying: boolean;
  squadProgress: SquadProgress | null;
  previewPort: string;
  setPreviewPort: (port: string) => void;
  previewPath: string;
  setPath: (path: string) => void;
  /** The folder's preview server, which the preview panel offers to start while nothing answers on its port. */
  previewServer?: PreviewServer;
  isSidebarCollapsed: boolean;
  setIsSidebarCollapsed: (collapsed: boolean) => void;
  /** The application's folder when absent. */
  projectFolder?: string;
  /** Only the shown cockpit polls the dispatch file and takes dropped files. */
  isActive?: boolean;
}

/** Whether the preview is shown beside the panes, remembered across starts. */
function usePreviewShown(): [boolean, (shown: boolean) => void] {
  const [showPreview, setShowPreview] = useState(() => readFlagDefaultOn(STORAGE_KEYS.cockpitShowPreview));
  const togglePreview = (shown: boolean) => {
    setShowPreview(shown);
    writeFlag(STORAGE_KEYS.cockpitShowPreview, shown);
  };
  return [showPreview, togglePreview];
}

export function Cockpit(props: CockpitProps) {
  const { deploySquad, abortSquad, isDeploying, squadProgress, projectFolder, isActive = true } = props;
  const app = useApp(
    "agents",
    "setAgents",
    "squad",
    "setSquad",
    "squads",
    "setBriefing",
    "selectedEffort",
    "folder",
    "activeTab",
  );
  const { agents: allAgents, setAgents, squad, setSquad, squads, setBriefing, selectedEffort } = app;
  const folder = projectFolder ?? app.folder;
  const rootRef = useRef<HTMLDivElement>(null);

  const extra = useExtraPanes(folder);
  const [showPreview, togglePreview] = usePreviewShown();
  const [guideOpen, setGuideOpen] = useState(false);
  const pilot = usePilot();
  const layout = usePaneLayout(allAgents, folder, extra.panes);
  const tasks = useTaskControls(setAgents);
  const closing = useAgentClosing(folder, setAgents, layout.release);

  useDispatchPoller({
    active: isActive,
    folder,
    isDeploying,
    pilotSince: pilot.since,
    squad,
    squads,
    setSquad,
    setBriefing,
    deploySquad,
  });
  const shown = isActive && app.activeTab === "cockpit";
  useFileDrops({ shown, rootRef, pilotId: pilot.id, setBriefing });

  const deploy = () => {
    const members = squadMembers(squads, squad)?.length ?? 0;
    if (!squadFits(members, extra.panes.length)) {
      toast.error(
        `Squad + painéis extras excedem o limite do cockpit (${members + extra.panes.length} agentes. Máximo: ${MAX_AGENT_PANES} + piloto).`,
      );
      return;
    }
    void deploySquad();
  };
  const { counts } = layout;

  return (
    <div ref={rootRef} className="flex h-full min-h-0 flex-col bg-pane" data-testid="cockpit">
      <DeployBar
        isSidebarCollapsed={props.isSidebarCollapsed}
        setIsSidebarCollapsed={props.setIsSidebarCollapsed}
        counts={counts}
        agentCount={layout.agents.length}
        deploy={{
          isDeploying,
          abortSquad,
          label: deployLabel(isDeploying, squadProgress, layout.agents),
          onDeploy: deploy,
        }}
        tools={{
          onHelp: () => setGuideOpen(true),
          canAddPane: counts.canAddPane,
          onAddPane: () => extra.add(counts.canAddPane),
          showPreview,
          onTogglePreview: () => togglePreview(!showPreview),
        }}
      />

      <div className="flex min-h-0 flex-1 gap-2 p-2">
        <PaneGrid
          layout={layout}
          pilot={pilot}
          tasks={tasks}
          closing={closing}
          extra={extra}
          folder={folder}
          effort={selectedEffort}
        />
        {showPreview && <PreviewSide {...props} active={shown} onHide={() => togglePreview(false)} />}
      </div>

      <SquadGuideModal
        isOpen={guideOpen}
        onClose={() => setGuideOpen(false)}
        squads={squads}
        currentSquad={squad}
        onSelectSquad={setSquad}
      />
      <CloseAgentDialog closing={closing} />
    </div>
  );
}

/** The preview beside the panes, on wide windows only. */
function PreviewSide({
  previewPort,
  setPreviewPort,
  previewPath,
  setPath,
  previewServer,
  active,
  onHide,
}: Pick<CockpitProps, "previewPort" | "setPreviewPort" | "previewPath" | "setPath" | "previewServer"> & {
  active: boolean;
  onHide: () => void;
}) {
  return (
    <div
      className="hidden w-[38%] min-w-[280px] max-w-[640px] shrink-0 lg:block"
      data-testid="cockpit-preview"
      {...{ [REGION]: "Preview" }}
    >
      <CockpitPreviewPanel
        previewPort={previewPort}
        setPreviewPort={setPreviewPort}
        previewPath={previewPath}
        setPath={setPath}
        onHide={onHide}
        server={previewServer}
        active={active}
      />
    </div>
  );
}
