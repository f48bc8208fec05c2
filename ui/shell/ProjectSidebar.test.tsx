import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { AppProvider, useApp } from "../app/AppContext";
import { ProjectSidebar } from "./ProjectSidebar";
import { installFakeBridge, type FakeBridge } from "../app/testing/fakeBridge";

let bridge: FakeBridge;
let app: ReturnType<typeof useApp>;
const closed: string[] = [];

beforeEach(() => {
  vi.useFakeTimers({ now: 1_700_000_000_000 });
  bridge = installFakeBridge();
  closed.length = 0;
});
afterEach(() => vi.useRealTimers());

const flush = () => act(() => vi.advanceTimersByTimeAsync(0));

function Harness() {
  app = useApp();
  return (
    <ProjectSidebar
      folder={app.folder}
      setFolder={app.setFolder}
      agents={app.agents}
      setAgents={app.setAgents}
      onFolderClosed={(folder) => closed.push(folder)}
    />
  );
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

const tabIds = () =>
  screen.getAllByTestId(/^project-tab-/).map((row) => row.dataset.testid!.slice("project-tab-".length));
const storedTabs = () => JSON.parse(localStorage.getItem("kro_projects_list")!);
const activeRow = () => document.querySelector('[aria-current="true"]') as HTMLElement;

test("a fresh start makes one tab of the stored folder, and shows the CLI status", async () => {
  bridge.answer("check_claude_cli", { installed: true, version: "\x1b[1m2.1.0\x1b[22m (Claude Code)" });
  await mount({ kro_folder: "/home/u/app" });
  expect(storedTabs()).toEqual([{ id: "proj-1", name: "app", path: "/home/u/app" }]);
  expect(localStorage.getItem("kro_active_project_id")).toBe("proj-1");
  expect(activeRow().textContent).toContain("/home/u/app");
  expect(screen.queryByTitle("Fechar aba")).toBeNull();
  expect(screen.getByTestId("sidebar-cli-status").textContent).toBe("Claude CLI: 2.1.0 (Claude Code)");
});

test("a failing CLI check reads Não Detectado", async () => {
  bridge.fail("check_claude_cli", "boom");
  await mount();
  expect(screen.getByTestId("sidebar-cli-status").textContent).toBe("Claude CLI: Não Detectado");
});

const twoTabs = JSON.stringify([
  { id: "proj-1", name: "api", path: "/srv/api" },
  { id: "proj-2", name: "web", path: "/Users/ana/web" },
]);

test("opening a folder that a tab has switches to it; a new one fills an empty session first", async () => {
  await mount({ kro_folder: "/srv/api", kro_projects_list: twoTabs });
  bridge.answer("dialog.open", "/Users/ana/web");
  fireEvent.click(screen.getByTestId("sidebar-open-folder-btn"));
  await flush();
  expect(bridge.lastArgsOf("dialog.open")).toEqual({ directory: true, title: "Selecione a pasta do projeto" });
  expect(tabIds()).toEqual(["proj-1", "proj-2"]);
  expect(activeRow().dataset.testid).toBe("project-tab-proj-2");
  expect(activeRow().textContent).toContain("~/web");
  expect(app.folder).toBe("/Users/ana/web");
  expect(bridge.lastArgsOf("index_workspace")).toEqual({ folder: "/Users/ana/web" });

  fireEvent.click(screen.getByTestId("sidebar-add-tab-btn"));
  await flush();
  expect(app.folder).toBe("");
  expect(activeRow().textContent).toContain("New session");
  bridge.answer("dialog.open", "/srv/site");
  fireEvent.click(screen.getByTestId("sidebar-open-folder-btn"));
  await flush();
  expect(storedTabs()).toEqual([...JSON.parse(twoTabs), { id: "proj-1700000000000", name: "site", path: "/srv/site" }]);

  bridge.answer("dialog.open", null);
  fireEvent.click(screen.getByTestId("sidebar-open-folder-btn"));
  await flush();
  expect(app.folder).toBe("/srv/site");
});

test("one folder dialog at a time: the buttons pressed again while it is open open no other", async () => {
  await mount({ kro_folder: "/srv/api" });
  const dialog = bridge.hold("dialog.open");
  fireEvent.click(screen.getByTestId("sidebar-open-folder-btn"));
  await dialog.called();
  fireEvent.click(screen.getByTestId("sidebar-open-folder-btn"));
  fireEvent.click(screen.getByText("Mudar"));
  await flush();
  expect(dialog.pending).toBe(1);
  dialog.resolve("/srv/web");
  await flush();
  expect(app.folder).toBe("/srv/web");

  // Answered, it can be opened again.
  fireEvent.click(screen.getByText("Mudar"));
  await dialog.called();
  expect(bridge.argsOf("dialog.open")).toHaveLength(2);
  dialog.resolve(null);
  await flush();
  expect(app.folder).toBe("/srv/web");
});

test("closing the active tab kills its folder's work and selects the first remaining tab", async () => {
  const agents = [
    { id: "a1", role: "QA", folder: "/Users/ana/web", status: "working" },
    { id: "a2", role: "Dev", folder: "/srv/api", status: "done" },
  ];
  await mount({
    kro_folder: "/Users/ana/web",
    kro_projects_list: twoTabs,
    kro_active_project_id: "proj-2",
    "kro_active_agents_/Users/ana/web": JSON.stringify(agents),
  });
  bridge.clearCalls();
  fireEvent.click(screen.getAllByTitle("Fechar aba")[1]);
  await flush();
  expect(closed).toEqual(["/Users/ana/web"]);
  expect(bridge.commands((name) => name.startsWith("kill_"))).toEqual([
    "kill_folder_processes",
    "kill_task",
    "kill_agent",
  ]);
  expect(bridge.lastArgsOf("kill_task")).toEqual({ id: "a1" });
  expect(tabIds()).toEqual(["proj-1"]);
  expect(app.folder).toBe("/srv/api");
  expect(bridge.lastArgsOf("index_workspace")).toEqual({ folder: "/srv/api" });
  expect(screen.queryByTitle("Fechar aba")).toBeNull();
});

test("the filter matches names and paths, ignoring case", async () => {
  await mount({ kro_folder: "/srv/api", kro_projects_list: twoTabs });
  const filter = screen.getByPlaceholderText("Search tabs...");
  fireEvent.change(filter, { target: { value: "USERS" } });
  expect(tabIds()).toEqual(["proj-2"]);
  expect(screen.getByTestId("project-tab-proj-2").textContent).toContain("⌘2");
  fireEvent.change(filter, { target: { value: "nada" } });
  expect(screen.getByText("Nenhuma aba encontrada")).toBeTruthy();
  fireEvent.click(screen.getByTitle("Limpar busca"));
  expect(tabIds()).toEqual(["proj-1", "proj-2"]);
});
