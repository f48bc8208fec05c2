// The preview server of the current folder: detection, automatic and manual starts, stop, and whether it runs.
// AppShell holds it for the whole page, so its state survives leaving the Preview tab.

import { useCallback, useEffect, useState } from "react";
import { useApp } from "../app/AppContext";
import { invoke } from "../app/bridge";
import type { WorkspaceServerInfo } from "../app/commands";
import { toast } from "../app/components/toast";

export type { WorkspaceServerInfo } from "../app/commands";

export interface DevServer {
  serverInfo: WorkspaceServerInfo | null;
  isServerActive: boolean;
  isStartingServer: boolean;
  checkServer: (autoStart?: boolean) => Promise<void>;
  startServer: () => Promise<void>;
  stopServer: () => Promise<void>;
}

const PREFERRED_PORT = 5173;

/** Whether a start of this folder would run the project's own `npm run dev` rather than the static server. */
export function startsDevScript(info: WorkspaceServerInfo): boolean {
  return (info.project_type === "vite" || info.project_type === "next") && (info.package_scripts ?? []).includes("dev");
}

/**
 * Whether opening the tab may start the server by itself: only the static server, which runs no project code. The
 * project's dev script starts on the user's click alone.
 */
export function startsWithoutAsking(info: WorkspaceServerInfo): boolean {
  return info.has_index_html && !startsDevScript(info);
}

function stopFolderServer(folder: string): void {
  invoke("stop_preview_server", { folder }).catch((error) =>
    console.error("Falha ao parar servidor de preview:", error),
  );
}

/**
 * What the hook's callbacks share across renders. Answers that arrive after a newer request began are stale.
 * Detections, starts and folder changes each begin a generation; only starts and folder changes supersede a start, so
 * that a detection never stops a starting server.
 */
interface ServerTrack {
  generation: number;
  startGeneration: number;
  startUnderWay: boolean;
  active: boolean;
  currentFolder: string;
  setPort: (port: string) => void;
  markActive: (value: boolean) => void;
  setStarting: (value: boolean) => void;
}

function beginStart(track: ServerTrack): number {
  const mine = ++track.startGeneration;
  track.startUnderWay = true;
  track.setStarting(true);
  return mine;
}

function endStart(track: ServerTrack, mine: number): void {
  if (track.startGeneration !== mine) return;
  track.startUnderWay = false;
  track.setStarting(false);
}

/** Starts the folder's server; answers its port, or nothing when a later start or a folder change made it stale. */
async function launch(track: ServerTrack, folder: string, mine: number): Promise<number | null> {
  const port = await invoke("start_preview_server", { folder, preferredPort: PREFERRED_PORT });
  if (track.startGeneration !== mine) {
    stopFolderServer(folder);
    return null;
  }
  track.markActive(true);
  track.setPort(String(port));
  return port;
}

// Starts the static server when opening the tab found one to start and no start is under way.
async function autoStart(track: ServerTrack, folder: string) {
  const start = beginStart(track);
  try {
    const port = await launch(track, folder, start);
    if (port != null) toast(`Servidor de preview iniciado na porta ${port}`);
  } catch (error) {
    console.error("Falha ao iniciar auto-devserver:", error);
  } finally {
    endStart(track, start);
  }
}

function useServerTrack(folder: string, setPreviewPort: (port: string) => void) {
  const [serverInfo, setServerInfo] = useState<WorkspaceServerInfo | null>(null);
  const [isServerActive, setIsServerActive] = useState(false);
  const [isStartingServer, setIsStartingServer] = useState(false);
  const [track] = useState(() => {
    const created: ServerTrack = {
      generation: 0,
      startGeneration: 0,
      startUnderWay: false,
      active: false,
      currentFolder: folder,
      setPort: setPreviewPort,
      markActive: (value) => {
        created.active = value;
        setIsServerActive(value);
      },
      setStarting: setIsStartingServer,
    };
    return created;
  });
  track.setPort = setPreviewPort;
  return { track, serverInfo, setServerInfo, isServerActive, isStartingServer };
}

type Tracked = ReturnType<typeof useServerTrack>;

function useServerCommands(folder: string, { track, setServerInfo }: Tracked) {
  const checkServer = useCallback(
    async (startIfFound = false) => {
      if (!folder) return;
      const mine = ++track.generation;
      let info: WorkspaceServerInfo;
      try {
        info = await invoke("detect_workspace_server", { folder });
      } catch (error) {
        console.warn("Erro ao detectar servidor de workspace:", error);
        return;
      }
      if (track.generation !== mine) return;
      setServerInfo(info);
      if (info.active_port != null) {
        track.markActive(true);
        track.setPort(String(info.active_port));
      } else if (startIfFound && startsWithoutAsking(info) && !track.startUnderWay) {
        await autoStart(track, folder);
      } else {
        track.markActive(false);
      }
    },
    [folder, track, setServerInfo],
  );

  const startServer = useCallback(async () => {
    if (!folder) {
      toast("Selecione uma pasta de projeto primeiro.");
      return;
    }
    track.generation++;
    const start = beginStart(track);
    try {
      const port = await launch(track, folder, start);
      if (port == null) return;
      toast.success(`Servidor de preview ativo na porta ${port}`);
      void checkServer(false);
    } catch (error) {
      if (track.startGeneration === start) toast.error(`Erro ao iniciar servidor: ${String(error)}`);
    } finally {
      endStart(track, start);
    }
  }, [folder, track, checkServer]);

  const stopServer = useCallback(async () => {
    try {
      await invoke("stop_preview_server");
      track.markActive(false);
      toast("Servidor de preview parado.");
      void checkServer(false);
    } catch (error) {
      console.error("Falha ao parar servidor de preview:", error);
    }
  }, [track, checkServer]);

  return { checkServer, startServer, stopServer };
}

// A folder change forgets the previous folder's server, and stops it when it was running; so does leaving the page.
function useFolderServer(folder: string, { track, setServerInfo }: Tracked) {
  useEffect(() => {
    const previous = track.currentFolder;
    if (previous === folder) return;
    track.currentFolder = folder;
    track.generation++;
    track.startGeneration++;
    track.startUnderWay = false;
    const wasActive = track.active;
    setServerInfo(null);
    track.markActive(false);
    track.setStarting(false);
    if (previous && wasActive) stopFolderServer(previous);
  }, [folder, track, setServerInfo]);

  useEffect(
    () => () => {
      if (track.currentFolder && track.active) stopFolderServer(track.currentFolder);
    },
    [track],
  );
}

// A server started elsewhere in the page announces its port.
function useStartedElsewhere(track: ServerTrack) {
  useEffect(() => {
    const started = (event: Event) => {
      const port = (event as CustomEvent<{ port?: number | string } | null>).detail?.port;
      if (port === undefined || port === null) return;
      track.markActive(true);
      track.setPort(String(port));
    };
    window.addEventListener("devserver-started", started);
    return () => window.removeEventListener("devserver-started", started);
  }, [track]);
}

export function useDevServer(folder: string, setPreviewPort: (port: string) => void): DevServer {
  const { activeTab } = useApp("activeTab");
  const tracked = useServerTrack(folder, setPreviewPort);
  const { checkServer, startServer, stopServer } = useServerCommands(folder, tracked);
  useFolderServer(folder, tracked);

  const previewTabActive = activeTab === "preview";
  useEffect(() => {
    if (previewTabActive) void checkServer(true);
  }, [previewTabActive, checkServer]);
  useStartedElsewhere(tracked.track);

  const { serverInfo, isServerActive, isStartingServer } = tracked;
  return { serverInfo, isServerActive, isStartingServer, checkServer, startServer, stopServer };
}
