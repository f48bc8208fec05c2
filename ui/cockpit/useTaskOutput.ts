// A task pane's output: what the page heard of the task before the pane mounted, then each new piece once, into the
// pane's terminal at once and into its feed in batches; the stored log only for what the page did not hear.

import { startTransition, useEffect, useRef, useState, type RefObject } from "react";
import { invoke, type TaskFinished } from "../app/bridge";
import { createEmulator, type Emulator } from "./emulator";
import { ActivityParser, type TaskActivity } from "./parseAgentActivities";
import { followTask, grow, joinAtOverlap, lastOf, listenToTasks, MAX_TASK_TEXT } from "./taskOutputs";

/** Live output reaches the feed at most this often. */
export const FLUSH_DELAY_MS = 200;

export const SUCCESS_BANNER = "\r\n\x1b[32m✔ Tarefa concluída com sucesso.\x1b[0m\r\n";
export const FAILURE_BANNER = "\r\n\x1b[31m✖ Tarefa encerrada com falha.\x1b[0m\r\n";

/** A stored log and live output that share fewer characters are not taken as overlapping. */
const MIN_OVERLAP = 10;

/** A stored log and the live text seen so far, as one text without a duplicate. */
export function mergeStoredLog(text: string, log: string): string {
  if (!text) return log;
  if (text.includes(log)) return text;
  if (log.includes(text)) return log;
  return `${log}\n${text}`;
}

/** Whether what the page heard of a task begins where its stored log begins: then it heard all of it. */
function heardFromStart(heard: string, log: string): boolean {
  const length = Math.min(64, heard.length, log.length);
  return length > 0 && heard.slice(0, length) === log.slice(0, length);
}

const toCrLf = (text: string) => text.replace(/\r?\n/g, "\r\n");

export interface TaskOutputEvents {
  /** Live output came: told once for each batch that the feed takes. */
  output(): void;
  finished(outcome: TaskFinished): void;
}

/** What one mounted pane has shown, in its terminal (once that exists) and in its feed. */
class PaneOutput {
  emulator: Emulator | null = null;
  /** What the terminal shows once it exists. */
  private screen = "";
  /** All that was heard, for a stored log to be joined with (see `lastOf`). */
  private heardText = "";
  private banner = "";
  private pending = "";
  private timer: ReturnType<typeof setTimeout> | null = null;
  /** The feed, parsed as the output arrives. */
  private readonly feed = new ActivityParser(MAX_TASK_TEXT);

  constructor(private readonly setActivities: (activities: TaskActivity[]) => void) {}

  private showFeed(text: string) {
    this.feed.reset(text);
    this.setActivities(this.feed.activities());
  }

  private toScreen(piece: string) {
    if (this.emulator) this.emulator.write(piece);
    else this.screen = grow(this.screen, piece);
  }

  /** What the page heard before the pane mounted. */
  start(text: string) {
    this.heardText = this.screen = text;
    if (text) this.showFeed(text);
  }

  /** Whether it is the first piece of a batch. */
  output(piece: string): boolean {
    const first = !this.pending;
    this.heardText = grow(this.heardText, piece);
    this.toScreen(piece);
    this.pending += piece;
    this.timer ??= setTimeout(() => this.flush(), FLUSH_DELAY_MS);
    return first;
  }

  /** The terminal ends with a banner; the feed with its closing card. */
  finish(success: boolean) {
    this.banner = success ? SUCCESS_BANNER : FAILURE_BANNER;
    this.toScreen(this.banner);
    this.flush();
  }

  flush() {
    this.stop();
    if (!this.pending) return;
    const added = this.pending;
    this.pending = "";
    this.feed.push(added);
    this.setActivities(this.feed.activities());
  }

  /** Everything shown so far gives way to `whole`, a stored log joined with what was heard. */
  showAgain(whole: string) {
    this.pending = "";
    this.flush();
    this.showFeed(whole);
    if (!this.emulator) this.screen = whole.slice(-MAX_TASK_TEXT) + this.banner;
    else {
      this.emulator.reset();
      this.emulator.write(toCrLf(whole) + this.banner);
    }
  }

  get heard(): string {
    return lastOf(this.heardText);
  }

  attach(emulator: Emulator) {
    this.emulator = emulator;
    if (this.screen) emulator.write(toCrLf(lastOf(this.screen)));
    this.screen = "";
    emulator.fit();
  }

  stop() {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }
}

/** The feed of the task's output; its terminal lives in `container`. */
export function useTaskOutput(
  id: string,
  containerRef: RefObject<HTMLDivElement | null>,
  events: TaskOutputEvents,
): TaskActivity[] {
  const [activities, setActivities] = useState<TaskActivity[]>([]);
  const latest = useRef(events);
  latest.current = events;

  useEffect(() => {
    const container = containerRef.current!;
    let mounted = true;
    // The feed is drawn in slices that give way to the page's other work, and a newer feed replaces an unfinished one.
    const shown = new PaneOutput((items) => startTransition(() => setActivities(items)));
    const observer = new ResizeObserver(() => {
      try {
        shown.emulator?.fit();
      } catch {
        // a hidden container
      }
    });
    observer.observe(container);

    const finish = (outcome: TaskFinished) => {
      shown.finish(outcome.success);
      latest.current.finished(outcome);
    };
    void listenToTasks().catch(() => {});
    const followed = followTask(id, {
      output(piece) {
        if (shown.output(piece)) latest.current.output();
      },
      finished: finish,
    });
    const before = followed.text;
    shown.start(before);
    if (followed.outcome) finish(followed.outcome);

    createEmulator(container, { cursorBlink: false, disableStdin: true }).then(
      (created) => (mounted ? shown.attach(created) : created.dispose()),
      (error) => console.warn("Failed to initialize sub-agent xterm terminal:", error),
    );
    // The stored log matters only for what the page did not hear: a task older than the page.
    invoke("get_task_logs", { id, tail: MAX_TASK_TEXT }).then(
      (log) => {
        if (!mounted || !log || heardFromStart(before, log)) return;
        shown.showAgain(joinAtOverlap(log, shown.heard, MIN_OVERLAP) ?? mergeStoredLog(shown.heard, log));
      },
      () => {},
    );

    return () => {
      mounted = false;
      shown.stop();
      observer.disconnect();
      followed.stop();
      shown.emulator?.dispose();
      shown.emulator = null;
    };
  }, [id, containerRef]);

  return activities;
}
