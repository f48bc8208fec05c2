// The settings of the application itself: its updates, the desktop notifications, the session's cost limit and the
// quality gate between a squad's phases.
import { Bell, DollarSign, Download, FlaskConical, RefreshCw } from "lucide-react";
import { useEffect, useState } from "react";
import { useApp } from "../app/AppContext";
import { checkForUpdate, downloadAndInstallUpdate, getAppVersion, invoke, type Update } from "../app/bridge";
import { toast } from "../app/components";
import { readKey, removeKey, STORAGE_KEYS, writeKey } from "../app/storage";
import { actionClass, Badge, Card, Toggle } from "./SettingsParts";
import { messageOf, useMounted, useTask } from "./useSettingsTask";

/** The running version, and the update found by the last check, ready to install. */
function useUpdater() {
  const mounted = useMounted();
  const [appVersion, setAppVersion] = useState<string | null>(null);
  const [update, setUpdate] = useState<Update | null>(null);
  const [checking, runCheck] = useTask();
  const [installing, runInstall] = useTask();

  useEffect(() => {
    getAppVersion()
      .then((version) => mounted.current && typeof version === "string" && setAppVersion(version))
      .catch(() => {});
  }, [mounted]);

  const check = () =>
    runCheck(async () => {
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
      }
    });

  const install = async () => {
    if (!update) return;
    await runInstall(async () => {
      toast.loading("Baixando e instalando atualização...", { id: "updater" });
      try {
        await downloadAndInstallUpdate(update);
        toast.success("Atualização pronta! Reinicie o aplicativo.", { id: "updater" });
      } catch (error) {
        toast.error(`Falha ao instalar: ${messageOf(error)}`, { id: "updater" });
      }
    });
  };

  return { appVersion, update, checking, installing, check, install };
}

export function UpdateCard() {
  const { appVersion, update, checking, installing, check, install } = useUpdater();
  return (
    <Card
      icon={<Download size={18} />}
      title="Atualização Automática do Aplicativo"
      badge={<Badge>{appVersion ? `v${appVersion}` : "v…"}</Badge>}
      description="Assinatura digital criptográfica via minisign com entrega segura de releases."
      testId="settings-update-card"
    >
      <div className="flex flex-wrap gap-2">
        <button type="button" className={actionClass} disabled={checking || installing} onClick={() => void check()}>
          <RefreshCw size={14} className={checking ? "animate-spin" : ""} />
          {checking ? "Verificando..." : "Verificar Atualizações"}
        </button>
        {update && (
          <button
            type="button"
            disabled={installing}
            onClick={() => void install()}
            className="inline-flex animate-pulse items-center gap-1.5 rounded-md border border-indigo-500/50 bg-indigo-600 px-3 py-1.5 text-xs font-semibold text-white hover:bg-indigo-500 disabled:opacity-50"
          >
            <Download size={14} />
            {installing ? "Instalando..." : `Instalar v${update.version}`}
          </button>
        )}
      </div>
    </Card>
  );
}

export function NotificationsCard() {
  const { notificationsEnabled: on, setNotificationsEnabled } = useApp(
    "notificationsEnabled",
    "setNotificationsEnabled",
  );

  const toggle = () => {
    setNotificationsEnabled(!on);
    if (!on) toast.success("Notificações desktop ativadas");
    else toast("Notificações desktop desativadas", { icon: "🔕" });
  };

  const sendTest = async () => {
    if (!on) {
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

  return (
    <Card
      icon={<Bell size={18} />}
      title="Notificações do Sistema Operacional"
      badge={<Badge on={on}>{on ? "Ativadas" : "Desativadas"}</Badge>}
      description="Exibir banners nativos no macOS/Windows/Linux ao concluir tarefas de agentes, Quality Gates ou falhas."
    >
      <div className="flex flex-wrap items-center gap-2">
        <Toggle on={on} onClick={toggle} testId="toggle-notifications-btn">
          {on ? "Desativar Notificações" : "Ativar Notificações"}
        </Toggle>
        <button type="button" className={actionClass} disabled={!on} onClick={() => void sendTest()}>
          Testar Notificação
        </button>
      </div>
      <p className="text-xs text-slate-400">
        {on
          ? "Notificações ativas. O app enviará alertas sonoros e visuais do sistema."
          : "Notificações desativadas. Nenhuma mensagem ou banner nativo será disparado."}
      </p>
    </Card>
  );
}

export function CostLimitCard() {
  const {
    costLimit,
    setCostLimit,
    costLimitEnabled: on,
    setCostLimitEnabled,
  } = useApp("costLimit", "setCostLimit", "costLimitEnabled", "setCostLimitEnabled");
  const [text, setText] = useState(() => String(costLimit));

  const toggle = () => {
    setCostLimitEnabled(!on);
    if (!on) toast.success("Limite de orçamento ativado");
    else toast("Limite de orçamento desativado", { icon: "💰" });
  };

  // The field keeps what was typed; only a positive number becomes the limit.
  const edit = (typed: string) => {
    setText(typed);
    const limit = Number(typed);
    if (typed.trim() !== "" && Number.isFinite(limit) && limit > 0) setCostLimit(limit);
  };

  return (
    <Card
      icon={<DollarSign size={18} />}
      title="Limite de Orçamento por Sessão"
      badge={<Badge on={on}>{on ? "Ativado" : "Desativado"}</Badge>}
      description="Pausa a execução do squad caso o consumo acumulado de tokens atinja o teto estipulado."
    >
      <div className="flex flex-wrap items-center gap-3">
        <Toggle on={on} onClick={toggle} testId="toggle-cost-limit-btn">
          {on ? "Desativar Limite" : "Ativar Limite"}
        </Toggle>
        <label className="flex items-center gap-1.5 text-xs text-slate-400">
          $
          <input
            type="number"
            step={0.5}
            min={0.5}
            data-testid="input-cost-limit"
            aria-label="Limite de orçamento em USD"
            disabled={!on}
            value={text}
            onChange={(event) => edit(event.target.value)}
            className="w-24 rounded-md border border-slate-700 bg-card px-2 py-1 font-mono text-sm text-white focus:border-cyan-500 focus:outline-none disabled:opacity-50"
          />
          USD
        </label>
        <span className="ml-auto text-xs text-slate-400" data-testid="cost-limit-summary">
          {on ? `Bloqueio automático ao atingir $${costLimit}` : "Sem restrição de teto orçamentário"}
        </span>
      </div>
    </Card>
  );
}

export function QualityGateCard() {
  const { interactiveQualityGate: on, setInteractiveQualityGate } = useApp(
    "interactiveQualityGate",
    "setInteractiveQualityGate",
  );
  return (
    <Card
      icon={<FlaskConical size={18} />}
      title="Quality Gate Interativo"
      description="Interrompe o avanço entre fases do squad para inspeção visual do diff antes do merge."
    >
      <Toggle on={on} onClick={() => setInteractiveQualityGate(!on)} testId="toggle-quality-gate-btn">
        {on ? "Revisão Manual Ativa" : "Avanço Automático"}
      </Toggle>
      <TestCommandField />
    </Card>
  );
}

/** The command the back end runs before a merge, stored trimmed; a blank one removes it. */
function TestCommandField() {
  const [command, setCommand] = useState(() => readKey(STORAGE_KEYS.testCommand) ?? "");

  const edit = (text: string) => {
    setCommand(text);
    const trimmed = text.trim();
    if (trimmed) writeKey(STORAGE_KEYS.testCommand, trimmed);
    else removeKey(STORAGE_KEYS.testCommand);
  };

  return (
    <div>
      <p className="text-xs font-semibold text-slate-200">
        Comando de Teste Rápido (Quality Gate do Agente){" "}
        <span className="font-normal text-slate-500">Executado pelo backend antes do merge</span>
      </p>
      <div className="mt-2 flex flex-wrap items-center gap-2">
        <input
          data-testid="input-test-cmd"
          placeholder="ex: vitest run ou npm test"
          value={command}
          onChange={(event) => edit(event.target.value)}
          className="min-w-[16rem] flex-1 rounded-md border border-slate-700 bg-card px-2 py-1.5 font-mono text-sm text-white placeholder:text-slate-500 focus:border-cyan-500 focus:outline-none"
        />
        <button
          type="button"
          className={actionClass}
          title="Usar vitest run (rápido)"
          onClick={() => edit("vitest run")}
        >
          vitest
        </button>
        <button type="button" className={actionClass} title="Usar npm test" onClick={() => edit("npm test")}>
          npm test
        </button>
        {command && (
          <button type="button" className={actionClass} title="Limpar comando" onClick={() => edit("")}>
            Limpar
          </button>
        )}
      </div>
    </div>
  );
}
