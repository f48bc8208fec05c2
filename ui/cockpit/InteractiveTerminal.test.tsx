import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, settle, type FakeBridge } from "../app/testing/fakeBridge";
import { recordToasts } from "../app/testing/toasts";
import { InteractiveTerminal } from "./InteractiveTerminal";
import { fakeEmulators } from "./testing/fakeEmulator";
import { stubResizeObserver } from "./testing/resizeObserver";

vi.mock("./emulator", async (original) => ({
  ...(await original<typeof import("./emulator")>()),
  createEmulator: (...args: Parameters<typeof fakeEmulators.create>) => fakeEmulators.create(...args),
}));

let bridge: FakeBridge;
let sizes: ReturnType<typeof stubResizeObserver>;
const bytes = (text: string) => new TextEncoder().encode(text);

beforeEach(() => {
  bridge = installFakeBridge();
  sizes = stubResizeObserver();
  fakeEmulators.reset();
  vi.stubGlobal("crypto", { randomUUID: () => "client-1" });
});
afterEach(cleanup);

function mount(props: Partial<Parameters<typeof InteractiveTerminal>[0]> = {}) {
  const onIdReady = vi.fn();
  const onExit = vi.fn();
  const view = render(<InteractiveTerminal folder="/proj" onIdReady={onIdReady} onExit={onExit} {...props} />);
  return { ...view, onIdReady, onExit, emulator: () => fakeEmulators.all.at(-1)! };
}

describe("InteractiveTerminal", () => {
  it("starts a session, shows its output, sends keystrokes and sizes, and kills it on unmount", async () => {
    bridge.answer("spawn_agent", "session-9");
    const { onIdReady, emulator, unmount } = mount({ effort: "max", isPiloto: true });
    await settle();

    expect(bridge.argsOf("spawn_agent")).toEqual([{ folder: "/proj", id: "client-1", effort: "max", isPiloto: true }]);
    expect(onIdReady.mock.calls).toEqual([["client-1"], ["session-9"]]);
    expect(screen.getByTestId("interactive-terminal").getAttribute("data-agent-id")).toBe("session-9");
    expect(bridge.lastArgsOf("resize_agent")).toEqual({ id: "session-9", rows: 24, cols: 80 });

    bridge.emit("pty-output", { id: "session-9", data: bytes("olá") });
    bridge.emit("pty-output", { id: "someone-else", data: bytes("não") });
    expect(emulator().screen()).toBe("olá");

    emulator().type("ls\r");
    emulator().resize(40, 120);
    await settle();
    expect(bridge.lastArgsOf("write_to_agent")).toEqual({ id: "session-9", input: "ls\r" });
    expect(bridge.lastArgsOf("resize_agent")).toEqual({ id: "session-9", rows: 40, cols: 120 });

    unmount();
    await settle();
    expect(bridge.lastArgsOf("kill_agent")).toEqual({ id: "session-9" });
    expect(emulator().disposed).toBe(true);
    expect(bridge.listeners("pty-output") + bridge.listeners("pty-exit")).toBe(0);
  });

  it("sends no effort or pilot flag when there is none, and '.' for an empty folder", async () => {
    mount({ folder: "" });
    await settle();
    expect(bridge.argsOf("spawn_agent")).toEqual([{ folder: ".", id: "client-1" }]);
  });

  it("takes output and keys under the client id while spawn_agent is pending", async () => {
    const spawn = bridge.hold("spawn_agent");
    const { emulator } = mount();
    await spawn.called();
    bridge.emit("pty-output", { id: "client-1", data: bytes("cedo") });
    expect(emulator().screen()).toBe("cedo");
    emulator().type("já\r");
    await settle();
    expect(bridge.argsOf("write_to_agent")).toEqual([{ id: "client-1", input: "já\r" }]);
  });

  it("kills the id that spawn_agent answers when it was unmounted meanwhile", async () => {
    const spawn = bridge.hold("spawn_agent");
    const { unmount, onIdReady } = mount();
    await spawn.called();
    unmount();
    spawn.resolve("answered-7");
    await settle();
    expect(bridge.argsOf("kill_agent")).toContainEqual({ id: "answered-7" });
    expect(onIdReady).not.toHaveBeenCalledWith("answered-7");
    expect(bridge.argsOf("resize_agent")).toEqual([]);
  });

  it("ends at a pty-exit that comes before spawn_agent's answer, and adopts nothing after", async () => {
    const spawn = bridge.hold("spawn_agent");
    const { onIdReady, onExit, emulator } = mount();
    await spawn.called();
    bridge.emit("pty-exit", "client-1");
    bridge.emit("pty-exit", "client-1");
    spawn.resolve("late-id");
    await settle();

    expect(onExit).toHaveBeenCalledTimes(1);
    expect(onIdReady.mock.calls).toEqual([["client-1"], [""]]);
    emulator().type("x");
    await settle();
    expect(bridge.argsOf("write_to_agent")).toEqual([]);
    expect(screen.getByTestId("interactive-terminal").getAttribute("data-agent-id")).toBe("piloto");
  });

  it("shows a failed start in red and reports the end", async () => {
    bridge.fail("spawn_agent", "claude não encontrado");
    const { onExit, onIdReady, emulator } = mount();
    await settle();
    expect(emulator().screen()).toBe("\r\n\x1b[31mErro ao iniciar terminal PTY: claude não encontrado\x1b[0m\r\n");
    expect(onExit).toHaveBeenCalledTimes(1);
    expect(onIdReady).toHaveBeenLastCalledWith("");
  });

  it.each([
    [false, "No such file or directory (os error 2)", true],
    [true, "No such file or directory (os error 2)", false],
    [false, "Permission denied (os error 13)", false],
  ])(
    "after a failed start with the CLI installed %s and %j, says how to install it: %s",
    async (installed, error, said) => {
      bridge.answer("check_claude_cli", { installed });
      bridge.fail("spawn_agent", error);
      const { emulator } = mount();
      await settle();
      expect(emulator().screen().includes("npm install -g @anthropic-ai/claude-code")).toBe(said);
    },
  );

  it("still starts its session without an emulator", async () => {
    fakeEmulators.failure = new Error("no canvas");
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    mount();
    await settle();
    expect(warn).toHaveBeenCalledWith("Failed to initialize xterm terminal:", expect.any(Error));
    expect(bridge.commands()).toContain("spawn_agent");
  });

  it("starts again for a new restart key, but not for a new effort", async () => {
    let n = 0;
    bridge.answer("spawn_agent", () => `s-${++n}`);
    const { rerender } = mount();
    await settle();
    rerender(<InteractiveTerminal folder="/proj" effort="low" />);
    await settle();
    expect(bridge.argsOf("spawn_agent")).toHaveLength(1);
    rerender(<InteractiveTerminal folder="/proj" effort="low" restartKey={1} />);
    await settle();
    expect(bridge.argsOf("kill_agent")).toEqual([{ id: "s-1" }]);
    expect(bridge.argsOf("spawn_agent")).toHaveLength(2);
  });

  it("refits and sends the new size when its container changes size", async () => {
    bridge.answer("spawn_agent", "s");
    const { emulator } = mount();
    await settle();
    emulator().rows = 10;
    emulator().cols = 50;
    sizes.resizeAll();
    await settle();
    expect(bridge.lastArgsOf("resize_agent")).toEqual({ id: "s", rows: 10, cols: 50 });
  });

  it.each([
    ["quoted paths, pasted as the program asked", ["/a b.txt", "/c"], true, ["\x1b[200~'/a b.txt' /c \x1b[201~"], []],
    ["a path without special characters, as it is", ["/c"], false, ["/c "], []],
    [
      "nothing for a path with a line feed",
      ["/ok", "/x\nrm -rf ~"],
      false,
      [],
      ["Arquivo recusado: o caminho contém um caractere de controle."],
    ],
  ])("types dropped files: %s", async (_, paths, bracketed, typed, errors) => {
    bridge.answer("spawn_agent", "s");
    const toasts = recordToasts();
    const { emulator } = mount();
    await settle();
    emulator().bracketedPaste = bracketed;
    const files = paths.map((path) => Object.assign(new File([""], path.split("/").at(-1)!), { path }));
    fireEvent.drop(screen.getByTestId("interactive-terminal"), { dataTransfer: { files } });
    await settle();
    expect(bridge.argsOf("write_to_agent").map(({ input }) => input)).toEqual(typed);
    expect(toasts.texts("error")).toEqual(errors);
    expect(toasts.texts("success")).toEqual(typed.length ? ["Arquivo anexado ao terminal!"] : []);
  });
});
