import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, settle, type FakeBridge } from "../app/testing/fakeBridge";
import { AgentTaskPane, FAILURE_BANNER, SUCCESS_BANNER, formatTokens, mergeStoredLog } from "./AgentTaskPane";
import { FEED_WINDOW } from "./feedWindow";
import { resetDrawTurns } from "./frames";
import { listenToTasks, MAX_TASK_TEXT, resetTaskOutputs } from "./taskOutputs";
import { fakeEmulators } from "./testing/fakeEmulator";
import { stubResizeObserver } from "./testing/resizeObserver";

vi.mock("./emulator", async (original) => ({
  ...(await original<typeof import("./emulator")>()),
  createEmulator: (...args: Parameters<typeof fakeEmulators.create>) => fakeEmulators.create(...args),
}));

let bridge: FakeBridge;
const bytes = (text: string) => new TextEncoder().encode(text);
const feed = () => screen.getByTestId("activity-feed-t1").textContent;
/** What the pane's terminal shows once the pane shows it instead of the feed: a hidden one is written nothing. */
const terminalScreen = () => {
  fireEvent.click(screen.getByTitle("Modo Terminal (xterm)"));
  return fakeEmulators.all[0].screen();
};

beforeEach(() => {
  resetTaskOutputs();
  resetDrawTurns();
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
    expect(bridge.argsOf("get_task_logs")).toEqual([{ id: "t1", tail: MAX_TASK_TEXT }]);
    expect(feed()).toContain("Instala");
    expect(feed()).toContain("concluído");
    expect(fakeEmulators.all[0].written).toEqual([]);
    expect(terminalScreen()).toBe("● Bash # Instala\r\n⎿ Concluído\r\n");
    expect(fakeEmulators.all[0].options).toEqual({ cursorBlink: false, disableStdin: true });
  });

  it("shows all that the page heard of a task that started before the pane, once, in the terminal and the feed", async () => {
    // The shell hears every task from the start of the page; the pane mounts later, and the log lags behind.
    await listenToTasks();
    bridge.emit("task-output", { id: "t1", data: bytes("Olá, sou o agente.\n● Read a.ts\n") });
    bridge.answer("get_task_logs", "Olá, sou o agente.\n");
    render(<AgentTaskPane id="t1" role="Backend" status="working" />);
    await settle();
    act(() => bridge.emit("task-output", { id: "t1", data: bytes("● Read b.ts\n") }));
    await act(() => new Promise((resolve) => setTimeout(resolve, 250)));

    const all = "Olá, sou o agente.\n● Read a.ts\n● Read b.ts\n";
    expect(feed()).toContain("Olá, sou o agente.");
    expect(screen.getAllByText(/^Ler /).map((node) => node.textContent)).toEqual(["Ler a.ts", "Ler b.ts"]);
    expect(terminalScreen().replace(/\r\n/g, "\n")).toBe(all);
  });

  it("joins the stored log of a task older than the page with its live output where the two overlap", async () => {
    const logs = bridge.hold("get_task_logs");
    render(<AgentTaskPane id="t1" role="Backend" status="working" />);
    await logs.called();
    await settle();
    bridge.emit("task-output", { id: "t1", data: bytes("● Read b.ts\n● Read c.ts\n") });
    await act(() => new Promise((resolve) => setTimeout(resolve, 250)));
    logs.resolve("● Read a.ts\n● Read b.ts\n");
    await settle();

    expect(screen.getAllByText(/^Ler /).map((node) => node.textContent)).toEqual(["Ler a.ts", "Ler b.ts", "Ler c.ts"]);
    expect(terminalScreen()).toBe("● Read a.ts\r\n● Read b.ts\r\n● Read c.ts\r\n");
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
    expect(terminalScreen()).toBe("● Write ação.ts\n");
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
    expect(terminalScreen()).toBe(`trabalhando\n${FAILURE_BANNER}`);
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
    expect(feed()).toBe("Nenhuma atividade corresponde ao filtro.");

    fireEvent.click(screen.getByTestId("btn-view-raw-t1"));
    expect(screen.queryByTestId("activity-feed-t1")).toBeNull();
    expect(localStorage.getItem("kro_agent_view_mode")).toBe("raw");
    unmount();
    render(<AgentTaskPane id="t1" role="QA" status="done" />);
    expect(screen.queryByTestId("activity-feed-t1")).toBeNull();
  });

  it("gives one closing card, the one of how the task ended", async () => {
    // The agent's own success line comes before the merge, which then conflicts.
    bridge.answer("get_task_logs", "● Edit a.ts\n⎿ Concluído\n✔ Finalizado com sucesso.\n[GIT MERGE CONFLICT] a.ts\n");
    render(<AgentTaskPane id="t1" role="QA" status="working" />);
    await settle();
    expect(feed()).not.toMatch(/Tarefa/);
    act(() => bridge.emit("task-finished", { id: "t1", success: false, reason: "git_conflict" }));
    expect(feed()).toContain("Tarefa falhou");
    expect(feed()).toContain("Conflito de merge git");
    expect(feed()).not.toContain("concluída com sucesso");

    cleanup();
    bridge.answer("get_task_logs", "✔ Finalizado com sucesso.\n");
    render(<AgentTaskPane id="t2" role="QA" status="done" />);
    await settle();
    expect(screen.getByTestId("activity-feed-t2").textContent!.match(/Tarefa concluída com sucesso/g)).toHaveLength(1);
  });

  it("closes the feed of a task that a restart interrupted", async () => {
    render(<AgentTaskPane id="t1" role="QA" status="failed" interrupted />);
    await settle();
    expect(feed()).toContain("Interrompido");
    expect(feed()).not.toContain("Aguardando");
  });

  it("says how to install the agent CLI when its task could not start it", async () => {
    bridge.answer("get_task_logs", "\n[SPAWN ERROR] Failed to spawn claude: No such file or directory (os error 2)\n");
    render(<AgentTaskPane id="t1" role="QA" status="failed" />);
    await settle();
    expect(feed()).toContain("Claude CLI não encontrado");
    expect(feed()).toContain("npm install -g @anthropic-ai/claude-code");
  });

  it("stops following its task on unmount", async () => {
    const { unmount } = render(<AgentTaskPane id="t1" role="QA" status="working" />);
    await settle();
    unmount();
    expect(bridge.listeners("token-usage")).toBe(0);
    expect(fakeEmulators.all[0].disposed).toBe(true);
    bridge.emit("task-output", { id: "t1", data: bytes("depois\n") });
    expect(fakeEmulators.all[0].written).toEqual([]);
  });

  it("parses a long output in slices that give way to the page, to the feed of the whole", async () => {
    // Each reading of the clock finds it 3 ms later, so that every slice runs out of time after two pieces.
    let now = 0;
    vi.spyOn(performance, "now").mockImplementation(() => (now += 3));
    await listenToTasks();
    const names = Array.from({ length: 2000 }, (_, n) => `${"x".repeat(40)}${n}.ts`);
    bridge.emit("task-output", { id: "t1", data: bytes(names.map((name) => `● Read ${name}\n`).join("")) });
    render(<AgentTaskPane id="t1" role="QA" status="working" />);
    expect(feed()).toContain("Aguardando");
    await settle();
    expect(screen.getAllByText(/^Ler x/).map((node) => node.textContent)).toEqual(names.map((name) => `Ler ${name}`));
    vi.restoreAllMocks();
  });

  it("slides to the feed's end, and jumps there while batches come less than two seconds apart", async () => {
    let now = 0;
    vi.spyOn(performance, "now").mockImplementation(() => now);
    const scrolls: ScrollIntoViewOptions[] = [];
    Element.prototype.scrollIntoView = function (options) {
      scrolls.push(options as ScrollIntoViewOptions);
    };
    await listenToTasks();
    render(<AgentTaskPane id="t1" role="QA" status="working" />);
    await settle();
    scrolls.length = 0;
    for (const [at, name] of [
      [10_000, "a"],
      [10_500, "b"],
      // as a flooded feed's batches come
      [11_700, "c"],
      [14_000, "d"],
    ] as const) {
      now = at;
      bridge.emit("task-output", { id: "t1", data: bytes(`● Read ${name}.ts\n`) });
      await act(() => new Promise((resolve) => setTimeout(resolve, 250)));
    }
    expect(scrolls.map((options) => options.behavior)).toEqual(["smooth", "auto", "auto", "smooth"]);
    delete (Element.prototype as { scrollIntoView?: unknown }).scrollIntoView;
    vi.restoreAllMocks();
  });

  describe("a long feed", () => {
    let seeTop: () => void;
    beforeEach(() => {
      // The feed's top comes into sight when the test says so.
      vi.stubGlobal(
        "IntersectionObserver",
        class {
          constructor(private readonly callback: IntersectionObserverCallback) {}
          observe(target: Element) {
            seeTop = () => act(() => this.callback([{ isIntersecting: true, target } as never], this as never));
          }
          disconnect() {}
        },
      );
    });
    afterEach(() => vi.unstubAllGlobals());

    const reads = (from: number, to: number) =>
      Array.from({ length: to - from }, (_, n) => `● Read f${from + n}.ts\n`).join("");
    const shown = () => screen.getAllByText(/^Ler f/).map((node) => node.textContent);
    const names = (from: number, to: number) => Array.from({ length: to - from }, (_, n) => `Ler f${from + n}.ts`);

    it("draws its last cards, and earlier ones as the user scrolls up to them", async () => {
      bridge.answer("get_task_logs", reads(0, 100));
      render(<AgentTaskPane id="t1" role="QA" status="working" />);
      await settle();
      for (let from = 100 - FEED_WINDOW; from > 0; from -= FEED_WINDOW) {
        expect(shown()).toEqual(names(from, 100));
        seeTop();
      }
      expect(shown()).toEqual(names(0, 100));
    });

    it("keeps the first card drawn while it does not follow its end", async () => {
      vi.useFakeTimers();
      await listenToTasks();
      bridge.emit("task-output", { id: "t1", data: bytes(reads(0, 100)) });
      render(<AgentTaskPane id="t1" role="QA" status="working" />);
      await act(() => vi.advanceTimersByTimeAsync(0));
      fireEvent.click(screen.getByTitle("Rolagem automática ativada"));
      act(() => bridge.emit("task-output", { id: "t1", data: bytes(reads(100, 110)) }));
      await act(() => vi.advanceTimersByTimeAsync(200));
      expect(shown()).toEqual(names(100 - FEED_WINDOW, 110));

      fireEvent.click(screen.getByTitle("Rolagem pausada"));
      act(() => bridge.emit("task-output", { id: "t1", data: bytes(reads(110, 120)) }));
      await act(() => vi.advanceTimersByTimeAsync(200));
      expect(shown()).toEqual(names(120 - FEED_WINDOW, 120));
    });
  });
});
