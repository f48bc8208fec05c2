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
 * `text` with `piece` at its end, of which at least the last `MAX_TASK_TEXT` characters are kept: the text is cut in
 * steps, not on each piece, so that adding costs what it adds. Read it through `lastOf`.
 */
export function grow(text: string, piece: string): string {
  const grown = text + piece;
  return grown.length > MAX_TASK_TEXT + MAX_TASK_TEXT / 4 ? grown.slice(-MAX_TASK_TEXT) : grown;
}

/** The last `MAX_TASK_TEXT` characters of a text kept by `grow`. */
export function lastOf(text: string): string {
  return text.length > MAX_TASK_TEXT ? text.slice(-MAX_TASK_TEXT) : text;
}

interface Heard {
  text: string;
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
    task = { text: "", decoder: new TextDecoder(), followers: new Set() };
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
      const piece = task.decoder.decode(new Uint8Array(data), { stream: true });
      if (!piece) return;
      task.text = grow(task.text, piece);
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
  return { text: lastOf(task.text), outcome: task.outcome, stop };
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
