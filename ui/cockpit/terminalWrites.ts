// What a task pane's terminal is written: xterm.js parses each write whole, in one task of the page, so the output goes
// in bounded slices, the next once the last was parsed and as long again has passed. A terminal that the pane does not
// show is written nothing, as xterm.js would parse and lay it out all the same: eight hidden terminals held up the
// page into which their tasks streamed. What piles up meanwhile is cut to its last lines, as for a terminal that cannot
// keep up, which drops what it would have scrolled away instead of queueing it, and is written once the pane shows it.

import type { Emulator } from "./emulator";
import { MAX_TASK_TEXT, TextTail } from "./taskOutputs";

/** The most characters one write hands the terminal. */
export const TERMINAL_SLICE = 16_384;

export const toCrLf = (text: string) => text.replace(/\r?\n/g, "\r\n");

/** Where the slice of `text` from `at` ends: never between the two halves of a character. */
function sliceEnd(text: string, at: number): number {
  const end = at + TERMINAL_SLICE;
  if (end >= text.length) return text.length;
  const high = text.charCodeAt(end - 1);
  return high >= 0xd800 && high < 0xdc00 ? end - 1 : end;
}

export class TerminalWrites {
  private emulator: Emulator | null = null;
  private readonly queued = new TextTail();
  /** What is being written, from `written` on. */
  private current = "";
  private written = 0;
  /** The terminal is cleared before the queued text. */
  private resetFirst = false;
  private busy = false;
  private shown = false;
  private readyAt = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;

  add(text: string) {
    this.queued.add(text);
    this.pump();
  }

  /** All written gives way to `text`. */
  replace(text: string) {
    this.queued.clear();
    this.queued.add(toCrLf(text));
    this.current = "";
    this.resetFirst = true;
    this.pump();
  }

  /** The terminal, once it exists, gets what was queued for it. */
  attach(emulator: Emulator) {
    const { text } = this.queued.take();
    this.queued.add(toCrLf(text.slice(-MAX_TASK_TEXT)));
    this.emulator = emulator;
    this.pump();
  }

  /** Whether the pane shows the terminal: one shown catches up at once, and one hidden stops being written. */
  show(shown: boolean) {
    this.shown = shown;
    if (!shown) return;
    this.readyAt = 0;
    this.stopTimer();
    this.pump();
  }

  dispose() {
    this.stopTimer();
    this.emulator = null;
  }

  private pump() {
    const emulator = this.emulator;
    if (!emulator || !this.shown || this.busy || this.timer) return;
    // Output newer than what is being written pushed all that is left of it out of the terminal's reach.
    if (this.written >= this.current.length || this.queued.length >= MAX_TASK_TEXT) this.takeQueued();
    if (!this.current && !this.resetFirst) return;
    const wait = this.readyAt - performance.now();
    if (wait > 0) {
      this.timer = setTimeout(() => {
        this.timer = null;
        this.pump();
      }, wait);
      return;
    }
    if (this.resetFirst) emulator.reset();
    this.resetFirst = false;
    const end = sliceEnd(this.current, this.written);
    const slice = this.current.slice(this.written, end);
    this.written = end;
    this.busy = true;
    const started = performance.now();
    emulator.write(slice, () => {
      if (this.emulator !== emulator) return;
      this.busy = false;
      const now = performance.now();
      this.readyAt = now + (now - started);
      this.pump();
    });
  }

  /** The last `MAX_TASK_TEXT` characters queued, from a line's start when older output was dropped before them. */
  private takeQueued() {
    const { text, dropped } = this.queued.take();
    const from = Math.max(0, text.length - MAX_TASK_TEXT);
    const line = dropped || from > 0 ? text.indexOf("\n", from) + 1 : 0;
    const start = line > 0 ? line : from;
    this.current = start > 0 ? text.slice(start) : text;
    this.written = 0;
  }

  private stopTimer() {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }
}
