import { vi } from "vitest";

/** jsdom has no ResizeObserver; this one records what is observed and lets a test report a change. */
export function stubResizeObserver() {
  const observers: { callback: ResizeObserverCallback; targets: Element[] }[] = [];
  class FakeResizeObserver {
    private readonly entry: { callback: ResizeObserverCallback; targets: Element[] };
    constructor(callback: ResizeObserverCallback) {
      this.entry = { callback, targets: [] };
      observers.push(this.entry);
    }
    observe(target: Element) {
      this.entry.targets.push(target);
    }
    unobserve() {}
    disconnect() {
      this.entry.targets.length = 0;
    }
  }
  vi.stubGlobal("ResizeObserver", FakeResizeObserver);
  return {
    /** Reports a change of size to every observer that still watches something. */
    resizeAll() {
      for (const { callback, targets } of observers) {
        if (targets.length) callback([], {} as ResizeObserver);
      }
    },
  };
}
