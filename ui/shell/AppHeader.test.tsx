import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { AppProvider } from "../app/AppContext";
import { AppHeader, GIT_POLL_MS, type AppHeaderProps } from "./AppHeader";
import { forgetWrittenReports } from "./reportExport";
import { installFakeBridge, type FakeBridge } from "../app/testing/fakeBridge";
import { recordToasts } from "../app/testing/toasts";

let bridge: FakeBridge;

beforeEach(() => {
  vi.useFakeTimers();
  bridge = installFakeBridge();
  forgetWrittenReports();
});
afterEach(() => vi.useRealTimers());

const flush = () => act(() => vi.advanceTimersByTimeAsync(0));

function renderHeader(props: Partial<AppHeaderProps> = {}) {
  const all: AppHeaderProps = {
    totalCost: 0,
    costLimit: 10,
    hasAgents: true,
    folder: "/work/app",
    onClearSession: vi.fn(),
    isDeploying: false,
    ...props,
  };
  const view = render(
    <AppProvider>
      <AppHeader {...all} />
    </AppProvider>,
  );
  return {
    rerender: (next: Partial<AppHeaderProps>) =>
      view.rerender(
        <AppProvider>
          <AppHeader {...all} {...next} />
        </AppProvider>,
      ),
  };
}

const gitFolders = () => bridge.argsOf("get_git_branch").map(({ folder }) => folder);

test("git polling follows the folder and stops without one", async () => {
  bridge.answer("get_git_branch", ({ folder }) => (folder === "/work/app" ? "feature/very-long-branch" : "main"));
  bridge.answer("get_git_status", [{ path: "a" }, { path: "b" }]);
  const { rerender } = renderHeader();
  await flush();
  expect(screen.getByTestId("header-git-badge").textContent).toContain("feature/very-long-branch");
  expect(screen.getByTitle("2 arquivos alterados").textContent).toBe("+2");
  await act(() => vi.advanceTimersByTimeAsync(GIT_POLL_MS));
  expect(gitFolders()).toEqual(["/work/app", "/work/app"]);

  rerender({ folder: "/work/other" });
  await flush();
  expect(gitFolders().at(-1)).toBe("/work/other");
  expect(screen.getByTestId("header-git-badge").textContent).toContain("main");

  rerender({ folder: "" });
  await flush();
  const calls = gitFolders().length;
  await act(() => vi.advanceTimersByTimeAsync(3 * GIT_POLL_MS));
  expect(gitFolders()).toHaveLength(calls);
  expect(screen.queryByTestId("header-git-badge")).toBeNull();
});

test("an answer for the folder left behind is dropped", async () => {
  const branch = bridge.hold("get_git_branch");
  const { rerender } = renderHeader();
  await branch.called();
  rerender({ folder: "/work/other" });
  await branch.called();
  branch.resolve("old-branch");
  branch.resolve("new-branch");
  await flush();
  expect(screen.getByTestId("header-git-badge").textContent).toContain("new-branch");
});

describe("update badge", () => {
  test("shows the newer version and opens the settings", async () => {
    bridge.answer("updater.check", { version: "0.2.0", currentVersion: "0.1.3", date: "", body: "" });
    renderHeader();
    await flush();
    const badge = screen.getByTestId("header-update-badge");
    expect(badge.textContent).toContain("v0.2.0");
    expect(badge.title).toBe("Nova versão 0.2.0 disponível! Clique para ver em Configurações.");
    fireEvent.click(badge);
    expect(localStorage.getItem("kro_active_tab")).toBe("config");
  });

  test.each([
    ["none", () => null],
    ["a failure", () => Promise.reject("offline")],
  ])("is absent with %s", async (_, answer) => {
    bridge.answer("updater.check", answer);
    renderHeader();
    await flush();
    expect(screen.queryByTestId("header-update-badge")).toBeNull();
  });
});

test("the cost badge warns from 80 % of an enabled limit only", async () => {
  const { rerender } = renderHeader({ totalCost: 8.5, costLimit: 10 });
  await flush();
  expect(screen.getByTestId("header-cost-badge").textContent).toBe("$8.500");
  expect(screen.getByTestId("header-cost-badge").dataset.level).toBe("warning");
  rerender({ totalCost: 12 });
  expect(screen.getByTestId("header-cost-badge").dataset.level).toBe("exceeded");
});

describe("Exportar", () => {
  test("refuses without a real folder and writes nothing", async () => {
    const toasts = recordToasts();
    renderHeader({ folder: "." });
    await flush();
    fireEvent.click(screen.getByText("Exportar"));
    await flush();
    expect(toasts.texts("error")).toEqual(["Pasta do projeto não definida"]);
    expect(bridge.commands()).not.toContain("write_file");
  });

  test("never writes over a report.md of the user's, says where it wrote, and writes plain text", async () => {
    const toasts = recordToasts();
    localStorage.setItem("kro_folder", "/work/app");
    localStorage.setItem(
      "kro_active_agents_/work/app",
      JSON.stringify([{ id: "t1", role: "QA", folder: "/work/app", status: "done" }]),
    );
    bridge.answer("get_task_logs", "\x1b[1;32m●\x1b[0m linha de \x1b]8;;file:///a\x1b\\log\x1b]8;;\x1b\\");
    const files = [{ name: "report.md", path: "/work/app/report.md", is_dir: false }];
    bridge.answer("read_dir", () => files);
    renderHeader();
    await flush();
    fireEvent.click(screen.getByText("Exportar"));
    await flush();
    expect(bridge.lastArgsOf("write_file")).toEqual({
      path: "/work/app/report-2.md",
      contents: "● linha de log",
      root: "/work/app",
    });
    expect(toasts.at(-1)).toMatchObject({ kind: "success", text: "Exportado para report-2.md" });
    expect(String(toasts.at(-1)?.options.description)).toContain("report.md já existia");

    // Its own report it may write again.
    files.push({ name: "report-2.md", path: "/work/app/report-2.md", is_dir: false });
    fireEvent.click(screen.getByText("Exportar"));
    await flush();
    expect(bridge.argsOf("write_file").map(({ path }) => path)).toEqual([
      "/work/app/report-2.md",
      "/work/app/report-2.md",
    ]);
  });

  test("writes report.md when there is none, with a placeholder for an empty log", async () => {
    const toasts = recordToasts();
    renderHeader();
    await flush();
    fireEvent.click(screen.getByText("Exportar"));
    await flush();
    expect(bridge.lastArgsOf("write_file")).toMatchObject({
      path: "/work/app/report.md",
      contents: "Nenhum log registrado.",
    });
    expect(toasts.texts("success")).toEqual(["Exportado para report.md"]);
  });

  test("a failure is shown", async () => {
    const toasts = recordToasts();
    bridge.fail("write_file", "Permission denied (os error 13)");
    renderHeader();
    await flush();
    fireEvent.click(screen.getByText("Exportar"));
    await flush();
    expect(toasts.texts("error")).toEqual(["Erro ao exportar: Permission denied (os error 13)"]);
  });
});

test("stop squad, clear and the settings dot follow the state", async () => {
  const abortSquad = vi.fn();
  const onClearSession = vi.fn();
  localStorage.setItem("kro_notifications_enabled", "true");
  renderHeader({ isDeploying: true, abortSquad, onClearSession });
  await flush();
  fireEvent.click(screen.getByTestId("header-stop-squad-btn"));
  expect(abortSquad).toHaveBeenCalledOnce();
  expect((screen.getByText("Limpar").closest("button") as HTMLButtonElement).disabled).toBe(true);
  expect(screen.getByTestId("header-settings-btn").title).toBe("Configurações (Notificações Ativas)");
});
