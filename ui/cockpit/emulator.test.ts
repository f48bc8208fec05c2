import { expect, it, vi } from "vitest";
import { installFakeBridge, settle } from "../app/testing/fakeBridge";
import { createEmulator, openTerminalLink } from "./emulator";

const OPTIONS = { cursorBlink: false, disableStdin: true };

it.each([
  ["https://example.com/a?b=1", ["https://example.com/a?b=1"]],
  ["http://localhost:5173/", ["http://localhost:5173/"]],
  ["file:///etc/passwd", []],
  ["javascript:alert(1)", []],
  ["velmora://app/index.html", []],
  ["não é um endereço", []],
])("a terminal link to %s opens %j in the desktop's browser", async (address, opened) => {
  const bridge = installFakeBridge();
  openTerminalLink(address);
  await settle(1);
  expect(bridge.argsOf("open_external").map(({ url }) => url)).toEqual(opened);
});

const made: string[] = [];
vi.mock("@xterm/xterm", () => ({
  Terminal: class {
    rows = 24;
    cols = 80;
    modes = { bracketedPasteMode: false };
    attachCustomKeyEventHandler() {}
    loadAddon(addon: { terminal?: unknown }) {
      addon.terminal = this;
    }
    open(container: HTMLElement) {
      made.push(`open ${container.id}`);
    }
  },
}));
vi.mock("@xterm/addon-fit", () => ({
  FitAddon: class {
    terminal?: { open: unknown };
    fit() {
      made.push("fit");
    }
  },
}));
vi.mock("@xterm/addon-web-links", () => ({ WebLinksAddon: class {} }));

it("makes terminals one at a time, opening and fitting each in a frame of its own", async () => {
  vi.useFakeTimers();
  try {
    made.length = 0;
    const container = (id: string) => Object.assign(document.createElement("div"), { id });
    const both = Promise.all([createEmulator(container("a"), OPTIONS), createEmulator(container("b"), OPTIONS)]);
    await vi.dynamicImportSettled();
    const frames: string[][] = [];
    for (let frame = 0; frame < 6; frame++) {
      await vi.advanceTimersByTimeAsync(17);
      await vi.dynamicImportSettled();
      frames.push(made.splice(0));
    }
    await both;
    expect(frames.filter((frame) => frame.length > 0)).toEqual([["open a"], ["fit"], ["open b"], ["fit"]]);
  } finally {
    vi.useRealTimers();
  }
});
