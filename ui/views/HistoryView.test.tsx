import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import { AppProvider, useApp } from "../app/AppContext";
import { type FakeBridge, installFakeBridge, settle } from "../app/testing/fakeBridge";
import { recordToasts } from "../app/testing/toasts";
import type { SquadRun } from "./history";
import { HistoryView } from "./HistoryView";

const run = (n: number, more: Partial<SquadRun> = {}): SquadRun => ({
  id: `squad-run-r${String(n).padStart(7, "0")}`,
  briefing: `Tarefa ${n}`,
  squad_name: "Caçador de Bugs",
  branch_name: `squad-run-r${String(n).padStart(7, "0")}`,
  folder: "/proj/outro",
  total_cost: 0.5,
  total_tokens: 1234,
  status: "completed",
  created_at: `2026-12-01 10:${String(n).padStart(2, "0")}:00`,
  ...more,
});

let app: ReturnType<typeof useApp>;
function Probe() {
  app = useApp();
  return null;
}

/** The view over `records` (newest first), as the back end pages them. */
async function show(records: SquadRun[], folder = "/proj/aberto", prepare: (bridge: FakeBridge) => void = () => {}) {
  const bridge = installFakeBridge();
  const toasts = recordToasts();
  bridge.answer("list_squad_runs", ({ limit, offset }) =>
    records.slice(Number(offset ?? 0), Number(offset ?? 0) + Number(limit)).map((record) => ({ ...record })),
  );
  bridge.answer("update_squad_run_status", ({ id, status }) => {
    const record = records.find((candidate) => candidate.id === id);
    if (record) record.status = String(status);
  });
  prepare(bridge);
  render(
    <AppProvider>
      <Probe />
      <HistoryView folder={folder} />
    </AppProvider>,
  );
  await settle();
  // Loaded once "Atualizar" takes clicks again.
  await waitFor(() => expect(button(document.body, "Atualizar").disabled).toBe(false), { timeout: 5000 });
  return { bridge, toasts };
}

const cards = () => screen.queryAllByTestId("squad-run-card");
const card = (n: number) => cards().find((element) => element.textContent?.includes(`Tarefa ${n}`))!;
/** The button whose text holds `name` (a plain scan: the text queries are slow over 25 cards). */
const button = (scope: HTMLElement, name: string) =>
  [...scope.querySelectorAll("button")].find((candidate) => candidate.textContent?.includes(name)) as HTMLButtonElement;

/** Clicks an action and waits until the view takes actions again. */
async function runAction(scope: HTMLElement, name: string) {
  fireEvent.click(button(scope, name));
  await settle();
  await waitFor(() => expect(button(card(1), "Exportar Relatório").disabled).toBe(false), { timeout: 5000 });
}

// Three pages of cards are rendered: a loaded machine may take more than the usual time.
test("60 runs make three pages: 1-25, 26-50 and 51-60, and the last has no next page", async () => {
  const records = Array.from({ length: 60 }, (_, i) => run(i + 1));
  const { bridge } = await show(records);
  const page = () => cards().map((element) => Number(/Tarefa (\d+)/.exec(element.textContent ?? "")![1]));

  expect(page()).toEqual(Array.from({ length: 25 }, (_, i) => i + 1));
  expect(document.body.textContent).toContain("25 execuções registradas");
  expect(button(document.body, "Anterior").disabled).toBe(true);
  fireEvent.click(button(document.body, "Próxima"));
  await settle();
  expect(page()).toEqual(Array.from({ length: 25 }, (_, i) => i + 26));
  fireEvent.click(button(document.body, "Próxima"));
  await settle();
  expect(page()).toEqual(Array.from({ length: 10 }, (_, i) => i + 51));
  expect(document.body.textContent).toContain("Página 3");
  expect(button(document.body, "Próxima").disabled).toBe(true);
  expect(bridge.argsOf("list_squad_runs")).toEqual([
    { limit: 25, offset: 0 },
    { limit: 25, offset: 25 },
    { limit: 25, offset: 50 },
  ]);
}, 20_000);

describe("a run's actions work in that run's own folder", () => {
  test("rollback, once confirmed, reverts the branch there, marks the run and shows it Revertido", async () => {
    const records = [run(1, { total_cost: 1.25, total_tokens: 900 })];
    const { bridge, toasts } = await show(records);
    const confirm = vi.fn(() => false);
    vi.stubGlobal("confirm", confirm);

    fireEvent.click(button(card(1), "Rollback"));
    expect(confirm).toHaveBeenCalledWith("Deseja realmente reverter e excluir a branch squad-run-r0000001?");
    expect(bridge.commands((command) => command === "rollback_squad_run")).toEqual([]);

    confirm.mockReturnValue(true);
    fireEvent.click(button(card(1), "Rollback"));
    await settle();
    expect(bridge.argsOf("rollback_squad_run")).toEqual([{ folder: "/proj/outro", branchName: "squad-run-r0000001" }]);
    expect(bridge.argsOf("update_squad_run_status")).toEqual([
      { id: "squad-run-r0000001", status: "rolled_back", totalCost: 1.25, totalTokens: 900 },
    ]);
    expect(toasts.texts("success")).toEqual(["Rollback da branch squad-run-r0000001 concluído!"]);
    expect(within(card(1)).getByText("Revertido")).toBeTruthy();
    expect(button(card(1), "Rollback").disabled).toBe(true);
  });

  test("checkout, both reports and the pull request too; a run without a folder uses the open one", async () => {
    const records = [run(1), run(2, { id: "squad-run-abcdefghij", folder: "" })];
    const { bridge, toasts } = await show(records, "/proj/aberto", (bridge) =>
      bridge.answer("export_squad_report", ({ id }) => `# Relatório \x1b[36m${String(id)}\x1b[0m`),
    );
    const clipboard = vi.fn(() => Promise.resolve());
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText: clipboard } });

    for (const n of [1, 2]) {
      for (const action of ["Checkout Branch", "Salvar .md", "Exportar Relatório"]) await runAction(card(n), action);
    }
    expect(bridge.argsOf("git_checkout_time").map(({ folder }) => folder)).toEqual(["/proj/outro", "/proj/aberto"]);
    expect(bridge.argsOf("write_file")).toEqual([
      {
        path: "/proj/outro/squad-run-r0000001-report.md",
        contents: "# Relatório squad-run-r0000001",
        root: "/proj/outro",
      },
      {
        path: "/proj/aberto/squad-run-abcdefgh-report.md",
        contents: "# Relatório squad-run-abcdefghij",
        root: "/proj/aberto",
      },
    ]);
    expect(clipboard).toHaveBeenLastCalledWith("# Relatório squad-run-abcdefghij");
    expect(toasts.texts("success")).toContain("Relatório salvo em squad-run-abcdefgh-report.md!");

    fireEvent.click(button(card(1), "Criar PR"));
    const dialog = screen.getByRole("dialog");
    expect((within(dialog).getByPlaceholderText("Título descritivo do PR...") as HTMLInputElement).value).toBe(
      "[Caçador de Bugs] Entrega da pipeline squad-run-r0000001",
    );
    expect((dialog.querySelector("textarea") as HTMLTextAreaElement).value).toBe(
      [
        "## Resumo da Execução do Squad",
        "",
        "**Squad:** Caçador de Bugs",
        "**Branch:** `squad-run-r0000001`",
        "**Custo:** $0.5000",
        "**Tokens:** 1,234",
        "",
        "### Briefing",
        "Tarefa 1",
        "",
        "---",
        "*Gerado automaticamente via Velmora.*",
      ].join("\n"),
    );
    fireEvent.change(within(dialog).getByPlaceholderText("Título descritivo do PR..."), { target: { value: "  " } });
    fireEvent.click(within(dialog).getByText("Publicar PR"));
    expect(toasts.texts("error")).toEqual(["Informe o título do PR"]);
    expect(bridge.commands((command) => command === "create_github_pr")).toEqual([]);
    fireEvent.change(within(dialog).getByPlaceholderText("Título descritivo do PR..."), {
      target: { value: " Entrega " },
    });
    fireEvent.click(within(dialog).getByText("Publicar PR"));
    await settle();
    expect(bridge.lastArgsOf("create_github_pr")).toMatchObject({
      folder: "/proj/outro",
      branch: "squad-run-r0000001",
      title: "Entrega",
    });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  test("with no folder anywhere, nothing is written", async () => {
    const { bridge, toasts } = await show([run(1, { folder: "." })], "");
    fireEvent.click(button(card(1), "Salvar .md"));
    fireEvent.click(button(card(1), "Checkout Branch"));
    await settle();
    expect(toasts.texts("error")).toEqual(["Pasta do projeto não definida", "Pasta do projeto não definida"]);
    expect(
      bridge.commands((command) => ["export_squad_report", "write_file", "git_checkout_time"].includes(command)),
    ).toEqual([]);
  });
});

test("one action at a time, and none on a branch whose squad still runs", async () => {
  const records = [run(1), run(2, { status: "running", folder: "/proj/ativo" }), run(3, { folder: "/proj/ativo" })];
  const { bridge } = await show(records, "/proj/aberto", (bridge) => void bridge.hold("git_checkout_time"));
  for (const n of [2, 3]) {
    for (const name of ["Checkout Branch", "Rollback", "Criar PR"]) expect(button(card(n), name).disabled).toBe(true);
    expect(button(card(n), "Salvar .md").disabled).toBe(false);
  }
  expect(within(card(2)).getByText("Executando")).toBeTruthy();

  fireEvent.click(button(card(1), "Checkout Branch"));
  await settle();
  for (const name of ["Checkout Branch", "Rollback", "Exportar Relatório", "Salvar .md", "Criar PR"]) {
    expect(button(card(1), name).disabled).toBe(true);
  }
  fireEvent.click(button(card(1), "Checkout Branch"));
  await settle();
  expect(bridge.commands((command) => command === "git_checkout_time")).toHaveLength(1);
});

test("while a squad deploys in the open folder, that folder's runs keep their branches", async () => {
  localStorage.setItem("kro_folder", "/proj/aberto");
  await show([run(1, { folder: "/proj/aberto" }), run(2)]);
  expect(button(card(1), "Rollback").disabled).toBe(false);
  act(() => app.setIsDeploying(true));
  expect(button(card(1), "Rollback").disabled).toBe(true);
  expect(button(card(2), "Rollback").disabled).toBe(false);
});

test("agents: one run expanded at a time, loaded once; unknown statuses shown as they are", async () => {
  const { bridge } = await show([run(1, { status: "interrupted" }), run(2)], "/proj/aberto", (bridge) =>
    bridge.answer("list_squad_agent_runs", ({ squadRunId }) => [
      {
        id: `t-${String(squadRunId)}`,
        squad_run_id: squadRunId,
        role: "QA",
        cost: 0.1,
        tokens: 5000,
        status: "failed",
        created_at: "",
      },
    ]),
  );
  expect(within(card(1)).getByText("interrupted")).toBeTruthy();
  fireEvent.click(button(card(1), "Ver Agentes"));
  await settle();
  expect(within(card(1)).getByText("Falhou")).toBeTruthy();
  expect(within(card(1)).getByText("5,000")).toBeTruthy();
  fireEvent.click(button(card(2), "Ver Agentes"));
  await settle();
  expect(within(card(1)).queryByText("Detalhamento por Agente")).toBeNull();
  fireEvent.click(button(card(1), "Ver Agentes"));
  await settle();
  expect(within(card(1)).getByText("QA")).toBeTruthy();
  expect(bridge.argsOf("list_squad_agent_runs")).toEqual([
    { squadRunId: "squad-run-r0000001" },
    { squadRunId: "squad-run-r0000002" },
  ]);
});

test("the metrics show only when some run was recorded", async () => {
  await show([run(1)], "/proj/aberto", (bridge) =>
    bridge.answer("get_squad_metrics_summary", {
      total_cost: 2.5,
      total_tokens: 123456,
      total_runs: 3,
      by_squad: [{ name: "Caçador de Bugs", count: 3, total_cost: 2.5, total_tokens: 123456 }],
      by_role: [{ name: "QA", count: 2, total_cost: 1, total_tokens: 100 }],
    }),
  );
  const dashboard = screen.getByTestId("squad-metrics-dashboard");
  expect(within(dashboard).getAllByText("$2.5000")).toHaveLength(2);
  expect(within(dashboard).getByText("123,456")).toBeTruthy();
  expect(within(dashboard).getByText("CAÇADOR DE BUGS (3x)")).toBeTruthy();
  cleanup();
  await show([]);
  expect(screen.queryByTestId("squad-metrics-dashboard")).toBeNull();
  expect(screen.getByText("Nenhuma execução de squad registrada ainda")).toBeTruthy();
});
