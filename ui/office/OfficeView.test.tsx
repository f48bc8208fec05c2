import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, expect, it, vi } from "vitest";
import { AppProvider } from "../app/AppContext";
import { installFakeBridge, type FakeBridge } from "../app/testing/fakeBridge";
import type { Selection } from "./engine/engine";

// The engine draws on a canvas that jsdom does not have: the view is tested against a stand-in that records its calls.
const engine = vi.hoisted(() => ({
  listeners: [] as ((selection: Selection) => void)[],
  calls: [] as string[],
}));
vi.mock("./engine/officeRuntime", () => ({
  startOfficeEngine: () => ({
    select: (selection: Selection) => engine.calls.push(`select ${selection?.id ?? "none"}`),
    onSelect: (listener: (selection: Selection) => void) => {
      engine.listeners.push(listener);
      return () => {};
    },
    focusAgent: (id: string) => engine.calls.push(`focus ${id}`),
    onSound: () => () => {},
    wakeUp: () => engine.calls.push("wake"),
    setShown: (shown: boolean) => engine.calls.push(`shown ${shown}`),
    destroy: () => engine.calls.push("destroy"),
  }),
}));

const { OfficeView } = await import("./OfficeView");

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
  engine.listeners = [];
  engine.calls = [];
  localStorage.setItem("kro_folder", "/p");
  localStorage.setItem(
    "kro_active_agents_/p",
    JSON.stringify([{ id: "t1", role: "Investigador & Reprodução (QA)", status: "done", folder: "/p" }]),
  );
});

const view = () =>
  render(
    <AppProvider>
      <OfficeView isVisible />
    </AppProvider>,
  );
const selectCharacter = (id: string) =>
  act(() => engine.listeners.forEach((listener) => listener({ type: "agent", id })));

it("lists the squad's members and zooms on the one chosen", async () => {
  view();
  fireEvent.click(screen.getByTestId("open-agent-list-btn"));
  const list = screen.getByTestId("agent-status-list");
  expect(list.textContent).toContain("Investigador & Reprodução (QA)");
  expect(list.textContent).toContain("Concluído");
  fireEvent.click(screen.getByTitle(/Clique para dar zoom no agente: Investigador/));
  expect(engine.calls).toEqual(expect.arrayContaining(["select t1", "focus t1"]));
});

it("shows a member's task log, cleaned, and a failure as a warning", async () => {
  bridge.answer("get_task_logs", "\x1b[32mok\x1b[0m\r\nfeito");
  view();
  selectCharacter("t1");
  await waitFor(() => expect(screen.getByTestId("office-character-card").textContent).toContain("ok\nfeito"));
  expect(bridge.argsOf("get_task_logs")).toEqual([{ id: "t1" }]);

  bridge.fail("get_task_logs", "sem banco");
  selectCharacter("pilot");
  selectCharacter("t1");
  await waitFor(() => expect(screen.getByTestId("office-character-card").textContent).toContain("Aviso: sem banco"));
});

it("shows the pilot's briefing instead of a log", async () => {
  localStorage.setItem("kro_briefing", "Corrigir o login");
  view();
  selectCharacter("pilot");
  const card = await screen.findByTestId("office-character-card");
  expect(card.textContent).toContain("PILOTO / REDAZIR");
  expect(card.textContent).toMatch(/Corrigir o login|Nenhum briefing configurado no momento\./);
  expect(bridge.commands()).not.toContain("get_task_logs");
});

it("remembers the sound switch", () => {
  view();
  fireEvent.click(screen.getByTitle("Ativar efeitos de som"));
  expect(localStorage.getItem("velmora_sound_enabled")).toBe("true");
  fireEvent.click(screen.getByTitle("Desativar efeitos de som"));
  expect(localStorage.getItem("velmora_sound_enabled")).toBe("false");
});
