// The window's regions (header, sidebar, tab bar, the cockpit's bar, each pane, the preview), which Ctrl+Shift+Tab
// walks through in the order of the page. Every key in a terminal goes to the program in it but this one: a terminal
// cannot pass it on distinctly (it sends Shift+Tab, or nothing), so it is the keyboard's way out of a terminal.

import { focusableIn } from "./focusTrap";

/** The attribute that makes an element a region; its value names the region. */
export const REGION = "data-region";

/** What a pane's tooltip says about the way out. */
export const REGION_KEY_HINT = "Ctrl+Shift+Tab: sair do terminal para a próxima região";

type Keys = Pick<KeyboardEvent, "key" | "code" | "ctrlKey" | "shiftKey" | "altKey" | "metaKey">;

/** Ctrl+Shift+Tab. With Shift, X may name the key ISO_Left_Tab, which the web view leaves unidentified: the key's
 * place tells it then. */
export function isNextRegionKey(keys: Keys): boolean {
  const tab = keys.key === "Tab" || keys.code === "Tab";
  return tab && keys.ctrlKey && keys.shiftKey && !keys.altKey && !keys.metaKey;
}

function isShown(element: Element): boolean {
  return typeof element.checkVisibility !== "function" || element.checkVisibility({ visibilityProperty: true });
}

/** The regions on screen that have something to focus, in the order of the page. */
function regions(): HTMLElement[] {
  return Array.from(document.querySelectorAll<HTMLElement>(`[${REGION}]`)).filter(
    (region) => isShown(region) && focusableIn(region).length > 0,
  );
}

/**
 * Moves the focus to the first control of the region after the one that holds `from` (the innermost, when regions
 * hold one another), round to the first after the last. Answers whether the focus moved.
 */
export function focusNextRegion(from: Element | null): boolean {
  const list = regions();
  if (list.length === 0) return false;
  const current = list.findLastIndex((region) => from !== null && region.contains(from));
  const next = list[(current + 1) % list.length];
  const target = focusableIn(next)[0];
  if (!target || target === from) return false;
  target.focus();
  return true;
}
