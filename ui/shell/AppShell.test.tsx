import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeEmulators } from "../cockpit/testing/fakeEmulator";
import { stubResizeObserver } from "../cockpit/testing/resizeObserver";
import { AppErrorBoundary } from "./AppErrorBoundary";
import { AppProvider, useApp } from "../app/AppContext";
import { AppShell, describeMergeConflict, restoreSavedAgents } from "./AppShell";
import { installFakeBridge, settle, type FakeBridge } from "../app/testing/fakeBridge";
import { recordToasts } from "../app/testing/toasts";
import { TabErrorBoundary } from "./TabErrorBoundary";
import { renderSnippet } from "./WorkspaceSearchPanel";

vi.mock("../cockpit/emulator", async (original) => ({
  ...(await original<typeof import("../cockpit/emulator")>()),
  createEmulator: (...args: Parameters<typeof fakeEmulators.create>) => fakeEmulators.create(...args),
}));

let bridge: FakeBridge;
let state: ReturnType<typeof useApp>;

function Probe() {
  state = useApp();
  return null;
}

beforeEach(() => {
  localStorage.clear();
  bridge = installFakeBridge();
  stubResizeObserver();
  fakeEmulators.reset();
  let n = 0;
  bridge.answer("spawn_agent", () => `sessao-${++n}`);
});
afterEach(cleanup);

async function mount(stored: Record<string, string> = {}) {
  for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
  render(
    <AppProvider>
      <AppShell />
      <Probe />
    </AppProvider>,
  );
  await settle();
}

const key = (key: string, init: KeyboardEventInit = {}, target: EventTarget = window) =>
  act(() => void target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init })));

describe("pure parts of the shell", () => {
  it("restores saved agents of no folder or this one, the interrupted ones as failed", () => {
    const saved = [
      { id: "a", role: "QA", folder: "/p", status: "working" },
      { id: "b", role: "Dev", folder: "/outra", status: "done" },
      { id: "c", role: "Docs", folder: "", status: "interrupted" },
    ];
    expect(restoreSavedAgents(saved, "/p")).toEqual([
      { id: "a", role: "QA", folder: "/p", status: "failed", interrupted: true },
      { id: "c", role: "Docs", folder: "", status: "failed", interrupted: true },
    ]);
    expect(restoreSavedAgents(saved, "")).toHaveLength(3);
  });

  it.each([
    ["squad-run-1:a.ts, b.ts", "squad-run-1", "a.ts, b.ts"],
    ["sem-dois-pontos", "sem-dois-pontos", "verifique o log"],
    [":x.ts", "squad", "x.ts"],
    ["task-1:", "task-1", "verifique o log"],
  ])("describes the merge conflict %j", (payload, branch, files) => {
    expect(describeMergeConflict(payload)).toEqual({ branch, files });
  });

  it("makes only the <b> marks of a snippet bold, and file content stays text", () => {
    render(<p data-testid="s">{renderSnippet("x <b>alvo</b> <img src=x onerror=alert(1)> <i>y</i>")}</p>);
    const paragraph = screen.getByTestId("s");
    expect(paragraph.querySelectorAll("b")).toHaveLength(1);
    expect(paragraph.querySelector("img, i")).toBeNull();
    expect(paragraph.textContent).toBe("x alvo <img src=x onerror=alert(1)> <i>y</i>");
  });
});

describe("AppShell", () => {
  it("restores the saved agents and the active squad run at start", async () => {
    bridge.answer("get_saved_agents", [{ id: "t1", role: "QA", folder: "/p", status: "interrupted" }]);
    bridge.answer("get_active_squad_run", { briefing: "Refaça", squad_name: "Full", folder: "/p" });
    await mount({ kro_folder: "/p" });
    expect(state.agents).toEqual([{ id: "t1", role: "QA", folder: "/p", status: "failed", interrupted: true }]);
    expect([state.briefing, state.squad, state.folder, state.isDeploying]).toEqual(["Refaça", "Full", "/p", false]);
  });

  it.each([
    ["another project is shown", { kro_folder: "/meu" }, "/meu"],
    ["no project is shown", {}, ""],
  ])("never opens an interrupted run's project when %s", async (_, stored, shown) => {
    bridge.answer("get_active_squad_run", {
      briefing: "Refaça",
      squad_name: "Full",
      folder: "/p",
      status: "interrupted",
    });
    await mount(stored);
    expect(state.folder).toBe(shown);
    expect(state.briefing).not.toBe("Refaça");
  });

  it("tells each notice of a run that could not be put back, until the user closes it", async () => {
    const toasts = recordToasts();
    const message =
      'O squad squad-run-1 foi interrompido em /p e suas alterações locais ... "velmora-auto-stash-1" ...';
    bridge.answer("take_squad_recovery_notices", [{ folder: "/p", run_id: "1", stash: "", branch: "main", message }]);
    await mount({ kro_folder: "/p" });
    expect(toasts.texts("error")).toEqual([message]);
    expect(toasts[0].options.duration).toBe(Infinity);
    expect(bridge.argsOf("take_squad_recovery_notices")).toHaveLength(1);
  });

  it("follows the keyboard map, and leaves a terminal's keys to the terminal", async () => {
    await mount({ kro_folder: "/p" });
    key("p", { ctrlKey: true });
    expect(screen.getByTestId("workspace-search-panel")).toBeTruthy();
    key("Escape");
    expect(screen.queryByTestId("workspace-search-panel")).toBeNull();
    key("F", { ctrlKey: true, shiftKey: true });
    expect(screen.getByTestId("grep-search-panel")).toBeTruthy();
    key("F", { ctrlKey: true, shiftKey: true });
    expect(screen.queryByTestId("grep-search-panel")).toBeNull();

    key("3", { metaKey: true });
    expect(state.activeTab).toBe("history");
    key("9", { ctrlKey: true });
    expect(state.activeTab).toBe("config");
    key("0", { ctrlKey: true });
    expect(state.activeTab).toBe("cockpit");
    key("b", { ctrlKey: true });
    expect(state.isSidebarCollapsed).toBe(true);
    expect(screen.getByTestId("sidebar-expand-tab-btn")).toBeTruthy();

    const terminal = document.createElement("div");
    terminal.className = "xterm";
    const input = document.createElement("textarea");
    terminal.append(input);
    document.body.append(terminal);
    key("p", { ctrlKey: true }, input);
    key("2", { ctrlKey: true }, input);
    expect(screen.queryByTestId("workspace-search-panel")).toBeNull();
    expect(state.activeTab).toBe("cockpit");
  });

  it("lets Ctrl+Shift+Tab alone out of a terminal, to the next region of the window, round to the first", async () => {
    await mount({ kro_folder: "/a", kro_cockpit_show_preview: "false" });
    const pilot = screen.getByTestId("piloto-pane");
    const terminal = pilot.querySelector<HTMLElement>("[data-testid=interactive-terminal]")!;
    terminal.classList.add("xterm");
    const input = terminal.appendChild(document.createElement("textarea"));
    input.focus();

    key("Tab", {}, input);
    key("Tab", { shiftKey: true }, input);
    expect(document.activeElement).toBe(input);
    key("Tab", { ctrlKey: true, shiftKey: true }, input);
    // The pilot is the last region on screen here: the way goes round to the header's first control.
    const header = screen.getByTestId("app-header");
    expect(header.contains(document.activeElement)).toBe(true);
    const order = [header];
    for (let region = 0; region < 4; region++) {
      key("Tab", { ctrlKey: true, shiftKey: true });
      order.push(document.activeElement!.closest<HTMLElement>("[data-region]")!);
    }
    expect(order.map((region) => region.dataset.region)).toEqual([
      "Cabeçalho",
      "Projetos",
      "abas",
      "Cockpit",
      "Piloto",
    ]);
  });

  it("keeps each opened folder's cockpit and its terminals while another folder is shown", async () => {
    await mount({ kro_folder: "/a" });
    expect(bridge.argsOf("spawn_agent").map(({ folder }) => folder)).toEqual(["/a"]);
    act(() => state.setFolder("/b"));
    await settle();
    act(() => state.setFolder("/a"));
    await settle();
    expect(bridge.argsOf("spawn_agent").map(({ folder }) => folder)).toEqual(["/a", "/b"]);
    expect(bridge.commands()).not.toContain("kill_agent");
    expect(screen.getAllByTestId("cockpit")).toHaveLength(2);
  });

  it("offers the automatic pull request after a task with changes, but not during a squad run", async () => {
    bridge.answer("get_saved_agents", [{ id: "abcdef123", role: "Dev", folder: "/p", status: "working" }]);
    bridge.answer("get_git_diff", "diff --git a/x b/x\n+novo");
    bridge.answer("get_git_status", [" M x", "?? y"]);
    await mount({ kro_folder: "/p" });

    act(() => state.setIsDeploying(true));
    act(() => bridge.emit("task-finished", { id: "abcdef123", success: true }));
    await settle();
    expect(screen.queryByTestId("auto-pr-dialog")).toBeNull();
    expect(state.agents[0].status).toBe("done");

    act(() => state.setIsDeploying(false));
    act(() => bridge.emit("task-finished", { id: "abcdef123", success: true }));
    await settle();
    expect(bridge.lastArgsOf("get_git_diff")).toEqual({ folder: "/p" });
    expect((screen.getByLabelText("Título do PR") as HTMLInputElement).value).toBe(
      "Auto-PR: Atualização pelo Agente abcdef",
    );
    expect(screen.getByTestId("auto-pr-changes").textContent).toContain("?? y");
    expect(bridge.lastArgsOf("get_git_status")).toEqual({ folder: "/p" });
  });

  it("opens no pull-request dialog for an empty diff", async () => {
    bridge.answer("get_git_diff", "  \n");
    await mount({ kro_folder: "/p" });
    act(() => bridge.emit("task-finished", { id: "t", success: true }));
    await settle();
    expect(screen.queryByTestId("auto-pr-dialog")).toBeNull();
  });

  it("asks for a title before merging, and approving everything with none only turns the gate off", async () => {
    const toasts = recordToasts();
    bridge.answer("get_git_diff", "diff");
    await mount({ kro_folder: "/p", kro_interactive_qg: "true" });
    act(() => bridge.emit("task-finished", { id: "t", success: true }));
    await settle();
    fireEvent.change(screen.getByLabelText("Título do PR"), { target: { value: "  " } });
    fireEvent.click(screen.getByText("Aprovar & Merge"));
    expect(toasts.texts("error")).toEqual(["Informe título para o PR."]);
    expect(screen.getByTestId("auto-pr-dialog")).toBeTruthy();
    fireEvent.click(screen.getByText("Aprovar Tudo (Autônomo)"));
    await settle();
    expect(state.interactiveQualityGate).toBe(false);
    expect(toasts.texts("success")).toEqual(["Aprovação autônoma ativada."]);
    expect(bridge.commands()).not.toContain("git_commit_and_pr");
  });

  it.each([
    ["Commited locally. Push failed: no remote", "error", "Commited locally. Push failed: no remote"],
    ["Nothing to commit", "neutral", "Nothing to commit"],
    ["", "success", "PR criado com sucesso!"],
  ])("shows the answer %j of a merge as %s", async (answer, kind, text) => {
    const toasts = recordToasts();
    bridge.answer("get_git_diff", "diff");
    bridge.answer("git_commit_and_pr", answer);
    await mount({ kro_folder: "/p" });
    act(() => bridge.emit("task-finished", { id: "t", success: true }));
    await settle();
    fireEvent.click(screen.getByText("Aprovar & Merge"));
    await settle();
    expect(bridge.lastArgsOf("git_commit_and_pr")).toEqual({
      folder: "/p",
      title: "Auto-PR: Atualização pelo Agente t",
    });
    expect(toasts.filter((toast) => toast.kind === kind).map((toast) => toast.text)).toEqual([text]);
    expect(screen.queryByTestId("auto-pr-dialog")).toBeNull();
  });

  it.each([
    [
      "on",
      true,
      [
        ["a", 0.6],
        ["a", 0.9],
        ["b", 0.2],
      ],
      1,
      1.1,
    ],
    [
      "on",
      true,
      [
        ["a", 1.5],
        ["b", 0.5],
        ["a", 2],
      ],
      1,
      2.5,
    ],
    ["off", false, [["a", 5]], 0, 5],
  ] as const)(
    "adds each task's highest cost and, with the cost limit %s, kills once on crossing it",
    async (_, on, reports, kills, total) => {
      const toasts = recordToasts();
      await mount({ kro_cost_limit: "1", kro_cost_limit_enabled: String(on) });
      for (const [id, cost] of reports) act(() => bridge.emit("token-usage", { id, tokens: 1, cost }));
      await settle();
      expect(bridge.commands().filter((command) => command === "kill_all_agents")).toHaveLength(kills);
      expect(toasts.texts("error")).toEqual(Array(kills).fill("Custo excedido! Agentes interrompidos."));
      expect(state.totalCost).toBeCloseTo(total, 9);
    },
  );

  it("tells of a merge conflict for 8 seconds", async () => {
    const toasts = recordToasts();
    await mount();
    act(() => bridge.emit("merge-conflict", "squad-run-x:a.ts"));
    expect(toasts[0]).toMatchObject({ kind: "error", text: "Conflito de Git Merge na branch squad-run-x!" });
    expect(toasts[0].options).toMatchObject({ description: "Arquivos: a.ts", duration: 8000 });
  });

  it("opens a search hit in the editor, and shows a grep failure", async () => {
    const toasts = recordToasts();
    bridge.answer("search_workspace", [{ path: "/p/a.ts", snippet: "<b>x</b>" }]);
    bridge.fail("search_workspace_grep", "rg falhou");
    await mount({ kro_folder: "/p" });
    key("p", { ctrlKey: true });
    fireEvent.change(screen.getByPlaceholderText("Buscar no workspace (Ctrl+P)..."), { target: { value: "x" } });
    fireEvent.keyDown(screen.getByPlaceholderText("Buscar no workspace (Ctrl+P)..."), { key: "Enter" });
    await settle();
    expect(bridge.lastArgsOf("search_workspace")).toEqual({ query: "x", folder: "/p" });
    fireEvent.click(screen.getByText("/p/a.ts"));
    expect([state.selectedFile, state.activeTab, state.pinnedFiles]).toEqual(["/p/a.ts", "editor", ["/p/a.ts"]]);

    key("f", { ctrlKey: true, shiftKey: true });
    fireEvent.change(screen.getByPlaceholderText("Busca global grep no código (Ctrl+Shift+F)..."), {
      target: { value: " termo " },
    });
    fireEvent.click(screen.getByText("Buscar"));
    await settle();
    expect(bridge.lastArgsOf("search_workspace_grep")).toEqual({ folder: "/p", query: "termo", caseSensitive: false });
    expect(toasts.texts("error")).toEqual(["Erro ao executar busca grep: rg falhou"]);
  });

  it("keeps a failing view to its pane, and the root card opens the cockpit after its reload", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    let failing = true;
    function View() {
      if (failing) throw new Error("histórico quebrado");
      return <p>de volta</p>;
    }
    const onBack = vi.fn();
    render(
      <>
        <TabErrorBoundary label="Histórico" onBack={onBack}>
          <View />
        </TabErrorBoundary>
        <p>o resto da janela</p>
      </>,
    );
    expect(screen.getByRole("alert").textContent).toContain("Falha ao exibir Histórico");
    expect(screen.getByText("histórico quebrado")).toBeTruthy();
    expect(screen.getByText("o resto da janela")).toBeTruthy();
    failing = false;
    fireEvent.click(screen.getByText("Tentar novamente"));
    expect(screen.getByText("de volta")).toBeTruthy();
    cleanup();

    function Broken(): never {
      throw new Error("tudo quebrado");
    }
    localStorage.setItem("kro_active_tab", "editor");
    render(
      <AppErrorBoundary>
        <Broken />
      </AppErrorBoundary>,
    );
    fireEvent.click(screen.getByText("Recarregar Aplicação"));
    expect(localStorage.getItem("kro_active_tab")).toBe("cockpit");
    // The page cannot reload itself: it asks the shell.
    expect(bridge.calls.at(-1)?.command).toBe("webview.reload");
  });
});
