// The settings of the agents: their permission mode, their effort, the efficiency modes the back end injects into
// squads, and which agent CLIs are installed.
import { Cpu, Gauge, RefreshCw, ShieldCheck, Sparkles } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useApp } from "../app/AppContext";
import { invoke } from "../app/bridge";
import { toast } from "../app/components";
import { stripTerminalCodes } from "../app/terminalText";
import { actionClass, Badge, Card, selectClass, Toggle } from "./SettingsParts";
import {
  EFFORT_OPTIONS,
  MODE_CELLS,
  MODE_FIELDS,
  type ModeCell,
  type ModeKey,
  type Modes,
  PERMISSION_MODES,
} from "./settingsOptions";
import { useMounted, useTask } from "./useSettingsTask";

interface ProviderStatus {
  installed: boolean;
  version?: string | null;
}

/** The mode the back end applies, and a change of it that shows what the back end answered. */
function usePermissionMode(): [mode: string | null, change: (mode: string) => Promise<void>] {
  const mounted = useMounted();
  // Unknown until the back end says: a failed read must never look like full autonomy.
  const [mode, setMode] = useState<string | null>(null);

  useEffect(() => {
    invoke("get_permission_mode")
      .then((read) => {
        if (mounted.current && typeof read === "string" && read) setMode(read);
      })
      .catch(() => {});
  }, [mounted]);

  const change = async (next: string) => {
    try {
      const applied = await invoke("set_permission_mode", { mode: next });
      const shown = typeof applied === "string" && applied ? applied : next;
      if (mounted.current) setMode(shown);
      toast.success(`Modo de permissão atualizado: ${shown}`);
    } catch (error) {
      toast.error(`Erro ao alterar modo de permissão: ${String(error)}`);
    }
  };

  return [mode, change];
}

export function PermissionCard() {
  const [mode, change] = usePermissionMode();
  return (
    <Card
      icon={<ShieldCheck size={18} />}
      title="Nível de Permissão & Autonomia dos Agentes"
      badge={<Badge>SEC-05</Badge>}
      description="Política de confirmação para comandos do sistema, modificações em arquivos e execução de ferramentas."
    >
      <select
        data-testid="permission-mode-select"
        className={selectClass}
        value={mode ?? ""}
        onChange={(event) => void change(event.target.value)}
      >
        {mode === null && (
          <option value="" disabled>
            unknown
          </option>
        )}
        {mode !== null && !PERMISSION_MODES.some(([value]) => value === mode) && <option value={mode}>{mode}</option>}
        {PERMISSION_MODES.map(([value, label]) => (
          <option key={value} value={value}>
            {label}
          </option>
        ))}
      </select>
    </Card>
  );
}

export function EffortCard() {
  const { selectedEffort, setSelectedEffort } = useApp("selectedEffort", "setSelectedEffort");

  const change = (effort: string) => {
    setSelectedEffort(effort);
    toast.success(`Effort alterado para: ${effort.toUpperCase()}`);
  };

  return (
    <Card
      icon={<Gauge size={18} />}
      title="Esforço de Raciocínio dos Agentes"
      badge={<Badge>--effort</Badge>}
      description="Profundidade de raciocínio com que o Claude Code inicia a execução de tarefas e squads."
    >
      <select
        data-testid="effort-select"
        className={selectClass}
        value={selectedEffort}
        onChange={(event) => change(event.target.value)}
      >
        {EFFORT_OPTIONS.map(([value, label]) => (
          <option key={value} value={value}>
            {label}
          </option>
        ))}
      </select>
    </Card>
  );
}

/**
 * The efficiency modes as the back end holds them: read once at mount, and each toggle sends all three. The modes are
 * kept as the latest toggle left them, so that two quick toggles never send a stale value.
 */
function useAgentModes() {
  const app = useApp(
    "cavemanMode",
    "ponytailMode",
    "autoGraphify",
    "setCavemanMode",
    "setPonytailMode",
    "setAutoGraphify",
  );
  const mounted = useMounted();
  const modes = useRef<Modes>({ caveman: app.cavemanMode, ponytail: app.ponytailMode, autoGraphify: app.autoGraphify });
  modes.current = { caveman: app.cavemanMode, ponytail: app.ponytailMode, autoGraphify: app.autoGraphify };
  const { setCavemanMode, setPonytailMode, setAutoGraphify } = app;
  const setters = useMemo<Record<ModeKey, (value: boolean) => void>>(
    () => ({ caveman: setCavemanMode, ponytail: setPonytailMode, autoGraphify: setAutoGraphify }),
    [setCavemanMode, setPonytailMode, setAutoGraphify],
  );
  const setMode = useCallback(
    (key: ModeKey, value: boolean) => {
      modes.current = { ...modes.current, [key]: value };
      setters[key](value);
    },
    [setters],
  );

  // The setters never change, so this reads the back end's modes once per mount.
  useEffect(() => {
    invoke("get_agent_modes")
      .then((answer) => {
        if (!mounted.current || !answer) return;
        for (const [field, key] of MODE_FIELDS) {
          const value = answer[field];
          if (typeof value === "boolean") setMode(key, value);
        }
      })
      .catch(() => {});
  }, [mounted, setMode]);

  const toggle = async (cell: ModeCell) => {
    const value = !modes.current[cell.key];
    setMode(cell.key, value);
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
      if (modes.current[cell.key] === value) setMode(cell.key, !value);
    }
  };

  return { modes: modes.current, toggle };
}

export function AgentModesCard() {
  const { modes, toggle } = useAgentModes();
  return (
    <Card
      icon={<Sparkles size={18} />}
      title="Diretrizes de Eficiência dos Agentes"
      badge={<Badge>Nativo</Badge>}
      description="Injeta comportamentos avançados nos squads para acelerar a execução, eliminar prolixidade e evitar código desnecessário."
    >
      <div className="grid gap-3 md:grid-cols-3">
        {MODE_CELLS.map((cell) => (
          <ModeCellView key={cell.key} cell={cell} on={modes[cell.key]} onToggle={() => void toggle(cell)} />
        ))}
      </div>
    </Card>
  );
}

function ModeCellView({ cell, on, onToggle }: { cell: ModeCell; on: boolean; onToggle: () => void }) {
  return (
    <div className="flex flex-col gap-2 rounded-lg border border-slate-800 bg-card p-3">
      <p className="flex items-center gap-2 text-xs font-semibold text-white">
        {cell.name} <Badge on={on}>{on ? "Ativo" : "Inativo"}</Badge>
      </p>
      <p className="flex-1 text-[11px] text-slate-400">{cell.text}</p>
      <Toggle on={on} onClick={onToggle} testId={cell.testId}>
        {on ? `Desativar ${cell.short}` : `Ativar ${cell.short}`}
      </Toggle>
    </div>
  );
}

/** Claude's CLI, checked at mount and on demand; aider is checked only once claude answered. */
function useProviders() {
  const mounted = useMounted();
  const [claude, setClaude] = useState<ProviderStatus | null>(null);
  const [aider, setAider] = useState<ProviderStatus | null>(null);
  const [checking, run] = useTask();

  const check = useCallback(
    () =>
      run(async () => {
        try {
          const status = await invoke("check_claude_cli");
          if (!mounted.current) return;
          if (status) setClaude(status);
          // The button does not wait for aider.
          invoke("check_provider_health", { provider: "aider" })
            .then((answer) => mounted.current && setAider(answer ?? { installed: false }))
            .catch(() => mounted.current && setAider({ installed: false }));
        } catch {
          if (mounted.current) setClaude({ installed: false });
        }
      }),
    [mounted, run],
  );

  useEffect(() => {
    void check();
  }, [check]);

  return { claude, aider, checking, check };
}

export function ProvidersCard() {
  const { claude, aider, checking, check } = useProviders();
  return (
    <Card
      icon={<Cpu size={18} />}
      title="Provedores de Agentes & CLI (Multi-Provedor)"
      description="Suporte nativo a múltiplos motores de IA desacoplados via Trait AgentRunner."
    >
      <button type="button" className={actionClass} disabled={checking} onClick={() => void check()}>
        <RefreshCw size={14} className={checking ? "animate-spin" : ""} /> Verificar Motores
      </button>
      <div className="grid gap-3 md:grid-cols-2">
        <ProviderCell name="Claude Code CLI" badge="Padrão" status={claude} missing="Não detectado no PATH" />
        <ProviderCell name="Aider CLI" badge="Extensão" status={aider} missing="Opcional (pip install aider-chat)" />
      </div>
    </Card>
  );
}

function ProviderCell({
  name,
  badge,
  status,
  missing,
}: {
  name: string;
  badge: string;
  status: ProviderStatus | null;
  missing: string;
}) {
  return (
    <div className="flex items-center gap-3 rounded-lg border border-slate-800 bg-card p-3">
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
}
