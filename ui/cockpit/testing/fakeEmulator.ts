// A stand-in for xterm.js in component tests:
//   vi.mock("../emulator", async (original) => ({ ...(await original()), createEmulator: fakeEmulators.create }));
// Each pane's emulator is then in `fakeEmulators.all`, records what was written and can be typed into and resized.

import type { Emulator, EmulatorOptions } from "../emulator";

export class FakeEmulator implements Emulator {
  rows = 24;
  cols = 80;
  bracketedPaste = false;
  disposed = false;
  readonly written: (string | Uint8Array)[] = [];
  private readonly dataHandlers = new Set<(data: string) => void>();
  private readonly resizeHandlers = new Set<(size: { rows: number; cols: number }) => void>();

  constructor(
    readonly container: HTMLElement,
    readonly options: EmulatorOptions,
  ) {}

  /** Parses at once. */
  write(data: string | Uint8Array, done?: () => void) {
    this.written.push(data);
    done?.();
  }

  /** Everything written, decoded. */
  screen(): string {
    const decoder = new TextDecoder();
    return this.written.map((data) => (typeof data === "string" ? data : decoder.decode(data))).join("");
  }

  onData(handler: (data: string) => void) {
    this.dataHandlers.add(handler);
    return { dispose: () => void this.dataHandlers.delete(handler) };
  }

  onResize(handler: (size: { rows: number; cols: number }) => void) {
    this.resizeHandlers.add(handler);
    return { dispose: () => void this.resizeHandlers.delete(handler) };
  }

  /** As if the user typed. */
  type(data: string) {
    this.dataHandlers.forEach((handler) => handler(data));
  }

  resize(rows: number, cols: number) {
    this.rows = rows;
    this.cols = cols;
    this.resizeHandlers.forEach((handler) => handler({ rows, cols }));
  }

  /** What a real reset clears is dropped. */
  reset() {
    this.written.length = 0;
  }

  fit() {}

  dispose() {
    this.disposed = true;
  }
}

export const fakeEmulators = {
  all: [] as FakeEmulator[],
  /** Set to make creation fail. */
  failure: null as unknown,
  async create(container: HTMLElement, options: EmulatorOptions): Promise<Emulator> {
    if (fakeEmulators.failure !== null) throw fakeEmulators.failure;
    const emulator = new FakeEmulator(container, options);
    fakeEmulators.all.push(emulator);
    return emulator;
  },
  reset() {
    fakeEmulators.all.length = 0;
    fakeEmulators.failure = null;
  },
};
