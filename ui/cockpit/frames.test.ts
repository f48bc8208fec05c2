import { afterEach, expect, it, vi } from "vitest";
import { afterNextFrame } from "./frames";

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

/** A page whose frames come only when `draw` is called. */
function framesByHand() {
  let pending: FrameRequestCallback[] = [];
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => pending.push(callback));
  vi.stubGlobal("cancelAnimationFrame", () => (pending = []));
  return () => {
    const now = pending;
    pending = [];
    now.forEach((callback) => callback(performance.now()));
  };
}

it.each([
  ["the next frame", [0, "draw", 0], 1],
  ["a while without a frame", [100], 1],
  ["a while without a frame, and a late frame", [100, "draw", 0, 200], 1],
  ["nothing once cancelled", ["cancel", "draw", 200], 0],
])("calls back once after %s", (_what, script, calls) => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  const draw = framesByHand();
  const callback = vi.fn();
  const cancel = afterNextFrame(callback);
  for (const step of script) {
    if (step === "draw") draw();
    else if (step === "cancel") cancel();
    else vi.advanceTimersByTime(step as number);
  }
  expect(callback).toHaveBeenCalledTimes(calls);
});

it("waits for the frame's task rather than calling back inside the frame", () => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  const draw = framesByHand();
  const callback = vi.fn();
  afterNextFrame(callback);
  draw();
  expect(callback).not.toHaveBeenCalled();
  vi.advanceTimersByTime(0);
  expect(callback).toHaveBeenCalledTimes(1);
});
