import { fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import { SquadGuideModal } from "./SquadGuideModal";
import { builtInSquads, withSquad, type SquadMap } from "../app/squads";

const squads: SquadMap = withSquad(
  withSquad(builtInSquads, "Solo", [{ role: "Único", prompt: "Faça tudo com zelo." }]),
  "Dupla",
  [
    { role: "Primeiro", prompt: "Comece." },
    { role: "Segundo", prompt: "Termine.", phase: 2, dependsOn: ["Primeiro"] },
  ],
);

function open(props: Partial<Parameters<typeof SquadGuideModal>[0]> = {}) {
  const onClose = vi.fn();
  const onSelectSquad = vi.fn();
  const view = render(
    <SquadGuideModal
      isOpen
      onClose={onClose}
      squads={squads}
      currentSquad="Caçador de Bugs"
      onSelectSquad={onSelectSquad}
      {...props}
    />,
  );
  const search = screen.getByPlaceholderText("Buscar squad por nome, papel de agente ou palavra-chave...");
  const cards = () => screen.queryAllByTestId(/^squad-card-/).map((card) => card.dataset.testid!.slice(11));
  return { ...view, onClose, onSelectSquad, search, cards };
}

describe("the squad guide", () => {
  test("lists every squad with its count, focuses the search, and filters by name, description, role or prompt", () => {
    const { search, cards } = open();
    expect(document.activeElement).toBe(search);
    expect(cards()).toEqual(Object.keys(squads));
    expect(screen.getByText("14 Squads")).toBeTruthy();
    expect(within(screen.getByTestId("squad-card-Solo")).getByText("1 agente")).toBeTruthy();
    expect(within(screen.getByTestId("squad-card-Dupla")).getByText("2 agentes")).toBeTruthy();

    fireEvent.change(search, { target: { value: "ZELO" } });
    expect(cards()).toEqual(["Solo"]);
    fireEvent.change(search, { target: { value: "stripe" } });
    expect(cards()).toEqual(["Especialista em Criação de SaaS"]);
    fireEvent.change(search, { target: { value: "red team" } });
    expect(cards()).toEqual(["Guardião de Segurança"]);
    fireEvent.change(search, { target: { value: "segundo" } });
    expect(cards()).toEqual(["Dupla"]);
    fireEvent.change(search, { target: { value: "multi-agente" } });
    expect(cards()).toEqual([]);
    expect(screen.getByText("Nenhum squad encontrado")).toBeTruthy();
    expect(screen.getByText("14 Squads")).toBeTruthy();
  });

  test("marks the current squad and offers to select the others, which closes without expanding", () => {
    const { onClose, onSelectSquad } = open();
    const current = screen.getByTestId("squad-card-Caçador de Bugs");
    expect(within(current).getByText("Ativo")).toBeTruthy();
    expect(within(current).queryByText("Selecionar")).toBeNull();

    fireEvent.click(within(screen.getByTestId("squad-card-Dupla")).getByText("Selecionar"));
    expect(onSelectSquad).toHaveBeenCalledWith("Dupla");
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.queryByText("Agentes & Atribuições:")).toBeNull();
  });

  test("without a choice offers no selection at all", () => {
    open({ onSelectSquad: undefined });
    expect(screen.queryAllByText("Selecionar")).toEqual([]);
  });

  test("a card expands to its members with their phases, dependencies and prompts", () => {
    open();
    const card = screen.getByTestId("squad-card-Dupla");
    fireEvent.click(card);
    expect(within(card).getByText("Agentes & Atribuições:")).toBeTruthy();
    expect(within(card).getByText("Fase 2")).toBeTruthy();
    expect(within(card).getByText("Após: Primeiro")).toBeTruthy();
    expect(within(card).getByText("Termine.")).toBeTruthy();
    expect(within(card).queryAllByText(/^Fase /)).toHaveLength(1);
    fireEvent.click(card);
    expect(within(card).queryByText("Agentes & Atribuições:")).toBeNull();
  });

  test("closes on Escape, the close button and Fechar, but not on the backdrop; renders nothing when closed", () => {
    const { onClose, container, rerender } = open();
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.click(screen.getByTestId("close-squad-info-modal"));
    fireEvent.click(screen.getByText("Fechar"));
    fireEvent.mouseDown(container.firstElementChild!);
    fireEvent.click(container.firstElementChild!);
    expect(onClose).toHaveBeenCalledTimes(3);

    rerender(<SquadGuideModal isOpen={false} onClose={onClose} squads={squads} currentSquad="" />);
    expect(container.innerHTML).toBe("");
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(3);
  });
});
