// The office's engine wired to its real art and renderer: what the office view starts on its canvas.
import { createOfficeArt } from "../art";
import { FURNITURE } from "../art/furniture";
import { DisplayList } from "../scene/displayList";
import { createOfficeEngine, type OfficeEngine } from "./engine";
import { readHourOverride } from "../scene/lighting";
import { type OverlayContext, createOfficeOverlay } from "../scene/overlay";
import { OfficeRenderer, type RenderContext, loadImageElement, loadOfficeAssets } from "../scene/renderer";
import type { VelmoraOfficeStore } from "./snapshot";
import type { WalletStorage } from "../sim/wallets";

function browserStorage(): WalletStorage | undefined {
  try {
    return window.localStorage;
  } catch {
    return undefined;
  }
}

export function startOfficeEngine(canvas: HTMLCanvasElement, store: VelmoraOfficeStore): OfficeEngine {
  const art = createOfficeArt();
  // The renderer and the overlay draw each frame into a display list, which paints on the canvas only what changed.
  const frame = new DisplayList(canvas);
  const surface = {
    get width() {
      return canvas.width;
    },
    get height() {
      return canvas.height;
    },
    getContext: (): RenderContext & OverlayContext => frame,
  };
  return createOfficeEngine(canvas, store, {
    art,
    catalogue: FURNITURE,
    storage: browserStorage(),
    createRenderer: (_target, world, camera) =>
      new OfficeRenderer(surface, art, world, camera, { hourOverride: readHourOverride(window.location.search) }),
    createOverlay: (_target, renderer, world, camera) =>
      createOfficeOverlay(surface, renderer as OfficeRenderer, world, camera),
    present: () => frame.present(),
    invalidate: () => frame.invalidate(),
    loadAssets: (signal) => loadOfficeAssets((url, init) => fetch(url, init), loadImageElement, signal),
  });
}
