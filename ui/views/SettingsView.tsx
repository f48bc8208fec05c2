// The settings tab: updates, notifications, the cost limit, the quality gate, the agents' permission, effort and modes,
// the agent CLIs, and the clean-up and erasure of stored data. Each card holds its own state and talks to the back end
// itself.
import { AgentModesCard, EffortCard, PermissionCard, ProvidersCard } from "./SettingsAgentCards";
import { DataRetentionCard, WorktreesCard } from "./SettingsDataCards";
import { CostLimitCard, NotificationsCard, QualityGateCard, UpdateCard } from "./SettingsGeneralCards";

export function SettingsView() {
  return (
    <div className="h-full overflow-y-auto bg-pane" data-testid="settings-view">
      <div className="mx-auto max-w-4xl space-y-4 p-6">
        <div>
          <h2 className="text-lg font-bold text-white">Configurações do Velmora</h2>
          <p className="text-xs text-slate-400">
            Gerencie preferências de notificações, limites de orçamento, CLI e isolamento.
          </p>
        </div>
        <UpdateCard />
        <NotificationsCard />
        <CostLimitCard />
        <QualityGateCard />
        <PermissionCard />
        <EffortCard />
        <AgentModesCard />
        <ProvidersCard />
        <WorktreesCard />
        <DataRetentionCard />
      </div>
    </div>
  );
}
