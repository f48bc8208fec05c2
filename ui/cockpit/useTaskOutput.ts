// A task pane's output: what the page heard of the task before the pane mounted, then each new piece once, into the
// pane's terminal in slices (see terminalWrites.ts) and into its feed in batches, each parsed in slices that give way
// to the page's other work; the stored log only for what the page did not hear.

import { useEffect, useRef, useState, type RefObject } from "react";
import { invoke, type TaskFinished } from "../app/bridge";
import { createEmulator, type Emulator } from "./emulator";
import { drawInTurn } from "./frames";
import { ActivityParser, type TaskActivity } from "./parseAgentActivities";
import { SLICE_MS, soon } from "./slices";
import { followTask, joinAtOverlap, listenToTasks, MAX_TASK_TEXT, TextTail } from "./taskOutputs";
import { TerminalWrites } from "./terminalWrites";

/** Live output reaches the feed at most this often; and once a second while more comes than the feed keeps. */
export const FLUSH_DELAY_MS = 200;
export const FLOODED_FLUSH_DELAY_MS = 1000;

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

export interface TaskOutputEvents {
  /** Live output came: told once for each batch that the feed takes. */
  output(): void;
  finished(outcome: TaskFinished): void;
}

/** The most characters the feed parses at once, within a slice. */
const FEED_PIECE = 16_384;

/** Where the piece of `text` from `at` to parse at once ends: after a line break when there is one. */
function pieceEnd(text: string, at: number): number {
  if (text.length - at <= FEED_PIECE) return text.length;
  const end = text.lastIndexOf("\n", at + FEED_PIECE);
  return end >= at ? end + 1 : at + FEED_PIECE;
}

/** What one mounted pane has shown, in its terminal (once that exists) and in its feed. */
class PaneOutput {
  readonly terminal = new TerminalWrites();
  emulator: Emulator | null = null;
  /** All that was heard, for a stored log to be joined with. */
  private readonly heardText = new TextTail();
  private banner = "";
  /** What the feed has yet to take; a feed that cannot keep up goes on from the last characters. */
  private readonly pending = new TextTail();
  /** What the feed is parsing, from `parsed` on, and whether it starts again with it. */
  private parsing = "";
  private parsed = 0;
  private fromScratch = false;
  /** The last batch was more than the feed keeps. */
  private flooded = false;
  private cancel: (() => void) | null = null;
  private cancelDraw: (() => void) | null = null;
  /** The feed, parsed as the output arrives. */
  private readonly feed = new ActivityParser(MAX_TASK_TEXT);

  constructor(private readonly setActivities: (activities: TaskActivity[]) => void) {}

  /** The feed of `text` alone, parsed in slices. */
  private showFeed(text: string) {
    this.pending.clear();
    this.pending.add(text.slice(-MAX_TASK_TEXT));
    this.parsing = "";
    this.fromScratch = true;
    this.flush();
  }

  /** What the page heard before the pane mounted. */
  start(text: string) {
    this.heardText.add(text);
    this.terminal.add(text);
    if (text) this.showFeed(text);
  }

  /** Whether it is the first piece of a batch. */
  output(piece: string): boolean {
    const first = this.pending.length === 0 && !this.parsing;
    this.heardText.add(piece);
    this.terminal.add(piece);
    this.pending.add(piece);
    if (!this.cancel) {
      const timer = setTimeout(() => this.flush(), this.flooded ? FLOODED_FLUSH_DELAY_MS : FLUSH_DELAY_MS);
      this.cancel = () => clearTimeout(timer);
    }
    return first;
  }

  /** The terminal ends with a banner; the feed with its closing card. */
  finish(success: boolean) {
    this.banner = success ? SUCCESS_BANNER : FAILURE_BANNER;
    this.terminal.add(this.banner);
    this.flush();
  }

  /** Parses what is pending, a slice at a time, and then shows the feed. */
  flush() {
    this.stop();
    if (this.parsed >= this.parsing.length) this.takePending();
    if (!this.parsing && !this.fromScratch) return;
    if (this.fromScratch) this.feed.reset("");
    this.fromScratch = false;
    const deadline = performance.now() + SLICE_MS;
    while (this.parsed < this.parsing.length) {
      const end = pieceEnd(this.parsing, this.parsed);
      this.feed.push(this.parsing.slice(this.parsed, end));
      this.parsed = end;
      if (this.parsed < this.parsing.length && performance.now() >= deadline) {
        this.cancel = soon(() => this.flush());
        return;
      }
    }
    this.parsing = "";
    this.parsed = 0;
    const activities = this.feed.activities();
    this.cancelDraw = drawInTurn(this, () => this.setActivities(activities));
  }

  private takePending() {
    const { text, dropped } = this.pending.take();
    this.parsing = text;
    this.parsed = 0;
    this.flooded = dropped;
    if (dropped) this.fromScratch = true;
  }

  /** Everything shown so far gives way to `whole`, a stored log joined with what was heard. */
  showAgain(whole: string) {
    this.showFeed(whole);
    this.terminal.replace(whole.slice(-MAX_TASK_TEXT) + this.banner);
  }

  get heard(): string {
    return this.heardText.text();
  }

  attach(emulator: Emulator) {
    this.emulator = emulator;
    this.terminal.attach(emulator);
    emulator.fit();
  }

  stop() {
    this.cancel?.();
    this.cancel = null;
  }

  /** Stops for good, with the last feed left undrawn and nothing more written to the terminal. */
  dispose() {
    this.stop();
    this.cancelDraw?.();
    this.terminal.dispose();
  }
}

/** The feed of the task's output; its terminal lives in `container`, and the pane shows it when `terminalShown`. */
export function useTaskOutput(
  id: string,
  containerRef: RefObject<HTMLDivElement | null>,
  events: TaskOutputEvents,
  terminalShown = false,
): TaskActivity[] {
  const [activities, setActivities] = useState<TaskActivity[]>([]);
  const latest = useRef(events);
  latest.current = events;
  const output = useRef<PaneOutput | null>(null);
  const terminalShownNow = useRef(terminalShown);
  terminalShownNow.current = terminalShown;

  useEffect(() => output.current?.terminal.show(terminalShown), [terminalShown]);

  useEffect(() => {
    const container = containerRef.current!;
    let mounted = true;
    // Each pane's feed is drawn on its own, in a frame of its own once its batch is parsed: drawn together, as
    // transitions are or as the batches of tasks started at once come, the feeds of several panes would make one long
    // frame of the page.
    const shown = new PaneOutput(setActivities);
    output.current = shown;
    shown.terminal.show(terminalShownNow.current);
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
      shown.dispose();
      observer.disconnect();
      followed.stop();
      shown.emulator?.dispose();
      shown.emulator = null;
    };
  }, [id, containerRef]);

  return activities;
}
