// The office's engine wired to its real art and renderer: what the office view starts on its canvas.
import { createOfficeArt } from "./art";
import { FURNITURE } from "./art/furniture";
import { createOfficeEngine, type OfficeEngine } from "./engine";
import { readHourOverride } from "./lighting";
import { createOfficeOverlay } from "./overlay";
import { OfficeRenderer, loadImageElement, loadOfficeAssets } from "./renderer";
import type { VelmoraOfficeStore } from "./snapshot";
import type { WalletStorage } from "./wallets";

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
      new OfficeRenderer(target, art, world, camera, { hourOverride: readHourOverride(window.location.search) }),
    createOverlay: (target, renderer, world, camera) =>
      createOfficeOverlay(target, renderer as OfficeRenderer, world, camera),
    loadAssets: (signal) => loadOfficeAssets((url, init) => fetch(url, init), loadImageElement, signal),
  });
}
