import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { installFakeBridge, settle } from "../app/testing/fakeBridge";
import { recordToasts } from "../app/testing/toasts";
import { CodeEditor } from "./CodeEditor";
import { forgetSessions } from "./editorSession";

// Monaco stands in as a text area; disposals are recorded by path, lines shown with the text they were shown in.
const disposed = vi.hoisted(() => [] as string[]);
const revealed = vi.hoisted(() => [] as [path: string, line: number, text: string][]);
vi.mock("./MonacoPane", async () => {
  const { useEffect, useRef } = await import("react");
  return {
    MonacoPane: ({
      path,
      value,
      readOnly,
      onChange,
      revealLine,
      onRevealed,
    }: {
      path: string;
      value: string;
      readOnly: boolean;
      onChange: (v: string) => void;
      revealLine?: number;
      onRevealed?: () => void;
    }) => {
      // A reveal happens when the line or the file changes, with the text and callback of that moment.
      const latest = useRef({ value, onRevealed });
      latest.current = { value, onRevealed };
      useEffect(() => {
        if (revealLine === undefined) return;
        revealed.push([path, revealLine, latest.current.value]);
        latest.current.onRevealed?.();
      }, [revealLine, path]);
      return (
        <textarea
          data-testid="monaco"
          data-path={path}
          value={value}
          readOnly={readOnly}
          onChange={(e) => onChange(e.target.value)}
        />
      );
    },
    disposeModel: (path: string) => disposed.push(path),
    disposeAllModels: () => disposed.push("*"),
  };
});

beforeEach(() => {
  disposed.length = 0;
  revealed.length = 0;
});
afterEach(() => {
  cleanup();
  forgetSessions();
  localStorage.clear();
  vi.restoreAllMocks();
});

/** A project whose files answer from `files`; a missing one fails as the back end does. */
function project(files: Record<string, string | Error>) {
  const bridge = installFakeBridge();
  bridge.answer("read_file", ({ path }) => {
    const text = files[path];
    if (text === undefined) return Promise.reject("No such file or directory (os error 2)");
    return text instanceof Error ? Promise.reject(text.message) : text;
  });
  bridge.answer("write_file", ({ path, contents }) => {
    files[path] = contents;
    return null;
  });
  return bridge;
}

const editor = () => screen.findByTestId("monaco") as Promise<HTMLTextAreaElement>;
const tabs = () => screen.queryAllByTestId("editor-tab").map((tab) => tab.dataset.path);
const type = async (text: string) => fireEvent.change(await editor(), { target: { value: text } });
const saveKey = () => fireEvent.keyDown(window, { key: "s", ctrlKey: true });

test("opening a file that is already open only activates it; a relative file is joined to the folder", async () => {
  const bridge = project({ "/p/a.ts": "a", "/p/src/b.ts": "b" });
  const { rerender } = render(<CodeEditor file="/p/a.ts" folder="/p/" />);
  await waitFor(async () => expect((await editor()).value).toBe("a"));
  rerender(<CodeEditor file="src/b.ts" folder="/p/" />);
  await waitFor(async () => expect((await editor()).value).toBe("b"));
  rerender(<CodeEditor file="/p/a.ts" folder="/p/" />);
  await waitFor(async () => expect((await editor()).dataset.path).toBe("/p/a.ts"));
  expect(tabs()).toEqual(["/p/a.ts", "/p/src/b.ts"]);
  expect(bridge.argsOf("read_file")).toEqual([
    { path: "/p/a.ts", root: "/p/" },
    { path: "/p/src/b.ts", root: "/p/" },
  ]);
});

test("a search hit's line is shown once its file's text is in, and again at each new request", async () => {
  const text = "linha\n".repeat(100);
  project({ "/p/a.ts": text, "/p/b.ts": "b" });
  const hit = { path: "a.ts", line: 79 };
  const taken = vi.fn();
  const { rerender } = render(<CodeEditor file="a.ts" line={hit} onLineTaken={taken} folder="/p" />);
  await waitFor(() => expect(revealed).toEqual([["/p/a.ts", 79, text]]));
  // Taken, so that the shell forgets it and a later visit of the tab does not jump there again.
  expect(taken).toHaveBeenCalledOnce();

  // The same request shows nothing again; the same hit clicked again, from another file, does.
  rerender(<CodeEditor file="/p/b.ts" line={hit} folder="/p" />);
  await waitFor(async () => expect((await editor()).value).toBe("b"));
  expect(revealed).toHaveLength(1);
  rerender(<CodeEditor file="a.ts" line={{ ...hit }} folder="/p" />);
  await waitFor(() =>
    expect(revealed).toEqual([
      ["/p/a.ts", 79, text],
      ["/p/a.ts", 79, text],
    ]),
  );
});

test("closing a modified tab asks; a refusal keeps it, closing disposes only that file's model", async () => {
  project({ "/p/a.ts": "a", "/p/a.tsx": "x" });
  const { rerender } = render(<CodeEditor file="/p/a.tsx" folder="/p" />);
  await editor();
  rerender(<CodeEditor file="/p/a.ts" folder="/p" />);
  await waitFor(async () => expect((await editor()).value).toBe("a"));
  await type("a changed");

  const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
  fireEvent.click(screen.getByRole("button", { name: "Fechar a.ts" }));
  expect(confirm).toHaveBeenCalledWith('O arquivo "a.ts" possui alterações não salvas. Deseja fechar mesmo assim?');
  expect(tabs()).toEqual(["/p/a.tsx", "/p/a.ts"]);
  expect((await editor()).value).toBe("a changed");

  confirm.mockReturnValue(true);
  fireEvent.click(screen.getByRole("button", { name: "Fechar a.ts" }));
  expect(tabs()).toEqual(["/p/a.tsx"]);
  expect(disposed).toEqual(["/p/a.ts"]);
});

test("a tab whose file cannot be read is read-only and can never be saved", async () => {
  const binary = "Não é possível ler o arquivo: contém dados binários ou codificação UTF-8 inválida";
  const bridge = project({ "/p/logo.png": new Error(binary) });
  render(<CodeEditor file="/p/logo.png" folder="/p" />);
  await waitFor(async () => expect((await editor()).readOnly).toBe(true));
  expect(screen.getByTestId("editor-read-error").textContent).toContain(binary);
  expect(screen.getByText("Somente leitura")).toBeTruthy();
  await type("");
  saveKey();
  await settle();
  expect(bridge.argsOf("write_file")).toEqual([]);
  expect((screen.getByTestId("editor-save-btn") as HTMLButtonElement).disabled).toBe(true);
});

test("Ctrl+S saves; typing during the save stays modified", async () => {
  const files = { "/p/a.ts": "one" };
  const bridge = project(files);
  const toasts = recordToasts();
  render(<CodeEditor file="/p/a.ts" folder="/p" />);
  await waitFor(async () => expect((await editor()).value).toBe("one"));
  await type("two");
  expect(screen.getByText("Modificado", { selector: "span.animate-pulse" })).toBeTruthy();

  const write = bridge.hold("write_file");
  saveKey();
  expect(await write.called()).toEqual({ path: "/p/a.ts", contents: "two", root: "/p" });
  saveKey(); // a second save while one runs is ignored
  await type("three");
  act(() => write.resolve(null));
  await settle();
  expect(write.pending).toBe(0);
  expect(toasts.texts("success")).toEqual(["Salvo: a.ts"]);
  expect(screen.getByText("Modificado", { selector: "span.animate-pulse" })).toBeTruthy();
});

test("a file an agent changed since it was read is not overwritten without asking", async () => {
  const files: Record<string, string> = { "/p/a.ts": "mine" };
  const bridge = project(files);
  render(<CodeEditor file="/p/a.ts" folder="/p" />);
  await waitFor(async () => expect((await editor()).value).toBe("mine"));
  await type("my edit");
  files["/p/a.ts"] = "the agent's work";

  saveKey();
  fireEvent.click(await screen.findByRole("button", { name: "Cancelar" }));
  await settle();
  expect(bridge.argsOf("write_file")).toEqual([]);
  expect((await editor()).value).toBe("my edit");

  saveKey();
  fireEvent.click(await screen.findByRole("button", { name: "Recarregar" }));
  await waitFor(async () => expect((await editor()).value).toBe("the agent's work"));
  expect(bridge.argsOf("write_file")).toEqual([]);

  await type("on top of it");
  saveKey();
  await settle();
  expect(bridge.lastArgsOf("write_file")).toMatchObject({ contents: "on top of it" });

  files["/p/a.ts"] = "changed again";
  await type("mine wins");
  saveKey();
  fireEvent.click(await screen.findByRole("button", { name: "Sobrescrever" }));
  await waitFor(() => expect(files["/p/a.ts"]).toBe("mine wins"));
});

test("unsaved edits survive the view going away and coming back; clean tabs are read again", async () => {
  const files = { "/p/a.ts": "a", "/p/b.ts": "b" };
  const bridge = project(files);
  const first = render(<CodeEditor file="/p/b.ts" folder="/p" />);
  await editor();
  first.rerender(<CodeEditor file="/p/a.ts" folder="/p" />);
  await waitFor(async () => expect((await editor()).value).toBe("a"));
  await type("a, unsaved");
  first.unmount();
  expect(disposed).toEqual(["*"]);

  bridge.clearCalls();
  files["/p/b.ts"] = "b, changed by an agent";
  render(<CodeEditor file="" folder="/p" />);
  expect((await editor()).value).toBe("a, unsaved");
  fireEvent.click(screen.getByTitle("/p/b.ts"));
  await waitFor(async () => expect((await editor()).value).toBe("b, changed by an agent"));
  expect(bridge.argsOf("read_file").map((args) => args.path)).toEqual(["/p/b.ts"]);
});

test("tabs are stored per folder 500 ms after the last change, and come back per folder", async () => {
  project({ "/p/a.ts": "a", "/q/c.ts": "c" });
  const { rerender } = render(<CodeEditor file="/p/a.ts" folder="/p" />);
  await editor();
  expect(localStorage.getItem("velmora_editor_open_tabs_/p")).toBeNull();
  await waitFor(
    () => expect(localStorage.getItem("velmora_editor_open_tabs_/p")).toBe('[{"path":"/p/a.ts","label":"a.ts"}]'),
    {
      timeout: 1500,
    },
  );
  expect(localStorage.getItem("velmora_editor_active_tab_/p")).toBe("/p/a.ts");

  rerender(<CodeEditor file="" folder="/q" />);
  expect(tabs()).toEqual([]);
  rerender(<CodeEditor file="/q/c.ts" folder="/q" />);
  await waitFor(async () => expect((await editor()).value).toBe("c"));
  rerender(<CodeEditor file="" folder="/p" />);
  await waitFor(() => expect(tabs()).toEqual(["/p/a.ts"]));
  await new Promise((resolve) => setTimeout(resolve, 600));
  expect(localStorage.getItem("velmora_editor_open_tabs_/q")).toBe('[{"path":"/q/c.ts","label":"c.ts"}]');
  expect(localStorage.getItem("velmora_editor_open_tabs_/p")).toBe('[{"path":"/p/a.ts","label":"a.ts"}]');
});

test("stored tabs come back at mount, and a stored value that is not an array gives none", async () => {
  project({ "/p/a.ts": "a" });
  localStorage.setItem("velmora_editor_open_tabs_/p", '[{"path":"/p/a.ts","label":"a.ts"}]');
  localStorage.setItem("velmora_editor_active_tab_/p", "/p/a.ts");
  localStorage.setItem("velmora_editor_open_tabs_/q", '{"path":"/q/x.ts"}');
  render(<CodeEditor file="" folder="/p" />);
  await waitFor(async () => expect((await editor()).value).toBe("a"));
  cleanup();
  forgetSessions();
  render(<CodeEditor file="" folder="/q" />);
  expect(screen.getByText("Nenhum arquivo aberto no editor.")).toBeTruthy();
});
