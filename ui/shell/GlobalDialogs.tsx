// The dialogs and panels above every view: the squad builder, the MCP manager, the auto-PR dialog, the two searches
// and the quality gate's diff review. Their state lives in the shell, so that a search keeps its query and hits while
// it is closed.

import { lazy, Suspense, useCallback, useState, type Dispatch, type SetStateAction } from "react";
import type { DiffReviewState } from "../squads/useSquadPipeline";
import { AutoPrDialog } from "./AutoPrDialog";
import { GrepSearchPanel, type GrepMatch } from "./GrepSearchPanel";
import { WorkspaceSearchPanel, type SearchHit } from "./WorkspaceSearchPanel";

// Loaded when first opened, so that the first paint waits for none of them.
const SquadBuilder = lazy(() => import("../squads/SquadBuilder").then((module) => ({ default: module.SquadBuilder })));
const McpManagerModal = lazy(() =>
  import("../views/McpManagerModal").then((module) => ({ default: module.McpManagerModal })),
);
const DiffReviewModal = lazy(() =>
  import("../squads/DiffDialog").then((module) => ({ default: module.DiffReviewModal })),
);

export interface AutoPrState {
  open: boolean;
  title: string;
  diff: string;
  folder: string;
  busy: boolean;
}

const CLOSED_AUTO_PR: AutoPrState = { open: false, title: "", diff: "", folder: "", busy: false };

type State<T> = Dispatch<SetStateAction<T>>;

interface SearchState<Hit> {
  open: boolean;
  setOpen: State<boolean>;
  query: string;
  setQuery: State<string>;
  hits: Hit[];
  setHits: State<Hit[]>;
}

function useSearchState<Hit>(): SearchState<Hit> {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const [hits, setHits] = useState<Hit[]>([]);
  return { open, setOpen, query, setQuery, hits, setHits };
}

export interface GlobalDialogState {
  search: SearchState<SearchHit>;
  grep: SearchState<GrepMatch> & {
    caseSensitive: boolean;
    setCaseSensitive: State<boolean>;
    running: boolean;
    setRunning: State<boolean>;
  };
  mcpOpen: boolean;
  setMcpOpen: State<boolean>;
  builderOpen: boolean;
  setBuilderOpen: State<boolean>;
  autoPr: AutoPrState;
  setAutoPr: State<AutoPrState>;
  /** Closes the searches, the MCP manager and the auto-PR dialog (Esc). */
  closePanels: () => void;
}

export function useGlobalDialogs(): GlobalDialogState {
  const search = useSearchState<SearchHit>();
  const grep = useSearchState<GrepMatch>();
  const [caseSensitive, setCaseSensitive] = useState(false);
  const [running, setRunning] = useState(false);
  const [mcpOpen, setMcpOpen] = useState(false);
  const [builderOpen, setBuilderOpen] = useState(false);
  const [autoPr, setAutoPr] = useState<AutoPrState>(CLOSED_AUTO_PR);
  const { setOpen: setSearchOpen } = search;
  const { setOpen: setGrepOpen } = grep;
  const closePanels = useCallback(() => {
    setSearchOpen(false);
    setGrepOpen(false);
    setMcpOpen(false);
    setAutoPr(CLOSED_AUTO_PR);
  }, [setSearchOpen, setGrepOpen]);
  return {
    search,
    grep: { ...grep, caseSensitive, setCaseSensitive, running, setRunning },
    ...{ mcpOpen, setMcpOpen, builderOpen, setBuilderOpen, autoPr, setAutoPr, closePanels },
  };
}

export function GlobalDialogs({
  dialogs,
  folder,
  review,
}: {
  dialogs: GlobalDialogState;
  folder: string;
  review: DiffReviewState;
}) {
  const { search, grep, autoPr, setAutoPr } = dialogs;
  return (
    <>
      <Suspense fallback={null}>
        {dialogs.builderOpen && <SquadBuilder onClose={() => dialogs.setBuilderOpen(false)} />}
        {dialogs.mcpOpen && <McpManagerModal folder={folder || "."} onClose={() => dialogs.setMcpOpen(false)} />}
      </Suspense>
      {autoPr.open && (
        <AutoPrDialog
          title={autoPr.title}
          setTitle={(title) => setAutoPr((state) => ({ ...state, title }))}
          diff={autoPr.diff}
          folder={autoPr.folder}
          busy={autoPr.busy}
          setBusy={(busy) => setAutoPr((state) => ({ ...state, busy }))}
          onClose={() => setAutoPr(CLOSED_AUTO_PR)}
        />
      )}
      {search.open && (
        <WorkspaceSearchPanel
          folder={folder}
          query={search.query}
          setQuery={search.setQuery}
          hits={search.hits}
          setHits={search.setHits}
          onClose={() => search.setOpen(false)}
        />
      )}
      {grep.open && (
        <GrepSearchPanel
          folder={folder}
          query={grep.query}
          setQuery={grep.setQuery}
          caseSensitive={grep.caseSensitive}
          setCaseSensitive={grep.setCaseSensitive}
          hits={grep.hits}
          setHits={grep.setHits}
          running={grep.running}
          setRunning={grep.setRunning}
          onClose={() => grep.setOpen(false)}
        />
      )}
      <Suspense fallback={null}>
        <DiffReviewModal
          isOpen={review.isOpen}
          role={review.role}
          diff={review.diff}
          onApprove={review.onApprove ?? (() => {})}
          onApproveAll={review.onApproveAll}
          onAbort={review.onAbort ?? (() => {})}
        />
      </Suspense>
    </>
  );
}
