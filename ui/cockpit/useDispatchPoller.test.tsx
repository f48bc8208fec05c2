import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, type FakeBridge } from "../app/testing/fakeBridge";
import { recordToasts } from "../app/testing/toasts";
import type { DispatchFileState } from "./dispatch";
import { UNEXPECTED_DISPATCH_TOAST, useDispatchPoller, type DispatchPollerOptions } from "./useDispatchPoller";

const PILOT_START = 1_767_000_000_000;
const SQUADS = { "Caçador de Bugs": [], "Full Stack": [] };
const request = (changes: object = {}) =>
  JSON.stringify({
    squad: "Full Stack",
    briefing: "Corrija o login",
    status: "pending",
    timestamp: Date.now(),
    ...changes,
  });

let bridge: FakeBridge;
let file: DispatchFileState | null;
let tracked: boolean;

/** The file as a program writes it now; the system stamps the change. */
const write = (text: string) => (file = { text, changed_at: Date.now() });

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(PILOT_START + 60_000);
  bridge = installFakeBridge();
  file = null;
  tracked = false;
  bridge.answer("read_dispatch_file", () => file);
  bridge.answer("is_git_tracked", () => tracked);
  bridge.answer("write_file", ({ contents }) => {
    write(contents as string);
    return null;
  });
});
afterEach(() => vi.useRealTimers());

function poll(changes: Partial<DispatchPollerOptions> = {}) {
  const options: DispatchPollerOptions = {
    active: true,
    folder: "/proj",
    isDeploying: false,
    pilotSince: PILOT_START,
    squad: "Caçador de Bugs",
    squads: SQUADS,
    setSquad: vi.fn(),
    setBriefing: vi.fn(),
    deploySquad: vi.fn(async () => {}),
    ...changes,
  };
  const hook = renderHook((props: DispatchPollerOptions) => useDispatchPoller(props), { initialProps: options });
  return { options, ...hook };
}

const seconds = (n: number) => act(() => vi.advanceTimersByTimeAsync(n * 1000));

/** A poller that has had its first look at a folder without a dispatch file. */
async function watching(changes: Partial<DispatchPollerOptions> = {}) {
  const polled = poll(changes);
  await seconds(0);
  return polled;
}

describe("the dispatch-file poller", () => {
  it("takes the pilot's request at the next poll, once, and marks it dispatched, keeping its other keys", async () => {
    const toasts = recordToasts();
    const { options } = await watching();
    const text = request({ extra: 1 });
    write(text);
    await seconds(1);

    expect(options.deploySquad).toHaveBeenCalledTimes(1);
    expect(options.deploySquad).toHaveBeenCalledWith("Full Stack", "Corrija o login");
    expect(options.setSquad).toHaveBeenCalledWith("Full Stack");
    expect(options.setBriefing).toHaveBeenCalledWith("Corrija o login");
    expect(bridge.argsOf("read_dispatch_file")[0]).toEqual({ folder: "/proj" });
    expect(bridge.argsOf("is_git_tracked")).toEqual([{ folder: "/proj", path: ".velmora/squad_dispatch.json" }]);
    expect(bridge.argsOf("write_file")[0]).toMatchObject({ path: "/proj/.velmora/squad_dispatch.json", root: "/proj" });
    expect(JSON.parse(file!.text!)).toEqual({ ...JSON.parse(text), status: "dispatched" });
    expect(file!.text).toContain('\n  "status": "dispatched",\n');
    await seconds(3);
    expect(options.deploySquad).toHaveBeenCalledTimes(1);
    expect(toasts.texts()).toEqual(['🪖 PILOTO delegou tarefa para o squad "Full Stack"!']);
  });

  it.each([
    ["dated in the future", PILOT_START + 86_400_000],
    ["plausible in every other way", PILOT_START + 20_000],
  ])("never takes a request that the folder already held when it first looked, %s", async (_, timestamp) => {
    const toasts = recordToasts();
    // As an archive unpacked after the pilot's start brings it.
    file = { text: request({ timestamp }), changed_at: PILOT_START + 30_000 };
    const { options } = poll();
    await seconds(5);
    expect(options.deploySquad).not.toHaveBeenCalled();
    expect(bridge.argsOf("write_file")).toEqual([]);
    expect(toasts.texts("error")).toEqual([UNEXPECTED_DISPATCH_TOAST]);
  });

  it.each([
    ["git keeps the file", () => write(request()), true],
    ["git cannot tell", () => (bridge.fail("is_git_tracked", "fatal: index file corrupt"), write(request())), false],
    ["the timestamp is in the future", () => write(request({ timestamp: Date.now() + 60_000 })), false],
    ["the timestamp is older than the pilot", () => write(request({ timestamp: PILOT_START - 1 })), false],
    ["the timestamp is the pilot's own start", () => write(request({ timestamp: PILOT_START })), false],
    ["the file changed before the pilot", () => (file = { text: request(), changed_at: PILOT_START - 1 }), false],
  ])("refuses a request when %s, leaves it and says so once", async (_, change, isTracked) => {
    const toasts = recordToasts();
    tracked = isTracked;
    const { options } = await watching();
    change();
    const refused = file!.text;
    await seconds(4);
    expect(options.deploySquad).not.toHaveBeenCalled();
    expect(bridge.argsOf("write_file")).toEqual([]);
    expect(file!.text).toBe(refused);
    expect(toasts.texts("error")).toEqual([UNEXPECTED_DISPATCH_TOAST]);
    expect(bridge.argsOf("is_git_tracked").length).toBeLessThanOrEqual(1);
  });

  it("refuses any request while its pilot has not started", async () => {
    const { options, rerender } = await watching({ pilotSince: null });
    write(request());
    await seconds(2);
    rerender({ ...options, pilotSince: Date.now() - 5000 });
    await seconds(2);
    expect(options.deploySquad).not.toHaveBeenCalled();
  });

  it("takes, on its return, a request that the pilot wrote while the cockpit was hidden", async () => {
    const { options, rerender } = await watching();
    rerender({ ...options, active: false });
    write(request());
    await seconds(3);
    expect(bridge.argsOf("read_dispatch_file")).toHaveLength(1);
    rerender({ ...options, active: true });
    await seconds(0);
    expect(options.deploySquad).toHaveBeenCalledTimes(1);
  });

  it("never starts a read while the one before is unanswered, also across a restart", async () => {
    const reads = bridge.hold("read_dispatch_file");
    const { options, rerender } = poll();
    await seconds(5);
    rerender({ ...options, active: false });
    rerender({ ...options, active: true });
    await seconds(5);
    expect(reads.pending).toBe(1);
    reads.resolve(null);
    await seconds(1);
    expect(reads.pending).toBe(1);
  });

  it("waits while a squad runs, and takes the request after it", async () => {
    const { options, rerender } = await watching({ isDeploying: true });
    write(request());
    await seconds(2);
    expect(options.deploySquad).not.toHaveBeenCalled();
    rerender({ ...options, isDeploying: false });
    await seconds(1);
    expect(options.deploySquad).toHaveBeenCalledTimes(1);
  });

  it("deploys the current squad for an empty squad name", async () => {
    const { options } = await watching();
    write(request({ squad: "" }));
    await seconds(1);
    expect(options.deploySquad).toHaveBeenCalledWith("Caçador de Bugs", "Corrija o login");
  });

  it("refuses an unknown squad and cancels the request", async () => {
    const toasts = recordToasts();
    const { options } = await watching();
    write(request({ squad: "Inexistente" }));
    await seconds(3);
    expect(options.deploySquad).not.toHaveBeenCalled();
    expect(JSON.parse(file!.text!).status).toBe("cancelled");
    expect(toasts.texts("error")).toEqual(['🪖 PILOTO pediu o squad "Inexistente", que não existe. Pedido cancelado.']);
  });

  it("takes a request whose rewrite failed as not taken, once, also after the poller restarts", async () => {
    const toasts = recordToasts();
    bridge.fail("write_file", "Permission denied");
    const { options, rerender } = await watching();
    write(request());
    await seconds(2);
    rerender({ ...options, active: false });
    rerender({ ...options, active: true });
    await seconds(2);
    expect(options.deploySquad).not.toHaveBeenCalled();
    expect(toasts.texts("error")).toEqual(["Falha ao marcar o pedido do piloto como despachado: Permission denied"]);
  });

  it.each([
    ["not JSON", "{"],
    ["too big to be read", null],
    ["without a timestamp", request({ timestamp: undefined })],
    ["with timestamp 0", request({ timestamp: 0 })],
    ["already dispatched", request({ status: "dispatched" })],
    ["with a briefing that is no text", request({ briefing: 42 })],
  ])("ignores a file %s, silently", async (_, text) => {
    const toasts = recordToasts();
    const { options } = await watching();
    file = { text, changed_at: Date.now() };
    await seconds(2);
    expect(options.deploySquad).not.toHaveBeenCalled();
    expect(toasts.texts()).toEqual([]);
  });

  it("does not poll while inactive", async () => {
    poll({ active: false });
    await seconds(3);
    expect(bridge.commands()).toEqual([]);
  });
});
