import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppProvider, type AgentEntry } from "../app/AppContext";
import { installFakeBridge, settle, type FakeBridge } from "../app/testing/fakeBridge";
import { recordToasts } from "../app/testing/toasts";
import { Cockpit, type CockpitProps } from "./Cockpit";
import { fakeEmulators } from "./testing/fakeEmulator";
import { stubResizeObserver } from "./testing/resizeObserver";
import { UNEXPECTED_DISPATCH_TOAST } from "./useDispatchPoller";

vi.mock("./emulator", async (original) => ({
  ...(await original<typeof import("./emulator")>()),
  createEmulator: (...args: Parameters<typeof fakeEmulators.create>) => fakeEmulators.create(...args),
}));

const FOLDER = "/home/ana/proj";
let bridge: FakeBridge;

const agent = (n: number, status: AgentEntry["status"] = "done"): AgentEntry => ({
  id: `task-${n}`,
  role: `Papel ${n}`,
  folder: FOLDER,
  status,
});

beforeEach(() => {
  localStorage.clear();
  bridge = installFakeBridge();
  stubResizeObserver();
  fakeEmulators.reset();
  let sessions = 0;
  bridge.answer("spawn_agent", () => `sessao-${++sessions}`);
});
afterEach(cleanup);

async function mount({
  agents = [],
  extraPanes = 0,
  props = {},
}: { agents?: AgentEntry[]; extraPanes?: number; props?: Partial<CockpitProps> } = {}) {
  localStorage.setItem("kro_folder", FOLDER);
  localStorage.setItem(`kro_active_agents_${FOLDER}`, JSON.stringify(agents));
  const panes = Array.from({ length: extraPanes }, (_, i) => ({ id: `extra-${i}`, name: `pane-${i + 1}` }));
  localStorage.setItem(`kro_extra_panes_${FOLDER}`, JSON.stringify(panes));
  const deploySquad = vi.fn();
  const view = render(
    <AppProvider>
      <Cockpit
        deploySquad={deploySquad}
        abortSquad={vi.fn()}
        isDeploying={false}
        squadProgress={null}
        previewPort="5173"
        setPreviewPort={() => {}}
        previewPath="/"
        setPath={() => {}}
        isSidebarCollapsed={false}
        setIsSidebarCollapsed={() => {}}
        projectFolder={FOLDER}
        {...props}
      />
    </AppProvider>,
  );
  await settle();
  return { ...view, deploySquad };
}

describe("Cockpit panes", () => {
  it("shows the pilot and every agent up to the limit", async () => {
    await mount({ agents: Array.from({ length: 8 }, (_, i) => agent(i)) });
    expect(screen.getByTestId("cockpit-pane-count").title).toBe("9 panes ativos (9/9)");
    expect((screen.getByTestId("add-pane-btn") as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByTestId("add-pane-btn").title).toBe("Limite de 8 agentes atingido (1 piloto + 8 agentes)");
  });

  it("hides the agents that do not fit beside the extra panes", async () => {
    await mount({ agents: Array.from({ length: 7 }, (_, i) => agent(i)), extraPanes: 3 });
    expect(screen.getAllByTestId(/^task-pane-/)).toHaveLength(5);
    expect(screen.getByTitle("Exibindo 5 de 7 agentes devido ao limite de 8 agentes").textContent).toBe("+2 ocultos");
  });

  it("starts the pilot in the folder with the pilot flag and one terminal per extra pane", async () => {
    await mount({ extraPanes: 1 });
    expect(bridge.argsOf("spawn_agent").map(({ folder, isPiloto }) => [folder, isPiloto])).toEqual([
      [FOLDER, true],
      [FOLDER, undefined],
    ]);
    expect(screen.getByTestId("cockpit-pane-count").title).toBe("2 panes ativos (2/9)");
  });

  it("refuses to deploy a squad that does not fit beside the extra panes", async () => {
    const toasts = recordToasts();
    const { deploySquad } = await mount({ extraPanes: 3 });
    fireEvent.change(screen.getByRole("combobox"), { target: { value: "Especialista em Criação de SaaS" } });
    fireEvent.change(screen.getByPlaceholderText("Briefing rápido para o squad..."), { target: { value: "Faça" } });
    fireEvent.click(screen.getByTestId("deploy-squad-btn"));
    expect(deploySquad).not.toHaveBeenCalled();
    expect(toasts.texts("error")).toEqual([
      "Squad + painéis extras excedem o limite do cockpit (9 agentes. Máximo: 8 + piloto).",
    ]);
  });

  it("deploys from the button without arguments once there is a briefing", async () => {
    const { deploySquad } = await mount();
    const button = screen.getByTestId("deploy-squad-btn") as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    fireEvent.change(screen.getByPlaceholderText("Briefing rápido para o squad..."), { target: { value: "Corrija" } });
    fireEvent.click(button);
    expect(deploySquad).toHaveBeenCalledWith();
  });

  it("shows the phase under way on the deploy button and offers to stop", async () => {
    const abortSquad = vi.fn();
    await mount({
      props: { isDeploying: true, abortSquad, squadProgress: { current: 2, total: 3, roles: ["QA", "Docs"] } },
    });
    expect(screen.getByTestId("deploy-squad-btn").textContent).toBe("Fase 2 de 3 · [QA, Docs]");
    fireEvent.click(screen.getByTestId("stop-squad-btn"));
    expect(abortSquad).toHaveBeenCalled();
  });

  it("asks before closing an agent, and stops asking for this folder when told", async () => {
    const toasts = recordToasts();
    await mount({ agents: [agent(1), agent(2)] });
    fireEvent.click(screen.getByTestId("close-agent-btn-task-1"));
    const modal = screen.getByTestId("confirm-close-agent-modal");
    expect(within(modal).getByText("Deseja mesmo fechar o agente Papel 1?")).toBeTruthy();
    fireEvent.click(within(modal).getByTestId("dont-ask-again-checkbox"));
    fireEvent.click(within(modal).getByTestId("confirm-close-agent-btn"));
    await settle();

    const closing = ["kill_task", "kill_agent", "remove_agent"];
    expect(bridge.commands((command) => closing.includes(command))).toEqual([
      "kill_task",
      "kill_agent",
      "remove_agent",
    ]);
    expect(screen.queryByTestId("task-pane-task-1")).toBeNull();
    expect(localStorage.getItem(`kro_skip_confirm_close_agent_${FOLDER}`)).toBe("true");
    expect(toasts.texts("success")).toContain("Janela do agente fechada e processo encerrado");

    fireEvent.click(screen.getByTestId("close-agent-btn-task-2"));
    expect(screen.queryByTestId("confirm-close-agent-modal")).toBeNull();
    expect(screen.queryByTestId("task-pane-task-2")).toBeNull();
  });

  it("pauses the pilot and reports a failure without changing its state", async () => {
    const toasts = recordToasts();
    await mount();
    fireEvent.click(screen.getByTestId("piloto-pause-toggle-btn"));
    await settle();
    expect(bridge.lastArgsOf("pause_pane")).toEqual({ id: "sessao-1" });
    expect(toasts.texts("success")).toEqual(["Piloto pausado!"]);
    bridge.fail("resume_pane", "Pane ou tarefa 'sessao-1' não encontrada ou inativa");
    fireEvent.click(screen.getByTestId("piloto-pause-toggle-btn"));
    await settle();
    expect(toasts.texts("error")).toEqual([
      "Falha ao alterar estado do Piloto: Pane ou tarefa 'sessao-1' não encontrada ou inativa",
    ]);
    expect(screen.getByTestId("piloto-pause-toggle-btn").textContent).toBe("Retomar");
  });

  it("shows an empty pilot without a folder", async () => {
    localStorage.setItem("kro_folder", "");
    render(
      <AppProvider>
        <Cockpit
          deploySquad={vi.fn()}
          isDeploying={false}
          squadProgress={null}
          previewPort="5173"
          setPreviewPort={() => {}}
          previewPath="/"
          setPath={() => {}}
          isSidebarCollapsed={false}
          setIsSidebarCollapsed={() => {}}
        />
      </AppProvider>,
    );
    await settle();
    expect(screen.getByTestId("piloto-empty-state").textContent).toContain("Nenhum projeto selecionado");
    expect(bridge.commands()).not.toContain("spawn_agent");
  });
});

describe("the pilot's dispatch file", () => {
  it("takes a request that the pilot wrote after it started, and no older one", async () => {
    const toasts = recordToasts();
    let file: { text: string; changed_at: number } | null = null;
    const write = (changes: object) => {
      const request = { squad: "Caçador de Bugs", briefing: "novo", status: "pending", timestamp: Date.now() };
      file = { text: JSON.stringify({ ...request, ...changes }), changed_at: Date.now() };
    };
    bridge.answer("read_dispatch_file", () => file);
    bridge.answer("is_git_tracked", false);
    const { deploySquad } = await mount();
    await waitFor(() => expect(bridge.argsOf("read_dispatch_file").length).toBeGreaterThan(0), { timeout: 3000 });
    expect(bridge.lastArgsOf("read_dispatch_file")).toEqual({ folder: FOLDER });

    write({ briefing: "velho", timestamp: Date.now() - 60_000 });
    await waitFor(() => expect(toasts.texts("error")).toEqual([UNEXPECTED_DISPATCH_TOAST]), { timeout: 3000 });
    expect(bridge.argsOf("write_file")).toEqual([]);

    write({});
    await waitFor(() => expect(deploySquad).toHaveBeenCalledWith("Caçador de Bugs", "novo"), { timeout: 3000 });
    expect(JSON.parse(bridge.lastArgsOf("write_file").contents as string).status).toBe("dispatched");
  });
});

describe("files dropped on the cockpit", () => {
  const dropAt = (target: Element, ...paths: string[]) => {
    document.elementFromPoint = vi.fn(() => target);
    act(() => bridge.emit("drag-drop", { type: "drop", paths, position: { x: 10, y: 10 } }));
  };

  it("types them into the pilot, an extra pane, or the pilot for a task pane, and adds them to the briefing", async () => {
    const toasts = recordToasts();
    await mount({ agents: [agent(1)], extraPanes: 1 });
    const [pilot, extra] = screen.getAllByTestId("interactive-terminal");

    dropAt(pilot, "/meu projeto/a.ts");
    dropAt(extra, "/b.ts");
    dropAt(screen.getByTestId("task-pane-task-1"), "/c.ts");
    dropAt(screen.getByPlaceholderText("Briefing rápido para o squad..."), "/d e.ts");
    await settle();

    expect(bridge.argsOf("write_to_agent")).toEqual([
      { id: "sessao-1", input: "'/meu projeto/a.ts' " },
      { id: "sessao-2", input: "/b.ts " },
      { id: "sessao-1", input: "/c.ts " },
    ]);
    expect((screen.getByPlaceholderText("Briefing rápido para o squad...") as HTMLInputElement).value).toBe(
      "'/d e.ts'",
    );
    expect(toasts.texts("success").sort()).toEqual([
      "Arquivo anexado ao briefing!",
      "Arquivo anexado ao terminal!",
      "Arquivo anexado ao terminal!",
      "Arquivo anexado ao terminal!",
    ]);
  });

  it("ignores drops outside the cockpit, and all drops while another tab is shown or it is not the current cockpit", async () => {
    const outside = document.createElement("div");
    document.body.append(outside);
    await mount();
    dropAt(outside, "/a");
    localStorage.setItem("kro_active_tab", "editor");
    cleanup();
    await mount();
    dropAt(screen.getAllByTestId("interactive-terminal")[0], "/a");
    await settle();
    expect(bridge.argsOf("write_to_agent")).toEqual([]);
    expect(bridge.listeners("drag-drop")).toBe(0);

    cleanup();
    localStorage.setItem("kro_active_tab", "cockpit");
    await mount({ props: { isActive: false } });
    expect(bridge.listeners("drag-drop")).toBe(0);
  });

  it("refuses a path with a control character and sends nothing", async () => {
    const toasts = recordToasts();
    await mount();
    dropAt(screen.getAllByTestId("interactive-terminal")[0], "/ok", "/x\r/bin/sh");
    await settle();
    expect(bridge.argsOf("write_to_agent")).toEqual([]);
    expect(toasts.texts("error")).toEqual(["Arquivo recusado: o caminho contém um caractere de controle."]);
  });
});
