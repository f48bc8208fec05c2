// The output of the page's tasks, heard from the moment the page starts. A task pane mounts after its task has
// started (and a lazy terminal takes a while to load), while the stored log lags up to a second behind the output:
// from here the pane gets what it missed whole, and then each new piece once.

import { listen, type TaskFinished } from "../app/bridge";

/** What a task's pane keeps of its output; the feed keeps as much. */
export const MAX_TASK_TEXT = 200_000;
/** Tasks whose output is kept; the oldest goes first. */
const MAX_TASKS = 32;

export interface TaskFollower {
  output(piece: string): void;
  finished(outcome: TaskFinished): void;
}

/**
 * The end of a growing text: at least its last `MAX_TASK_TEXT` characters, and at most a quarter more. The pieces are
 * kept as they came, joined only when read, and the oldest go whole, so that adding costs little more than the piece.
 */
export class TextTail {
  private pieces: string[] = [];
  /** The pieces before it are gone. */
  private head = 0;
  private held = 0;
  /** Whether characters were dropped since the last `take`. */
  private dropped = false;

  add(piece: string) {
    if (!piece) return;
    if (piece.length > MAX_TASK_TEXT) {
      this.clear();
      this.dropped = true;
      piece = piece.slice(-MAX_TASK_TEXT);
    }
    this.pieces.push(piece);
    this.held += piece.length;
    while (this.held - this.pieces[this.head].length >= MAX_TASK_TEXT) {
      this.held -= this.pieces[this.head++].length;
      this.dropped = true;
    }
    // A long first piece, such as all that was read as one, is cut in steps.
    if (this.held > MAX_TASK_TEXT + MAX_TASK_TEXT / 4) {
      const excess = this.held - MAX_TASK_TEXT;
      this.pieces[this.head] = this.pieces[this.head].slice(excess);
      this.held -= excess;
      this.dropped = true;
    }
    if (this.head > 64 && this.head * 2 > this.pieces.length) {
      this.pieces = this.pieces.slice(this.head);
      this.head = 0;
    }
  }

  /** How many characters it holds. */
  get length(): number {
    return this.held;
  }

  /** The last `MAX_TASK_TEXT` characters, kept from now on as one piece. */
  text(): string {
    const all = this.all();
    if (all.length <= MAX_TASK_TEXT) return all;
    const last = all.slice(-MAX_TASK_TEXT);
    this.pieces = [last];
    this.held = last.length;
    return last;
  }

  /** All it holds, which it then forgets, and whether characters before them were dropped. */
  take(): { text: string; dropped: boolean } {
    const taken = { text: this.all(), dropped: this.dropped };
    this.clear();
    return taken;
  }

  clear() {
    this.pieces = [];
    this.head = 0;
    this.held = 0;
    this.dropped = false;
  }

  private all(): string {
    const all = this.head === 0 && this.pieces.length === 1 ? this.pieces[0] : this.pieces.slice(this.head).join("");
    this.pieces = all ? [all] : [];
    this.head = 0;
    return all;
  }
}

interface Heard {
  text: TextTail;
  decoder: TextDecoder;
  outcome?: TaskFinished;
  followers: Set<TaskFollower>;
  /** Dropped once its last follower stops. */
  forgotten?: boolean;
}

const tasks = new Map<string, Heard>();
let listening: Promise<void> | null = null;

function heard(id: string): Heard {
  let task = tasks.get(id);
  if (!task) {
    task = { text: new TextTail(), decoder: new TextDecoder(), followers: new Set() };
    tasks.set(id, task);
    for (const [oldest, entry] of tasks) {
      if (tasks.size <= MAX_TASKS) break;
      if (entry.followers.size === 0) tasks.delete(oldest);
    }
  }
  return task;
}

/** Starts hearing the tasks' output, once for the page. */
export function listenToTasks(): Promise<void> {
  listening ??= Promise.all([
    listen("task-output", ({ id, data }) => {
      const task = heard(id);
      const piece = task.decoder.decode(data instanceof Uint8Array ? data : new Uint8Array(data), { stream: true });
      if (!piece) return;
      task.text.add(piece);
      task.followers.forEach((follower) => follower.output(piece));
    }),
    listen("task-finished", (outcome) => {
      const task = heard(outcome.id);
      task.outcome = outcome;
      task.followers.forEach((follower) => follower.finished(outcome));
    }),
  ]).then(
    () => {},
    (error) => {
      listening = null;
      throw error;
    },
  );
  return listening;
}

/**
 * What the page heard of a task so far, and from now on every new piece and its end, each once. Answers the text
 * (empty when nothing was heard), its end if it came, and the call that stops following.
 */
export function followTask(
  id: string,
  follower: TaskFollower,
): { text: string; outcome?: TaskFinished; stop: () => void } {
  const task = heard(id);
  task.followers.add(follower);
  task.forgotten = false;
  const stop = () => {
    task.followers.delete(follower);
    if (task.forgotten && task.followers.size === 0 && tasks.get(id) === task) tasks.delete(id);
  };
  return { text: task.text.text(), outcome: task.outcome, stop };
}

/** Drops what was kept of a task whose pane was closed, once the pane has gone. */
export function forgetTask(id: string): void {
  const task = tasks.get(id);
  if (!task) return;
  task.forgotten = true;
  if (task.followers.size === 0) tasks.delete(id);
}

/** For the component tests, which each start with a new page. */
export function resetTaskOutputs(): void {
  tasks.clear();
  listening = null;
}

/**
 * A stored log and the output heard after it, as one text. The log is stored a little behind the output, so it may
 * reach into what was heard: the longest end of the log that is also the beginning of `heard`, at least `least`
 * characters long, is shown once. Null when the log does not reach that far.
 */
export function joinAtOverlap(log: string, heard: string, least: number): string | null {
  if (!heard) return log;
  const probe = heard.slice(0, Math.max(1, least));
  for (let at = log.indexOf(probe, Math.max(0, log.length - heard.length)); at >= 0; at = log.indexOf(probe, at + 1)) {
    if (heard.startsWith(log.slice(at))) return log + heard.slice(log.length - at);
  }
  return null;
}
