import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, type FakeBridge } from "../app/testing/fakeBridge";
import { recordToasts } from "../app/testing/toasts";
import { useDispatchPoller, type DispatchPollerOptions } from "./useDispatchPoller";

const PILOT_START = 1_767_000_000_000;
const SQUADS = { "Caçador de Bugs": [], "Full Stack": [] };
const request = (changes: object = {}) =>
  JSON.stringify({
    squad: "Full Stack",
    briefing: "Corrija o login",
    status: "pending",
    timestamp: PILOT_START + 5,
    ...changes,
  });

let bridge: FakeBridge;
let file: string | null;

beforeEach(() => {
  vi.useFakeTimers();
  bridge = installFakeBridge();
  file = null;
  bridge.answer("read_file", () => (file === null ? Promise.reject("No such file or directory") : file));
  bridge.answer("write_file", ({ contents }) => {
    file = contents;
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

describe("the dispatch-file poller", () => {
  it("deploys a pending request once and marks it dispatched, keeping its other keys", async () => {
    const toasts = recordToasts();
    file = request({ extra: 1 });
    const { options } = poll();
    await seconds(3);

    expect(bridge.argsOf("read_file")[0]).toEqual({ path: "/proj/.velmora/squad_dispatch.json", root: "/proj" });
    expect(options.deploySquad).toHaveBeenCalledTimes(1);
    expect(options.deploySquad).toHaveBeenCalledWith("Full Stack", "Corrija o login");
    expect(options.setSquad).toHaveBeenCalledWith("Full Stack");
    expect(options.setBriefing).toHaveBeenCalledWith("Corrija o login");
    expect(JSON.parse(file!)).toEqual({ ...JSON.parse(request()), status: "dispatched", extra: 1 });
    expect(file).toContain('\n  "status": "dispatched",\n');
    expect(toasts.texts()).toEqual(['🪖 PILOTO delegou tarefa para o squad "Full Stack"!']);
  });

  it("ignores a request older than the pilot, and any while the pilot has not started", async () => {
    file = request({ timestamp: PILOT_START - 60_000 });
    const { options, rerender } = poll();
    await seconds(2);
    rerender({ ...options, pilotSince: null });
    file = request();
    await seconds(2);
    expect(options.deploySquad).not.toHaveBeenCalled();
    expect(bridge.argsOf("write_file")).toEqual([]);
  });

  it("waits while a squad runs, and takes the request after it", async () => {
    file = request();
    const { options, rerender } = poll({ isDeploying: true });
    await seconds(2);
    expect(options.deploySquad).not.toHaveBeenCalled();
    rerender({ ...options, isDeploying: false });
    await seconds(1);
    expect(options.deploySquad).toHaveBeenCalledTimes(1);
  });

  it("deploys the current squad for an empty squad name", async () => {
    file = request({ squad: "" });
    const { options } = poll();
    await seconds(1);
    expect(options.deploySquad).toHaveBeenCalledWith("Caçador de Bugs", "Corrija o login");
  });

  it("refuses an unknown squad and cancels the request", async () => {
    const toasts = recordToasts();
    file = request({ squad: "Inexistente" });
    const { options } = poll();
    await seconds(3);
    expect(options.deploySquad).not.toHaveBeenCalled();
    expect(JSON.parse(file!).status).toBe("cancelled");
    expect(toasts.texts("error")).toEqual(['🪖 PILOTO pediu o squad "Inexistente", que não existe. Pedido cancelado.']);
  });

  it("takes a request whose rewrite failed as not taken, once, also after the poller restarts", async () => {
    const toasts = recordToasts();
    bridge.fail("write_file", "Permission denied");
    file = request();
    const { options, rerender } = poll();
    await seconds(2);
    rerender({ ...options, active: false });
    rerender({ ...options, active: true });
    await seconds(2);
    expect(options.deploySquad).not.toHaveBeenCalled();
    expect(toasts.texts("error")).toEqual(["Falha ao marcar o pedido do piloto como despachado: Permission denied"]);
  });

  it.each([
    ["not JSON", "{"],
    ["without a timestamp", request({ timestamp: undefined })],
    ["with timestamp 0", request({ timestamp: 0 })],
    ["already dispatched", request({ status: "dispatched" })],
    ["with a briefing that is no text", request({ briefing: 42 })],
  ])("ignores a file %s", async (_, text) => {
    file = text;
    const { options } = poll();
    await seconds(2);
    expect(options.deploySquad).not.toHaveBeenCalled();
  });

  it("does not poll while inactive", async () => {
    poll({ active: false });
    await seconds(3);
    expect(bridge.commands()).toEqual([]);
  });
});
