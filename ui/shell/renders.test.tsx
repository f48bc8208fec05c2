import { fireEvent, render, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { expect, it, vi } from "vitest";
import { AppProvider } from "../app/AppContext";
import { installFakeBridge, settle } from "../app/testing/fakeBridge";
import { fakeEmulators } from "../cockpit/testing/fakeEmulator";
import { stubResizeObserver } from "../cockpit/testing/resizeObserver";
import { AppShell } from "./AppShell";

// Each counted component is called from a stand-in that counts its renders: the stand-in has the component's own
// hooks, so it renders exactly when the component would, for its own state or its parent's.
const counter = vi.hoisted(() => {
  const renders = new Map<string, number>();
  function counted<Props>(name: string, component: (props: Props) => ReactNode) {
    return (props: Props) => {
      renders.set(name, (renders.get(name) ?? 0) + 1);
      return component(props);
    };
  }
  return { renders, counted };
});

vi.mock("../cockpit/emulator", async (original) => ({
  ...(await original<typeof import("../cockpit/emulator")>()),
  createEmulator: (...args: Parameters<typeof fakeEmulators.create>) => fakeEmulators.create(...args),
}));
// jsdom has no canvas for the office's engine.
vi.mock("../office/officeRuntime", () => ({
  startOfficeEngine: () => ({
    onSelect: () => () => {},
    onSound: () => () => {},
    select: () => {},
    focusAgent: () => {},
    wakeUp: () => {},
    setShown: () => {},
    destroy: () => {},
  }),
}));
vi.mock("../cockpit/DeployBar", async (original) => {
  const module = await original<typeof import("../cockpit/DeployBar")>();
  return { ...module, DeployBar: counter.counted("deploy bar", module.DeployBar) };
});
vi.mock("../cockpit/Cockpit", async (original) => {
  const module = await original<typeof import("../cockpit/Cockpit")>();
  return { ...module, Cockpit: counter.counted("cockpit", module.Cockpit) };
});
vi.mock("../office/OfficeView", async (original) => {
  const module = await original<typeof import("../office/OfficeView")>();
  return { ...module, OfficeView: counter.counted("office", module.OfficeView) };
});
vi.mock("./AppHeader", async (original) => {
  const module = await original<typeof import("./AppHeader")>();
  return { ...module, AppHeader: counter.counted("header", module.AppHeader) };
});
vi.mock("./ProjectSidebar", async (original) => {
  const module = await original<typeof import("./ProjectSidebar")>();
  return { ...module, ProjectSidebar: counter.counted("sidebar", module.ProjectSidebar) };
});

const Shell = counter.counted("shell", AppShell);

it("renders only the deploy bar again while the briefing is typed, and the views that read the squad when it changes", async () => {
  installFakeBridge();
  stubResizeObserver();
  fakeEmulators.reset();
  localStorage.setItem("kro_folder", "/p");
  // The office, once opened, stays mounted behind the cockpit.
  localStorage.setItem("kro_active_tab", "office");
  render(
    <AppProvider>
      <Shell />
    </AppProvider>,
  );
  // The office is a chunk of its own, loaded on first sight: on a loaded machine that takes a while.
  await screen.findByTestId("office-view", {}, { timeout: 20_000 });
  fireEvent.click(screen.getByTitle("Atalho: ⌘1"));
  await settle();
  expect(counter.renders.get("office")).toBeGreaterThan(0);

  counter.renders.clear();
  const briefing = screen.getByPlaceholderText<HTMLInputElement>("Briefing rápido para o squad...");
  for (const text of ["C", "Co", "Corrigir o login"]) fireEvent.change(briefing, { target: { value: text } });
  await settle();
  expect(briefing.value).toBe("Corrigir o login");
  const { "deploy bar": bar, ...others } = Object.fromEntries(counter.renders);
  expect(bar).toBeGreaterThanOrEqual(3);
  expect(others).toEqual({});

  counter.renders.clear();
  fireEvent.change(screen.getByLabelText("Squad"), { target: { value: "Guardião de Segurança" } });
  await settle();
  expect([...counter.renders.keys()].sort()).toEqual(["cockpit", "deploy bar", "office"]);
});
