import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, expect, test, vi } from "vitest";
import { installFakeBridge, type FakeBridge } from "../app/testing/fakeBridge";
import { recordToasts } from "../app/testing/toasts";
import { McpManagerModal } from "./McpManagerModal";
import { DEFAULT_MCP_CONFIG, MASK } from "./mcpConfig";

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
});

const flush = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });

async function mount(folder = "/srv/app") {
  const onClose = vi.fn();
  const view = render(<McpManagerModal folder={folder} onClose={onClose} />);
  await flush();
  return { onClose, view };
}

const editor = () => screen.getByRole("textbox", { name: "Conteúdo JSON de configuração MCP" }) as HTMLTextAreaElement;
const save = () => screen.getByRole("button", { name: /Salvar Configuração/ }) as HTMLButtonElement;

test("a missing file shows the empty configuration, ready to save", async () => {
  bridge.fail("read_mcp_config", "No such file or directory (os error 2)");
  await mount();
  expect(editor().value).toBe('{\n  "mcpServers": {}\n}');
  expect(editor().value).toBe(DEFAULT_MCP_CONFIG);
  expect(save().disabled).toBe(false);
});

test("any other read failure is shown and keeps Save disabled", async () => {
  bridge.fail("read_mcp_config", "stream did not contain valid UTF-8");
  await mount();
  expect(screen.getByRole("alert").textContent).toContain("stream did not contain valid UTF-8");
  expect(editor().value).toBe("");
  expect(save().disabled).toBe(true);
  expect(bridge.commands()).not.toContain("write_mcp_config");
});

test.each([".", "  ", ""])("the folder %j reads but cannot save", async (folder) => {
  bridge.answer("read_mcp_config", DEFAULT_MCP_CONFIG);
  await mount(folder);
  expect(bridge.lastArgsOf("read_mcp_config")).toEqual({ folder });
  expect(save().disabled).toBe(true);
});

test("env values stay hidden until revealed, and are saved unchanged", async () => {
  vi.useFakeTimers();
  const file = '{"mcpServers":{"gh":{"command":"npx","args":["-y","gh-mcp"],"env":{"GITHUB_TOKEN":"ghp_secret"}}}}';
  bridge.answer("read_mcp_config", file);
  await mount();
  expect(editor().value).not.toContain("ghp_secret");
  expect(editor().value).toContain(MASK);
  expect(editor().readOnly).toBe(true);
  fireEvent.click(save());
  await flush();
  expect(bridge.lastArgsOf("write_mcp_config")).toEqual({ folder: "/srv/app", config: file });
  expect(screen.getByText("Salvo com sucesso!")).toBeTruthy();
  act(() => vi.advanceTimersByTime(2000));
  expect(screen.queryByText("Salvo com sucesso!")).toBeNull();

  fireEvent.click(screen.getByRole("button", { name: /Revelar valores/ }));
  expect(editor().value).toBe(file);
  fireEvent.change(editor(), { target: { value: file.replace("ghp_secret", "ghp_new") } });
  fireEvent.click(save());
  await flush();
  expect(bridge.lastArgsOf("write_mcp_config").config).toContain("ghp_new");
  vi.useRealTimers();
});

test("a refused save shows the back end's text; an answer for a folder left behind is dropped", async () => {
  const toasts = recordToasts();
  bridge.answer("read_mcp_config", "{}");
  bridge.fail("write_mcp_config", "Servidor MCP 'x': comando não pode ser vazio");
  const { view } = await mount();
  fireEvent.click(save());
  await flush();
  expect(toasts.texts("neutral")).toEqual(["Servidor MCP 'x': comando não pode ser vazio"]);

  const read = bridge.hold("read_mcp_config");
  view.rerender(<McpManagerModal folder="/srv/other" onClose={() => {}} />);
  view.rerender(<McpManagerModal folder="/srv/third" onClose={() => {}} />);
  await read.called();
  await read.called();
  read.resolve('{"from": "other"}');
  await flush();
  expect(editor().value).not.toContain("other");
  read.resolve('{"from": "third"}');
  await flush();
  expect(editor().value).toBe('{"from": "third"}');
});

test("each save replaces the message of the one before: a failure after a success shows no success", async () => {
  const toasts = recordToasts();
  bridge.answer("read_mcp_config", "{}");
  await mount();
  fireEvent.click(save());
  await flush();
  expect(screen.getByText("Salvo com sucesso!")).toBeTruthy();

  const write = bridge.hold("write_mcp_config");
  fireEvent.click(save());
  await write.called();
  await flush();
  expect(screen.queryByText("Salvo com sucesso!")).toBeNull();
  write.reject("Servidor MCP 'x': comando não pode ser vazio");
  await flush();
  expect(screen.queryByText("Salvo com sucesso!")).toBeNull();
  expect(toasts.texts("neutral")).toEqual(["Servidor MCP 'x': comando não pode ser vazio"]);
});

test("focus starts inside and Tab wraps around", async () => {
  const { onClose } = await mount();
  const close = screen.getByRole("button", { name: "Fechar modal MCP" });
  expect(document.activeElement).toBe(close);
  fireEvent.keyDown(window, { key: "Tab", shiftKey: true });
  expect(document.activeElement).toBe(save());
  fireEvent.keyDown(window, { key: "Tab" });
  expect(document.activeElement).toBe(close);
  fireEvent.click(close);
  expect(onClose).toHaveBeenCalledOnce();
  expect(screen.getByRole("dialog").getAttribute("aria-labelledby")).toBe(
    screen.getByText("Gerenciador MCP Visual").id,
  );
});
