import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { AppProvider, useApp } from "../app/AppContext";
import { type FakeBridge, installFakeBridge, settle } from "../app/testing/fakeBridge";
import { chatStore } from "./chatSession";
import { RedazirChat } from "./RedazirChat";

vi.mock("./mermaidSetup", () => ({
  renderDiagram: async (id: string, source: string) => {
    if (source.includes("-->>>")) throw new Error("Parse error");
    return `<svg id="${id}" data-source="${source.length}"><g></g></svg>`;
  },
}));

afterEach(() => chatStore.reset());

let app: ReturnType<typeof useApp>;
function Probe() {
  app = useApp();
  return null;
}

/** A chat whose store keeps the messages it is given, with ids in order. */
function backend(): FakeBridge {
  const bridge = installFakeBridge();
  const stored: { id: number; role: string; content: string; timestamp: string }[] = [];
  bridge.answer("save_chat_message", ({ role, content }) => {
    stored.push({ id: stored.length + 1, role, content, timestamp: "2026-12-29T12:00:00Z" });
    return null;
  });
  bridge.answer("get_chat_messages", () => [...stored]);
  return bridge;
}

function mount(stored: Record<string, string> = { kro_folder: "/p" }) {
  for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
  return render(
    <AppProvider>
      <Probe />
      <RedazirChat />
    </AppProvider>,
  );
}

const field = () => screen.getByPlaceholderText(/Fale com o Redazir|Limite de custo/) as HTMLInputElement;
function say(text: string) {
  fireEvent.change(field(), { target: { value: text } });
  fireEvent.keyDown(field(), { key: "Enter" });
}
const shown = () => screen.queryAllByTestId("chat-message").map((m) => [m.dataset.role, m.textContent]);

test("a send stores the message, searches, asks with the context and pinned files, streams and stores the answer", async () => {
  const bridge = backend();
  bridge.answer("search_workspace", [{ path: "src/a.ts", snippet: "export const a = 1;" }]);
  const chat = bridge.hold("chat_redazir");
  mount({ kro_folder: "/p", kro_model: "opus; rm -rf", kro_effort: "high" });
  await settle();
  act(() => app.setPinnedFiles(["/p/README.md"]));

  say("Como   funciona o módulo de busca aqui?");
  expect(field().value).toBe("");
  const args = await chat.called();
  expect(args).toEqual({
    folder: "/p",
    model: "opusrm-rf",
    effort: "high",
    prompt:
      "Como   funciona o módulo de busca aqui?\nContexto injetado:\n--- src/a.ts ---\nexport const a = 1;" +
      "\n[ARQUIVOS FIXADOS NO CONTEXTO]:\n/p/README.md",
  });
  expect(bridge.lastArgsOf("search_workspace")).toEqual({ query: "Como funciona o módulo de", folder: "/p" });
  expect(screen.getByText("Pensando...")).toBeTruthy();
  expect(screen.getByTestId("chat-context").textContent).toContain("RAG Context: 1 file");

  act(() => bridge.emit("redazir-chunk", "Ele usa **FTS5**"));
  expect(screen.getByTestId("chat-streaming").querySelector("strong")?.textContent).toBe("FTS5");
  act(() => chat.resolve("Ele usa **FTS5** e BM25."));
  await waitFor(() => expect(screen.queryByTestId("chat-streaming")).toBeNull());

  const chatCommands = ["get_chat_messages", "save_chat_message", "search_workspace", "chat_redazir"];
  expect(bridge.commands((c) => chatCommands.includes(c))).toEqual([
    "get_chat_messages",
    "save_chat_message",
    "get_chat_messages",
    "search_workspace",
    "chat_redazir",
    "save_chat_message",
    "get_chat_messages",
  ]);
  expect(shown()).toEqual([
    ["user", "user⏪ RewindComo   funciona o módulo de busca aqui?"],
    ["redazir", expect.stringContaining("Ele usa FTS5 e BM25.")],
  ]);
});

test("the Arena stores the user's message, the answer and the critique, in that order", async () => {
  const bridge = backend();
  bridge.answer("chat_redazir", ({ prompt }) => (prompt.startsWith("Analise") ? "Falta tratar erros." : "Resposta."));
  mount();
  await settle();
  fireEvent.click(screen.getByLabelText("Arena"));
  say("Revise o plano");
  await waitFor(() => expect(bridge.argsOf("save_chat_message")).toHaveLength(3), { timeout: 3000 });
  expect(bridge.argsOf("save_chat_message")).toEqual([
    { role: "user", content: "Revise o plano" },
    { role: "redazir", content: "Resposta." },
    { role: "critic", content: "Falta tratar erros." },
  ]);
  expect(bridge.argsOf("chat_redazir")[1].prompt).toBe(
    "Analise a resposta anterior criticamente e aponte falhas. Seja direto e como um advogado do diabo.\n\nResposta.",
  );
  await waitFor(() => expect(shown().map(([role]) => role)).toEqual(["user", "redazir", "critic"]));
});

test('a failing chat call is stored as the answer "Erro: …"', async () => {
  const bridge = backend();
  bridge.fail("chat_redazir", "claude: command not found");
  vi.spyOn(console, "error").mockImplementation(() => {});
  mount();
  await settle();
  say("Oi");
  await waitFor(() => expect(bridge.argsOf("save_chat_message")).toHaveLength(2));
  expect(bridge.lastArgsOf("save_chat_message")).toEqual({
    role: "redazir",
    content: "Erro: claude: command not found",
  });
  await waitFor(() => expect(screen.queryByTestId("chat-streaming")).toBeNull());
});

test("one send at a time, even when the view goes away and comes back", async () => {
  const bridge = backend();
  const chat = bridge.hold("chat_redazir");
  const first = mount();
  await settle();
  say("primeira");
  await chat.called();
  first.unmount();

  mount();
  await settle();
  expect(screen.getByText("Pensando...")).toBeTruthy();
  say("segunda");
  await settle();
  expect(chat.pending).toBe(1);
  act(() => chat.resolve("feito"));
  await waitFor(() => expect(shown().map(([role]) => role)).toEqual(["user", "redazir"]));
  expect(bridge.argsOf("save_chat_message").map((args) => args.content)).toEqual(["primeira", "feito"]);
});

test("over the cost limit the field is disabled and Enter sends nothing", async () => {
  const bridge = backend();
  mount({ kro_folder: "/p", kro_cost_limit: "1", kro_cost_limit_enabled: "true" });
  await settle();
  act(() => app.setTotalCost(1.5));
  expect(field().placeholder).toBe("Limite de custo atingido (bloqueado)");
  expect(field().disabled).toBe(true);
  expect(screen.getByTitle("Budget Excedido")).toBeTruthy();
  fireEvent.keyDown(field(), { key: "Enter" });
  await settle();
  expect(bridge.argsOf("save_chat_message")).toEqual([]);
});

test("a hostile answer renders inert; links leave for the browser; diagrams and formulas are drawn", async () => {
  const bridge = backend();
  const hostile = [
    '<img src=x onerror="window.pwned=1"> <script>window.pwned=2</script>',
    "[clique](javascript:window.pwned=3) e [docs](https://example.com/docs) e [local](/index.html)",
    '<a href="javascript:window.pwned=4">raw</a> <iframe src="https://evil.example"></iframe>',
    // Schemes that the sanitiser lets through but that nothing here should hand to the desktop.
    "[irc](irc://irc.example.org/canal) e [xmpp](xmpp:alguem@example.org)",
    "```mermaid\ngraph TD; A-->B\n```",
    "```mermaid\ngraph TD; A-->>>\n```",
    "Energia: $E = mc^2$",
  ].join("\n\n");
  bridge.answer("get_chat_messages", [{ id: 1, role: "redazir", content: hostile, timestamp: "" }]);
  vi.spyOn(console, "warn").mockImplementation(() => {});
  mount();
  const bubble = await screen.findByTestId("chat-message");

  expect(bubble.querySelector("img, script, iframe, [onerror]")).toBeNull();
  expect(bubble.textContent).not.toContain("<script");
  const links = [...bubble.querySelectorAll("a")].map((a) => [a.textContent, a.getAttribute("href"), a.target, a.rel]);
  expect(links).toEqual([["docs", "https://example.com/docs", "_blank", "noopener noreferrer"]]);
  expect(bubble.textContent).toContain("irc e xmpp");
  expect((window as { pwned?: number }).pwned).toBeUndefined();

  await waitFor(() => expect(bubble.querySelector("[data-testid=mermaid-diagram] svg")).not.toBeNull());
  expect(bubble.querySelector("[data-testid=mermaid-source]")?.textContent).toBe("graph TD; A-->>>");
  expect(bubble.querySelector(".katex")).not.toBeNull();
});

test("dropped paths with blanks are quoted, chosen ones are not", async () => {
  const bridge = backend();
  bridge.answer("dialog.open", ["/tmp/my notes.txt"]);
  mount();
  await settle();
  act(() => bridge.emit("drag-drop", { type: "drop", paths: ["/tmp/my notes.txt"], position: { x: 0, y: 0 } }));
  expect(field().value).toBe('"/tmp/my notes.txt"');
  fireEvent.click(screen.getByTitle("Anexar arquivos"));
  await waitFor(() => expect(field().value).toBe('"/tmp/my notes.txt" /tmp/my notes.txt'));
  expect(bridge.lastArgsOf("dialog.open")).toEqual({ title: "Anexar arquivos", multiple: true });
});
