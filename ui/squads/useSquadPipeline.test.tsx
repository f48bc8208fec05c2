import { render } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import { AppProvider, useApp, type AppContextValue } from "../app/AppContext";
import type { TaskFinished } from "../app/bridge";
import { installFakeBridge, settle, renderWithoutAct, type Args, type FakeBridge } from "../app/testing/fakeBridge";
import { recordToasts } from "../app/testing/toasts";
import type { SquadMember } from "../app/squads";
import { useSquadPipeline, type SquadPipeline } from "./useSquadPipeline";

const member = (role: string, phase?: number, dependsOn?: string[]): SquadMember => ({
  role,
  prompt: `Trabalhe como ${role}.`,
  ...(phase !== undefined && { phase }),
  ...(dependsOn && { dependsOn }),
});

const SQUADS = {
  Dupla: [member("A", 1), member("B", 2)],
  Trio: [member("A", 1), member("B", 2), member("C", 3)],
  Paralelo: [member("A", 1), member("B", 1), member("C", 3)],
  Solo: [member("A", 1)],
  Vazio: [],
  Ciclo: [member("A", 1, ["B"]), member("B", 1, ["A"])],
};

/** The role that a task's prompt names. */
const roleOf = (args: Args) => /exclusivamente como "([^"]+)"/.exec(args.prompt as string)![1];

interface Harness {
  bridge: FakeBridge;
  toasts: ReturnType<typeof recordToasts>;
  app: () => AppContextValue;
  pipeline: () => SquadPipeline;
  /** Starts a run. */
  deploy: (...args: [squadName?: string, briefing?: string]) => Promise<void>;
  /** The commands of the run, without the effort that the provider sends at start. */
  commands: () => string[];
}

async function harness(stored: Record<string, string> = {}): Promise<Harness> {
  localStorage.setItem("kro_folder", "/p");
  localStorage.setItem("kro_squads", JSON.stringify(SQUADS));
  localStorage.setItem("kro_test_cmd", "npm test");
  for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
  const bridge = installFakeBridge();
  renderWithoutAct();
  bridge.answer("resolve_git_revision", ({ rev }) => `head-of-${rev}`);
  const toasts = recordToasts();
  let current!: { app: AppContextValue; pipeline: SquadPipeline };
  function Probe() {
    current = { app: useApp(), pipeline: useSquadPipeline() };
    return null;
  }
  render(
    <AppProvider>
      <Probe />
    </AppProvider>,
  );
  await settle(1);
  return {
    bridge,
    toasts,
    app: () => current.app,
    pipeline: () => current.pipeline,
    deploy: (...args) => {
      return current.pipeline.deploySquad(...args);
    },
    commands: () => bridge.commands((command) => command !== "set_effort"),
  };
}

/** A back end whose tasks end by themselves a moment after they start, and whose logs name what they wrote. */
function tasksEnd(
  bridge: FakeBridge,
  outcome: (role: string, args: Args) => Omit<TaskFinished, "id"> = () => ({ success: true }),
  beforeEnd: (role: string, args: Args) => void = () => {},
) {
  bridge.answer("spawn_task", (args) => {
    setTimeout(() => {
      beforeEnd(roleOf(args), args);
      bridge.emit("task-finished", { id: args.taskId, ...outcome(roleOf(args), args) });
    }, 0);
    return args.taskId;
  });
  bridge.answer("get_task_logs", ({ id }) => `● Write ${id}.txt\r\n✔ Finalizado com sucesso.\r\n`);
}

/** Runs a whole deploy and lets what it started settle. */
async function run(h: Harness, ...args: [squadName?: string, briefing?: string]) {
  await h.deploy(...args);
  await settle();
}

/** Starts a deploy and lets it run until it waits for something; resolves with its end. */
async function begin(h: Harness, ...args: [squadName?: string, briefing?: string]) {
  const done = h.deploy(...args);
  await settle();
  return { done };
}

describe("a whole run", () => {
  test("goes phase by phase with the back end's commands in order, and hands each phase's summary on", async () => {
    const h = await harness();
    tasksEnd(
      h.bridge,
      () => ({ success: true }),
      (role, { taskId }) => {
        h.bridge.emit("token-usage", {
          id: taskId,
          tokens: role === "A" ? 1000 : 500,
          cost: role === "A" ? 0.25 : 0.5,
        });
        h.bridge.emit("token-usage", { id: "someone-else", tokens: 99999, cost: 7 });
      },
    );
    await run(h, "Dupla", "Construa o app");

    expect(h.commands()).toEqual([
      "clear_all_agents",
      "init_squad_branch",
      "create_squad_run",
      "resolve_git_revision",
      "save_agent",
      "spawn_task",
      "get_task_logs",
      "record_squad_agent_run",
      "resolve_git_revision",
      "save_agent",
      "spawn_task",
      "get_task_logs",
      "record_squad_agent_run",
      "update_squad_run_status",
      "index_workspace",
      "detect_workspace_server",
      "restore_squad_stash",
    ]);
    const { runId } = h.bridge.lastArgsOf("init_squad_branch");
    expect(runId).toMatch(/^[0-9a-z]{1,8}$/);
    const branch = `squad-run-${runId}`;
    expect(h.bridge.lastArgsOf("create_squad_run")).toEqual({
      id: branch,
      briefing: "Construa o app",
      squadName: "Dupla",
      branchName: branch,
      folder: "/p",
    });

    const [first, second] = h.bridge.argsOf("spawn_task");
    expect(first).toMatchObject({
      folder: "/p",
      model: "default",
      effort: "high",
      squadBranch: branch,
      testCmd: "npm test",
    });
    expect(first.prompt).toBe(
      'Trabalhe como A.\n\n[DIRETRIZ DE ESCOPO DO AGENTE]\nVocê está atuando exclusivamente como "A".\n' +
        "Concentre-se APENAS nas entregas e responsabilidades específicas da sua fase. Não implemente partes do projeto " +
        "atribuídas a outros papéis ou outras fases da squad. Mantenha as alterações estritamente no escopo da sua " +
        "especialidade.\n\n[Objetivo Geral do Projeto:\nConstrua o app]",
    );
    expect(second.prompt).toContain(
      `[Resultado Etapa Anterior:\n--- A ---\nPapel: A\nArquivos e ações principais:\n- Write ${first.taskId}.txt\n` +
        "- ✔ Finalizado com sucesso.\nConstrua sobre esta entrega.]",
    );
    expect(h.bridge.argsOf("record_squad_agent_run")).toEqual([
      { id: first.taskId, squadRunId: branch, role: "A", cost: 0.25, tokens: 1000, status: "completed" },
      { id: second.taskId, squadRunId: branch, role: "B", cost: 0.5, tokens: 500, status: "completed" },
    ]);
    // Only the run's own tasks count towards its totals.
    expect(h.bridge.lastArgsOf("update_squad_run_status")).toEqual({
      id: branch,
      status: "completed",
      totalCost: 0.75,
      totalTokens: 1500,
    });
    expect(h.bridge.lastArgsOf("restore_squad_stash")).toEqual({ folder: "/p", runId });
    expect(h.app().agents).toEqual([
      { id: first.taskId, role: "A", folder: "/p", status: "done" },
      { id: second.taskId, role: "B", folder: "/p", status: "done" },
    ]);
    expect(h.app().isDeploying).toBe(false);
    expect(h.pipeline().squadProgress).toBeNull();
    expect(h.bridge.listeners("token-usage")).toBe(0);
    expect(h.bridge.listeners("task-finished")).toBe(0);
  });

  test("runs members of one phase together and gives the next phase only the last phase's result", async () => {
    const h = await harness();
    const spawn = h.bridge.hold("spawn_task");
    h.bridge.answer("get_task_logs", ({ id }) => `linha de ${id}`);
    const { done } = await begin(h, "Paralelo", "Tarefa");
    const [a, b] = [await spawn.called(), await spawn.called()];
    expect(h.pipeline().squadProgress).toEqual({ current: 1, total: 2, roles: ["A", "B"] });
    for (const args of [a, b]) {
      spawn.resolve(args.taskId);
      h.bridge.emit("task-finished", { id: args.taskId, success: true });
    }
    const c = await spawn.called();
    await settle();
    expect(h.pipeline().squadProgress).toEqual({ current: 2, total: 2, roles: ["C"] });
    expect(c.prompt).toContain(
      `[Resultado Etapa Anterior:\n--- A ---\nPapel: A\nlinha de ${a.taskId}\n\n--- B ---\nPapel: B\nlinha de ${b.taskId}\n`,
    );
    spawn.resolve(c.taskId);
    h.bridge.emit("task-finished", { id: c.taskId, success: true });
    await done;
    expect(h.bridge.lastArgsOf("update_squad_run_status").status).toBe("completed");
  });

  test("the third phase is told only of the second", async () => {
    const h = await harness();
    tasksEnd(h.bridge);
    await run(h, "Trio", "x");
    const prompts = h.bridge.argsOf("spawn_task").map(({ prompt }) => prompt as string);
    expect(prompts[2]).toContain("--- B ---");
    expect(prompts[2]).not.toContain("--- A ---");
  });

  test("a task-finished that arrives before spawn_task answers is not lost, nor one under the interface's id", async () => {
    const h = await harness();
    const spawn = h.bridge.hold("spawn_task");
    const { done } = await begin(h, "Dupla", "x");

    const first = await spawn.called();
    h.bridge.emit("task-finished", { id: first.taskId, success: true });
    spawn.resolve(first.taskId);

    const second = await spawn.called();
    h.bridge.emit("task-finished", { id: second.taskId, success: true });
    spawn.resolve("back-end-id");
    await done;
    await settle();

    expect(h.bridge.lastArgsOf("update_squad_run_status").status).toBe("completed");
    expect(h.bridge.argsOf("save_agent").map(({ id }) => id)).toEqual([first.taskId, second.taskId, "back-end-id"]);
    expect(h.app().agents.map(({ id, status }) => [id, status])).toEqual([
      [first.taskId, "done"],
      ["back-end-id", "done"],
    ]);
    expect(h.bridge.argsOf("record_squad_agent_run").map(({ id }) => id)).toEqual([first.taskId, "back-end-id"]);
  });

  test("a failed member fails its phase and the run, and no later phase starts", async () => {
    const h = await harness({ kro_notifications_enabled: "true" });
    tasksEnd(h.bridge, () => ({ success: false, reason: "git_conflict" }));
    await run(h, "Dupla", "x");
    expect(h.bridge.argsOf("spawn_task")).toHaveLength(1);
    expect(h.bridge.lastArgsOf("record_squad_agent_run")).toMatchObject({ role: "A", status: "failed" });
    expect(h.bridge.lastArgsOf("update_squad_run_status").status).toBe("failed");
    expect(h.toasts.texts("error")).toEqual(['Agente "A" falhou: Conflito de merge git']);
    expect(h.bridge.lastArgsOf("send_native_notification")).toEqual({
      title: "Velmora: Squad Falhou",
      message: "Pipeline Dupla encerrou com pendências.",
    });
    expect(h.commands()).not.toContain("index_workspace");
    expect(h.commands().at(-1)).toBe("restore_squad_stash");
  });

  const unreadable = () =>
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("refused", "SecurityError");
    });
  test.each([
    ["cleared with Limpar", () => localStorage.removeItem("kro_test_cmd"), null],
    ["stored empty", () => localStorage.setItem("kro_test_cmd", "  "), null],
    ["changed", () => localStorage.setItem("kro_test_cmd", " vitest run "), "vitest run"],
    ["unreadable now", unreadable, "npm test"],
  ])("a test command %s after start-up is what the member runs", async (_, change, testCmd) => {
    const h = await harness();
    tasksEnd(h.bridge);
    change();
    await run(h, "Solo", "x");
    expect(h.bridge.lastArgsOf("spawn_task").testCmd).toBe(testCmd);
  });

  test.each(["A", "B"])("a phase where only %s of two fails still ends the run", async (failing) => {
    const h = await harness();
    tasksEnd(h.bridge, (role) => (role === failing ? { success: false, reason: "crash" } : { success: true }));
    await run(h, "Paralelo", "x");
    expect(h.bridge.argsOf("spawn_task").map(roleOf)).toEqual(["A", "B"]);
    expect(h.bridge.argsOf("record_squad_agent_run").map(({ role, status }) => [role, status])).toEqual(
      expect.arrayContaining([
        [failing, "failed"],
        [failing === "A" ? "B" : "A", "completed"],
      ]),
    );
    expect(h.bridge.lastArgsOf("update_squad_run_status").status).toBe("failed");
  });

  test("a failing spawn_task fails the member under the interface's id, and says why", async () => {
    const h = await harness();
    const refusal =
      "Falha ao criar worktree isolado no git para o agente: fatal: a branch named 'task-1' already exists";
    h.bridge.fail("spawn_task", refusal);
    vi.spyOn(console, "error").mockImplementation(() => {});
    await run(h, "Solo", "x");
    const [{ taskId }] = h.bridge.argsOf("spawn_task");
    expect(h.bridge.lastArgsOf("record_squad_agent_run")).toMatchObject({ id: taskId, status: "failed" });
    expect(h.toasts.texts("error")).toEqual([`Agente "A" falhou: ${refusal}`]);
    expect(h.app().agents).toEqual([{ id: taskId, role: "A", folder: "/p", status: "failed" }]);
  });

  test("a success indexes the folder, starts its preview, announces it and redraws the graph", async () => {
    const h = await harness({ kro_auto_graphify: "true", kro_notifications_enabled: "true" });
    tasksEnd(h.bridge);
    h.bridge.answer("detect_workspace_server", { has_index_html: true, is_server_running: false });
    h.bridge.answer("start_preview_server", 5174);
    h.bridge.answer("run_graphify", { success: true, nodes_count: 42 });
    const announced: unknown[] = [];
    const onStarted = (event: Event) => announced.push((event as CustomEvent).detail);
    window.addEventListener("devserver-started", onStarted);
    await run(h, "Solo", "x");
    await settle();
    window.removeEventListener("devserver-started", onStarted);

    expect(h.bridge.lastArgsOf("start_preview_server")).toEqual({ folder: "/p", preferredPort: 5173 });
    expect(announced).toEqual([{ port: 5174 }]);
    expect(h.toasts.texts("success")).toContain("Grafo Graphify atualizado (42 nós).");
    expect(h.bridge.lastArgsOf("send_native_notification")).toEqual({
      title: "Velmora: Squad Concluído!",
      message: "Pipeline Solo finalizado com sucesso.",
    });
  });

  test("a squad without members is recorded completed with nothing spent", async () => {
    const h = await harness();
    await run(h, "Vazio", "x");
    expect(h.bridge.lastArgsOf("update_squad_run_status")).toMatchObject({
      status: "completed",
      totalCost: 0,
      totalTokens: 0,
    });
    expect(h.commands()).toContain("index_workspace");
  });

  test("an unknown squad runs the first squad of the map under the requested name", async () => {
    const h = await harness();
    tasksEnd(h.bridge);
    await run(h, "Sumiu", "x");
    expect(h.bridge.lastArgsOf("create_squad_run").squadName).toBe("Sumiu");
    expect(h.bridge.argsOf("spawn_task").map(roleOf)).toEqual([
      "Investigador & Reprodução (QA)",
      "Corretor Cirúrgico",
      "Validador de Regressão",
    ]);
  });

  test("without arguments it takes the selected squad and the briefing; an empty briefing stops it at once", async () => {
    const h = await harness();
    await run(h);
    expect(h.toasts.texts()).toEqual(["Digite o briefing."]);
    await run(h, "Solo", "  ");
    expect(h.commands()).toEqual([]);
    expect(h.app().isDeploying).toBe(false);

    tasksEnd(h.bridge);
    h.app().setSquad("Solo");
    h.app().setBriefing("Do estado");
    await settle();
    await run(h);
    expect(h.bridge.lastArgsOf("create_squad_run")).toMatchObject({ squadName: "Solo", briefing: "Do estado" });
    await run(h, "", undefined);
    expect(h.bridge.argsOf("create_squad_run")).toHaveLength(2);
  });

  test("without a folder it asks for one, and a cancelled choice runs nothing", async () => {
    const h = await harness({ kro_folder: "" });
    localStorage.removeItem("kro_folder");
    await run(h, "Solo", "x");
    expect(h.commands()).toEqual(["dialog.open"]);
    expect(h.bridge.lastArgsOf("dialog.open")).toEqual({ directory: true, title: "Selecione a pasta raiz do projeto" });
    expect(h.app().isDeploying).toBe(false);

    tasksEnd(h.bridge);
    h.bridge.answer("dialog.open", "/escolhida");
    await run(h, "Solo", "x");
    expect(h.app().folder).toBe("/escolhida");
    expect(h.bridge.lastArgsOf("init_squad_branch").folder).toBe("/escolhida");
  });

  test("a member's tokens warn once per million reached", async () => {
    const h = await harness();
    tasksEnd(h.bridge, undefined, (_, { taskId }) => {
      for (const tokens of [900_000, 2_500_000, 2_600_000, 3_000_000]) {
        h.bridge.emit("token-usage", { id: taskId, tokens, cost: 0 });
      }
    });
    await run(h, "Solo", "x");
    expect(h.toasts.filter(({ options }) => options.icon === "⚠️").map(({ text }) => text)).toEqual([
      `Aviso: Agente "A" atingiu ${(2_000_000).toLocaleString()} tokens. Continuando execução...`,
      `Aviso: Agente "A" atingiu ${(3_000_000).toLocaleString()} tokens. Continuando execução...`,
    ]);
  });
});

describe("failures of the run", () => {
  test("a cycle ends on the error path with a failed record and the stash restored", async () => {
    const h = await harness({ kro_notifications_enabled: "true" });
    vi.spyOn(console, "error").mockImplementation(() => {});
    await run(h, "Ciclo", "x");
    expect(h.toasts.texts()).toEqual(['Erro no deploy: Error: Dependência cíclica envolvendo "A".']);
    expect(h.bridge.lastArgsOf("update_squad_run_status").status).toBe("failed");
    expect(h.bridge.lastArgsOf("send_native_notification")).toEqual({
      title: "Velmora: Erro no Squad",
      message: 'Falha na execução do squad Ciclo: Error: Dependência cíclica envolvendo "A".',
    });
    expect(h.commands().at(-1)).toBe("restore_squad_stash");
  });

  test("a failing clear_all_agents ends before any run exists", async () => {
    const h = await harness();
    vi.spyOn(console, "error").mockImplementation(() => {});
    h.bridge.fail("clear_all_agents", "database is locked");
    await run(h, "Solo", "x");
    expect(h.commands()).toEqual(["clear_all_agents"]);
    expect(h.toasts.texts()).toEqual(["Erro no deploy: database is locked"]);
  });

  test("a stash that cannot be restored is said", async () => {
    const h = await harness();
    h.bridge.answer("restore_squad_stash", false);
    await run(h, "Vazio", "x");
    expect(h.toasts.texts("error")).toEqual([
      "Aviso: Existem alterações locais em stash que não puderam ser restauradas automaticamente por conflito.",
    ]);
  });

  test("a member that cannot follow its task's end fails instead of waiting for ever, and starts nothing", async () => {
    const h = await harness();
    vi.spyOn(console, "error").mockImplementation(() => {});
    h.bridge.failListen("task-finished", "listener refused");
    await run(h, "Dupla", "x");
    expect(h.commands()).not.toContain("spawn_task");
    expect(h.bridge.lastArgsOf("update_squad_run_status").status).toBe("failed");
    expect(h.toasts.texts("error")).toEqual(['Agente "A" falhou: Erro de execução']);
    expect(h.app().isDeploying).toBe(false);
  });
});

describe("the cost limit", () => {
  async function spend(costs: Record<string, number>, squad = "Dupla") {
    const h = await harness({ kro_cost_limit: "1" });
    tasksEnd(h.bridge, undefined, (role, { taskId }) => {
      if (role in costs) h.bridge.emit("token-usage", { id: taskId, tokens: 10, cost: costs[role] });
    });
    await run(h, squad, "x");
    return h;
  }

  test("a session cost exactly at the limit lets the next member start", async () => {
    const h = await spend({ A: 1 });
    expect(h.bridge.argsOf("spawn_task")).toHaveLength(2);
    expect(h.bridge.lastArgsOf("update_squad_run_status").status).toBe("completed");
  });

  test("cents that add up to the limit are not above it", async () => {
    const h = await spend({ A: 0.7, B: 0.3 }, "Paralelo");
    expect(h.bridge.argsOf("spawn_task")).toHaveLength(3);
  });

  test("one cent above refuses the next member, which leaves no record", async () => {
    const h = await spend({ A: 1.01 });
    expect(h.toasts.texts("neutral")).toEqual(["Limite de custo atingido ($1). Abortando."]);
    expect(h.bridge.argsOf("spawn_task")).toHaveLength(1);
    expect(h.bridge.argsOf("record_squad_agent_run")).toHaveLength(1);
    expect(h.bridge.lastArgsOf("update_squad_run_status")).toMatchObject({ status: "failed", totalCost: 1.01 });
  });

  test.each([
    [true, 1],
    [false, 2],
  ])(
    "the session's cost that the shell's monitor keeps counts too, unless the limit is off (%s)",
    async (on, spawned) => {
      const h = await harness({ kro_cost_limit: "2.5", kro_cost_limit_enabled: String(on) });
      tasksEnd(h.bridge, undefined, () => h.app().setTotalCost(2.51));
      await run(h, "Dupla", "x");
      expect(h.bridge.argsOf("spawn_task")).toHaveLength(spawned);
    },
  );
});

describe("the interactive quality gate", () => {
  async function atGate(squad = "Trio") {
    const h = await harness({ kro_interactive_qg: "true", kro_notifications_enabled: "true" });
    tasksEnd(h.bridge);
    h.bridge.answer("get_git_diff", ({ rev }) => `diff of ${rev}`);
    const { done } = await begin(h, squad, "x");
    await settle();
    return { h, done };
  }
  const decide = async (h: Harness, choice: "onApprove" | "onApproveAll" | "onAbort") => {
    h.pipeline().diffReviewState[choice]!();
    await settle();
  };

  test("shows each phase's whole change from where the phase began, and goes on when approved", async () => {
    const { h, done } = await atGate();
    const branch = h.bridge.lastArgsOf("create_squad_run").branchName;
    expect(h.pipeline().diffReviewState).toMatchObject({
      isOpen: true,
      role: "Fase 1 (A)",
      diff: `diff of head-of-${branch}..${branch}`,
    });
    expect(h.bridge.lastArgsOf("send_native_notification")).toEqual({
      title: "Velmora: Quality Gate Aguardando",
      message: "Revisão de diff pendente para Fase 1 (A).",
    });
    await decide(h, "onApprove");
    expect(h.pipeline().diffReviewState).toMatchObject({ isOpen: true, role: "Fase 2 (B)" });
    await decide(h, "onApprove");
    await decide(h, "onApprove");
    await done;
    await settle();
    expect(h.bridge.argsOf("get_git_diff")).toHaveLength(3);
    expect(h.pipeline().diffReviewState.isOpen).toBe(false);
    expect(h.bridge.lastArgsOf("update_squad_run_status").status).toBe("completed");
  });

  test("says so when a phase changed nothing", async () => {
    const h = await harness({ kro_interactive_qg: "true" });
    tasksEnd(h.bridge);
    const { done } = await begin(h, "Solo", "x");
    await settle();
    expect(h.pipeline().diffReviewState).toMatchObject({ isOpen: true, diff: "" });
    expect(h.toasts.texts()).toEqual(["A Fase 1 não alterou nenhum arquivo da branch do squad."]);
    await decide(h, "onApprove");
    await done;
    await settle();
  });

  test("approving all runs the rest without dialogs and leaves the gate off for later runs", async () => {
    const { h, done } = await atGate();
    await decide(h, "onApproveAll");
    await done;
    await settle();
    expect(h.bridge.argsOf("spawn_task")).toHaveLength(3);
    expect(h.bridge.argsOf("get_git_diff")).toHaveLength(1);
    expect(h.app().interactiveQualityGate).toBe(false);
    expect(localStorage.getItem("kro_interactive_qg")).toBe("false");
    expect(h.toasts.texts("success")).toEqual([
      "Modo autônomo ativado: todas as próximas etapas serão concluídas sem novas aprovações.",
    ]);
    expect(h.bridge.lastArgsOf("update_squad_run_status").status).toBe("completed");
  });

  test("aborting in the dialog stops the run, records it failed and restores the stash", async () => {
    const { h, done } = await atGate();
    await decide(h, "onAbort");
    await done;
    await settle();
    expect(h.toasts.texts("neutral")).toEqual(["Pipeline cancelada pelo Quality Gate."]);
    expect(h.bridge.argsOf("spawn_task")).toHaveLength(1);
    expect(h.bridge.lastArgsOf("update_squad_run_status").status).toBe("failed");
    expect(h.commands().at(-1)).toBe("restore_squad_stash");
  });
});

describe("stopping a run", () => {
  test("acts on the run's own folder and tasks, cancels the pilot's request and closes the dialog", async () => {
    const h = await harness({ kro_interactive_qg: "true" });
    tasksEnd(h.bridge);
    h.bridge.answer("read_dispatch_file", {
      text: JSON.stringify({ squad: "Trio", briefing: "x", status: "dispatched" }),
      changed_at: 1,
    });
    const { done } = await begin(h, "Trio", "x");
    await settle();
    expect(h.pipeline().diffReviewState.isOpen).toBe(true);
    const [{ taskId }] = h.bridge.argsOf("spawn_task");
    h.app().setFolder("/outro");
    await settle();

    await h.pipeline().abortSquad();
    await settle();
    await done;
    await settle();

    expect(h.bridge.argsOf("kill_folder_processes")).toEqual([{ folder: "/p" }]);
    expect(h.bridge.argsOf("kill_task")).toEqual([{ id: taskId }]);
    expect(h.commands()).not.toContain("kill_all_agents");
    expect(h.bridge.lastArgsOf("read_dispatch_file")).toEqual({ folder: "/p" });
    expect(h.bridge.lastArgsOf("write_file")).toEqual({
      path: "/p/.velmora/squad_dispatch.json",
      contents: JSON.stringify({ squad: "Trio", briefing: "x", status: "cancelled" }, null, 2),
      root: "/p",
    });
    expect(h.pipeline().diffReviewState.isOpen).toBe(false);
    expect(h.toasts.texts("error")).toEqual(["Squad interrompido com sucesso."]);
    expect(h.toasts.texts("neutral")).toContain("Pipeline cancelada pelo Quality Gate.");
    expect(h.bridge.lastArgsOf("update_squad_run_status").status).toBe("failed");
    expect(h.bridge.lastArgsOf("restore_squad_stash").folder).toBe("/p");
  });

  test("with no run under way it kills nothing", async () => {
    const h = await harness();
    await h.pipeline().abortSquad();
    await settle();
    expect(h.commands()).toEqual([]);
    expect(h.toasts.texts("error")).toEqual(["Squad interrompido com sucesso."]);
  });

  test("an aborted run that ends after a new deploy leaves the new run alone", async () => {
    const h = await harness();
    const spawn = h.bridge.hold("spawn_task");
    const { done: first } = await begin(h, "Dupla", "primeiro");
    const old = await spawn.called();
    spawn.resolve(old.taskId);
    await settle();
    await h.pipeline().abortSquad();
    await settle();
    expect(h.app().agents.map(({ status }) => status)).toEqual(["failed"]);

    const { done: second } = await begin(h, "Solo", "segundo");
    const fresh = await spawn.called();
    expect(h.app().isDeploying).toBe(true);

    // The old run's task ends, killed, only now.
    h.bridge.emit("task-finished", { id: old.taskId, success: false, reason: "cancelled" });
    await first;
    await settle();
    const [oldRun, newRun] = h.bridge.argsOf("create_squad_run").map(({ id }) => id);
    expect(h.bridge.argsOf("update_squad_run_status")).toEqual([
      { id: oldRun, status: "failed", totalCost: 0, totalTokens: 0 },
    ]);
    expect(h.app().isDeploying).toBe(true);
    expect(h.pipeline().squadProgress).toEqual({ current: 1, total: 1, roles: ["A"] });
    expect(h.bridge.argsOf("spawn_task")).toHaveLength(2);

    spawn.resolve(fresh.taskId);
    h.bridge.emit("task-finished", { id: fresh.taskId, success: true });
    await second;
    await settle();
    expect(h.bridge.lastArgsOf("update_squad_run_status")).toMatchObject({ id: newRun, status: "completed" });
    expect(h.app().isDeploying).toBe(false);
  });
});
