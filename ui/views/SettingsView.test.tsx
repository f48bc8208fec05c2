import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, test, vi } from "vitest";
import { AppProvider, useApp } from "../app/AppContext";
import { installFakeBridge, type FakeBridge } from "../app/testing/fakeBridge";
import { recordToasts } from "../app/testing/toasts";
import { PURGE_QUESTION } from "./settingsOptions";
import { SettingsView } from "./SettingsView";

let bridge: FakeBridge;
let app: ReturnType<typeof useApp>;

beforeEach(() => {
  bridge = installFakeBridge();
});

const flush = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });

function Harness() {
  app = useApp();
  return <SettingsView />;
}

async function mount(stored: Record<string, string> = {}) {
  for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
  render(
    <AppProvider>
      <Harness />
    </AppProvider>,
  );
  await flush();
}

const button = (name: string | RegExp) => screen.getByRole("button", { name }) as HTMLButtonElement;

describe("cost limit and test command", () => {
  test.each([
    ["0", 4],
    ["x", 4],
    ["", 4],
    ["-1", 4],
    ["2.5", 2.5],
  ])("typing %j leaves the limit at %d", async (text, limit) => {
    await mount({ kro_cost_limit: "4" });
    const field = screen.getByTestId("input-cost-limit") as HTMLInputElement;
    fireEvent.change(field, { target: { value: text } });
    expect(field.value).toBe(text === "x" ? "" : text);
    expect(app.costLimit).toBe(limit);
    expect(screen.getByTestId("cost-limit-summary").textContent).toBe(`Bloqueio automático ao atingir $${limit}`);
  });

  test("a blank command removes the key, padded text is stored trimmed and shown as typed", async () => {
    await mount({ kro_test_cmd: "npm test" });
    const field = screen.getByTestId("input-test-cmd") as HTMLInputElement;
    expect(field.value).toBe("npm test");
    fireEvent.change(field, { target: { value: "  vitest run  " } });
    expect(field.value).toBe("  vitest run  ");
    expect(localStorage.getItem("kro_test_cmd")).toBe("vitest run");
    fireEvent.change(field, { target: { value: "   " } });
    expect(localStorage.getItem("kro_test_cmd")).toBeNull();
    fireEvent.click(button("npm test"));
    expect(localStorage.getItem("kro_test_cmd")).toBe("npm test");
    fireEvent.click(button("Limpar"));
    expect(field.value).toBe("");
    expect(localStorage.getItem("kro_test_cmd")).toBeNull();
  });
});

describe("providers", () => {
  test("a failing claude check skips the aider check", async () => {
    bridge.fail("check_claude_cli", "not found");
    await mount();
    expect(screen.getByText("Não detectado no PATH")).toBeTruthy();
    expect(bridge.commands()).not.toContain("check_provider_health");
    expect(button(/Verificar Motores/).disabled).toBe(false);
  });

  test("with claude present, aider is checked without holding the button", async () => {
    bridge.answer("check_claude_cli", { installed: true, version: "" });
    const aider = bridge.hold("check_provider_health");
    await mount();
    expect(screen.getByText("Instalado (Ativo)")).toBeTruthy();
    expect(button(/Verificar Motores/).disabled).toBe(false);
    expect(await aider.called()).toEqual({ provider: "aider" });
    aider.reject("boom");
    await flush();
    expect(screen.getByText("Opcional (pip install aider-chat)")).toBeTruthy();
  });

  test("a version is shown without the colours the CLI printed", async () => {
    bridge.answer("check_claude_cli", { installed: true, version: "\x1b[1m2.1.0\x1b[0m\n" });
    await mount();
    expect(screen.getByText("Instalado (2.1.0)")).toBeTruthy();
  });
});

describe("permission mode", () => {
  test.each([
    ["a failed read", () => Promise.reject("db locked")],
    ["an empty answer", () => ""],
  ])("stays unknown after %s", async (_, answer) => {
    bridge.answer("get_permission_mode", answer);
    await mount();
    const select = screen.getByTestId("permission-mode-select") as HTMLSelectElement;
    expect(select.selectedOptions[0].textContent).toBe("unknown");
  });

  test("a change shows the mode the back end applied, and a refusal keeps the shown one", async () => {
    const toasts = recordToasts();
    bridge.answer("get_permission_mode", "plan");
    await mount();
    const select = screen.getByTestId("permission-mode-select") as HTMLSelectElement;
    expect(select.value).toBe("plan");
    fireEvent.change(select, { target: { value: "manual" } });
    await flush();
    expect(select.value).toBe("manual");
    expect(toasts.texts("success")).toEqual(["Modo de permissão atualizado: manual"]);
    bridge.fail("set_permission_mode", "inválido");
    fireEvent.change(select, { target: { value: "auto" } });
    await flush();
    expect(select.value).toBe("manual");
    expect(toasts.texts("error")).toEqual(["Erro ao alterar modo de permissão: inválido"]);
  });
});

describe("agent modes", () => {
  test("the back end's modes replace the stored ones; quick toggles each send the latest three", async () => {
    bridge.answer("get_agent_modes", { caveman: true, ponytail: false, auto_graphify: "yes" });
    const calls = bridge.hold("set_agent_modes");
    await mount({ kro_auto_graphify: "true" });
    expect(app.cavemanMode).toBe(true);
    expect(app.autoGraphify).toBe(true);
    fireEvent.click(screen.getByTestId("toggle-ponytail-btn"));
    fireEvent.click(screen.getByTestId("toggle-caveman-btn"));
    expect(bridge.argsOf("set_agent_modes")).toEqual([
      { caveman: true, ponytail: true, autoGraphify: true },
      { caveman: false, ponytail: true, autoGraphify: true },
    ]);
    calls.resolve();
    calls.reject("sem permissão");
    await flush();
    expect(app.ponytailMode).toBe(true);
    expect(app.cavemanMode).toBe(true);
    expect(screen.getByTestId("toggle-caveman-btn").textContent).toBe("Desativar Caveman");
  });
});

describe("maintenance", () => {
  test("purge asks first and deletes nothing on a no", async () => {
    const toasts = recordToasts();
    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);
    await mount();
    fireEvent.click(screen.getByTestId("purge-all-data-btn"));
    await flush();
    expect(confirm).toHaveBeenCalledWith(PURGE_QUESTION);
    expect(bridge.commands()).not.toContain("purge_all_data");
    fireEvent.click(screen.getByTestId("purge-all-data-btn"));
    await flush();
    expect(bridge.commands()).toContain("purge_all_data");
    expect(toasts.texts("success")).toEqual(["Todos os dados foram excluídos com sucesso (LGPD)"]);
  });

  test("worktrees: disabled without a folder or while its work runs, and asked for otherwise", async () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    bridge.answer("prune_zombie_worktrees", 2);
    const toasts = recordToasts();
    await mount({
      kro_folder: "/srv/app",
      "kro_active_agents_/srv/app": JSON.stringify([{ id: "t", role: "QA", folder: "/srv/app", status: "done" }]),
    });
    const prune = () => button(/Limpar Worktrees/);
    expect(prune().disabled).toBe(false);
    act(() => app.setAgents([{ id: "t", role: "QA", folder: "/srv/app", status: "working" }]));
    expect(prune().disabled).toBe(true);
    act(() => app.setAgents([]));
    act(() => app.setIsDeploying(true));
    expect(prune().disabled).toBe(true);
    act(() => app.setIsDeploying(false));
    fireEvent.click(prune());
    await flush();
    expect(confirm).toHaveBeenCalledOnce();
    expect(bridge.lastArgsOf("prune_zombie_worktrees")).toEqual({ folder: "/srv/app" });
    expect(toasts.texts("success")).toEqual(["2 worktree(s) limpa(s) com sucesso"]);
    act(() => app.setFolder(""));
    expect(prune().disabled).toBe(true);
  });
});

describe("updates", () => {
  test("the badge shows the configured version; a found update installs under one toast", async () => {
    const toasts = recordToasts();
    bridge.answer("app.version", "0.1.3");
    bridge.answer("updater.check", { version: "0.2.0", currentVersion: "0.1.3", date: "", body: "" });
    await mount();
    const card = within(screen.getByTestId("settings-update-card"));
    expect(card.getByText("v0.1.3")).toBeTruthy();
    fireEvent.click(button("Verificar Atualizações"));
    await flush();
    expect(toasts.texts("success")).toEqual(["Nova versão v0.2.0 disponível!"]);
    bridge.fail("updater.download_and_install", "the update's signature does not match its content");
    fireEvent.click(button("Instalar v0.2.0"));
    await flush();
    expect(bridge.lastArgsOf("updater.download_and_install")).toEqual({ version: "0.2.0" });
    expect(toasts.slice(-2).map(({ kind, text, options }) => [kind, text, options.id])).toEqual([
      ["loading", "Baixando e instalando atualização...", "updater"],
      ["error", "Falha ao instalar: the update's signature does not match its content", "updater"],
    ]);

    bridge.answer("updater.check", null);
    fireEvent.click(button("Verificar Atualizações"));
    await flush();
    expect(toasts.texts("neutral")).toEqual(["Velmora já está na versão mais recente."]);
    expect(screen.queryByText(/Instalar v/)).toBeNull();
  });
});
