import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { Modal } from "./Modal";

afterEach(cleanup);

const key = (key: string, init: KeyboardEventInit = {}, target: EventTarget = document.activeElement ?? window) =>
  act(() => void target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init })));

/** A page with a button that opens a dialog, which has a button that opens a second dialog over it. */
function Page({ escapeCloses = true }: { escapeCloses?: boolean }) {
  const [first, setFirst] = useState(false);
  const [second, setSecond] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setFirst(true)}>
        Abrir
      </button>
      <Modal
        isOpen={first}
        onClose={() => setFirst(false)}
        title="Primeiro"
        closeOnEscape={escapeCloses}
        footer={<button type="button">Salvar</button>}
      >
        <input aria-label="Nome" />
        <button type="button" onClick={() => setSecond(true)}>
          Abrir outro
        </button>
        <button type="button" disabled>
          Desligado
        </button>
      </Modal>
      <Modal isOpen={second} onClose={() => setSecond(false)} title="Segundo">
        <input aria-label="Outro campo" />
      </Modal>
    </>
  );
}

const button = (name: string) => screen.getByRole("button", { name });
const focused = () => document.activeElement as HTMLElement;

function openFirst(props: { escapeCloses?: boolean } = {}) {
  render(<Page {...props} />);
  button("Abrir").focus();
  fireEvent.click(button("Abrir"));
}

describe("the dialog frame", () => {
  it("takes the focus on opening, keeps Tab inside, and gives the focus back to its opener on Escape", () => {
    openFirst();
    const dialog = screen.getByRole("dialog", { name: "Primeiro" });
    expect(focused()).toBe(button("Fechar"));

    // The disabled button is skipped; Tab goes round from the last control to the first, and back.
    key("Tab", { shiftKey: true });
    expect(focused()).toBe(button("Salvar"));
    key("Tab");
    expect(focused()).toBe(button("Fechar"));
    // Focus that left the dialog (a click outside, say) comes back with the next Tab.
    button("Abrir").focus();
    key("Tab");
    expect(dialog.contains(focused())).toBe(true);

    key("Escape");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(focused()).toBe(button("Abrir"));
  });

  it("gives the focus back when its own close button closes it", () => {
    openFirst();
    fireEvent.click(button("Fechar"));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(focused()).toBe(button("Abrir"));
  });

  it("lets only the newest dialog take the keys, and each returns the focus to what opened it", () => {
    openFirst();
    button("Abrir outro").focus();
    fireEvent.click(button("Abrir outro"));
    const second = screen.getByRole("dialog", { name: "Segundo" });
    expect(second.contains(focused())).toBe(true);
    key("Tab");
    expect(second.contains(focused())).toBe(true);

    // A click on the backdrop leaves the focus nowhere: the Escape that follows is still the newest dialog's alone.
    focused().blur();
    key("Escape", {}, window);
    expect(screen.queryByRole("dialog", { name: "Segundo" })).toBeNull();
    expect(screen.getByRole("dialog", { name: "Primeiro" })).toBeTruthy();
    expect(focused()).toBe(button("Abrir outro"));

    key("Escape");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(focused()).toBe(button("Abrir"));
  });

  it("leaves an Escape alone when it is switched off, or meant for something outside", () => {
    openFirst({ escapeCloses: false });
    key("Escape");
    expect(screen.getByRole("dialog")).toBeTruthy();
    cleanup();

    openFirst();
    const panel = document.body.appendChild(document.createElement("input"));
    key("Escape", {}, panel);
    expect(screen.getByRole("dialog")).toBeTruthy();
    const handled = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
    handled.preventDefault();
    act(() => void focused().dispatchEvent(handled));
    expect(screen.getByRole("dialog")).toBeTruthy();
    panel.remove();
  });
});
