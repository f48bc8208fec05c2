import { afterEach, describe, expect, it, vi } from "vitest";
import { afterNextFrame, drawInTurn, resetDrawTurns } from "./frames";

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  resetDrawTurns();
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

describe("drawInTurn", () => {
  /** Each owner's draws, in the order made, and a frame drawn with its task run. */
  function setUp() {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const draw = framesByHand();
    const drawn: string[] = [];
    const ask = (owner: object, name: string) => drawInTurn(owner, () => drawn.push(name));
    const frame = () => {
      draw();
      vi.advanceTimersByTime(0);
    };
    return { drawn, ask, frame };
  }

  it("gives each owner a frame of its own, in the order they asked, with the latest draw of each", () => {
    const { drawn, ask, frame } = setUp();
    const [a, b, c] = [{}, {}, {}];
    ask(a, "a1");
    ask(b, "b1");
    ask(c, "c1");
    ask(b, "b2");
    expect(drawn).toEqual(["a1"]);
    frame();
    expect(drawn).toEqual(["a1", "b2"]);
    frame();
    expect(drawn).toEqual(["a1", "b2", "c1"]);
    frame();
    ask(a, "a2");
    expect(drawn).toEqual(["a1", "b2", "c1", "a2"]);
  });

  it("leaves out a cancelled draw, but not the later one that took its place", () => {
    const { drawn, ask, frame } = setUp();
    const [a, b, c] = [{}, {}, {}];
    ask(a, "a1");
    ask(b, "b1")();
    const cancelC = ask(c, "c1");
    ask(c, "c2");
    cancelC();
    frame();
    frame();
    expect(drawn).toEqual(["a1", "c2"]);
  });
});
