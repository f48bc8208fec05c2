import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Emulator } from "./emulator";
import { MAX_TASK_TEXT } from "./taskOutputs";
import { TERMINAL_SLICE, TerminalWrites } from "./terminalWrites";

/** A terminal that parses each write only when told to, as xterm.js does in a later task. */
function slowTerminal() {
  const writes: string[] = [];
  const parsed: (() => void)[] = [];
  const terminal = {
    writes,
    resets: 0,
    write(data: string, done?: () => void) {
      writes.push(data);
      parsed.push(() => done?.());
    },
    reset() {
      terminal.resets++;
      writes.push("<reset>");
    },
    /** Parses the oldest write, and lets the time pass that the next waits for. */
    parse() {
      parsed.shift()?.();
      vi.runAllTimers();
    },
    get waiting() {
      return parsed.length;
    },
  };
  return terminal;
}

/** Writes to a slow terminal that the pane shows. */
function shownTerminal() {
  const terminal = slowTerminal();
  const writes = new TerminalWrites();
  writes.show(true);
  writes.attach(terminal as unknown as Emulator);
  return { terminal, writes };
}

const MANY_LINES = Array.from({ length: 30_000 }, (_, n) => `linha ${n}\n`).join("");

/** Far more than a terminal keeps, in pieces that end inside lines. */
function writeManyLines(writes: TerminalWrites) {
  for (let at = 0; at < MANY_LINES.length; at += 7_001) writes.add(MANY_LINES.slice(at, at + 7_001));
}

/** What was written of them is their end, from a line's start, and no more than a terminal keeps. */
function expectLastLines(written: string) {
  expect(written.length).toBeLessThanOrEqual(MAX_TASK_TEXT);
  expect(written.length).toBeGreaterThan(MAX_TASK_TEXT / 2);
  expect(MANY_LINES.endsWith(written)).toBe(true);
  expect(written.startsWith("linha ")).toBe(true);
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("TerminalWrites", () => {
  it("hands the terminal one bounded slice at a time, the next once the last was parsed", () => {
    const { terminal, writes } = shownTerminal();
    const text = "x" + "🙂".repeat(TERMINAL_SLICE) + "fim";
    writes.add(text);
    writes.add(" e mais");
    expect(terminal.writes).toHaveLength(1);
    for (let n = 0; n < 10 && terminal.waiting > 0; n++) terminal.parse();
    expect(terminal.writes.join("")).toBe(text + " e mais");
    expect(Math.max(...terminal.writes.map((slice) => slice.length))).toBeLessThanOrEqual(TERMINAL_SLICE);
    // A slice never ends between the two halves of a character.
    for (const slice of terminal.writes) expect(slice.charCodeAt(slice.length - 1)).not.toBe(0xd83d);
  });

  it("drops the oldest output of a terminal that cannot keep up, from a line's start", () => {
    const { terminal, writes } = shownTerminal();
    writes.add("primeira\n");
    writeManyLines(writes);
    terminal.parse();
    while (terminal.waiting > 0) terminal.parse();
    expectLastLines(terminal.writes.slice(1).join(""));
  });

  it("writes a hidden terminal nothing, and once shown the end of what came meanwhile, from a line's start", () => {
    const { terminal, writes } = shownTerminal();
    writes.add("visto\n");
    terminal.parse();
    writes.show(false);
    writeManyLines(writes);
    vi.runAllTimers();
    expect(terminal.writes).toEqual(["visto\n"]);

    writes.show(true);
    while (terminal.waiting > 0) terminal.parse();
    expectLastLines(terminal.writes.slice(1).join(""));
  });

  it("clears the terminal before what replaces its output, once the write in progress was parsed", () => {
    const { terminal, writes } = shownTerminal();
    writes.add("ao vivo\n");
    writes.replace("gravado\nao vivo\n");
    expect(terminal.writes).toEqual(["ao vivo\n"]);
    terminal.parse();
    expect(terminal.writes).toEqual(["ao vivo\n", "<reset>", "gravado\r\nao vivo\r\n"]);
  });

  it("writes nothing once disposed", () => {
    const { terminal, writes } = shownTerminal();
    writes.add("um\n");
    writes.add("dois\n");
    writes.dispose();
    terminal.parse();
    expect(terminal.writes).toEqual(["um\n"]);
  });
});
