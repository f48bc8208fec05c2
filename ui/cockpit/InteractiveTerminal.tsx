import { memo, useEffect, useRef, useState, type DragEvent } from "react";
import { invoke, listen, type Unlisten } from "../app/bridge";
import { toast } from "../app/components/toast";
import { INSTALL_CLAUDE } from "./closingCard";
import { createEmulator, type Disposable, type Emulator } from "./emulator";
import { hasControlCharacter, quotePathsForTerminal } from "./paths";
import { pasteIntoAgent, registerTerminal, writeToAgent } from "./terminalInput";

export interface InteractiveTerminalProps {
  /** The project folder. */
  folder: string;
  /** The session's id once known, and "" once it has ended. */
  onIdReady?: (id: string) => void;
  onExit?: () => void;
  /** A new value starts a new session. */
  restartKey?: number;
  effort?: string;
  isPiloto?: boolean;
}

function newClientId(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  return `pty-${Date.now()}-${Math.random().toString(36).slice(2, 8).padEnd(6, "0")}`;
}

/** The paths of files dropped on the page; a web view that gives no path gives the name. */
function droppedPaths(event: DragEvent): string[] {
  return Array.from(event.dataTransfer.files, (file) => (file as File & { path?: string }).path || file.name).filter(
    (path) => path !== "",
  );
}

/** Types dropped paths into a session, or refuses them when one would act as a key. */
export async function typeDroppedPaths(id: string, paths: string[]): Promise<void> {
  if (paths.some(hasControlCharacter)) {
    toast.error("Arquivo recusado: o caminho contém um caractere de controle.");
    return;
  }
  try {
    await pasteIntoAgent(id, quotePathsForTerminal(paths));
    toast.success("Arquivo anexado ao terminal!");
  } catch (error) {
    console.error("Failed to write the dropped files to the terminal:", error);
  }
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

/** A live terminal bound to one interactive agent session, which it starts on mount and kills on unmount. */
export const InteractiveTerminal = memo(function InteractiveTerminal({
  folder,
  onIdReady,
  onExit,
  restartKey = 0,
  effort,
  isPiloto,
}: InteractiveTerminalProps) {
  const containerRef = useRef<HTMLDivElement>(null);
  const [sessionId, setSessionId] = useState("");
  const idRef = useRef<string | null>(null);
  // Changes of these alone do not restart the session.
  const latest = useRef({ onIdReady, onExit, effort, isPiloto });
  latest.current = { onIdReady, onExit, effort, isPiloto };

  useEffect(() => {
    const container = containerRef.current!;
    let mounted = true;
    let ended = false;
    let emulator: Emulator | null = null;
    let unregister = () => {};
    const unlistens: Unlisten[] = [];
    const disposables: Disposable[] = [];

    const adopt = (id: string | null) => {
      idRef.current = id;
      unregister();
      unregister = id ? registerTerminal(id, emulator) : () => {};
      setSessionId(id ?? "");
    };
    const sendSize = () => {
      const id = idRef.current;
      if (!id || !emulator || !emulator.rows || !emulator.cols) return;
      invoke("resize_agent", { id, rows: emulator.rows, cols: emulator.cols }).catch(() => {});
    };
    const end = (error?: unknown) => {
      if (ended || !mounted) return;
      ended = true;
      if (error !== undefined) {
        emulator?.write(`\r\n\x1b[31mErro ao iniciar terminal PTY: ${String(error)}\x1b[0m\r\n`);
        if (String(error).includes("(os error 2)")) explainMissingCli(emulator, () => mounted);
      }
      adopt(null);
      latest.current.onIdReady?.("");
      latest.current.onExit?.();
    };

    const observer = new ResizeObserver(() => {
      try {
        emulator?.fit();
        sendSize();
      } catch {
        // a container that is being hidden or removed
      }
    });
    observer.observe(container);

    (async () => {
      try {
        emulator = await createEmulator(container, { cursorBlink: true, disableStdin: false });
      } catch (error) {
        console.warn("Failed to initialize xterm terminal:", error);
      }
      if (!mounted) {
        emulator?.dispose();
        return;
      }
      try {
        const clientId = newClientId();
        adopt(clientId);
        latest.current.onIdReady?.(clientId);

        const subscriptions = await Promise.all([
          listen("pty-output", ({ id, data }) => {
            if (id === idRef.current) emulator?.write(data);
          }),
          listen("pty-exit", (id) => {
            if (id === clientId || id === idRef.current) end();
          }),
        ]);
        if (!mounted) {
          subscriptions.forEach((unlisten) => unlisten());
          return;
        }
        unlistens.push(...subscriptions);
        // Keys go to the current id from now on: the back end names the session by the id it is given, and its
        // prompt may be on the screen before spawn_agent has answered. Once the session has ended there is none.
        if (emulator) {
          disposables.push(
            emulator.onData((input) => {
              const current = idRef.current;
              if (current) writeToAgent(current, input).catch(() => {});
            }),
            emulator.onResize(sendSize),
          );
        }

        const { effort, isPiloto } = latest.current;
        const answered = await invoke("spawn_agent", {
          folder: folder || ".",
          id: clientId,
          ...(effort ? { effort } : {}),
          ...(isPiloto ? { isPiloto: true } : {}),
        });
        const id = answered || clientId;
        if (!mounted) {
          invoke("kill_agent", { id }).catch(() => {});
          return;
        }
        if (ended) return;
        adopt(id);
        latest.current.onIdReady?.(id);
        sendSize();
      } catch (error) {
        end(error);
      }
    })();

    return () => {
      mounted = false;
      observer.disconnect();
      unlistens.forEach((unlisten) => unlisten());
      disposables.forEach((disposable) => disposable.dispose());
      if (idRef.current) invoke("kill_agent", { id: idRef.current }).catch(() => {});
      idRef.current = null;
      unregister();
      emulator?.dispose();
      emulator = null;
    };
  }, [folder, restartKey]);

  const onDrop = (event: DragEvent<HTMLDivElement>) => {
    const paths = droppedPaths(event);
    if (paths.length === 0) return;
    event.preventDefault();
    event.stopPropagation();
    if (idRef.current) void typeDroppedPaths(idRef.current, paths);
  };

  return (
    <div
      ref={containerRef}
      data-agent-id={sessionId || "piloto"}
      data-testid="interactive-terminal"
      className="h-full w-full overflow-hidden bg-pane p-1"
      onDragOver={(event) => {
        event.preventDefault();
        event.dataTransfer.dropEffect = "copy";
      }}
      onDrop={onDrop}
    />
  );
});
