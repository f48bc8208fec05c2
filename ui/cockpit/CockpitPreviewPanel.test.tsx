import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { installFakeBridge, settle, type FakeBridge } from "../app/testing/fakeBridge";
import { CockpitPreviewPanel, PROBE_INTERVAL_MS, type PreviewServer } from "./CockpitPreviewPanel";

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function panel(server: PreviewServer, port = "5173") {
  return (
    <CockpitPreviewPanel
      previewPort={port}
      setPreviewPort={() => {}}
      previewPath="/"
      setPath={() => {}}
      onHide={() => {}}
      server={server}
    />
  );
}

it("shows what is missing while nothing answers on the port, asks again, and shows the page once something does", async () => {
  vi.useFakeTimers();
  let answers = false;
  bridge.answer("probe_preview_port", () => answers);
  const server = { isServerActive: false, isStartingServer: false, startServer: vi.fn(async () => {}) };
  render(panel(server));
  await act(() => vi.advanceTimersByTimeAsync(0));

  expect(bridge.argsOf("probe_preview_port")).toEqual([{ port: 5173 }]);
  expect(screen.getByText("Nada respondendo em localhost:5173")).toBeTruthy();
  expect(screen.queryByTitle("App Live Preview")).toBeNull();
  fireEvent.click(screen.getByTitle("Iniciar servidor de preview local"));
  expect(server.startServer).toHaveBeenCalledOnce();

  answers = true;
  await act(() => vi.advanceTimersByTimeAsync(PROBE_INTERVAL_MS));
  expect(screen.getByTitle<HTMLIFrameElement>("App Live Preview").src).toBe("http://localhost:5173/");
  await act(() => vi.advanceTimersByTimeAsync(PROBE_INTERVAL_MS * 3));
  expect(bridge.argsOf("probe_preview_port")).toHaveLength(2);
});

it("asks again for a new port, and shows the frame when the back end cannot tell", async () => {
  bridge.answer("probe_preview_port", ({ port }) => port === 3000);
  const server = { isServerActive: false, isStartingServer: true, startServer: async () => {} };
  const view = render(panel(server, "8080"));
  await settle();
  expect(screen.getByText("Nada respondendo em localhost:8080")).toBeTruthy();
  expect(screen.getByTitle<HTMLButtonElement>("Iniciar servidor de preview local").disabled).toBe(true);
  expect(screen.getByText("Iniciando...")).toBeTruthy();

  view.rerender(panel({ ...server, isServerActive: true, isStartingServer: false }, "3000"));
  await settle();
  expect(screen.getByTitle("App Live Preview")).toBeTruthy();

  bridge.fail("probe_preview_port", "unknown command");
  view.rerender(panel(server, "4173"));
  await settle();
  expect(screen.getByTitle("App Live Preview")).toBeTruthy();
});
