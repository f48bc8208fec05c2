import { memo, useEffect, useRef, useState, type DragEvent } from "react";
import { toast } from "../app/components/toast";
import { hasControlCharacter, quotePathsForTerminal } from "./paths";
import { pasteIntoAgent } from "./terminalInput";
import { TerminalSession } from "./terminalSession";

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
    const session = new TerminalSession(containerRef.current!, folder, idRef, setSessionId, latest);
    return () => session.close();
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
