import { fireEvent, render, screen } from "@testing-library/react";
import { expect, test, vi } from "vitest";
import { AppErrorBoundary } from "./AppErrorBoundary";
import { App } from "./App";
import { useAppContext } from "../app/AppContext";
import { installFakeBridge } from "../app/testing/fakeBridge";

test("the root renders the shell inside the provider", () => {
  installFakeBridge();
  render(<App />);
  expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Velmora KRO");
});

test("a render failure below the boundary shows the error card with its message", () => {
  const bridge = installFakeBridge();
  const logged = vi.spyOn(console, "error").mockImplementation(() => {});
  function Lost() {
    useAppContext();
    return null;
  }
  render(
    <AppErrorBoundary>
      <Lost />
    </AppErrorBoundary>,
  );
  expect(screen.getByRole("alert").textContent).toContain("Erro Crítico Inesperado");
  expect(screen.getByText("useAppContext must be used within AppProvider")).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: /Recarregar Aplicação/ }));
  expect(bridge.commands()).toEqual(["webview.reload"]);
  expect(logged).toHaveBeenCalledWith("Uncaught exception in Velmora:", expect.any(Error), expect.any(String));
});
