/** One item of a task's activity feed. */
export interface TaskActivity {
  id: string;
  type: "bash" | "write" | "edit" | "read" | "search" | "success" | "error" | "velmora" | "info" | "text";
  title: string;
  detail?: string;
  status?: "running" | "done" | "error";
}

const ANSI_SEQUENCE = /\x1b\[[0-9;]*[A-Za-z]/g;

const FILE_TOOLS: [prefix: string, type: TaskActivity["type"], title: string][] = [
  ["● Write", "write", "Escrever"],
  ["● Edit", "edit", "Editar"],
  ["● Read", "read", "Ler"],
  ["● Grep", "search", "Buscar:"],
  ["● Glob", "search", "Buscar:"],
];

function appendLine(detail: string | undefined, line: string): string {
  return detail ? `${detail}\n${line}` : line;
}

/** Where a parse stands after some lines: the items so far, the one that results attach to, the loose text lines. */
interface ParseState {
  items: TaskActivity[];
  /** The index of the tool item that results attach to, or -1. */
  current: number;
  buffer: string[];
  /** Item ids count from here: the items that the feed dropped. */
  first: number;
  /** Where the line being parsed begins. */
  line: number;
  /**
   * The lines from which a parse gives the same items as this one: each begins an item and leaves no loose text nor a
   * tool before it that results attach to. As item index and line start, in order.
   */
  restarts: { item: number; at: number }[];
}

const fresh = (): ParseState => ({ items: [], current: -1, buffer: [], first: 0, line: 0, restarts: [] });

const idOf = (type: TaskActivity["type"], at: number) => `${type === "text" ? "text" : "act"}-${at}`;

function append(state: ParseState, item: Omit<TaskActivity, "id">): number {
  state.items.push({ id: idOf(item.type, state.first + state.items.length), ...item });
  return state.items.length - 1;
}

/** Appends an item that results attach to (`current`), or none after it (-1): a parse could start at its line. */
function restartWith(state: ParseState, item: Omit<TaskActivity, "id">, current: boolean) {
  const at = append(state, item);
  state.current = current ? at : -1;
  state.restarts.push({ item: at, at: state.line });
}

function flush(state: ParseState) {
  if (state.buffer.length === 0) return;
  const text = state.buffer.join("\n").trim();
  state.buffer = [];
  if (text) append(state, { type: "text", title: text });
}

/** Items once handed out are never changed, so a feed can tell what changed by identity: a result makes a new item. */
function update(state: ParseState, change: Partial<TaskActivity>) {
  state.items[state.current] = { ...state.items[state.current], ...change };
}

function result(state: ParseState, trimmed: string) {
  if (state.current < 0) return;
  const detail = state.items[state.current].detail;
  const text = trimmed.replace("⎿", "").trim();
  if (text.startsWith("Erro:")) update(state, { status: "error", detail: appendLine(detail, text) });
  else if (text && text !== "Concluído" && !detail) update(state, { status: "done", detail: text });
  else update(state, { status: "done" });
}

function tool(state: ParseState, trimmed: string): boolean {
  if (trimmed.startsWith("● Bash")) {
    flush(state);
    const description = trimmed.match(/#\s*(.+)/)?.[1].trim();
    restartWith(state, { type: "bash", title: description || "Comando Bash", status: "running" }, true);
    return true;
  }
  const file = FILE_TOOLS.find(([prefix]) => trimmed.startsWith(prefix));
  if (!file) return false;
  flush(state);
  const [prefix, type, verb] = file;
  const subject = trimmed.replace(prefix, "").trim();
  restartWith(state, { type, title: `${verb} ${subject}`, detail: subject, status: "running" }, true);
  return true;
}

function ending(state: ParseState, trimmed: string): boolean {
  if (trimmed.startsWith("✔") || trimmed.includes("Finalizado com sucesso")) {
    flush(state);
    restartWith(state, { type: "success", title: "Tarefa concluída com sucesso", status: "done" }, false);
    return true;
  }
  const cancelled = trimmed.includes("[TASK CANCELLED]");
  if (!trimmed.startsWith("✖") && !trimmed.includes("Tarefa encerrada com falha") && !cancelled) return false;
  flush(state);
  const title = cancelled ? "Tarefa cancelada" : "Tarefa falhou";
  restartWith(state, { type: "error", title, detail: trimmed, status: "error" }, false);
  return true;
}

function tagged(state: ParseState, trimmed: string): boolean {
  if (trimmed.startsWith("[VELMORA") || trimmed.startsWith("[GIT")) {
    flush(state);
    const failed = ["ERROR", "CONFLICT", "Falha"].some((mark) => trimmed.includes(mark));
    append(state, { type: "velmora", title: trimmed, status: failed ? "error" : "done" });
    return true;
  }
  if (!trimmed.startsWith("⏳")) return false;
  flush(state);
  append(state, { type: "info", title: trimmed, status: "done" });
  return true;
}

/** One line of the output, without its line break. */
function parseLine(state: ParseState, raw: string) {
  const line = raw.replace(ANSI_SEQUENCE, "").replace(/\r/g, "");
  const trimmed = line.trim();
  if (!trimmed || tool(state, trimmed)) return;
  if (trimmed.startsWith("⎿") || trimmed.startsWith("✔ Concluído")) return result(state, trimmed);
  if (trimmed.startsWith("$ ")) {
    const current = state.items[state.current];
    if (current?.type === "bash") update(state, { detail: appendLine(current.detail, trimmed.slice(2).trim()) });
    else state.buffer.push(line.trimEnd());
    return;
  }
  if (!ending(state, trimmed) && !tagged(state, trimmed)) state.buffer.push(line.trimEnd());
}

/** Turns the rendered output of an agent task (tool lines, results, the runner's tagged lines) into feed items. */
export function parseAgentActivities(output: string | null | undefined): TaskActivity[] {
  if (!output) return [];
  const state = fresh();
  for (const line of output.split("\n")) parseLine(state, line);
  flush(state);
  return state.items;
}

function same(one: TaskActivity, other: TaskActivity): boolean {
  return (
    one.type === other.type && one.title === other.title && one.detail === other.detail && one.status === other.status
  );
}

/**
 * The feed of a task's output as it grows: each piece's complete lines are parsed once, so the feed costs what
 * arrived, not the whole text. It keeps at most `limit` characters: past them it drops the oldest quarter at once,
 * which gives the feed of the characters left.
 */
export class ActivityParser {
  private text = "";
  private state = fresh();
  /** The last line, still without its line break. */
  private partial = "";

  constructor(private readonly limit: number) {}

  /** Everything before gives way to `text`. */
  reset(text: string) {
    this.text = "";
    this.state = fresh();
    this.partial = "";
    this.push(text.slice(-this.limit));
  }

  push(piece: string) {
    if (this.text.length + piece.length > this.limit) return this.cut(piece);
    const start = this.text.length - this.partial.length;
    this.text += piece;
    const end = piece.lastIndexOf("\n");
    if (end < 0) {
      this.partial += piece;
      return;
    }
    const lines = (this.partial + piece.slice(0, end)).split("\n");
    this.partial = piece.slice(end + 1);
    this.state.line = start;
    for (const line of lines) {
      parseLine(this.state, line);
      this.state.line += line.length + 1;
    }
  }

  /**
   * Drops the oldest characters. Where a line from which a parse gives the same items begins past them, the text is
   * cut there and the items before it dropped; otherwise what is left is parsed again.
   */
  private cut(piece: string) {
    const dropped = this.text.length + piece.length - Math.floor((this.limit * 3) / 4);
    const { restarts } = this.state;
    const from = restarts.findIndex(({ at }) => at >= dropped);
    if (from < 0) return this.parseAgain(piece);
    const { item, at } = restarts[from];
    const state = this.state;
    state.items = state.items.slice(item);
    state.first += item;
    if (state.current >= 0) state.current -= item;
    state.restarts = restarts.slice(from).map((restart) => ({ item: restart.item - item, at: restart.at - at }));
    this.text = this.text.slice(at);
    this.push(piece);
  }

  /** Parses again what is left. The items that come out as they were keep their ids and objects. */
  private parseAgain(piece: string) {
    const all = this.text + piece;
    const dropped = all.length - Math.floor((this.limit * 3) / 4);
    const heard = Math.max(dropped, this.text.length);
    const before = this.state;
    this.reset(all.slice(dropped, heard));
    const { items } = this.state;
    let at = items.length;
    for (let was = before.items.length; at > 0 && was > 0 && same(items[at - 1], before.items[was - 1]);) {
      items[--at] = before.items[--was];
    }
    this.state.first = before.first + before.items.length - items.length;
    for (let n = 0; n < at; n++) items[n] = { ...items[n], id: idOf(items[n].type, this.state.first + n) };
    this.push(all.slice(heard));
  }

  /** The characters the feed is made of. */
  get kept(): string {
    return this.text;
  }

  /** The feed of what was kept: the items a whole parse of it gives, unchanged ones the same objects as before. */
  activities(): TaskActivity[] {
    const { items, buffer } = this.state;
    const end: ParseState = { ...this.state, items: items.slice(), buffer: buffer.slice(), restarts: [] };
    if (this.partial) parseLine(end, this.partial);
    flush(end);
    return end.items;
  }
}
