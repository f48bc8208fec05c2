// Reading a unified diff as git prints it, for the quality gate's dialog.

export interface DiffFile {
  path: string;
  additions: number;
  deletions: number;
  /** The file's lines of the diff, its header line first. */
  lines: string[];
}

const isAddition = (line: string) => line.startsWith("+") && !line.startsWith("+++");
const isDeletion = (line: string) => line.startsWith("-") && !line.startsWith("---");
const isHunkHeader = (line: string) => line.startsWith("@@");
const isFileHeader = (line: string) =>
  line.startsWith("diff ") || line.startsWith("index ") || line.startsWith("---") || line.startsWith("+++");

function pathOfHeader(header: string): string {
  const rest = header.slice("diff --git ".length);
  const bAt = rest.indexOf(" b/");
  if (rest.startsWith("a/") && bAt > "a/".length) return rest.slice(bAt + " b/".length);
  return rest;
}

/** Splits a diff into its files, in the diff's order. Lines before any header form one file, "Alterações". */
export function parseDiffFiles(diff: string): DiffFile[] {
  if (!diff.trim()) return [];
  const files: DiffFile[] = [];
  let current: DiffFile | null = null;
  for (const line of diff.split("\n")) {
    if (line.startsWith("diff --git ")) {
      current = { path: pathOfHeader(line), additions: 0, deletions: 0, lines: [line] };
      files.push(current);
    } else if (current) {
      current.lines.push(line);
      if (isAddition(line)) current.additions++;
      else if (isDeletion(line)) current.deletions++;
    } else if (line.trim()) {
      current = { path: "Alterações", additions: 0, deletions: 0, lines: [line] };
      files.push(current);
    }
  }
  return files;
}

/**
 * Whether the file is the .gitignore that the system writes into a project without one: created at the top of the
 * project with the system's own worktree folder among its rules. The first phase of such a project always commits it.
 */
export function isSystemGitignore(file: DiffFile): boolean {
  return (
    file.path === ".gitignore" &&
    file.lines.some((line) => line.startsWith("new file mode")) &&
    file.lines.includes("+.velmora-worktrees/")
  );
}

/** The files in the order of review: the agents' work first, as the diff lists it, then the system's own file. */
export function orderForReview(files: DiffFile[]): DiffFile[] {
  return [...files.filter((file) => !isSystemGitignore(file)), ...files.filter(isSystemGitignore)];
}

const languages: Record<string, string> = {
  ts: "typescript",
  tsx: "typescript",
  js: "javascript",
  jsx: "javascript",
  rs: "rust",
  json: "json",
  css: "css",
  html: "html",
  md: "markdown",
  py: "python",
  sh: "shell",
  bash: "shell",
  zsh: "shell",
  toml: "toml",
  yaml: "yaml",
  yml: "yaml",
  sql: "sql",
};

/** The editor's language for a file, by its extension. */
export function languageOfPath(path: string): string {
  const dot = path.lastIndexOf(".");
  const extension = dot < 0 ? "" : path.slice(dot + 1).toLowerCase();
  return Object.hasOwn(languages, extension) ? languages[extension] : "plaintext";
}

/** The texts before and after the change, for a side-by-side editor. */
export function buildDiffSides(lines: string[]): { original: string; modified: string } {
  const original: string[] = [];
  const modified: string[] = [];
  let inHunk = !lines.some(isHunkHeader);
  for (const line of lines) {
    if (isHunkHeader(line)) {
      inHunk = true;
    } else if (!inHunk && isFileHeader(line)) {
      // The header of a file before its first hunk.
    } else if (isDeletion(line)) {
      original.push(line.slice(1));
    } else if (isAddition(line)) {
      modified.push(line.slice(1));
    } else if (line.startsWith(" ")) {
      original.push(line.slice(1));
      modified.push(line.slice(1));
    } else if (line.startsWith("\\")) {
      // "\ No newline at end of file"
    } else if (inHunk && !isFileHeader(line)) {
      original.push(line);
      modified.push(line);
    }
  }
  return { original: original.join("\n"), modified: modified.join("\n") };
}

export type DiffRowKind = "change" | "header" | "context";

/** One row of the simple side-by-side table; null is an empty cell. */
export interface DiffRow {
  kind: DiffRowKind;
  left: string | null;
  right: string | null;
}

/** Pairs each run of removals with the additions that follow it, row by row; other lines span both sides. */
export function buildSimpleTableRows(lines: string[]): DiffRow[] {
  const rows: DiffRow[] = [];
  let removals: string[] = [];
  let additions: string[] = [];
  const flush = () => {
    for (let i = 0; i < Math.max(removals.length, additions.length); i++) {
      rows.push({ kind: "change", left: removals[i] ?? null, right: additions[i] ?? null });
    }
    removals = [];
    additions = [];
  };
  for (const line of lines) {
    if (isDeletion(line)) removals.push(line);
    else if (isAddition(line)) additions.push(line);
    else {
      flush();
      const kind = isHunkHeader(line) || isFileHeader(line) ? "header" : "context";
      rows.push({ kind, left: line, right: line });
    }
  }
  flush();
  return rows;
}
