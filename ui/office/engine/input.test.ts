import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { OfficeInput, type InputTarget } from "./input";

function setUp() {
  const canvas = document.createElement("canvas");
  document.body.append(canvas);
  canvas.getBoundingClientRect = () =>
    ({ left: 0, top: 0, right: 800, bottom: 600, width: 800, height: 600, x: 0, y: 0 }) as DOMRect;
  canvas.setPointerCapture = () => {};
  const target = {
    pan: vi.fn(),
    zoomStep: vi.fn(),
    zoomTo: vi.fn(),
    settle: vi.fn(),
    currentZoom: () => 2,
    hover: vi.fn(),
    click: vi.fn(),
    doubleClick: vi.fn(),
    overview: vi.fn(),
    interacted: vi.fn(),
  } satisfies InputTarget;
  let time = 0;
  const timers: (() => void)[] = [];
  const clock = { now: () => time, setTimeout: (run: () => void) => timers.push(run), clearTimeout: () => {} };
  const input = new OfficeInput(canvas, target, clock);
  const pointer = (type: string, id: number, x: number, y: number, pointerType = "mouse") =>
    new PointerEvent(type, { pointerId: id, clientX: x, clientY: y, pointerType, button: 0, bubbles: true });
  return { canvas, target, input, pointer, advance: (ms: number) => (time += ms), timers };
}

describe("OfficeInput", () => {
  let t: ReturnType<typeof setUp>;
  beforeEach(() => {
    document.body.innerHTML = "";
    t = setUp();
  });
  afterEach(() => t.input.detach());

  it("takes a move of 5 px or less for a click and more for a drag", () => {
    t.input.pointerDown(t.pointer("pointerdown", 1, 100, 100));
    t.input.pointerMove(t.pointer("pointermove", 1, 104, 103));
    t.input.pointerUp(t.pointer("pointerup", 1, 104, 103));
    expect(t.target.click).toHaveBeenCalledTimes(1);
    expect(t.target.pan).not.toHaveBeenCalled();

    t.input.pointerDown(t.pointer("pointerdown", 1, 100, 100));
    t.input.pointerMove(t.pointer("pointermove", 1, 110, 100));
    t.input.pointerMove(t.pointer("pointermove", 1, 130, 90));
    t.input.pointerUp(t.pointer("pointerup", 1, 130, 90));
    expect(t.target.click).toHaveBeenCalledTimes(1);
    expect(t.target.pan).toHaveBeenCalledWith(10, 0);
    expect(t.target.pan).toHaveBeenCalledWith(20, -10);
  });

  it("zooms with a pinch and never clicks at its end", () => {
    t.input.pointerDown(t.pointer("pointerdown", 1, 100, 100, "touch"));
    t.input.pointerDown(t.pointer("pointerdown", 2, 200, 100, "touch"));
    t.input.pointerMove(t.pointer("pointermove", 2, 300, 100, "touch"));
    expect(t.target.zoomTo).toHaveBeenCalledWith(4, { x: 200, y: 100 });
    t.input.pointerUp(t.pointer("pointerup", 2, 300, 100, "touch"));
    t.input.pointerUp(t.pointer("pointerup", 1, 100, 100, "touch"));
    expect(t.target.settle).toHaveBeenCalled();
    expect(t.target.click).not.toHaveBeenCalled();
  });

  it("makes a double click of two quick taps close together", () => {
    const tap = (x: number) => {
      t.input.pointerDown(t.pointer("pointerdown", 1, x, 100, "touch"));
      t.input.pointerUp(t.pointer("pointerup", 1, x, 100, "touch"));
    };
    tap(100);
    t.advance(200);
    tap(110);
    expect(t.target.doubleClick).toHaveBeenCalledTimes(1);
    t.advance(1000);
    tap(110);
    t.advance(400);
    tap(110);
    expect(t.target.doubleClick).toHaveBeenCalledTimes(1);
    expect(t.target.click).toHaveBeenCalledTimes(3);
  });

  it("accumulates small wheel deltas into one zoom level", () => {
    const wheel = (deltaY: number, ctrlKey = false, deltaMode = 0) =>
      t.input.wheel(
        new WheelEvent("wheel", { deltaY, ctrlKey, deltaMode, clientX: 10, clientY: 20, cancelable: true }),
      );
    wheel(30);
    expect(t.target.zoomStep).not.toHaveBeenCalled();
    wheel(30);
    expect(t.target.zoomStep).toHaveBeenCalledWith(-1, { x: 10, y: 20 });
    wheel(-2, false, 1);
    expect(t.target.zoomStep).toHaveBeenLastCalledWith(1, { x: 10, y: 20 });
    wheel(10, true);
    expect(t.target.zoomTo).toHaveBeenCalledWith(2 * Math.exp(-0.12), { x: 10, y: 20 });
    t.timers.forEach((run) => run());
    expect(t.target.settle).toHaveBeenCalled();
  });

  it("moves with the keys, but not from a field, with a modifier, or while a dialog is open", () => {
    const key = (k: string, init: KeyboardEventInit = {}, target: EventTarget = window) => {
      const event = new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true, ...init });
      target.dispatchEvent(event);
      return event;
    };
    expect(key("ArrowLeft").defaultPrevented).toBe(true);
    expect(t.target.pan).toHaveBeenLastCalledWith(90, 0);
    key("s");
    expect(t.target.pan).toHaveBeenLastCalledWith(0, -90);
    key("+");
    key("_");
    key("0");
    expect(t.target.zoomStep.mock.calls).toEqual([[1], [-1]]);
    expect(t.target.overview).toHaveBeenCalled();

    const field = document.createElement("input");
    document.body.append(field);
    key("ArrowLeft", {}, field);
    key("ArrowLeft", { ctrlKey: true });
    const dialog = document.createElement("div");
    dialog.setAttribute("role", "dialog");
    dialog.setAttribute("aria-modal", "true");
    document.body.append(dialog);
    key("ArrowLeft");
    expect(t.target.pan).toHaveBeenCalledTimes(2);
  });
});
