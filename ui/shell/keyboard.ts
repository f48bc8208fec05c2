// The window's keyboard shortcuts. "Ctrl" is Ctrl or Cmd unless said otherwise.

import type { TabId } from "../app/AppContext";

export type ShortcutAction =
  | { kind: "focus-redazir-input" }
  | { kind: "toggle-grep" }
  | { kind: "toggle-sidebar" }
  | { kind: "toggle-search" }
  | { kind: "toggle-mcp" }
  | { kind: "show-tab"; tab: TabId }
  | { kind: "close-panels" };

export interface Shortcut {
  action: ShortcutAction;
  /** Whether the browser's own action of the keys is prevented. */
  preventDefault: boolean;
}

type Keys = Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "shiftKey" | "altKey">;

const DIGIT_TABS: Record<string, TabId> = {
  "0": "cockpit",
  "1": "cockpit",
  "2": "graph",
  "3": "history",
  "4": "editor",
  "5": "preview",
  "6": "office",
  "7": "config",
  "9": "config",
};

/** What a key press does, or null. Key presses in a terminal are the terminal's: the caller skips those. */
export function shortcutFor(keys: Keys): Shortcut | null {
  const key = keys.key.toLowerCase();
  const ctrl = keys.ctrlKey || keys.metaKey;
  const plain = !keys.shiftKey && !keys.altKey;
  const handled = (action: ShortcutAction, preventDefault = true) => ({ action, preventDefault });

  if (keys.key === "Escape") return handled({ kind: "close-panels" }, false);
  if (!ctrl) return null;
  if (keys.ctrlKey && keys.shiftKey && key === "k") return handled({ kind: "focus-redazir-input" }, false);
  if (keys.shiftKey && key === "f") return handled({ kind: "toggle-grep" });
  if (key === "p") return handled({ kind: "toggle-search" });
  if (!plain) return null;
  if (key === "b") return handled({ kind: "toggle-sidebar" });
  if (key === "m") return handled({ kind: "show-tab", tab: "redazir" });
  if (key === "8") return handled({ kind: "toggle-mcp" });
  if (key in DIGIT_TABS) return handled({ kind: "show-tab", tab: DIGIT_TABS[key] });
  return null;
}

/** Whether the key press happened inside a terminal emulator. */
export function isInTerminal(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest(".xterm") !== null;
}
