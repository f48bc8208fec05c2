import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { expect, test, vi } from "vitest";
import { AppProvider, useApp } from "../app/AppContext";
import { installFakeBridge, settle } from "../app/testing/fakeBridge";
import { recordToasts } from "../app/testing/toasts";
import { SquadBuilder } from "./SquadBuilder";
import { builtInSquads, type SquadMap } from "../app/squads";

let app: ReturnType<typeof useApp>;
function Probe() {
  app = useApp();
  return null;
}

function open() {
  const bridge = installFakeBridge();
  const toasts = recordToasts();
  const onClose = vi.fn();
  render(
    <AppProvider>
      <Probe />
      <SquadBuilder onClose={onClose} />
    </AppProvider>,
  );
  return { bridge, toasts, onClose };
}

const type = (placeholder: string, value: string, at = 0) =>
  fireEvent.change(screen.getAllByPlaceholderText(placeholder)[at], { target: { value } });

function fillCard(at: number, role: string, prompt = `faça ${role}`) {
  type("Role (Ex: Arquiteto)", role, at);
  type("Prompt base", prompt, at);
}

const storedSquads = () => JSON.parse(localStorage.getItem("kro_squads") ?? "{}") as SquadMap;

test("a saved squad goes last, is stored and selected; saved again it keeps its place", () => {
  const { toasts, onClose } = open();
  type("Ex: API Backend", " API Backend ");
  fillCard(0, "Arquiteto");
  fireEvent.click(screen.getByText("Adicionar Membro"));
  fillCard(1, "Dev");
  type("Depende de (Roles opcionais separados por vírgula, ex: Arquiteto)", "Arquiteto", 1);
  fireEvent.click(screen.getByText("Salvar Squad"));

  const members = [
    { role: "Arquiteto", prompt: "faça Arquiteto", phase: 1 },
    { role: "Dev", prompt: "faça Dev", phase: 2, dependsOn: ["Arquiteto"] },
  ];
  expect(Object.keys(app.squads).at(-1)).toBe("API Backend");
  expect(app.squads["API Backend"]).toEqual(members);
  expect(storedSquads()["API Backend"]).toEqual(members);
  expect(app.squad).toBe("API Backend");
  expect(toasts.texts("success")).toEqual(['Squad "API Backend" salvo com sucesso!']);
  expect(onClose).toHaveBeenCalledOnce();

  cleanup();
  localStorage.setItem("kro_squads", JSON.stringify({ "API Backend": members, Outro: members }));
  open();
  type("Ex: API Backend", "API Backend");
  fillCard(0, "Solo");
  fireEvent.click(screen.getByText("Salvar Squad"));
  expect(Object.keys(app.squads).slice(-2)).toEqual(["API Backend", "Outro"]);
  expect(app.squads["API Backend"]).toEqual([{ role: "Solo", prompt: "faça Solo", phase: 1 }]);
});

test("a refused save leaves everything as typed", () => {
  const { toasts, onClose } = open();
  type("Ex: API Backend", "tdd_bugfix");
  fillCard(0, "QA");
  fireEvent.click(screen.getByText("Salvar Squad"));
  expect(toasts.texts("error")).toEqual([
    '"tdd_bugfix" é um nome reservado de squad padrão e não pode ser sobrescrito.',
  ]);
  expect(onClose).not.toHaveBeenCalled();
  expect(localStorage.getItem("kro_squads")).toBe(JSON.stringify(app.squads));
  expect((screen.getByPlaceholderText("Ex: API Backend") as HTMLInputElement).value).toBe("tdd_bugfix");
});

test("cards: typed dependencies keep their commas, the phase stores 1 below 1, the last card cannot go", () => {
  open();
  const field = () =>
    screen.getByPlaceholderText(
      "Depende de (Roles opcionais separados por vírgula, ex: Arquiteto)",
    ) as HTMLInputElement;
  for (const text of ["A", "Arq,", "Arq, ", "Arq, D", "Arq, , Dev"]) type(field().placeholder, text);
  expect(field().value).toBe("Arq, , Dev");
  fireEvent.blur(field());
  expect(field().value).toBe("Arq, Dev");

  const phase = () => screen.getByTitle("Membros com a mesma Fase rodam concorrentemente").querySelector("input")!;
  expect(phase().value).toBe("1");
  fireEvent.change(phase(), { target: { value: "-3" } });
  fireEvent.blur(phase());
  expect(phase().value).toBe("1");
  fireEvent.change(phase(), { target: { value: "12" } });
  fireEvent.blur(phase());
  expect(phase().value).toBe("12");

  expect((screen.getByLabelText("Remover membro") as HTMLButtonElement).disabled).toBe(true);
  fireEvent.click(screen.getByText("Adicionar Membro"));
  expect(screen.getByText("Membros (2)")).toBeTruthy();
  expect(screen.getAllByTitle("Membros com a mesma Fase rodam concorrentemente")[1].querySelector("input")!.value).toBe(
    "2",
  );
  for (const button of screen.getAllByLabelText("Remover membro"))
    expect((button as HTMLButtonElement).disabled).toBe(false);
});

test("export offers the whole map as a file and tells the outcome the shell reports", async () => {
  const { bridge, toasts } = open();
  const clicked: HTMLAnchorElement[] = [];
  vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
    clicked.push(this);
  });

  for (const [status, expected] of [
    ["saved", { success: ["Squads exportados em JSON!"], error: [] }],
    ["cancelled", { success: [], error: [] }],
    ["failed", { success: [], error: ["Erro ao exportar JSON: Permissão negada"] }],
  ] as const) {
    toasts.length = 0;
    fireEvent.click(screen.getByText("Exportar JSON"));
    await settle();
    const link = clicked.at(-1)!;
    expect(link.download).toMatch(/^velmora-squads-\d+\.json$/);
    expect(decodeURIComponent(link.href.replace(/^data:text\/json;charset=utf-8,/, ""))).toBe(
      JSON.stringify(builtInSquads, null, 2),
    );
    expect(link.isConnected).toBe(false);
    act(() => bridge.emit("download-finished", { name: "outro.json", status: "saved" }));
    act(() => bridge.emit("download-finished", { name: link.download, status, error: "Permissão negada" }));
    await settle();
    expect({ success: toasts.texts("success"), error: toasts.texts("error") }).toEqual(expected);
    expect(bridge.listeners("download-finished")).toBe(0);
  }
});

async function pick(text: string) {
  const input = screen.getByTestId("squad-import-input") as HTMLInputElement;
  fireEvent.change(input, { target: { files: [new File([text], "squads.json", { type: "application/json" })] } });
  await settle();
  return input;
}

test("import adds only valid custom squads, keeps the selection, and refuses what is no squads file", async () => {
  const { toasts } = open();
  const selected = app.squad;
  const input = await pick(
    JSON.stringify({
      ...builtInSquads,
      "Caçador de Bugs": [{ role: "Intruso", prompt: "x" }],
      Novo: [{ role: "QA", prompt: "teste" }],
    }).replace('"Novo"', '"__proto__": [{"role": "QA", "prompt": "x"}], "Novo"'),
  );
  expect(input.value).toBe("");
  expect(toasts.texts("success")).toEqual(["Squads importados com sucesso!"]);
  expect(Object.keys(app.squads)).toEqual([...Object.keys(builtInSquads), "Novo"]);
  expect(app.squads["Caçador de Bugs"]).toEqual(builtInSquads["Caçador de Bugs"]);
  expect(Object.getPrototypeOf(app.squads)).toBe(Object.prototype);
  expect(storedSquads().Novo).toEqual([{ role: "QA", prompt: "teste" }]);
  expect(app.squad).toBe(selected);

  toasts.length = 0;
  await pick(`{"A": "${"x".repeat(3 * 1024 * 1024)}"}`);
  await pick(`{"A": ${"[".repeat(100000)}${"]".repeat(100000)}}`);
  await pick('{"tdd_bugfix": [{"role": "QA", "prompt": "x"}]}');
  expect(toasts.texts("error")).toEqual([
    "Formato inválido: o JSON deve conter um mapa de squads.",
    "Formato inválido: o JSON deve conter um mapa de squads.",
    "Formato inválido: nenhum squad válido com membros estruturados encontrado.",
  ]);
  expect(Object.keys(app.squads).at(-1)).toBe("Novo");
});
