// The terminal emulator of every pane: xterm.js with its fit add-on, loaded when the first pane opens.

import { invoke } from "../app/bridge";
import { isNextRegionKey } from "../app/regions";
import { afterNextFrame } from "./frames";

/** The colours of every terminal in the application. */
export const terminalTheme = {
  background: "#0a0c10",
  foreground: "#c9d1d9",
  cursor: "#58a6ff",
  cursorAccent: "#0a0c10",
  selectionBackground: "#388bfd33",
  black: "#484f58",
  red: "#ff7b72",
  green: "#3fb950",
  yellow: "#d29922",
  blue: "#58a6ff",
  magenta: "#bc8cff",
  cyan: "#39c5cf",
  white: "#b1bac4",
  brightBlack: "#6e7681",
  brightRed: "#ffa198",
  brightGreen: "#56d364",
  brightYellow: "#e3b341",
  brightBlue: "#79c0ff",
  brightMagenta: "#d2a8ff",
  brightCyan: "#56d4dd",
  brightWhite: "#f0f6fc",
};

/**
 * A monospace font that Linux has comes first: fontconfig answers "Courier New" with a font whose "ff" is one
 * ligature glyph, and the emulator, measuring that, pads every "f" and loses the last column of a row. The style sheet
 * turns ligatures off in terminals as well.
 */
export const TERMINAL_FONT_FAMILY = '"DejaVu Sans Mono", Menlo, Monaco, "Courier New", monospace';

export interface EmulatorOptions {
  cursorBlink: boolean;
  disableStdin: boolean;
}

export interface Disposable {
  dispose(): void;
}

/** What the panes use of an emulator; component tests put a fake in its place. */
export interface Emulator {
  readonly rows: number;
  readonly cols: number;
  /** Whether the program in the terminal asked for bracketed paste. */
  readonly bracketedPaste: boolean;
  /** Bytes are UTF-8 and may end inside a character. `done` is called once the terminal has parsed them. */
  write(data: string | Uint8Array, done?: () => void): void;
  onData(handler: (data: string) => void): Disposable;
  onResize(handler: (size: { rows: number; cols: number }) => void): Disposable;
  /** Clears the screen and the scrollback, for a pane that shows its output again from the start. */
  reset(): void;
  /** Fits the emulator to its container. */
  fit(): void;
  dispose(): void;
}

/** Links in agent output open in the desktop's browser, and only web addresses do. */
export function openTerminalLink(address: string): void {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return;
  invoke("open_external", { url: url.href }).catch((error) => console.error("Failed to open link:", error));
}

const nextFrame = () => new Promise<void>((resolve) => afterNextFrame(resolve));

// Opening a terminal and fitting it each make xterm.js rewrite its style sheets, and every such change restyles the
// whole page: tens of milliseconds each, more with every terminal already open. Terminals are therefore made one at a
// time, and each in steps with a frame between them, so that a cockpit mounting with several panes keeps drawing.
let making: Promise<unknown> = Promise.resolve();

/** Creates an emulator in `container` and fits it. Rejects when xterm.js cannot be loaded or started. */
export function createEmulator(container: HTMLElement, options: EmulatorOptions): Promise<Emulator> {
  const made = making.then(() => makeEmulator(container, options));
  making = made.catch(() => {});
  return made;
}

async function makeEmulator(container: HTMLElement, options: EmulatorOptions): Promise<Emulator> {
  const [{ Terminal }, { FitAddon }, { WebLinksAddon }] = await Promise.all([
    import("@xterm/xterm"),
    import("@xterm/addon-fit"),
    import("@xterm/addon-web-links"),
    import("@xterm/xterm/css/xterm.css"),
  ]);
  const terminal = new Terminal({
    theme: terminalTheme,
    fontFamily: TERMINAL_FONT_FAMILY,
    fontSize: 12,
    lineHeight: 1.2,
    cursorBlink: options.cursorBlink,
    convertEol: true,
    disableStdin: options.disableStdin,
    scrollback: 3000,
    // OSC 8 hyperlinks: without a handler of our own, xterm.js would open a window inside the app.
    linkHandler: { activate: (_event, uri) => openTerminalLink(uri) },
  });
  // Every key goes to the program but the one that leads out of the terminal, which the window takes.
  terminal.attachCustomKeyEventHandler((event) => !isNextRegionKey(event));
  const fitAddon = new FitAddon();
  terminal.loadAddon(fitAddon);
  terminal.loadAddon(new WebLinksAddon((_event, uri) => openTerminalLink(uri)));
  await nextFrame();
  terminal.open(container);
  await nextFrame();
  fitAddon.fit();
  return {
    get rows() {
      return terminal.rows;
    },
    get cols() {
      return terminal.cols;
    },
    get bracketedPaste() {
      return terminal.modes.bracketedPasteMode;
    },
    write: (data, done) => terminal.write(data, done),
    onData: (handler) => terminal.onData(handler),
    onResize: (handler) => terminal.onResize(handler),
    reset: () => terminal.reset(),
    fit: () => fitAddon.fit(),
    dispose: () => {
      try {
        fitAddon.dispose();
      } catch {
        // already gone with the terminal
      }
      terminal.dispose();
    },
  };
}
