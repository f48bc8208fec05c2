import { act, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, test, vi } from "vitest";
import { AppProvider, useApp } from "../app/AppContext";
import { type FakeBridge, installFakeBridge, settle } from "../app/testing/fakeBridge";
import { recordToasts } from "../app/testing/toasts";
import { useDevServer, type WorkspaceServerInfo } from "./useDevServer";

const STATIC: WorkspaceServerInfo = {
  project_type: "static",
  has_index_html: true,
  has_package_json: false,
  package_scripts: [],
  active_port: null,
  is_server_running: false,
  static_root: "",
};
const VITE: WorkspaceServerInfo = {
  ...STATIC,
  project_type: "vite",
  has_package_json: true,
  package_scripts: ["build", "dev"],
};

const wrapper = ({ children }: { children: ReactNode }) => <AppProvider>{children}</AppProvider>;

/** The hook as AppShell holds it, with the application state beside it. */
async function mount(tab: string, folder = "/proj/a", prepare: (bridge: FakeBridge) => void = () => {}) {
  localStorage.setItem("kro_active_tab", tab);
  if (folder) localStorage.setItem("kro_folder", folder);
  const bridge = installFakeBridge();
  prepare(bridge);
  const toasts = recordToasts();
  const setPort = vi.fn();
  const hook = renderHook(
    () => {
      const app = useApp();
      return { app, server: useDevServer(app.folder, setPort) };
    },
    { wrapper },
  );
  await settle();
  return { bridge, toasts, setPort, ...hook };
}

const previewCalls = (command: string) =>
  command === "detect_workspace_server" || command === "start_preview_server" || command === "stop_preview_server";

describe("opening the Preview tab", () => {
  test("starts the static server of a folder with an index page", async () => {
    const { bridge, toasts, setPort, result } = await mount("preview", "/proj/a", (bridge) =>
      bridge.answer("detect_workspace_server", STATIC).answer("start_preview_server", 5174),
    );
    expect(bridge.commands(previewCalls)).toEqual(["detect_workspace_server", "start_preview_server"]);
    expect(bridge.lastArgsOf("start_preview_server")).toEqual({ folder: "/proj/a", preferredPort: 5173 });
    expect(result.current.server.isServerActive).toBe(true);
    expect(setPort).toHaveBeenLastCalledWith("5174");
    expect(toasts.texts()).toEqual(["Servidor de preview iniciado na porta 5174"]);
  });

  test("never runs the project's own dev script by itself", async () => {
    const { bridge, result } = await mount("preview", "/proj/a", (bridge) =>
      bridge.answer("detect_workspace_server", VITE),
    );
    expect(bridge.commands(previewCalls)).toEqual(["detect_workspace_server"]);
    expect(result.current.server.serverInfo).toEqual(VITE);
    expect(result.current.server.isServerActive).toBe(false);

    await act(() => result.current.server.startServer());
    expect(bridge.commands(previewCalls)).toContain("start_preview_server");
  });

  test("re-detects on every visit and adopts a server that already runs", async () => {
    const { bridge, setPort, result } = await mount("cockpit", "/proj/a", (bridge) =>
      bridge.answer("detect_workspace_server", { ...STATIC, active_port: 8080, is_server_running: true }),
    );
    expect(bridge.commands(previewCalls)).toEqual([]);
    for (const tab of ["preview", "history", "preview"] as const) {
      act(() => result.current.app.setActiveTab(tab));
      await settle();
    }
    expect(bridge.commands(previewCalls)).toEqual(["detect_workspace_server", "detect_workspace_server"]);
    expect(result.current.server.isServerActive).toBe(true);
    expect(setPort).toHaveBeenLastCalledWith("8080");
  });
});

describe("following the folder", () => {
  test("a start answered after a folder change is stopped again, and its answer is not shown", async () => {
    const { bridge, toasts, result } = await mount("cockpit");
    const start = bridge.hold("start_preview_server");
    act(() => void result.current.server.startServer());
    await start.called();
    expect(result.current.server.isStartingServer).toBe(true);

    act(() => result.current.app.setFolder("/proj/b"));
    start.resolve(5173);
    await settle();
    expect(bridge.argsOf("stop_preview_server")).toEqual([{ folder: "/proj/a" }]);
    expect(result.current.server.isServerActive).toBe(false);
    expect(result.current.server.isStartingServer).toBe(false);
    expect(toasts.texts()).toEqual([]);
  });

  test("switching projects stops the previous folder's running server and detects the new one", async () => {
    const { bridge, result } = await mount("preview", "/proj/a", (bridge) =>
      bridge.answer("detect_workspace_server", ({ folder }) =>
        folder === "/proj/a" ? { ...STATIC, active_port: 5173 } : { ...STATIC, has_index_html: false },
      ),
    );
    expect(result.current.server.isServerActive).toBe(true);
    bridge.clearCalls();

    act(() => result.current.app.setFolder("/proj/b"));
    await settle();
    expect(bridge.calls.filter(({ command }) => previewCalls(command))).toEqual([
      { command: "stop_preview_server", args: { folder: "/proj/a" } },
      { command: "detect_workspace_server", args: { folder: "/proj/b" } },
    ]);
    expect(result.current.server.isServerActive).toBe(false);
  });

  test("a detection answered after the folder changed is ignored", async () => {
    let detect!: ReturnType<FakeBridge["hold"]>;
    const { result } = await mount("preview", "/proj/a", (bridge) => (detect = bridge.hold("detect_workspace_server")));
    await detect.called();
    act(() => result.current.app.setFolder("/proj/b"));
    await detect.called();
    detect.resolve({ ...STATIC, active_port: 9999 });
    await settle();
    expect(result.current.server.serverInfo).toBeNull();
    detect.resolve({ ...STATIC, has_index_html: false });
    await settle();
    expect(result.current.server.serverInfo?.active_port).toBeNull();
    expect(result.current.server.isServerActive).toBe(false);
  });
});

describe("the buttons", () => {
  test("start with no folder says so and calls nothing", async () => {
    const { bridge, toasts, result } = await mount("cockpit", "");
    await act(() => result.current.server.startServer());
    expect(bridge.commands(previewCalls)).toEqual([]);
    expect(toasts.texts()).toEqual(["Selecione uma pasta de projeto primeiro."]);
  });

  test("a failed start shows its error; a stop stops whatever runs and re-detects", async () => {
    const { bridge, toasts, result } = await mount("cockpit");
    bridge.fail("start_preview_server", "Projeto sem saída estática ou script dev compatível");
    await act(() => result.current.server.startServer());
    expect(toasts.texts("error")).toEqual([
      "Erro ao iniciar servidor: Projeto sem saída estática ou script dev compatível",
    ]);
    expect(result.current.server.isStartingServer).toBe(false);

    // As the back end: a detection reports the port of the server that runs.
    let running: number | null = null;
    bridge.answer("detect_workspace_server", () => ({ ...STATIC, active_port: running }));
    bridge.answer("start_preview_server", () => (running = 4000));
    bridge.answer("stop_preview_server", () => (running = null));
    await act(() => result.current.server.startServer());
    await settle();
    expect(result.current.server.isServerActive).toBe(true);
    await act(() => result.current.server.stopServer());
    await settle();
    expect(bridge.argsOf("stop_preview_server")).toEqual([{}]);
    expect(result.current.server.isServerActive).toBe(false);
    expect(toasts.texts().slice(-2)).toEqual([
      "Servidor de preview ativo na porta 4000",
      "Servidor de preview parado.",
    ]);
  });

  test("the pipeline's devserver-started marks the server active on its port", async () => {
    const { setPort, result } = await mount("cockpit");
    act(() => void window.dispatchEvent(new CustomEvent("devserver-started", { detail: { port: 5175 } })));
    expect(result.current.server.isServerActive).toBe(true);
    expect(setPort).toHaveBeenLastCalledWith("5175");
  });
});
