import { CircleCheck, FileText, LoaderCircle, Search, Terminal, TriangleAlert, X } from "lucide-react";
import { memo, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import type { AgentStatus } from "../app/AppContext";
import { invoke, listen, type TaskFinished, type Unlisten } from "../app/bridge";
import { REGION } from "../app/regions";
import { STORAGE_KEYS, readKey, writeKey } from "../app/storage";
import { closeFeed } from "./closingCard";
import { createEmulator, type Emulator } from "./emulator";
import { parseAgentActivities, type TaskActivity } from "./parseAgentActivities";
import { TaskPaneHeader, type ViewMode } from "./TaskPaneHeader";
import { followTask, joinAtOverlap, listenToTasks, MAX_TASK_TEXT } from "./taskOutputs";

export { formatTokens } from "./TaskPaneHeader";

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
  /** It was running when the application stopped. */
  interrupted?: boolean;
}

/** The feed keeps the end of a task's output. */
export const MAX_FEED_TEXT = MAX_TASK_TEXT;
export const FLUSH_DELAY_MS = 200;
/** A stored log and live output that share fewer characters are not taken as overlapping. */
const MIN_OVERLAP = 10;

export const SUCCESS_BANNER = "\r\n\x1b[32m✔ Tarefa concluída com sucesso.\x1b[0m\r\n";
export const FAILURE_BANNER = "\r\n\x1b[31m✖ Tarefa encerrada com falha.\x1b[0m\r\n";

/** A stored log and the live text seen so far, as one text without a duplicate. */
export function mergeStoredLog(text: string, log: string): string {
  if (!text) return log;
  if (text.includes(log)) return text;
  if (log.includes(text)) return log;
  return `${log}\n${text}`;
}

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
        <pre className="mt-1 max-h-40 overflow-auto whitespace-pre-wrap break-words font-mono text-[10px] text-slate-400">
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
      ) : kept.length === 0 ? (
        <p className="py-6 text-center text-[11px] text-slate-500" data-testid={`activity-feed-none-${id}`}>
          Nenhuma atividade corresponde ao filtro.
        </p>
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

/** The stored log of a task that the page did not hear from its start, joined with what it heard. */
function withStoredLog(log: string, heard: string): string {
  return joinAtOverlap(log, heard, MIN_OVERLAP) ?? mergeStoredLog(heard, log);
}

/** Whether what the page heard of a task begins where its stored log begins: then it heard all of it. */
function heardFromStart(heard: string, log: string): boolean {
  const length = Math.min(64, heard.length, log.length);
  return length > 0 && heard.slice(0, length) === log.slice(0, length);
}

const toCrLf = (text: string) => text.replace(/\r?\n/g, "\r\n");

/** The read-only pane of one headless task: its output since it started, tokens and cost, feed and terminal. */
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
  interrupted = false,
}: AgentTaskPaneProps) {
  const [localStatus, setLocalStatus] = useState<AgentStatus>(status);
  const [outcome, setOutcome] = useState<TaskFinished | null>(null);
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
    // What the terminal shows once it exists, and everything heard, for a stored log to be joined with.
    let screen = "";
    let heard = "";
    let banner = "";
    let pending = "";
    let flushTimer: ReturnType<typeof setTimeout> | null = null;
    const unlistens: Unlisten[] = [];

    const toScreen = (piece: string) => {
      if (emulator) emulator.write(piece);
      else screen = (screen + piece).slice(-MAX_FEED_TEXT);
    };
    const flush = () => {
      if (flushTimer) clearTimeout(flushTimer);
      flushTimer = null;
      if (!pending) return;
      const added = pending;
      pending = "";
      setText((current) => (current + added).slice(-MAX_FEED_TEXT));
    };
    const finish = (finished: TaskFinished) => {
      setLocalStatus(finished.success ? "done" : "failed");
      setOutcome(finished);
      // The terminal ends with a banner; the feed with its closing card.
      banner = finished.success ? SUCCESS_BANNER : FAILURE_BANNER;
      toScreen(banner);
      flush();
    };
    /** Everything shown so far gives way to `whole`, a stored log joined with what was heard. */
    const showAgain = (whole: string) => {
      pending = "";
      flush();
      setText(whole.slice(-MAX_FEED_TEXT));
      if (emulator) {
        emulator.reset();
        emulator.write(toCrLf(whole) + banner);
      } else screen = whole.slice(-MAX_FEED_TEXT) + banner;
    };

    const observer = new ResizeObserver(() => {
      try {
        emulator?.fit();
      } catch {
        // a hidden container
      }
    });
    observer.observe(container);

    void listenToTasks().catch(() => {});
    const followed = followTask(id, {
      output(piece) {
        heard = (heard + piece).slice(-MAX_FEED_TEXT);
        toScreen(piece);
        pending += piece;
        flushTimer ??= setTimeout(flush, FLUSH_DELAY_MS);
        setLocalStatus((current) => (current === "done" || current === "failed" ? current : "working"));
      },
      finished: finish,
    });
    const before = followed.text;
    heard = before;
    if (before) {
      screen = before;
      setText(before);
    }
    if (followed.outcome) finish(followed.outcome);
    listen("token-usage", (usage) => {
      if (usage.id !== id) return;
      setTokens((current) => Math.max(current, usage.tokens ?? 0));
      setCost((current) => Math.max(current, usage.cost ?? 0));
    }).then(
      (unlisten) => (mounted ? unlistens.push(unlisten) : unlisten()),
      () => {},
    );

    (async () => {
      try {
        const created = await createEmulator(container, { cursorBlink: false, disableStdin: true });
        if (!mounted) return created.dispose();
        emulator = created;
        if (screen) emulator.write(toCrLf(screen));
        screen = "";
        emulator.fit();
      } catch (error) {
        console.warn("Failed to initialize sub-agent xterm terminal:", error);
      }
    })();
    // The stored log matters only for what the page did not hear: a task older than the page.
    invoke<string | null>("get_task_logs", { id, tail: MAX_FEED_TEXT }).then(
      (log) => {
        if (!mounted || !log || heardFromStart(before, log)) return;
        showAgain(withStoredLog(log, heard));
      },
      () => {},
    );

    return () => {
      mounted = false;
      if (flushTimer) clearTimeout(flushTimer);
      observer.disconnect();
      followed.stop();
      unlistens.forEach((unlisten) => unlisten());
      emulator?.dispose();
      emulator = null;
    };
  }, [id]);

  const activities = useMemo(() => parseAgentActivities(text), [text]);
  const reason = outcome?.success === false ? outcome.reason : undefined;
  const items = useMemo(
    () => closeFeed(activities, { status: localStatus, reason, interrupted }),
    [activities, localStatus, reason, interrupted],
  );

  const chooseView = (mode: ViewMode) => {
    setViewMode(mode);
    writeKey(STORAGE_KEYS.agentViewMode, mode);
  };
  const working = localStatus === "working";
  const dot = working ? "bg-amber-400 animate-pulse" : localStatus === "done" ? "bg-emerald-400" : "bg-rose-500";

  return (
    <div
      className="flex h-full min-h-0 flex-col overflow-hidden rounded-lg border border-slate-800 bg-[#0a0c10] focus-within:border-cyan-700"
      {...{ [REGION]: role }}
    >
      <TaskPaneHeader
        id={id}
        role={role}
        dot={dot}
        working={working}
        isPaused={isPaused}
        isMaximized={isMaximized}
        viewMode={viewMode}
        chooseView={chooseView}
        autoScroll={autoScroll}
        toggleAutoScroll={() => setAutoScroll((on) => !on)}
        openFilter={() => setFilterOpen(true)}
        tokens={tokens}
        cost={cost}
        onTogglePause={onTogglePause}
        onAbort={onAbort}
        onToggleMaximize={onToggleMaximize}
        onClose={onClose}
      />
      {filterOpen && viewMode === "friendly" && (
        <div className="flex shrink-0 items-center gap-1 border-b border-slate-800 bg-[#0d1117] px-2 py-1">
          <Search size={11} className="shrink-0 text-slate-500" />
          <input
            autoFocus
            value={filter}
            onChange={(event) => setFilter(event.target.value)}
            placeholder="Filtrar..."
            aria-label="Filtrar atividades"
            className="h-5 min-w-0 flex-1 rounded border border-slate-700 bg-[#161b22] px-1 text-[10px] text-white outline-none focus:border-cyan-500"
          />
          <button
            type="button"
            className="shrink-0 rounded p-1 text-slate-400 transition-colors hover:bg-slate-700 hover:text-white"
            title="Fechar filtro"
            onClick={() => {
              setFilter("");
              setFilterOpen(false);
            }}
          >
            <X size={11} />
          </button>
        </div>
      )}
      <div className="relative min-h-0 flex-1">
        {viewMode === "friendly" && <ActivityFeed id={id} activities={items} filter={filter} autoScroll={autoScroll} />}
        <div ref={containerRef} className={`absolute inset-0 p-1 ${viewMode === "friendly" ? "invisible" : ""}`} />
      </div>
    </div>
  );
});
