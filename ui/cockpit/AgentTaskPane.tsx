import { CircleCheck, FileText, LoaderCircle, Search, Terminal, TriangleAlert, X } from "lucide-react";
import { memo, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import type { AgentStatus } from "../app/AppContext";
import { listen, type TaskFinished, type Unlisten } from "../app/bridge";
import { REGION } from "../app/regions";
import { STORAGE_KEYS, readKey, writeKey } from "../app/storage";
import { closeFeed } from "./closingCard";
import { useFeedWindow } from "./feedWindow";
import type { TaskActivity } from "./parseAgentActivities";
import { TaskPaneHeader, type ViewMode } from "./TaskPaneHeader";
import { FLOODED_FLUSH_DELAY_MS, useTaskOutput } from "./useTaskOutput";

export { formatTokens } from "./TaskPaneHeader";
export { FAILURE_BANNER, mergeStoredLog, SUCCESS_BANNER } from "./useTaskOutput";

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

const ActivityCard = memo(function ActivityCard({ activity }: { activity: TaskActivity }) {
  const look = ACTIVITY_LOOK[activity.type];
  return (
    <div className={`rounded-md border bg-card px-2.5 py-1.5 ${look.colour}`}>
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
});

/**
 * Scrolls to the feed's end closer than this to the last one jump instead of sliding: longer than the pause between the
 * batches of a flooded feed, each of whose slides would have the feed drawn again at every frame.
 */
const SMOOTH_SCROLL_GAP_MS = 2 * FLOODED_FLUSH_DELAY_MS;

const ActivityFeed = memo(function ActivityFeed({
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
  const feedRef = useRef<HTMLDivElement>(null);
  // A smooth scroll has the feed drawn again at every frame while it lasts: a feed that grows faster jumps to its end.
  const lastScroll = useRef(-Infinity);
  useEffect(() => {
    if (!autoScroll) return;
    const now = performance.now();
    const behavior = now - lastScroll.current < SMOOTH_SCROLL_GAP_MS ? "auto" : "smooth";
    lastScroll.current = now;
    endRef.current?.scrollIntoView?.({ behavior, block: "end" });
  }, [activities, autoScroll]);

  const needle = filter.trim().toLowerCase();
  const kept = needle
    ? activities.filter(
        (item) => item.title.toLowerCase().includes(needle) || item.detail?.toLowerCase().includes(needle),
      )
    : activities;
  const operations = kept.filter((item) => item.type === "velmora");
  const others = kept.filter((item) => item.type !== "velmora");
  const { shown, earlierRef } = useFeedWindow(others, !autoScroll, feedRef);

  return (
    <div ref={feedRef} data-testid={`activity-feed-${id}`} className="absolute inset-0 space-y-1.5 overflow-y-auto p-2">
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
            <details className="rounded-md border border-slate-800 bg-bar px-2.5 py-1.5 text-[11px]">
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
          {earlierRef && <div ref={earlierRef} className="h-px" />}
          {shown.map((item) => (
            <ActivityCard key={item.id} activity={item} />
          ))}
          <div ref={endRef} />
        </>
      )}
    </div>
  );
});

function readViewMode(): ViewMode {
  return readKey(STORAGE_KEYS.agentViewMode) === "raw" ? "raw" : "friendly";
}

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
  const [viewMode, setViewMode] = useState<ViewMode>(readViewMode);
  const [autoScroll, setAutoScroll] = useState(true);
  const [filter, setFilter] = useState("");
  const [filterOpen, setFilterOpen] = useState(false);
  const containerRef = useRef<HTMLDivElement>(null);

  useEffect(() => setLocalStatus(status), [status]);

  const activities = useTaskOutput(
    id,
    containerRef,
    {
      output: () => setLocalStatus((current) => (current === "done" || current === "failed" ? current : "working")),
      finished: (finished) => {
        setLocalStatus(finished.success ? "done" : "failed");
        setOutcome(finished);
      },
    },
    viewMode === "raw",
  );

  useEffect(() => {
    let mounted = true;
    let unlisten: Unlisten = () => {};
    listen("token-usage", (usage) => {
      if (usage.id !== id) return;
      setTokens((current) => Math.max(current, usage.tokens ?? 0));
      setCost((current) => Math.max(current, usage.cost ?? 0));
    }).then(
      (stop) => (mounted ? (unlisten = stop) : stop()),
      () => {},
    );
    return () => {
      mounted = false;
      unlisten();
    };
  }, [id]);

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
      className="flex h-full min-h-0 flex-col overflow-hidden rounded-lg border border-slate-800 bg-pane focus-within:border-cyan-700"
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
        <div className="flex shrink-0 items-center gap-1 border-b border-slate-800 bg-bar px-2 py-1">
          <Search size={11} className="shrink-0 text-slate-500" />
          <input
            autoFocus
            value={filter}
            onChange={(event) => setFilter(event.target.value)}
            placeholder="Filtrar..."
            aria-label="Filtrar atividades"
            className="h-5 min-w-0 flex-1 rounded border border-slate-700 bg-card px-1 text-[10px] text-white outline-none focus:border-cyan-500"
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
