// The settings tab: updates, notifications, the cost limit, the quality gate, the agents' permission, effort and modes,
// the agent CLIs, and the clean-up and erasure of stored data.
import {
  Bell,
  Cpu,
  Database,
  DollarSign,
  Download,
  FlaskConical,
  GitBranch,
  Gauge,
  RefreshCw,
  ShieldCheck,
  Sparkles,
  Trash2,
} from "lucide-react";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { useApp } from "../app/AppContext";
import { checkForUpdate, downloadAndInstallUpdate, getAppVersion, invoke, type Update } from "../app/bridge";
import type { AgentModes } from "../app/commands";
import { toast } from "../app/components";
import { readKey, removeKey, STORAGE_KEYS, writeKey } from "../app/storage";
import { stripTerminalCodes } from "../app/terminalText";

export const PERMISSION_MODES: [value: string, label: string][] = [
  ["manual", "Manual (Interativo / Pergunta Sempre)"],
  ["auto", "Auto (Decisão Automática)"],
  ["acceptEdits", "AcceptEdits (Aceita Edições)"],
  ["plan", "Plan (Apenas Planejamento)"],
  ["dontAsk", "DontAsk (Execução sem Diálogos)"],
  ["bypassPermissions", "Bypass (Autonomia Total / CI)"],
  ["prompt", "Prompt (Legado / Manual)"],
];

export const EFFORT_OPTIONS: [value: string, label: string][] = [
  ["low", "Low (Rápido / Menor Consumo)"],
  ["medium", "Medium (Balanceado)"],
  ["high", "High (Aprofundado / Recomendado)"],
  ["xhigh", "X-High (Extremo / Complexo)"],
  ["max", "Max (Máximo / Ultracode)"],
];

export const PURGE_QUESTION =
  "Atenção: Todos os registros de squads, logs e mensagens serão excluídos permanentemente. Deseja continuar?";
export const PRUNE_LOGS_QUESTION = "Excluir permanentemente os registros de log com mais de 30 dias?";
export const PRUNE_WORKTREES_QUESTION =
  "Limpar as worktrees de .velmora-worktrees/ apaga à força o trabalho não salvo que os agentes deixaram nelas. Deseja continuar?";

interface ProviderStatus {
  installed: boolean;
  version?: string | null;
}

type ModeKey = "caveman" | "ponytail" | "autoGraphify";
type Modes = Record<ModeKey, boolean>;

const MODE_CELLS: {
  key: ModeKey;
  name: string;
  text: string;
  testId: string;
  short: string;
  on: string;
  off: string;
  icon: string;
  errorPrefix: string;
}[] = [
  {
    key: "caveman",
    name: "Modo Caveman",
    text: "Respostas ultradiretas e sem floreios. Elimina preâmbulos e saudações, preservando código e comandos técnicos. Economiza até 40% em tokens.",
    testId: "toggle-caveman-btn",
    short: "Caveman",
    on: "Modo Caveman ativado: respostas ultradiretas e economia de tokens",
    off: "Modo Caveman desativado",
    icon: "🦴",
    errorPrefix: "Erro ao sincronizar Modo Caveman: ",
  },
  {
    key: "ponytail",
    name: "Modo Ponytail",
    text: "Engenharia sênior minimalista (YAGNI). O melhor código é o não escrito: stdlib primeiro, sem abstrações especulativas e menor diff funcional.",
    testId: "toggle-ponytail-btn",
    short: "Ponytail",
    on: "Modo Ponytail ativado: código minimalista e YAGNI rigoroso",
    off: "Modo Ponytail desativado",
    icon: "✂️",
    errorPrefix: "Erro ao sincronizar Modo Ponytail: ",
  },
  {
    key: "autoGraphify",
    name: "Auto-Graphify",
    text: "Extração automática de AST via Graphify ao concluir squads. Mantém o Grafo Semântico de Conhecimento sincronizado.",
    testId: "toggle-auto-graphify-btn",
    short: "Auto-Graphify",
    on: "Auto-Graphify ativado: grafo semântico atualizado automaticamente",
    off: "Auto-Graphify desativado",
    icon: "📊",
    errorPrefix: "Erro ao sincronizar Auto-Graphify: ",
  },
];

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function Card({
  icon,
  title,
  badge,
  description,
  children,
  testId,
}: {
  icon: ReactNode;
  title: string;
  badge?: ReactNode;
  description?: ReactNode;
  children: ReactNode;
  testId?: string;
}) {
  return (
    <section className="rounded-xl border border-slate-800 bg-[#0d1117] p-5" data-testid={testId}>
      <div className="flex items-start gap-3">
        <div className="mt-0.5 text-slate-400">{icon}</div>
        <div className="min-w-0 flex-1">
          <h3 className="flex flex-wrap items-center gap-2 text-sm font-semibold text-white">
            {title}
            {badge}
          </h3>
          {description && <p className="mt-1 text-xs text-slate-400">{description}</p>}
        </div>
      </div>
      <div className="mt-4 space-y-3">{children}</div>
    </section>
  );
}

function Badge({ on, children }: { on?: boolean; children: ReactNode }) {
  const colour =
    on === undefined
      ? "border-slate-700 bg-slate-800 text-slate-300"
      : on
        ? "border-emerald-500/40 bg-emerald-500/10 text-emerald-300"
        : "border-slate-700 bg-slate-800 text-slate-400";
  return (
    <span className={`rounded-full border px-2 py-0.5 font-mono text-[10px] font-semibold ${colour}`}>{children}</span>
  );
}

function Toggle({
  on,
  onClick,
  testId,
  children,
}: {
  on: boolean;
  onClick: () => void;
  testId?: string;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      data-testid={testId}
      aria-pressed={on}
      onClick={onClick}
      className={`rounded-md border px-3 py-1.5 text-xs font-medium transition-colors ${
        on
          ? "border-slate-700 bg-[#161b22] text-slate-200 hover:bg-slate-700"
          : "border-blue-500/50 bg-blue-600 text-white hover:bg-blue-500"
      }`}
    >
      {children}
    </button>
  );
}

const actionClass =
  "inline-flex items-center gap-1.5 rounded-md border border-slate-700 bg-[#161b22] px-3 py-1.5 text-xs font-medium text-slate-200 transition-colors hover:bg-slate-700 disabled:cursor-not-allowed disabled:opacity-50";
const dangerClass =
  "inline-flex items-center gap-1.5 rounded-md border border-rose-500/50 bg-rose-600 px-3 py-1.5 text-xs font-medium text-white transition-colors hover:bg-rose-500 disabled:cursor-not-allowed disabled:opacity-50";
const selectClass =
  "w-full max-w-md rounded-md border border-slate-700 bg-[#161b22] px-2 py-1.5 text-xs text-white focus:border-cyan-500 focus:outline-none";

export function SettingsView() {
  const app = useApp(
    "folder",
    "agents",
    "isDeploying",
    "costLimit",
    "setCostLimit",
    "costLimitEnabled",
    "setCostLimitEnabled",
    "notificationsEnabled",
    "setNotificationsEnabled",
    "interactiveQualityGate",
    "setInteractiveQualityGate",
    "selectedEffort",
    "setSelectedEffort",
    "cavemanMode",
    "setCavemanMode",
    "ponytailMode",
    "setPonytailMode",
    "autoGraphify",
    "setAutoGraphify",
  );
  const { folder, agents, isDeploying } = app;

  const [appVersion, setAppVersion] = useState<string | null>(null);
  const [checkingUpdate, setCheckingUpdate] = useState(false);
  const [installing, setInstalling] = useState(false);
  const [update, setUpdate] = useState<Update | null>(null);

  const [costLimitText, setCostLimitText] = useState(() => String(app.costLimit));
  const [testCommand, setTestCommand] = useState(() => readKey(STORAGE_KEYS.testCommand) ?? "");
  // Unknown until the back end says: a failed read must never look like full autonomy.
  const [permissionMode, setPermissionMode] = useState<string | null>(null);

  const [claude, setClaude] = useState<ProviderStatus | null>(null);
  const [aider, setAider] = useState<ProviderStatus | null>(null);
  const [checkingProviders, setCheckingProviders] = useState(false);

  const [pruningWorktrees, setPruningWorktrees] = useState(false);
  const [pruningLogs, setPruningLogs] = useState(false);
  const [purging, setPurging] = useState(false);

  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // The modes as the latest toggle left them, so that two quick toggles never send a stale value.
  const modes = useRef<Modes>({ caveman: app.cavemanMode, ponytail: app.ponytailMode, autoGraphify: app.autoGraphify });
  modes.current = { caveman: app.cavemanMode, ponytail: app.ponytailMode, autoGraphify: app.autoGraphify };
  const setters: Record<ModeKey, (value: boolean) => void> = {
    caveman: app.setCavemanMode,
    ponytail: app.setPonytailMode,
    autoGraphify: app.setAutoGraphify,
  };

  const checkProviders = async () => {
    setCheckingProviders(true);
    try {
      const status = await invoke("check_claude_cli");
      if (!mounted.current) return;
      if (status) setClaude(status);
      invoke("check_provider_health", { provider: "aider" })
        .then((answer) => mounted.current && setAider(answer ?? { installed: false }))
        .catch(() => mounted.current && setAider({ installed: false }));
    } catch {
      if (mounted.current) setClaude({ installed: false });
    } finally {
      if (mounted.current) setCheckingProviders(false);
    }
  };

  useEffect(() => {
    void checkProviders();
    getAppVersion()
      .then((version) => mounted.current && typeof version === "string" && setAppVersion(version))
      .catch(() => {});
    invoke("get_permission_mode")
      .then((mode) => {
        if (mounted.current && typeof mode === "string" && mode) setPermissionMode(mode);
      })
      .catch(() => {});
    invoke("get_agent_modes")
      .then((answer) => {
        if (!mounted.current || !answer) return;
        const fields: [keyof AgentModes, ModeKey][] = [
          ["caveman", "caveman"],
          ["ponytail", "ponytail"],
          ["auto_graphify", "autoGraphify"],
        ];
        for (const [field, key] of fields) {
          const value = answer[field];
          if (typeof value === "boolean") {
            modes.current = { ...modes.current, [key]: value };
            setters[key](value);
          }
        }
      })
      .catch(() => {});
    // Once per mount.
  }, []);

  const checkUpdate = async () => {
    setCheckingUpdate(true);
    try {
      const found = await checkForUpdate();
      if (!mounted.current) return;
      if (found?.version) {
        setUpdate(found);
        toast.success(`Nova versão v${found.version} disponível!`);
      } else {
        setUpdate(null);
        toast("Velmora já está na versão mais recente.");
      }
    } catch (error) {
      toast.error(`Erro ao verificar atualizações: ${messageOf(error)}`);
    } finally {
      if (mounted.current) setCheckingUpdate(false);
    }
  };

  const installUpdate = async () => {
    if (!update) return;
    setInstalling(true);
    toast.loading("Baixando e instalando atualização...", { id: "updater" });
    try {
      await downloadAndInstallUpdate(update);
      toast.success("Atualização pronta! Reinicie o aplicativo.", { id: "updater" });
    } catch (error) {
      toast.error(`Falha ao instalar: ${messageOf(error)}`, { id: "updater" });
    } finally {
      if (mounted.current) setInstalling(false);
    }
  };

  const toggleNotifications = () => {
    const next = !app.notificationsEnabled;
    app.setNotificationsEnabled(next);
    if (next) toast.success("Notificações desktop ativadas");
    else toast("Notificações desktop desativadas", { icon: "🔕" });
  };

  const testNotification = async () => {
    if (!app.notificationsEnabled) {
      toast.error("Notificações estão desativadas. Ative-as acima para testar.");
      return;
    }
    try {
      await invoke("send_native_notification", {
        title: "Velmora KRO",
        message: "Notificações do sistema funcionando com sucesso!",
      });
      toast.success("Notificação enviada ao sistema operacional");
    } catch (error) {
      toast.error(`Falha ao enviar notificação: ${String(error)}`);
    }
  };

  const toggleCostLimit = () => {
    const next = !app.costLimitEnabled;
    app.setCostLimitEnabled(next);
    if (next) toast.success("Limite de orçamento ativado");
    else toast("Limite de orçamento desativado", { icon: "💰" });
  };

  const editCostLimit = (text: string) => {
    setCostLimitText(text);
    const limit = Number(text);
    if (text.trim() !== "" && Number.isFinite(limit) && limit > 0) app.setCostLimit(limit);
  };

  const editTestCommand = (text: string) => {
    setTestCommand(text);
    const trimmed = text.trim();
    if (trimmed) writeKey(STORAGE_KEYS.testCommand, trimmed);
    else removeKey(STORAGE_KEYS.testCommand);
  };

  const changePermission = async (mode: string) => {
    try {
      const applied = await invoke("set_permission_mode", { mode });
      const shown = typeof applied === "string" && applied ? applied : mode;
      if (mounted.current) setPermissionMode(shown);
      toast.success(`Modo de permissão atualizado: ${shown}`);
    } catch (error) {
      toast.error(`Erro ao alterar modo de permissão: ${String(error)}`);
    }
  };

  const changeEffort = (effort: string) => {
    app.setSelectedEffort(effort);
    toast.success(`Effort alterado para: ${effort.toUpperCase()}`);
  };

  const toggleMode = async (cell: (typeof MODE_CELLS)[number]) => {
    const value = !modes.current[cell.key];
    modes.current = { ...modes.current, [cell.key]: value };
    setters[cell.key](value);
    const sent = modes.current;
    try {
      await invoke("set_agent_modes", {
        caveman: sent.caveman,
        ponytail: sent.ponytail,
        autoGraphify: sent.autoGraphify,
      });
      if (value) toast.success(cell.on);
      else toast(cell.off, { icon: cell.icon });
    } catch (error) {
      toast.error(`${cell.errorPrefix}${String(error)}`);
      // The back end kept the previous value, and so does the view, unless a later toggle has changed it again.
      if (modes.current[cell.key] === value) {
        modes.current = { ...modes.current, [cell.key]: !value };
        setters[cell.key](!value);
      }
    }
  };

  const folderBusy = isDeploying || agents.some((agent) => agent.folder === folder && agent.status === "working");

  const pruneWorktrees = async () => {
    if (!folder) {
      toast.error("Selecione uma pasta de projeto primeiro");
      return;
    }
    if (folderBusy || !window.confirm(PRUNE_WORKTREES_QUESTION)) return;
    setPruningWorktrees(true);
    try {
      const count = await invoke("prune_zombie_worktrees", { folder });
      toast.success(`${count ?? 0} worktree(s) limpa(s) com sucesso`);
    } catch (error) {
      toast.error(`Erro ao limpar worktrees: ${String(error)}`);
    } finally {
      if (mounted.current) setPruningWorktrees(false);
    }
  };

  const pruneLogs = async () => {
    if (!window.confirm(PRUNE_LOGS_QUESTION)) return;
    setPruningLogs(true);
    try {
      const count = await invoke("prune_old_logs", { daysToKeep: 30 });
      toast.success(`${count ?? 0} registro(s) antigo(s) removido(s) do banco de dados`);
    } catch (error) {
      toast.error(`Erro ao expurgar logs: ${String(error)}`);
    } finally {
      if (mounted.current) setPruningLogs(false);
    }
  };

  const purgeAll = async () => {
    if (!window.confirm(PURGE_QUESTION)) return;
    setPurging(true);
    try {
      await invoke("purge_all_data");
      toast.success("Todos os dados foram excluídos com sucesso (LGPD)");
    } catch (error) {
      toast.error(`Erro ao limpar dados: ${String(error)}`);
    } finally {
      if (mounted.current) setPurging(false);
    }
  };

  const providerCell = (name: string, badge: string, status: ProviderStatus | null, missing: string) => (
    <div className="flex items-center gap-3 rounded-lg border border-slate-800 bg-[#161b22] p-3">
      <span className={`h-2 w-2 shrink-0 rounded-full ${status?.installed ? "bg-emerald-400" : "bg-slate-600"}`} />
      <div className="min-w-0 flex-1">
        <p className="flex items-center gap-2 text-xs font-semibold text-white">
          {name} <Badge>{badge}</Badge>
        </p>
        <p className="mt-0.5 truncate font-mono text-[11px] text-slate-400">
          {status === null
            ? "—"
            : status.installed
              ? `Instalado (${stripTerminalCodes(status.version ?? "").trim() || "Ativo"})`
              : missing}
        </p>
      </div>
    </div>
  );

  return (
    <div className="h-full overflow-y-auto bg-[#0a0c10]" data-testid="settings-view">
      <div className="mx-auto max-w-4xl space-y-4 p-6">
        <div>
          <h2 className="text-lg font-bold text-white">Configurações do Velmora</h2>
          <p className="text-xs text-slate-400">
            Gerencie preferências de notificações, limites de orçamento, CLI e isolamento.
          </p>
        </div>

        <Card
          icon={<Download size={18} />}
          title="Atualização Automática do Aplicativo"
          badge={<Badge>{appVersion ? `v${appVersion}` : "v…"}</Badge>}
          description="Assinatura digital criptográfica via minisign com entrega segura de releases."
          testId="settings-update-card"
        >
          <div className="flex flex-wrap gap-2">
            <button
              type="button"
              className={actionClass}
              disabled={checkingUpdate || installing}
              onClick={() => void checkUpdate()}
            >
              <RefreshCw size={14} className={checkingUpdate ? "animate-spin" : ""} />
              {checkingUpdate ? "Verificando..." : "Verificar Atualizações"}
            </button>
            {update && (
              <button
                type="button"
                disabled={installing}
                onClick={() => void installUpdate()}
                className="inline-flex animate-pulse items-center gap-1.5 rounded-md border border-indigo-500/50 bg-indigo-600 px-3 py-1.5 text-xs font-semibold text-white hover:bg-indigo-500 disabled:opacity-50"
              >
                <Download size={14} />
                {installing ? "Instalando..." : `Instalar v${update.version}`}
              </button>
            )}
          </div>
        </Card>

        <Card
          icon={<Bell size={18} />}
          title="Notificações do Sistema Operacional"
          badge={<Badge on={app.notificationsEnabled}>{app.notificationsEnabled ? "Ativadas" : "Desativadas"}</Badge>}
          description="Exibir banners nativos no macOS/Windows/Linux ao concluir tarefas de agentes, Quality Gates ou falhas."
        >
          <div className="flex flex-wrap items-center gap-2">
            <Toggle on={app.notificationsEnabled} onClick={toggleNotifications} testId="toggle-notifications-btn">
              {app.notificationsEnabled ? "Desativar Notificações" : "Ativar Notificações"}
            </Toggle>
            <button
              type="button"
              className={actionClass}
              disabled={!app.notificationsEnabled}
              onClick={() => void testNotification()}
            >
              Testar Notificação
            </button>
          </div>
          <p className="text-xs text-slate-400">
            {app.notificationsEnabled
              ? "Notificações ativas. O app enviará alertas sonoros e visuais do sistema."
              : "Notificações desativadas. Nenhuma mensagem ou banner nativo será disparado."}
          </p>
        </Card>

        <Card
          icon={<DollarSign size={18} />}
          title="Limite de Orçamento por Sessão"
          badge={<Badge on={app.costLimitEnabled}>{app.costLimitEnabled ? "Ativado" : "Desativado"}</Badge>}
          description="Pausa a execução do squad caso o consumo acumulado de tokens atinja o teto estipulado."
        >
          <div className="flex flex-wrap items-center gap-3">
            <Toggle on={app.costLimitEnabled} onClick={toggleCostLimit} testId="toggle-cost-limit-btn">
              {app.costLimitEnabled ? "Desativar Limite" : "Ativar Limite"}
            </Toggle>
            <label className="flex items-center gap-1.5 text-xs text-slate-400">
              $
              <input
                type="number"
                step={0.5}
                min={0.5}
                data-testid="input-cost-limit"
                aria-label="Limite de orçamento em USD"
                disabled={!app.costLimitEnabled}
                value={costLimitText}
                onChange={(event) => editCostLimit(event.target.value)}
                className="w-24 rounded-md border border-slate-700 bg-[#161b22] px-2 py-1 font-mono text-sm text-white focus:border-cyan-500 focus:outline-none disabled:opacity-50"
              />
              USD
            </label>
            <span className="ml-auto text-xs text-slate-400" data-testid="cost-limit-summary">
              {app.costLimitEnabled
                ? `Bloqueio automático ao atingir $${app.costLimit}`
                : "Sem restrição de teto orçamentário"}
            </span>
          </div>
        </Card>

        <Card
          icon={<FlaskConical size={18} />}
          title="Quality Gate Interativo"
          description="Interrompe o avanço entre fases do squad para inspeção visual do diff antes do merge."
        >
          <Toggle
            on={app.interactiveQualityGate}
            onClick={() => app.setInteractiveQualityGate(!app.interactiveQualityGate)}
            testId="toggle-quality-gate-btn"
          >
            {app.interactiveQualityGate ? "Revisão Manual Ativa" : "Avanço Automático"}
          </Toggle>
          <div>
            <p className="text-xs font-semibold text-slate-200">
              Comando de Teste Rápido (Quality Gate do Agente){" "}
              <span className="font-normal text-slate-500">Executado pelo backend antes do merge</span>
            </p>
            <div className="mt-2 flex flex-wrap items-center gap-2">
              <input
                data-testid="input-test-cmd"
                placeholder="ex: vitest run ou npm test"
                value={testCommand}
                onChange={(event) => editTestCommand(event.target.value)}
                className="min-w-[16rem] flex-1 rounded-md border border-slate-700 bg-[#161b22] px-2 py-1.5 font-mono text-sm text-white placeholder:text-slate-500 focus:border-cyan-500 focus:outline-none"
              />
              <button
                type="button"
                className={actionClass}
                title="Usar vitest run (rápido)"
                onClick={() => editTestCommand("vitest run")}
              >
                vitest
              </button>
              <button
                type="button"
                className={actionClass}
                title="Usar npm test"
                onClick={() => editTestCommand("npm test")}
              >
                npm test
              </button>
              {testCommand && (
                <button
                  type="button"
                  className={actionClass}
                  title="Limpar comando"
                  onClick={() => editTestCommand("")}
                >
                  Limpar
                </button>
              )}
            </div>
          </div>
        </Card>

        <Card
          icon={<ShieldCheck size={18} />}
          title="Nível de Permissão & Autonomia dos Agentes"
          badge={<Badge>SEC-05</Badge>}
          description="Política de confirmação para comandos do sistema, modificações em arquivos e execução de ferramentas."
        >
          <select
            data-testid="permission-mode-select"
            className={selectClass}
            value={permissionMode ?? ""}
            onChange={(event) => void changePermission(event.target.value)}
          >
            {permissionMode === null && (
              <option value="" disabled>
                unknown
              </option>
            )}
            {permissionMode !== null && !PERMISSION_MODES.some(([value]) => value === permissionMode) && (
              <option value={permissionMode}>{permissionMode}</option>
            )}
            {PERMISSION_MODES.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
        </Card>

        <Card
          icon={<Gauge size={18} />}
          title="Esforço de Raciocínio dos Agentes"
          badge={<Badge>--effort</Badge>}
          description="Profundidade de raciocínio com que o Claude Code inicia a execução de tarefas e squads."
        >
          <select
            data-testid="effort-select"
            className={selectClass}
            value={app.selectedEffort}
            onChange={(event) => changeEffort(event.target.value)}
          >
            {EFFORT_OPTIONS.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
        </Card>

        <Card
          icon={<Sparkles size={18} />}
          title="Diretrizes de Eficiência dos Agentes"
          badge={<Badge>Nativo</Badge>}
          description="Injeta comportamentos avançados nos squads para acelerar a execução, eliminar prolixidade e evitar código desnecessário."
        >
          <div className="grid gap-3 md:grid-cols-3">
            {MODE_CELLS.map((cell) => {
              const on = modes.current[cell.key];
              return (
                <div key={cell.key} className="flex flex-col gap-2 rounded-lg border border-slate-800 bg-[#161b22] p-3">
                  <p className="flex items-center gap-2 text-xs font-semibold text-white">
                    {cell.name} <Badge on={on}>{on ? "Ativo" : "Inativo"}</Badge>
                  </p>
                  <p className="flex-1 text-[11px] text-slate-400">{cell.text}</p>
                  <Toggle on={on} onClick={() => void toggleMode(cell)} testId={cell.testId}>
                    {on ? `Desativar ${cell.short}` : `Ativar ${cell.short}`}
                  </Toggle>
                </div>
              );
            })}
          </div>
        </Card>

        <Card
          icon={<Cpu size={18} />}
          title="Provedores de Agentes & CLI (Multi-Provedor)"
          description="Suporte nativo a múltiplos motores de IA desacoplados via Trait AgentRunner."
        >
          <button
            type="button"
            className={actionClass}
            disabled={checkingProviders}
            onClick={() => void checkProviders()}
          >
            <RefreshCw size={14} className={checkingProviders ? "animate-spin" : ""} /> Verificar Motores
          </button>
          <div className="grid gap-3 md:grid-cols-2">
            {providerCell("Claude Code CLI", "Padrão", claude, "Não detectado no PATH")}
            {providerCell("Aider CLI", "Extensão", aider, "Opcional (pip install aider-chat)")}
          </div>
        </Card>

        <Card icon={<GitBranch size={18} />} title="Worktrees Git Efêmeras">
          <p className="text-xs text-slate-400">
            Remove diretórios residuais em <code className="font-mono text-slate-300">.velmora-worktrees/</code> de
            tarefas abortadas.
          </p>
          <button
            type="button"
            className={actionClass}
            disabled={pruningWorktrees || !folder || folderBusy}
            title={folderBusy ? "Aguarde o fim do squad e das tarefas em andamento desta pasta" : undefined}
            onClick={() => void pruneWorktrees()}
          >
            <Trash2 size={14} /> {pruningWorktrees ? "Limpando..." : "Limpar Worktrees"}
          </button>
        </Card>

        <Card
          icon={<Database size={18} />}
          title="Banco de Dados e Retenção (LGPD)"
          description="Expurgação periódica de logs e direito ao esquecimento com exclusão total dos dados locais."
        >
          <div className="flex flex-wrap gap-2">
            <button
              type="button"
              data-testid="prune-logs-btn"
              className={actionClass}
              disabled={pruningLogs}
              onClick={() => void pruneLogs()}
            >
              {pruningLogs ? "Expurgando..." : "Expurgar >30 dias"}
            </button>
            <button
              type="button"
              data-testid="purge-all-data-btn"
              className={dangerClass}
              disabled={purging}
              onClick={() => void purgeAll()}
            >
              <Trash2 size={14} /> {purging ? "Limpando..." : "Excluir Todos os Dados"}
            </button>
          </div>
        </Card>
      </div>
    </div>
  );
}
