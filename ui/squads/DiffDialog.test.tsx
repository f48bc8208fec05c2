import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { ABORT_QUESTION, DiffReviewModal, type DiffReviewModalProps } from "./DiffDialog";

vi.mock("./MonacoDiffView", () => ({
  default: ({ original, modified, language }: { original: string; modified: string; language: string }) => (
    <div data-testid="monaco-stand-in" data-language={language}>
      {original}|{modified}
    </div>
  ),
}));

const file = (path: string, body: string[]) =>
  [`diff --git a/${path} b/${path}`, `--- a/${path}`, `+++ b/${path}`, "@@ -1 +1 @@", ...body].join("\n");
const threeFiles = [file("a.ts", ["-x", "+y"]), file("b.rs", ["+z"]), file("c.md", ["-w"])].join("\n");

function renderDialog(props: Partial<DiffReviewModalProps> = {}) {
  const handlers = { onApprove: vi.fn(), onApproveAll: vi.fn(), onAbort: vi.fn() };
  const all = { isOpen: true, role: "Fase 1 (Arquiteto)", diff: threeFiles, ...handlers, ...props };
  const view = render(<DiffReviewModal {...all} />);
  return {
    ...handlers,
    rerender: (next: Partial<DiffReviewModalProps>) => view.rerender(<DiffReviewModal {...all} {...next} />),
  };
}

const counter = () => screen.getByTestId("diff-reviewed-counter").textContent;

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("files and reviewed marks", () => {
  test("a diff of three files lists them; marks count and reset on a new diff", () => {
    const { rerender } = renderDialog();
    expect(screen.getByRole("button", { name: "Todos (3)" })).toBeTruthy();
    expect(counter()).toBe("0/3 revisados");
    const marks = screen.getAllByTitle("Marcar como revisado");
    fireEvent.click(marks[0]);
    fireEvent.click(marks[2]);
    expect(counter()).toBe("2/3 revisados");
    fireEvent.click(screen.getAllByTitle("Desmarcar como revisado")[0]);
    expect(counter()).toBe("1/3 revisados");

    fireEvent.click(screen.getByRole("button", { name: "Lado a Lado" }));
    rerender({ diff: threeFiles + "\n+more" });
    expect(counter()).toBe("0/3 revisados");
    // The view stays as chosen.
    expect(screen.getByRole("button", { name: "Lado a Lado" }).getAttribute("aria-pressed")).toBe("true");
  });

  test("one file has no file bar; no diff says so; no approve-all gives two decisions", () => {
    const { rerender } = renderDialog({ diff: file("a.ts", ["+y"]), onApproveAll: undefined });
    expect(screen.queryByText("Arquivos:")).toBeNull();
    expect(counter()).toBe("0/1 revisados");
    expect(screen.queryByRole("button", { name: /Aprovar Tudo/ })).toBeNull();
    rerender({ diff: "  \n" });
    expect(screen.getByText("Nenhuma alteração de arquivo detectada neste commit.")).toBeTruthy();
  });

  test("choosing a file shows only its lines, side by side in its language or as the simple table", async () => {
    vi.useRealTimers();
    renderDialog();
    fireEvent.click(screen.getByTitle("b.rs"));
    expect(screen.getByTestId("diff-unified").textContent).not.toContain("a.ts");
    fireEvent.click(screen.getByRole("button", { name: "Lado a Lado" }));
    expect((await screen.findByTestId("monaco-stand-in")).dataset.language).toBe("rust");
    expect(screen.getByTestId("monaco-stand-in").textContent).toBe("|z");
    fireEvent.click(screen.getByRole("button", { name: /Tabela Simples/ }));
    const rows = screen.getByTestId("diff-table").querySelectorAll("tr");
    expect(rows).toHaveLength(5);
    expect([...rows[4].children].map((cell) => cell.textContent)).toEqual(["", "+z"]);
  });
});

test("the system's own .gitignore comes last, folded, so that the review opens on the agents' work", async () => {
  vi.useRealTimers();
  const rules = ["# Logs", "*.log", ".velmora/", ".velmora-worktrees/", ".velmora-backup/"];
  const created = [
    "diff --git a/.gitignore b/.gitignore",
    "new file mode 100644",
    "--- /dev/null",
    "+++ b/.gitignore",
    "@@ -0,0 +1,5 @@",
    ...rules.map((rule) => `+${rule}`),
  ].join("\n");
  renderDialog({ diff: [created, file("src/login.ts", ["-a", "+b"]), file("README.md", ["+c"])].join("\n") });
  const bar = [...screen.getByText("Arquivos:").parentElement!.querySelectorAll("button[title]")];
  expect(bar.map((button) => button.getAttribute("title")).filter((title) => !title!.includes("revisado"))).toEqual([
    "src/login.ts",
    "README.md",
    ".gitignore",
  ]);
  const unified = () => screen.getByTestId("diff-unified").textContent;
  expect(unified()).toContain("+b");
  expect(unified()).not.toContain(".velmora-worktrees/");
  expect(screen.getByTestId("diff-system-file").textContent).toContain("(+5 linhas)");

  // Side by side, the editor takes the language of the agents' first file.
  fireEvent.click(screen.getByRole("button", { name: "Lado a Lado" }));
  expect((await screen.findByTestId("monaco-stand-in")).dataset.language).toBe("typescript");
  expect(screen.getByTestId("monaco-stand-in").textContent).not.toContain(".velmora");
  fireEvent.click(screen.getByRole("button", { name: "Unificado" }));

  fireEvent.click(screen.getByTestId("diff-system-file"));
  expect(unified()).toMatch(/\+b[\s\S]*\+c[\s\S]*\.velmora-worktrees\//);
  expect(screen.queryByTestId("diff-system-file")).toBeNull();
});

describe("keyboard", () => {
  test("Escape asks, and aborts only when the user confirms", () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);
    const { onAbort } = renderDialog();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(confirm).toHaveBeenCalledWith(ABORT_QUESTION);
    expect(onAbort).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onAbort).toHaveBeenCalledOnce();
  });

  test("an Escape that another element handled, or that was meant for one outside, leaves the run alone", () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    const { onAbort } = renderDialog();
    const handled = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
    handled.preventDefault();
    window.dispatchEvent(handled);
    const panel = document.body.appendChild(document.createElement("input"));
    fireEvent.keyDown(panel, { key: "Escape" });
    expect(confirm).not.toHaveBeenCalled();
    expect(onAbort).not.toHaveBeenCalled();
    panel.remove();
  });

  test("focus moves to its first control on opening and Tab stays inside", () => {
    renderDialog();
    const buttons = screen.getAllByRole("button");
    expect(document.activeElement).toBe(buttons[0]);
    fireEvent.keyDown(window, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(buttons.at(-1));
    fireEvent.keyDown(window, { key: "Tab" });
    expect(document.activeElement).toBe(buttons[0]);
  });

  test("a closed dialog renders nothing and listens to nothing", () => {
    const confirm = vi.spyOn(window, "confirm");
    const { container } = render(
      <DiffReviewModal isOpen={false} role="" diff={threeFiles} onApprove={vi.fn()} onAbort={vi.fn()} />,
    );
    expect(container.innerHTML).toBe("");
    fireEvent.keyDown(window, { key: "Escape" });
    expect(confirm).not.toHaveBeenCalled();
  });
});
