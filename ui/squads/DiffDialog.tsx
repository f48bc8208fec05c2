// The interactive quality gate: what a squad phase changed, file by file, and the decision to go on or stop.
import {
  Check,
  CircleCheck,
  CircleX,
  ChevronRight,
  CodeXml,
  Columns2,
  FileText,
  GitCompare,
  TextAlignJustify,
  Zap,
} from "lucide-react";
import { lazy, Suspense, useCallback, useMemo, useRef, useState, type ReactNode } from "react";
import {
  buildDiffSides,
  buildSimpleTableRows,
  isSystemGitignore,
  languageOfPath,
  orderForReview,
  parseDiffFiles,
  type DiffFile,
  type DiffRow,
} from "./diffFiles";
import { Modal } from "../app/components/Modal";

export { buildDiffSides, buildSimpleTableRows, languageOfPath, parseDiffFiles } from "./diffFiles";

const MonacoDiffView = lazy(() => import("./MonacoDiffView"));

export interface DiffReviewModalProps {
  isOpen: boolean;
  /** What finished, such as "Fase 2 (QA)". */
  role: string;
  /** A unified diff as git prints it. */
  diff: string;
  onApprove: () => void;
  onApproveAll?: () => void;
  onAbort: () => void;
}

export const ABORT_QUESTION = "Cancelar o pipeline do squad? As fases seguintes não serão executadas.";

type View = "unified" | "split";

function lineClass(line: string): string {
  if (line.startsWith("+") && !line.startsWith("+++")) return "bg-emerald-950/60 text-emerald-300";
  if (line.startsWith("-") && !line.startsWith("---")) return "bg-rose-950/60 text-rose-300";
  if (line.startsWith("@@")) return "text-cyan-400";
  if (line.startsWith("diff --git") || line.startsWith("index ")) return "font-semibold text-slate-500";
  return "text-slate-300";
}

function cellClass(row: DiffRow, side: "left" | "right"): string {
  if (row.kind === "header") return "font-semibold text-slate-500";
  if (row.kind === "context") return "text-slate-400";
  return side === "left" ? "bg-rose-950/60 text-rose-300" : "bg-emerald-950/60 text-emerald-300";
}

/** Which file is shown, which are marked reviewed and whether the system's .gitignore is unfolded, per diff. */
function useReviewState(diff: string, role: string) {
  const [selected, setSelected] = useState<"all" | number>("all");
  const [reviewed, setReviewed] = useState<ReadonlySet<string>>(new Set());
  const [systemFileShown, setSystemFileShown] = useState(false);
  const [shownFor, setShownFor] = useState({ diff, role });
  // A new diff (or a new phase) starts with nothing reviewed; the view stays as the user chose it.
  if (shownFor.diff !== diff || shownFor.role !== role) {
    setShownFor({ diff, role });
    setReviewed(new Set());
    setSelected("all");
    setSystemFileShown(false);
  }
  const toggleReviewed = (path: string) =>
    setReviewed((current) => {
      const next = new Set(current);
      if (!next.delete(path)) next.add(path);
      return next;
    });
  return { selected, setSelected, reviewed, toggleReviewed, systemFileShown, setSystemFileShown };
}

/** Escape ends the squad run only once the user says so. */
function useAskToAbort(onAbort: () => void) {
  const abortRef = useRef(onAbort);
  abortRef.current = onAbort;
  return useCallback(() => {
    if (window.confirm(ABORT_QUESTION)) abortRef.current();
  }, []);
}

/** The lines to show, the system's .gitignore when it stays folded, and the path that names the language. */
function shownDiff(files: DiffFile[], selected: "all" | number, systemFileShown: boolean) {
  const selectedFile = selected === "all" ? undefined : files[selected];
  // All files show the agents' work; the system's own .gitignore, last, stays folded until asked for.
  const systemFile = files.find(isSystemGitignore);
  const folded = selected === "all" && systemFile !== undefined && !systemFileShown ? systemFile : undefined;
  const lines = selectedFile ? selectedFile.lines : files.flatMap((file) => (file === folded ? [] : file.lines));
  const languagePath = (selected === "all" ? files[0]?.path : selectedFile?.path) ?? "diff.txt";
  return { lines, folded, languagePath };
}

export function DiffReviewModal({ isOpen, role, diff, onApprove, onApproveAll, onAbort }: DiffReviewModalProps) {
  const [view, setView] = useState<View>("unified");
  const [useMonaco, setUseMonaco] = useState(true);
  const files = useMemo(() => orderForReview(parseDiffFiles(diff)), [diff]);
  const review = useReviewState(diff, role);
  const askToAbort = useAskToAbort(onAbort);

  if (!isOpen) return null;

  const { lines, folded, languagePath } = shownDiff(files, review.selected, review.systemFileShown);
  const reviewedCount = files.filter((file) => review.reviewed.has(file.path)).length;

  return (
    <Modal
      isOpen
      onClose={askToAbort}
      icon={<GitCompare className="text-blue-400" size={20} />}
      title="Quality Gate: Revisão de Alterações"
      titleId="diff-review-title"
      subtitle={
        <>
          Agente finalizado: <span className="text-blue-400">{role}</span>
        </>
      }
      headerActions={
        <ReviewHeaderActions reviewed={reviewedCount} total={files.length} view={view} setView={setView} />
      }
      closeButton={false}
      widthClass="max-w-6xl"
      bodyClass="flex min-h-0 flex-1 flex-col"
      footerClass="flex flex-wrap items-center gap-3"
      footer={<ReviewFooter onAbort={onAbort} onApprove={onApprove} onApproveAll={onApproveAll} />}
    >
      {files.length > 1 && (
        <FileNav
          files={files}
          selected={review.selected}
          setSelected={review.setSelected}
          reviewed={review.reviewed}
          toggleReviewed={review.toggleReviewed}
        />
      )}

      <div className="min-h-0 flex-1 overflow-auto">
        {!diff.trim() ? (
          <p className="p-8 text-center text-sm text-slate-400">Nenhuma alteração de arquivo detectada neste commit.</p>
        ) : view === "unified" ? (
          <UnifiedDiff lines={lines} />
        ) : (
          <SplitDiff
            lines={lines}
            language={languageOfPath(languagePath)}
            useMonaco={useMonaco}
            toggleMonaco={() => setUseMonaco((value) => !value)}
          />
        )}
        {folded && <FoldedSystemFile additions={folded.additions} onShow={() => review.setSystemFileShown(true)} />}
      </div>
    </Modal>
  );
}

interface ReviewHeaderActionsProps {
  reviewed: number;
  total: number;
  view: View;
  setView: (view: View) => void;
}

function ReviewHeaderActions({ reviewed, total, view, setView }: ReviewHeaderActionsProps) {
  return (
    <div className="flex flex-wrap items-center gap-3">
      {total > 0 && (
        <span className="font-mono text-[11px] text-slate-400" data-testid="diff-reviewed-counter">
          {reviewed}/{total} revisados
        </span>
      )}
      <div className="flex rounded-md border border-slate-800 bg-card p-0.5">
        <ViewButton pressed={view === "unified"} onClick={() => setView("unified")} title="Visão unificada">
          <TextAlignJustify size={12} /> Unificado
        </ViewButton>
        <ViewButton pressed={view === "split"} onClick={() => setView("split")} title="Visão lado a lado">
          <Columns2 size={12} /> Lado a Lado
        </ViewButton>
      </div>
      <span className="rounded-full border border-amber-500/40 bg-amber-500/10 px-2 py-0.5 text-[10px] font-semibold text-amber-300">
        Aguardando Aprovação
      </span>
    </div>
  );
}

function ViewButton(props: { pressed: boolean; onClick: () => void; title: string; children: ReactNode }) {
  return (
    <button
      type="button"
      title={props.title}
      aria-pressed={props.pressed}
      onClick={props.onClick}
      className={`flex items-center gap-1 rounded px-2 py-1 text-[11px] transition ${
        props.pressed ? "bg-blue-600 text-white" : "text-slate-400 hover:bg-slate-800"
      }`}
    >
      {props.children}
    </button>
  );
}

type ReviewFooterProps = Pick<DiffReviewModalProps, "onAbort" | "onApprove" | "onApproveAll">;

function ReviewFooter({ onAbort, onApprove, onApproveAll }: ReviewFooterProps) {
  return (
    <>
      <p className="flex-1 text-xs text-slate-400">
        Aprove para avançar para o próximo agente ou aprove tudo para finalizar autonomamente.
      </p>
      <button
        type="button"
        onClick={onAbort}
        className="flex items-center gap-1.5 rounded-md border border-rose-500/40 px-3 py-1.5 text-xs text-rose-300 hover:bg-rose-500/10"
      >
        <CircleX size={14} /> Cancelar Pipeline
      </button>
      <button
        type="button"
        onClick={onApprove}
        className="flex items-center gap-1.5 rounded-md bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white hover:bg-blue-500"
      >
        <CircleCheck size={14} /> Aprovar &amp; Continuar
      </button>
      {onApproveAll && (
        <button
          type="button"
          title="Aprova esta etapa e todas as próximas automaticamente"
          onClick={onApproveAll}
          className="flex items-center gap-1.5 rounded-md bg-emerald-600 px-3 py-1.5 text-xs font-semibold text-white hover:bg-emerald-500"
        >
          <Zap size={14} /> Aprovar Tudo (Autônomo)
        </button>
      )}
    </>
  );
}

interface FileNavProps {
  files: DiffFile[];
  selected: "all" | number;
  setSelected: (selected: "all" | number) => void;
  reviewed: ReadonlySet<string>;
  toggleReviewed: (path: string) => void;
}

/** The files of the diff: all of them, or one, each with its reviewed mark and its counts. */
function FileNav({ files, selected, setSelected, reviewed, toggleReviewed }: FileNavProps) {
  return (
    <nav className="flex max-h-28 flex-wrap items-center gap-1.5 overflow-y-auto border-b border-slate-800 px-5 py-2 text-[11px]">
      <span className="text-slate-500">Arquivos:</span>
      <button
        type="button"
        onClick={() => setSelected("all")}
        className={`rounded px-2 py-0.5 ${selected === "all" ? "bg-blue-600 text-white" : "bg-card text-slate-300 hover:bg-slate-800"}`}
      >
        Todos ({files.length})
      </button>
      {files.map((file, index) => (
        <FileChip
          key={`${index}:${file.path}`}
          file={file}
          selected={selected === index}
          isReviewed={reviewed.has(file.path)}
          onToggle={() => toggleReviewed(file.path)}
          onSelect={() => setSelected(index)}
        />
      ))}
    </nav>
  );
}

interface FileChipProps {
  file: DiffFile;
  selected: boolean;
  isReviewed: boolean;
  onToggle: () => void;
  onSelect: () => void;
}

function FileChip({ file, selected, isReviewed, onToggle, onSelect }: FileChipProps) {
  return (
    <span className={`flex items-center gap-1 rounded bg-card pr-2 ${selected ? "ring-1 ring-blue-500/60" : ""}`}>
      <button
        type="button"
        title={isReviewed ? "Desmarcar como revisado" : "Marcar como revisado"}
        aria-pressed={isReviewed}
        onClick={onToggle}
        className={`rounded p-1 ${isReviewed ? "text-emerald-400" : "text-slate-600 hover:text-slate-300"}`}
      >
        <Check size={12} />
      </button>
      <button
        type="button"
        title={file.path}
        onClick={onSelect}
        className={`flex max-w-[16rem] items-center gap-1 ${selected ? "text-blue-300" : "text-slate-300"}`}
      >
        <FileText size={12} className="shrink-0" />
        <span className="truncate font-mono">{file.path}</span>
      </button>
      {file.additions > 0 && <span className="font-mono text-emerald-400">+{file.additions}</span>}
      {file.deletions > 0 && <span className="font-mono text-rose-400">-{file.deletions}</span>}
    </span>
  );
}

function UnifiedDiff({ lines }: { lines: string[] }) {
  return (
    <pre className="p-4 font-mono text-xs leading-5" data-testid="diff-unified">
      {lines.map((line, i) => (
        <div key={i} className={`whitespace-pre px-2 ${lineClass(line)}`}>
          {line || " "}
        </div>
      ))}
    </pre>
  );
}

interface SplitDiffProps {
  lines: string[];
  language: string;
  useMonaco: boolean;
  toggleMonaco: () => void;
}

/** Before and after side by side, in Monaco's diff editor or as a simple table. */
function SplitDiff({ lines, language, useMonaco, toggleMonaco }: SplitDiffProps) {
  return (
    <div className="flex flex-col">
      <div className="flex items-center justify-between border-b border-slate-800 px-4 py-1.5 text-[11px]">
        <span className="text-rose-300">Antes / Removido</span>
        <button
          type="button"
          title="Alternar entre Monaco Diff Editor e Tabela Simples"
          onClick={toggleMonaco}
          className="flex items-center gap-1 rounded bg-card px-2 py-0.5 text-slate-300 hover:bg-slate-800"
        >
          <CodeXml size={12} /> {useMonaco ? "Tabela Simples" : "Monaco Diff"}
        </button>
        <span className="text-emerald-300">Depois / Adicionado</span>
      </div>
      {useMonaco ? (
        <div className="h-[55vh] min-h-[350px]" data-testid="diff-monaco">
          <Suspense fallback={<p className="p-4 text-xs text-slate-400">Carregando Monaco Diff Editor...</p>}>
            <MonacoDiffView {...buildDiffSides(lines)} language={language} />
          </Suspense>
        </div>
      ) : (
        <SimpleDiffTable lines={lines} />
      )}
    </div>
  );
}

function SimpleDiffTable({ lines }: { lines: string[] }) {
  return (
    <table className="w-full table-fixed font-mono text-xs" data-testid="diff-table">
      <tbody>
        {buildSimpleTableRows(lines).map((row, i) => (
          <tr key={i}>
            {(["left", "right"] as const).map((side) => (
              <td
                key={side}
                className={`whitespace-pre-wrap break-all px-2 align-top ${row[side] === null ? "" : cellClass(row, side)}`}
              >
                {row[side] ?? ""}
              </td>
            ))}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function FoldedSystemFile({ additions, onShow }: { additions: number; onShow: () => void }) {
  return (
    <button
      type="button"
      onClick={onShow}
      data-testid="diff-system-file"
      className="mx-4 mb-4 flex w-[calc(100%-2rem)] items-center gap-2 rounded-md border border-dashed border-slate-700 px-3 py-2 text-left font-mono text-[11px] text-slate-400 hover:bg-slate-800"
    >
      <ChevronRight size={12} className="shrink-0" />
      .gitignore padrão criado pelo Velmora (+{additions} linhas): clique para mostrar
    </button>
  );
}

/** The name under which the application shell mounts the dialog. */
export const DiffDialog = DiffReviewModal;
export default DiffReviewModal;
