// The preview server of the current folder: detection, automatic and manual starts, stop, and whether it runs.
// AppShell holds it for the whole page, so its state survives leaving the Preview tab.

import { useCallback, useEffect, useRef, useState } from "react";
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

export function useDevServer(folder: string, setPreviewPort: (port: string) => void): DevServer {
  const { activeTab } = useApp("activeTab");
  const [serverInfo, setServerInfo] = useState<WorkspaceServerInfo | null>(null);
  const [isServerActive, setIsServerActive] = useState(false);
  const [isStartingServer, setIsStartingServer] = useState(false);

  // Answers that arrive after a newer request began are stale. Detections, starts and folder changes each begin a
  // generation; only starts and folder changes supersede a start, so that a detection never stops a starting server.
  const generation = useRef(0);
  const startGeneration = useRef(0);
  const startUnderWay = useRef(false);
  const active = useRef(false);
  const currentFolder = useRef(folder);
  const setPort = useRef(setPreviewPort);
  setPort.current = setPreviewPort;

  const markActive = useCallback((value: boolean) => {
    active.current = value;
    setIsServerActive(value);
  }, []);

  const beginStart = () => {
    const mine = ++startGeneration.current;
    startUnderWay.current = true;
    setIsStartingServer(true);
    return mine;
  };
  const endStart = (mine: number) => {
    if (startGeneration.current !== mine) return;
    startUnderWay.current = false;
    setIsStartingServer(false);
  };
  /** Starts the folder's server; answers its port, or nothing when a later start or a folder change made it stale. */
  const launch = useCallback(
    async (mine: number): Promise<number | null> => {
      const port = await invoke("start_preview_server", { folder, preferredPort: PREFERRED_PORT });
      if (startGeneration.current !== mine) {
        stopFolderServer(folder);
        return null;
      }
      markActive(true);
      setPort.current(String(port));
      return port;
    },
    [folder, markActive],
  );

  const checkServer = useCallback(
    async (autoStart = false) => {
      if (!folder) return;
      const mine = ++generation.current;
      let info: WorkspaceServerInfo;
      try {
        info = await invoke("detect_workspace_server", { folder });
      } catch (error) {
        console.warn("Erro ao detectar servidor de workspace:", error);
        return;
      }
      if (generation.current !== mine) return;
      setServerInfo(info);
      if (info.active_port != null) {
        markActive(true);
        setPort.current(String(info.active_port));
      } else if (autoStart && startsWithoutAsking(info) && !startUnderWay.current) {
        const start = beginStart();
        try {
          const port = await launch(start);
          if (port != null) toast(`Servidor de preview iniciado na porta ${port}`);
        } catch (error) {
          console.error("Falha ao iniciar auto-devserver:", error);
        } finally {
          endStart(start);
        }
      } else {
        markActive(false);
      }
    },
    [folder, markActive, launch],
  );

  const startServer = useCallback(async () => {
    if (!folder) {
      toast("Selecione uma pasta de projeto primeiro.");
      return;
    }
    generation.current++;
    const start = beginStart();
    try {
      const port = await launch(start);
      if (port == null) return;
      toast.success(`Servidor de preview ativo na porta ${port}`);
      void checkServer(false);
    } catch (error) {
      if (startGeneration.current === start) toast.error(`Erro ao iniciar servidor: ${String(error)}`);
    } finally {
      endStart(start);
    }
  }, [folder, checkServer, launch]);

  const stopServer = useCallback(async () => {
    try {
      await invoke("stop_preview_server");
      markActive(false);
      toast("Servidor de preview parado.");
      void checkServer(false);
    } catch (error) {
      console.error("Falha ao parar servidor de preview:", error);
    }
  }, [checkServer, markActive]);

  // A folder change forgets the previous folder's server, and stops it when it was running.
  useEffect(() => {
    const previous = currentFolder.current;
    if (previous === folder) return;
    currentFolder.current = folder;
    generation.current++;
    startGeneration.current++;
    startUnderWay.current = false;
    const wasActive = active.current;
    setServerInfo(null);
    markActive(false);
    setIsStartingServer(false);
    if (previous && wasActive) stopFolderServer(previous);
  }, [folder, markActive]);

  useEffect(
    () => () => {
      if (currentFolder.current && active.current) stopFolderServer(currentFolder.current);
    },
    [],
  );

  const previewTabActive = activeTab === "preview";
  useEffect(() => {
    if (previewTabActive) void checkServer(true);
  }, [previewTabActive, checkServer]);

  useEffect(() => {
    const started = (event: Event) => {
      const port = (event as CustomEvent<{ port?: number | string } | null>).detail?.port;
      if (port === undefined || port === null) return;
      markActive(true);
      setPort.current(String(port));
    };
    window.addEventListener("devserver-started", started);
    return () => window.removeEventListener("devserver-started", started);
  }, [markActive]);

  return { serverInfo, isServerActive, isStartingServer, checkServer, startServer, stopServer };
}
