import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { expect, test } from "vitest";
import { AppProvider, useApp } from "../app/AppContext";
import { installFakeBridge, settle } from "../app/testing/fakeBridge";
import { type PreviewDevice, PreviewView } from "./PreviewView";
import { useDevServer, type WorkspaceServerInfo } from "./useDevServer";

/** The Preview tab as AppShell mounts it: the shared preview state and the server hook above the view. */
function PreviewTab() {
  const { folder } = useApp();
  const [port, setPort] = useState("5173");
  const [path, setPath] = useState("/");
  const [reloads, setReloads] = useState(0);
  const [device, setDevice] = useState<PreviewDevice>("desktop");
  const server = useDevServer(folder, setPort);
  return (
    <PreviewView
      {...server}
      previewPort={port}
      setPreviewPort={setPort}
      previewPath={path}
      setPreviewPath={setPath}
      previewReloadKey={reloads}
      reloadPreview={() => setReloads((count) => count + 1)}
      previewDevice={device}
      setPreviewDevice={setDevice}
    />
  );
}

async function openTab(detected: Partial<WorkspaceServerInfo> = {}) {
  localStorage.setItem("kro_active_tab", "preview");
  localStorage.setItem("kro_folder", "/proj/site");
  const bridge = installFakeBridge();
  // As the back end: a detection reports the port of the server that runs; this folder has no index page.
  let running: number | null = null;
  bridge.answer("detect_workspace_server", () => ({
    project_type: "node",
    has_index_html: false,
    has_package_json: true,
    package_scripts: [],
    active_port: running,
    is_server_running: running !== null,
    static_root: null,
    ...detected,
  }));
  bridge.answer("start_preview_server", () => (running = 4173));
  bridge.answer("stop_preview_server", () => (running = null));
  render(
    <AppProvider>
      <PreviewTab />
    </AppProvider>,
  );
  await settle();
  return bridge;
}

const frame = () => screen.getByTitle("Live App Preview") as HTMLIFrameElement;

test("after starting and stopping with the buttons, Iniciar is enabled again", async () => {
  await openTab();
  expect(screen.getByTestId("devserver-status-badge").textContent).toBe("Servidor Inativo");
  expect(screen.queryByTestId("preview-dev-script-hint")).toBeNull();

  const beforeStart = frame();
  fireEvent.click(screen.getByTestId("devserver-start-btn"));
  expect(screen.getByTestId("devserver-start-btn").textContent?.trim()).toBe("Iniciando...");
  expect((screen.getByTestId("devserver-start-btn") as HTMLButtonElement).disabled).toBe(true);
  await settle();
  expect(screen.getByTestId("devserver-status-badge").textContent).toBe("Servidor Ativo (4173 · node)");
  expect(frame().src).toBe("http://localhost:4173/");
  // A frame that loaded before the server was up showed an error page: it is built again.
  expect(frame()).not.toBe(beforeStart);

  fireEvent.click(screen.getByTestId("devserver-stop-btn"));
  await settle();
  expect(screen.getByTestId("devserver-status-badge").textContent).toBe("Servidor Inativo");
  expect((screen.getByTestId("devserver-start-btn") as HTMLButtonElement).disabled).toBe(false);
});

test("the frame is boxed in, follows port, route and device, and reloads on request", async () => {
  await openTab();
  expect(frame().getAttribute("sandbox")).toBe("allow-scripts allow-forms allow-popups allow-same-origin");
  const first = frame();

  fireEvent.change(screen.getByPlaceholderText("/"), { target: { value: "about?x=1" } });
  expect(frame().src).toBe("http://localhost:5173/aboutx1");
  expect(frame()).toBe(first);
  expect(screen.getByTitle("Abrir no navegador").getAttribute("href")).toBe("http://localhost:5173/about?x=1");

  fireEvent.keyDown(screen.getByPlaceholderText("/"), { key: "Enter" });
  expect(frame()).not.toBe(first);

  const beforePort = frame();
  fireEvent.change(screen.getByRole("combobox"), { target: { value: "8080" } });
  expect(frame().src).toBe("http://localhost:8080/aboutx1");
  expect(frame()).not.toBe(beforePort);

  const beforeButton = frame();
  fireEvent.click(screen.getByTitle("Recarregar tela"));
  expect(frame()).not.toBe(beforeButton);

  fireEvent.click(screen.getByTitle("Mobile (375px)"));
  expect(frame().parentElement!.style.width).toBe("375px");
  expect(screen.getByTitle("Mobile (375px)").getAttribute("aria-pressed")).toBe("true");
  act(() => void fireEvent.click(screen.getByTitle("Tablet (768px)")));
  expect(frame().parentElement!.style.width).toBe("768px");
});

test("a project with a dev script does not start by itself, and says it waits for Iniciar", async () => {
  const bridge = await openTab({ project_type: "vite", has_index_html: true, package_scripts: ["build", "dev"] });
  expect(bridge.commands()).not.toContain("start_preview_server");
  expect(screen.getByTestId("preview-dev-script-hint").textContent).toBe(
    'O script dev deste projeto (npm run dev) só é executado quando você pressiona "Iniciar".',
  );
  fireEvent.click(screen.getByTestId("devserver-start-btn"));
  expect(screen.queryByTestId("preview-dev-script-hint")).toBeNull();
  await settle();
  expect(screen.getByTestId("devserver-status-badge").textContent).toBe("Servidor Ativo (4173 · vite)");
  expect(screen.queryByTestId("preview-dev-script-hint")).toBeNull();
});
