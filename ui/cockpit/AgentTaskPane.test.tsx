import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, settle, type FakeBridge } from "../app/testing/fakeBridge";
import {
  AgentTaskPane,
  FAILURE_BANNER,
  MAX_FEED_TEXT,
  SUCCESS_BANNER,
  formatTokens,
  mergeStoredLog,
} from "./AgentTaskPane";
import { fakeEmulators } from "./testing/fakeEmulator";
import { stubResizeObserver } from "./testing/resizeObserver";

vi.mock("./emulator", async (original) => ({
  ...(await original<typeof import("./emulator")>()),
  createEmulator: (...args: Parameters<typeof fakeEmulators.create>) => fakeEmulators.create(...args),
}));

let bridge: FakeBridge;
const bytes = (text: string) => new TextEncoder().encode(text);
const feed = () => screen.getByTestId("activity-feed-t1").textContent;

beforeEach(() => {
  bridge = installFakeBridge();
  stubResizeObserver();
  fakeEmulators.reset();
  localStorage.clear();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("mergeStoredLog", () => {
  it.each([
    ["", "log", "log"],
    ["a\nlog\nb", "log", "a\nlog\nb"],
    ["meio", "início meio fim", "início meio fim"],
    ["ao vivo", "gravado", "gravado\nao vivo"],
  ])("%j with the log %j gives %j", (text, log, merged) => {
    expect(mergeStoredLog(text, log)).toBe(merged);
  });
});

it.each([
  [999, "999"],
  [1000, "1.0k"],
  [12345, "12.3k"],
])("%i tokens are shown as %s", (tokens, shown) => {
  expect(formatTokens(tokens)).toBe(shown);
});

describe("AgentTaskPane", () => {
  it("replays the stored log into the terminal and the feed", async () => {
    bridge.answer("get_task_logs", "● Bash # Instala\n⎿ Concluído\n");
    render(<AgentTaskPane id="t1" role="Backend" status="done" />);
    await settle();
    expect(bridge.argsOf("get_task_logs")).toEqual([{ id: "t1", tail: MAX_FEED_TEXT }]);
    expect(fakeEmulators.all[0].screen()).toBe("● Bash # Instala\r\n⎿ Concluído\r\n");
    expect(fakeEmulators.all[0].options).toEqual({ cursorBlink: false, disableStdin: true });
    expect(feed()).toContain("Instala");
    expect(feed()).toContain("concluído");
  });

  it("merges live output that came before the stored log without a duplicate, keeping the log out of the terminal", async () => {
    const logs = bridge.hold("get_task_logs");
    render(<AgentTaskPane id="t1" role="Backend" status="working" />);
    await logs.called();
    await settle();
    bridge.emit("task-output", { id: "t1", data: bytes("● Read b.ts\n") });
    await act(() => new Promise((resolve) => setTimeout(resolve, 250)));
    logs.resolve("● Read a.ts\n● Read b.ts\n");
    await settle();

    expect(fakeEmulators.all[0].screen()).toBe("● Read b.ts\n");
    expect(screen.getAllByText(/^Ler /).map((node) => node.textContent)).toEqual(["Ler a.ts", "Ler b.ts"]);
  });

  it("batches live output into the feed every 200 ms, decoding characters split across chunks", async () => {
    vi.useFakeTimers();
    render(<AgentTaskPane id="t1" role="QA" status="working" />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    const split = bytes("● Write ação.ts\n");
    act(() => {
      bridge.emit("task-output", { id: "t1", data: split.slice(0, 11) });
      bridge.emit("task-output", { id: "t2", data: bytes("● Read outro\n") });
      bridge.emit("task-output", { id: "t1", data: split.slice(11) });
    });
    expect(fakeEmulators.all[0].written).toHaveLength(2);
    expect(feed()).toContain("Aguardando atividades do agente...");

    await act(async () => {
      await vi.advanceTimersByTimeAsync(199);
    });
    expect(feed()).toContain("Aguardando");
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1);
    });
    expect(feed()).toContain("Escrever ação.ts");
    expect(feed()).not.toContain("outro");
  });

  it("shows the finish at once, with its banner, and then offers to close instead of pause and abort", async () => {
    vi.useFakeTimers();
    const onClose = vi.fn();
    render(
      <AgentTaskPane
        id="t1"
        role="QA"
        status="working"
        onClose={onClose}
        onAbort={() => {}}
        onTogglePause={() => {}}
      />,
    );
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(screen.getByTestId("pause-agent-btn-t1")).toBeTruthy();
    expect(screen.queryByTestId("close-agent-btn-t1")).toBeNull();
    act(() => {
      bridge.emit("task-output", { id: "t1", data: bytes("trabalhando\n") });
      bridge.emit("task-finished", { id: "t1", success: false, reason: "quality_gate" });
    });
    expect(feed()).toContain("Tarefa falhou");
    expect(fakeEmulators.all[0].screen()).toBe(`trabalhando\n${FAILURE_BANNER}`);
    expect(screen.queryByTestId("pause-agent-btn-t1")).toBeNull();
    expect(screen.queryByTitle("Abortar Tarefa")).toBeNull();
    fireEvent.click(screen.getByTestId("close-agent-btn-t1"));
    expect(onClose).toHaveBeenCalled();

    act(() => bridge.emit("task-finished", { id: "t1", success: true }));
    expect(fakeEmulators.all[0].screen()).toContain(SUCCESS_BANNER);
  });

  it("shows the highest tokens and cost reported for its task only", async () => {
    render(<AgentTaskPane id="t1" role="QA" status="working" />);
    await settle();
    act(() => {
      bridge.emit("token-usage", { id: "t1", tokens: 1500, cost: 0.0421 });
      bridge.emit("token-usage", { id: "t1", tokens: 900, cost: 0.01 });
      bridge.emit("token-usage", { id: "t2", tokens: 99999, cost: 9 });
    });
    expect(screen.getByText("1.5k tokens · $0.042")).toBeTruthy();
  });

  it("keeps the chosen view, and filters the feed to nothing without the waiting text", async () => {
    bridge.answer("get_task_logs", "● Read a.ts\n● Grep TODO\n");
    const { unmount } = render(<AgentTaskPane id="t1" role="QA" status="done" />);
    await settle();
    fireEvent.click(screen.getByTitle("Filtrar atividades do agente"));
    fireEvent.change(screen.getByPlaceholderText("Filtrar..."), { target: { value: "todo" } });
    expect(feed()).toContain("Buscar: TODO");
    expect(feed()).not.toContain("Ler a.ts");
    fireEvent.change(screen.getByPlaceholderText("Filtrar..."), { target: { value: "nada disso" } });
    expect(feed()).toBe("");

    fireEvent.click(screen.getByTestId("btn-view-raw-t1"));
    expect(screen.queryByTestId("activity-feed-t1")).toBeNull();
    expect(localStorage.getItem("kro_agent_view_mode")).toBe("raw");
    unmount();
    render(<AgentTaskPane id="t1" role="QA" status="done" />);
    expect(screen.queryByTestId("activity-feed-t1")).toBeNull();
  });

  it("ends its subscriptions on unmount", async () => {
    const { unmount } = render(<AgentTaskPane id="t1" role="QA" status="working" />);
    await settle();
    unmount();
    expect(["task-output", "task-finished", "token-usage"].map((event) => bridge.listeners(event))).toEqual([0, 0, 0]);
    expect(fakeEmulators.all[0].disposed).toBe(true);
  });
});
