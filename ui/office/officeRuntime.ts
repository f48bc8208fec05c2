// The office's engine wired to its real art and renderer: what the office view starts on its canvas.
import { createOfficeArt } from "./art";
import { FURNITURE } from "./art/furniture";
import { createOfficeEngine, type OfficeEngine } from "./engine";
import { OfficeRenderer, loadImageElement, loadOfficeAssets } from "./renderer";
import type { VelmoraOfficeStore } from "./snapshot";
import type { WalletStorage } from "./wallets";

/** The page address's hour of day (`?hora=`), for looking at the office by night in daylight. */
export function hourFromAddress(search: string): number | null {
  const value = new URLSearchParams(search).get("hora");
  if (value === null || value.trim() === "") return null;
  const hour = Number(value);
  return Number.isFinite(hour) && hour >= 0 && hour < 24 ? hour : null;
}

function browserStorage(): WalletStorage | undefined {
  try {
    return window.localStorage;
  } catch {
    return undefined;
  }
}

export function startOfficeEngine(canvas: HTMLCanvasElement, store: VelmoraOfficeStore): OfficeEngine {
  const art = createOfficeArt();
  return createOfficeEngine(canvas, store, {
    art,
    catalogue: FURNITURE,
    storage: browserStorage(),
    createRenderer: (target, world, camera) =>
      new OfficeRenderer(target, art, world, camera, { hourOverride: hourFromAddress(window.location.search) }),
    // Names, bubbles and floaters are drawn by the overlay; until it is there, the scene goes without them.
    createOverlay: () => ({ draw() {}, resetCaches() {} }),
    loadAssets: (signal) => loadOfficeAssets((url, init) => fetch(url, init), loadImageElement, signal),
  });
}
