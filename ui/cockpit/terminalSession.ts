import type { RefObject } from "react";
import { invoke, listen, type Unlisten } from "../app/bridge";
import { INSTALL_CLAUDE } from "./closingCard";
import { createEmulator, type Disposable, type Emulator } from "./emulator";
import { registerTerminal, writeToAgent } from "./terminalInput";

/** What the terminal's owner may change without restarting the session. */
export interface SessionSettings {
  onIdReady?: (id: string) => void;
  onExit?: () => void;
  effort?: string;
  isPiloto?: boolean;
}

function newClientId(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  return `pty-${Date.now()}-${Math.random().toString(36).slice(2, 8).padEnd(6, "0")}`;
}

/** After a start that found no program: when the agent CLI is missing, the one line that says how to install it. */
function explainMissingCli(emulator: Emulator | null, stillShown: () => boolean) {
  invoke("check_claude_cli").then(
    (status) => {
      if (status?.installed || !stillShown()) return;
      emulator?.write(
        `\x1b[33mO Claude CLI não foi encontrado. Instale-o com: ${INSTALL_CLAUDE} e clique em Reiniciar.\x1b[0m\r\n`,
      );
    },
    () => {},
  );
}

/** One mount of the terminal: an emulator in the container and the agent session behind it, undone by `close`. */
export class TerminalSession {
  #mounted = true;
  #ended = false;
  #emulator: Emulator | null = null;
  #unregister = () => {};
  readonly #unlistens: Unlisten[] = [];
  readonly #disposables: Disposable[] = [];
  readonly #observer: ResizeObserver;
  readonly #folder: string;
  readonly #idRef: RefObject<string | null>;
  readonly #setSessionId: (id: string) => void;
  readonly #latest: RefObject<SessionSettings>;

  constructor(
    container: HTMLElement,
    folder: string,
    idRef: RefObject<string | null>,
    setSessionId: (id: string) => void,
    latest: RefObject<SessionSettings>,
  ) {
    this.#folder = folder;
    this.#idRef = idRef;
    this.#setSessionId = setSessionId;
    this.#latest = latest;
    this.#observer = new ResizeObserver(() => this.#refit());
    this.#observer.observe(container);
    void this.#start(container);
  }

  close() {
    this.#mounted = false;
    this.#observer.disconnect();
    this.#unlistens.forEach((unlisten) => unlisten());
    this.#disposables.forEach((disposable) => disposable.dispose());
    if (this.#idRef.current) invoke("kill_agent", { id: this.#idRef.current }).catch(() => {});
    this.#idRef.current = null;
    this.#unregister();
    this.#emulator?.dispose();
    this.#emulator = null;
  }

  #adopt(id: string | null) {
    this.#idRef.current = id;
    this.#unregister();
    this.#unregister = id ? registerTerminal(id, this.#emulator) : () => {};
    this.#setSessionId(id ?? "");
  }

  #announce(id: string) {
    this.#adopt(id);
    this.#latest.current.onIdReady?.(id);
  }

  #sendSize = () => {
    const id = this.#idRef.current;
    const emulator = this.#emulator;
    if (!id || !emulator || !emulator.rows || !emulator.cols) return;
    invoke("resize_agent", { id, rows: emulator.rows, cols: emulator.cols }).catch(() => {});
  };

  #refit() {
    try {
      this.#emulator?.fit();
      this.#sendSize();
    } catch {
      // a container that is being hidden or removed
    }
  }

  #end(error?: unknown) {
    if (this.#ended || !this.#mounted) return;
    this.#ended = true;
    if (error !== undefined) {
      this.#emulator?.write(`\r\n\x1b[31mErro ao iniciar terminal PTY: ${String(error)}\x1b[0m\r\n`);
      if (String(error).includes("(os error 2)")) explainMissingCli(this.#emulator, () => this.#mounted);
    }
    this.#adopt(null);
    this.#latest.current.onIdReady?.("");
    this.#latest.current.onExit?.();
  }

  async #start(container: HTMLElement) {
    try {
      this.#emulator = await createEmulator(container, { cursorBlink: true, disableStdin: false });
    } catch (error) {
      console.warn("Failed to initialize xterm terminal:", error);
    }
    if (!this.#mounted) {
      this.#emulator?.dispose();
      return;
    }
    try {
      await this.#run();
    } catch (error) {
      this.#end(error);
    }
  }

  async #run() {
    const clientId = newClientId();
    this.#announce(clientId);
    if (!(await this.#subscribe(clientId))) return;
    this.#bindInput();
    const id = await this.#spawn(clientId);
    if (!this.#mounted) {
      invoke("kill_agent", { id }).catch(() => {});
      return;
    }
    if (this.#ended) return;
    this.#announce(id);
    this.#sendSize();
  }

  /** Listens for the session's output and exit; false when the terminal was closed meanwhile. */
  async #subscribe(clientId: string): Promise<boolean> {
    const subscriptions = await Promise.all([
      listen("pty-output", ({ id, data }) => {
        if (id === this.#idRef.current) this.#emulator?.write(data);
      }),
      listen("pty-exit", (id) => {
        if (id === clientId || id === this.#idRef.current) this.#end();
      }),
    ]);
    if (!this.#mounted) {
      subscriptions.forEach((unlisten) => unlisten());
      return false;
    }
    this.#unlistens.push(...subscriptions);
    return true;
  }

  // Keys go to the current id from now on: the back end names the session by the id it is given, and its
  // prompt may be on the screen before spawn_agent has answered. Once the session has ended there is none.
  #bindInput() {
    const emulator = this.#emulator;
    if (!emulator) return;
    this.#disposables.push(
      emulator.onData((input) => {
        const current = this.#idRef.current;
        if (current) writeToAgent(current, input).catch(() => {});
      }),
      emulator.onResize(this.#sendSize),
    );
  }

  /** Starts the agent under the client's id; the id the back end answers with, or that one. */
  async #spawn(clientId: string): Promise<string> {
    const { effort, isPiloto } = this.#latest.current;
    const answered = await invoke("spawn_agent", {
      folder: this.#folder || ".",
      id: clientId,
      ...(effort ? { effort } : {}),
      ...(isPiloto ? { isPiloto: true } : {}),
    });
    return answered || clientId;
  }
}
