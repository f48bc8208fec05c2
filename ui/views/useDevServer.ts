// A stand-in for the preview server's hook, replaced whole by its own module.
export interface WorkspaceServerInfo {
  has_index_html: boolean;
  is_server_running: boolean;
  project_type?: string;
}

export interface DevServer {
  serverInfo: WorkspaceServerInfo | null;
  isServerActive: boolean;
  isStartingServer: boolean;
  checkServer: () => void;
  startServer: () => void;
  stopServer: () => void;
}

export function useDevServer(_folder: string, _setPreviewPort: (port: string) => void): DevServer {
  return {
    serverInfo: null,
    isServerActive: false,
    isStartingServer: false,
    checkServer: () => {},
    startServer: () => {},
    stopServer: () => {},
  };
}
