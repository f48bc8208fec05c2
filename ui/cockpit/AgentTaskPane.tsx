import {
  CircleCheck,
  FileText,
  LoaderCircle,
  Maximize2,
  Minimize2,
  Pause,
  Play,
  Search,
  Square,
  Terminal,
  TriangleAlert,
  X,
} from "lucide-react";
import { memo, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import type { AgentStatus } from "../app/AppContext";
import { invoke, listen, type Unlisten } from "../app/bridge";
import { STORAGE_KEYS, readKey, writeKey } from "../app/storage";
import { createEmulator, type Emulator } from "./emulator";
import { parseAgentActivities, type TaskActivity } from "./parseAgentActivities";

export interface AgentTaskPaneProps {
  /** The task's id. */
  id: string;
  role: string;
  status: AgentStatus;
  onAbort?: () => void;
  isMaximized?: boolean;
  onToggleMaximize?: () => void;
  onClose?: () => void;
  isPaused?: boolean;
  onTogglePause?: () => void;
}

/** The feed keeps the end of a task's output. */
export const MAX_FEED_TEXT = 200_000;
export const FLUSH_DELAY_MS = 200;

export const SUCCESS_BANNER = "\r\n\x1b[32m✔ Tarefa concluída com sucesso.\x1b[0m\r\n";
export const FAILURE_BANNER = "\r\n\x1b[31m✖ Tarefa encerrada com falha.\x1b[0m\r\n";

/** A stored log and the live text seen so far, as one text without a duplicate. */
export function mergeStoredLog(text: string, log: string): string {
  if (!text) return log;
  if (text.includes(log)) return text;
  if (log.includes(text)) return log;
  return `${log}\n${text}`;
}

export function formatTokens(tokens: number): string {
  return tokens >= 1000 ? `${(tokens / 1000).toFixed(1)}k` : String(Math.trunc(tokens));
}

type ViewMode = "friendly" | "raw";

const ACTIVITY_LOOK: Record<TaskActivity["type"], { icon: ReactNode; colour: string }> = {
  bash: { icon: <Terminal size={13} />, colour: "text-amber-400 border-amber-500/30" },
  write: { icon: <FileText size={13} />, colour: "text-cyan-400 border-cyan-500/30" },
  edit: { icon: <FileText size={13} />, colour: "text-cyan-400 border-cyan-500/30" },
  read: { icon: <FileText size={13} />, colour: "text-blue-400 border-blue-500/30" },
  search: { icon: <Search size={13} />, colour: "text-purple-400 border-purple-500/30" },
  success: { icon: <CircleCheck size={13} />, colour: "text-emerald-400 border-emerald-500/30" },
  error: { icon: <TriangleAlert size={13} />, colour: "text-rose-400 border-rose-500/30" },
  velmora: { icon: null, colour: "text-slate-400 border-slate-700" },
  info: { icon: <LoaderCircle size={13} />, colour: "text-slate-400 border-slate-700" },
  text: { icon: null, colour: "text-slate-300 border-slate-800" },
};

function StatusBadge({ status }: { status: TaskActivity["status"] }) {
  if (status === "done")
    return <span className="rounded bg-emerald-500/10 px-1.5 text-[9px] text-emerald-400">concluído</span>;
  if (status === "error") return <span className="rounded bg-rose-500/10 px-1.5 text-[9px] text-rose-400">falha</span>;
  if (status === "running") {
    return <span className="animate-pulse rounded bg-amber-500/10 px-1.5 text-[9px] text-amber-400">executando</span>;
  }
  return null;
}

function ActivityCard({ activity }: { activity: TaskActivity }) {
  const look = ACTIVITY_LOOK[activity.type];
  return (
    <div className={`rounded-md border bg-[#161b22] px-2.5 py-1.5 ${look.colour}`}>
      <div className="flex items-center gap-2">
        {look.icon}
        <span className="min-w-0 flex-1 truncate text-[11px] text-slate-200" title={activity.title}>
          {activity.title}
        </span>
        <StatusBadge status={activity.status} />
      </div>
      {activity.detail && (
        <pre className="mt-1 max-h-40 overflow-auto whitespace-pre-wrap break-all font-mono text-[10px] text-slate-400">
          {activity.detail}
        </pre>
      )}
    </div>
  );
}

function ActivityFeed({
  id,
  activities,
  filter,
  autoScroll,
}: {
  id: string;
  activities: TaskActivity[];
  filter: string;
  autoScroll: boolean;
}) {
  const endRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (autoScroll) endRef.current?.scrollIntoView?.({ behavior: "smooth", block: "end" });
  }, [activities, autoScroll]);

  const needle = filter.trim().toLowerCase();
  const kept = needle
    ? activities.filter(
        (item) => item.title.toLowerCase().includes(needle) || item.detail?.toLowerCase().includes(needle),
      )
    : activities;
  const operations = kept.filter((item) => item.type === "velmora");
  const others = kept.filter((item) => item.type !== "velmora");

  return (
    <div data-testid={`activity-feed-${id}`} className="absolute inset-0 space-y-1.5 overflow-y-auto p-2">
      {activities.length === 0 ? (
        <div className="flex h-full items-center justify-center gap-2 text-[11px] text-slate-500">
          <LoaderCircle size={14} className="animate-spin" />
          Aguardando atividades do agente...
        </div>
      ) : (
        <>
          {operations.length > 0 && (
            <details className="rounded-md border border-slate-800 bg-[#0d1117] px-2.5 py-1.5 text-[11px]">
              <summary className="flex cursor-pointer items-center justify-between text-slate-400">
                <span>Operações Velmora ({operations.length})</span>
                <span className="font-mono text-[10px] text-slate-500">worktree / git</span>
              </summary>
              <div className="mt-1 space-y-0.5 font-mono text-[10px]">
                {operations.map((item) => (
                  <div key={item.id} className={item.status === "error" ? "text-rose-400" : "text-slate-400"}>
                    {item.title}
                  </div>
                ))}
              </div>
            </details>
          )}
          {others.map((item) => (
            <ActivityCard key={item.id} activity={item} />
          ))}
          <div ref={endRef} />
        </>
      )}
    </div>
  );
}

function readViewMode(): ViewMode {
  return readKey(STORAGE_KEYS.agentViewMode) === "raw" ? "raw" : "friendly";
}

const headerButton = "rounded p-1 text-slate-400 transition-colors hover:bg-slate-700 hover:text-white";

/** The read-only pane of one headless task: its stored log, its live output, tokens and cost, feed and terminal. */
export const AgentTaskPane = memo(function AgentTaskPane({
  id,
  role,
  status,
  onAbort,
  isMaximized = false,
  onToggleMaximize,
  onClose,
  isPaused = false,
  onTogglePause,
}: AgentTaskPaneProps) {
  const [localStatus, setLocalStatus] = useState<AgentStatus>(status);
  const [tokens, setTokens] = useState(0);
  const [cost, setCost] = useState(0);
  const [text, setText] = useState("");
  const [viewMode, setViewMode] = useState<ViewMode>(readViewMode);
  const [autoScroll, setAutoScroll] = useState(true);
  const [filter, setFilter] = useState("");
  const [filterOpen, setFilterOpen] = useState(false);
  const containerRef = useRef<HTMLDivElement>(null);

  useEffect(() => setLocalStatus(status), [status]);

  useEffect(() => {
    const container = containerRef.current!;
    let mounted = true;
    let emulator: Emulator | null = null;
    let liveOutput = false;
    let pending = "";
    let flushTimer: ReturnType<typeof setTimeout> | null = null;
    const decoder = new TextDecoder();
    const unlistens: Unlisten[] = [];
    const keep = (unlisten: Unlisten) => (mounted ? unlistens.push(unlisten) : unlisten());

    const flush = () => {
      if (!pending) return;
      const added = pending;
      pending = "";
      setText((current) => (current + added).slice(-MAX_FEED_TEXT));
    };
    const finish = (success: boolean) => {
      setLocalStatus(success ? "done" : "failed");
      const banner = success ? SUCCESS_BANNER : FAILURE_BANNER;
      emulator?.write(banner);
      if (flushTimer) clearTimeout(flushTimer);
      flushTimer = null;
      pending += banner;
      flush();
    };

    const observer = new ResizeObserver(() => {
      try {
        emulator?.fit();
      } catch {
        // a hidden container
      }
    });
    observer.observe(container);

    listen("task-output", (chunk) => {
      if (chunk.id !== id) return;
      liveOutput = true;
      emulator?.write(chunk.data);
      pending += decoder.decode(chunk.data, { stream: true });
      flushTimer ??= setTimeout(() => {
        flushTimer = null;
        flush();
      }, FLUSH_DELAY_MS);
      setLocalStatus((current) => (current === "done" || current === "failed" ? current : "working"));
    }).then(keep, () => {});
    listen("task-finished", (finished) => {
      if (finished.id === id) finish(finished.success);
    }).then(keep, () => {});
    listen("token-usage", (usage) => {
      if (usage.id !== id) return;
      setTokens((current) => Math.max(current, usage.tokens ?? 0));
      setCost((current) => Math.max(current, usage.cost ?? 0));
    }).then(keep, () => {});

    (async () => {
      try {
        const created = await createEmulator(container, { cursorBlink: false, disableStdin: true });
        if (!mounted) return created.dispose();
        emulator = created;
      } catch (error) {
        console.warn("Failed to initialize sub-agent xterm terminal:", error);
      }
      try {
        const log = await invoke("get_task_logs", { id });
        if (!mounted || !log) return;
        setText((current) => mergeStoredLog(current, log).slice(-MAX_FEED_TEXT));
        if (!liveOutput && emulator) {
          emulator.write(log.replace(/\r?\n/g, "\r\n"));
          emulator.fit();
        }
      } catch {
        // no stored log yet
      }
    })();

    return () => {
      mounted = false;
      if (flushTimer) clearTimeout(flushTimer);
      observer.disconnect();
      unlistens.forEach((unlisten) => unlisten());
      emulator?.dispose();
      emulator = null;
    };
  }, [id]);

  const activities = useMemo(() => parseAgentActivities(text), [text]);

  const chooseView = (mode: ViewMode) => {
    setViewMode(mode);
    writeKey(STORAGE_KEYS.agentViewMode, mode);
  };
  const shortId = id.slice(0, 8);
  const working = localStatus === "working";
  const dot = working ? "bg-amber-400 animate-pulse" : localStatus === "done" ? "bg-emerald-400" : "bg-rose-500";
  const viewButton = (mode: ViewMode) =>
    `rounded px-1.5 py-0.5 text-[10px] ${viewMode === mode ? "bg-slate-700 text-white" : "text-slate-400 hover:text-white"}`;

  return (
    <div className="flex h-full min-h-0 flex-col overflow-hidden rounded-lg border border-slate-800 bg-[#0a0c10]">
      <div
        className="flex h-8 shrink-0 items-center gap-2 border-b border-slate-800 bg-[#0d1117] px-2"
        title={`${role} (pane-${shortId})`}
      >
        <span className={`h-2 w-2 shrink-0 rounded-full ${dot}`} />
        <span className="min-w-[4.5rem] truncate text-[11px] font-bold text-slate-200">{role}</span>
        <span className="hidden whitespace-nowrap font-mono text-[10px] text-slate-500 2xl:inline">pane-{shortId}</span>
        {isPaused && <span className="rounded bg-amber-500/15 px-1.5 text-[9px] text-amber-400">Pausado</span>}
        {/* A narrow pane gives up the token count before the role. */}
        <div className="ml-auto flex min-w-0 items-center gap-1 whitespace-nowrap">
          <div className="flex shrink-0 rounded border border-slate-700 bg-[#161b22]">
            <button
              type="button"
              className={viewButton("friendly")}
              title="Modo Amigável (Atividades)"
              data-testid={`btn-view-friendly-${id}`}
              onClick={() => chooseView("friendly")}
            >
              Atividades
            </button>
            <button
              type="button"
              className={viewButton("raw")}
              title="Modo Terminal (xterm)"
              data-testid={`btn-view-raw-${id}`}
              onClick={() => chooseView("raw")}
            >
              Terminal
            </button>
          </div>
          {viewMode === "friendly" && (
            <>
              <button
                type="button"
                className="whitespace-nowrap rounded px-1 text-[10px] text-slate-400 hover:text-white"
                title={autoScroll ? "Rolagem automática ativada" : "Rolagem pausada"}
                onClick={() => setAutoScroll((on) => !on)}
              >
                {autoScroll ? "⇣ Scroll ON" : "⏸ Scroll OFF"}
              </button>
              {filterOpen ? (
                <span className="flex items-center gap-0.5">
                  <input
                    autoFocus
                    value={filter}
                    onChange={(event) => setFilter(event.target.value)}
                    placeholder="Filtrar..."
                    className="h-5 w-24 rounded border border-slate-700 bg-[#161b22] px-1 text-[10px] text-white outline-none focus:border-cyan-500"
                  />
                  <button
                    type="button"
                    className={headerButton}
                    title="Fechar filtro"
                    onClick={() => {
                      setFilter("");
                      setFilterOpen(false);
                    }}
                  >
                    <X size={11} />
                  </button>
                </span>
              ) : (
                <button
                  type="button"
                  className={headerButton}
                  title="Filtrar atividades do agente"
                  onClick={() => setFilterOpen(true)}
                >
                  <Search size={11} />
                </button>
              )}
            </>
          )}
          {tokens > 0 && (
            <span
              className="min-w-0 truncate font-mono text-[10px] text-slate-400"
              title={`${formatTokens(tokens)} tokens${cost > 0 ? ` · $${cost.toFixed(3)}` : ""}`}
            >
              {formatTokens(tokens)} tokens{cost > 0 && ` · $${cost.toFixed(3)}`}
            </span>
          )}
          {working && onTogglePause && (
            <button
              type="button"
              className={headerButton}
              title={isPaused ? "Retomar Tarefa" : "Pausar Tarefa"}
              data-testid={`pause-agent-btn-${id}`}
              onClick={onTogglePause}
            >
              {isPaused ? <Play size={12} /> : <Pause size={12} />}
            </button>
          )}
          {working && onAbort && (
            <button type="button" className={headerButton} title="Abortar Tarefa" onClick={onAbort}>
              <Square size={12} />
            </button>
          )}
          <button
            type="button"
            className={headerButton}
            title={isMaximized ? "Restaurar" : "Maximizar"}
            onClick={onToggleMaximize}
          >
            {isMaximized ? <Minimize2 size={12} /> : <Maximize2 size={12} />}
          </button>
          {!working && onClose && (
            <button
              type="button"
              className={headerButton}
              title="Fechar Janela do Agente"
              data-testid={`close-agent-btn-${id}`}
              onClick={onClose}
            >
              <X size={12} />
            </button>
          )}
        </div>
      </div>
      <div className="relative min-h-0 flex-1">
        {viewMode === "friendly" && (
          <ActivityFeed id={id} activities={activities} filter={filter} autoScroll={autoScroll} />
        )}
        <div ref={containerRef} className={`absolute inset-0 p-1 ${viewMode === "friendly" ? "invisible" : ""}`} />
      </div>
    </div>
  );
});
