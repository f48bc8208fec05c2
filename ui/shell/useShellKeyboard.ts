// The window's keyboard map: Ctrl+Shift+Tab moves between regions, the shortcuts open panels and tabs, and a
// terminal keeps every other key for its program.

import { useCallback, useEffect } from "react";
import type { TabId } from "../app/AppContext";
import { focusNextRegion, isNextRegionKey } from "../app/regions";
import type { GlobalDialogState } from "./GlobalDialogs";
import { isInTerminal, shortcutFor, type ShortcutAction } from "./keyboard";

type Toggle = (update: (value: boolean) => boolean) => void;

export function useShellKeyboard({
  dialogs,
  setIsSidebarCollapsed,
  setActiveTab,
}: {
  dialogs: GlobalDialogState;
  setIsSidebarCollapsed: Toggle;
  setActiveTab: (tab: TabId) => void;
}) {
  const { closePanels, setMcpOpen } = dialogs;
  const setGrepOpen = dialogs.grep.setOpen;
  const setSearchOpen = dialogs.search.setOpen;
  const perform = useCallback(
    (action: ShortcutAction) => {
      switch (action.kind) {
        case "focus-redazir-input":
          document.querySelector<HTMLElement>('[placeholder="Fale com o Redazir..."]')?.focus();
          break;
        case "toggle-grep":
          setGrepOpen((open) => !open);
          break;
        case "toggle-search":
          setSearchOpen((open) => !open);
          break;
        case "toggle-sidebar":
          setIsSidebarCollapsed((collapsed) => !collapsed);
          break;
        case "toggle-mcp":
          setMcpOpen((open) => !open);
          break;
        case "show-tab":
          setActiveTab(action.tab);
          break;
        case "close-panels":
          closePanels();
          break;
      }
    },
    [setGrepOpen, setSearchOpen, setIsSidebarCollapsed, setMcpOpen, setActiveTab, closePanels],
  );

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      // The one key that a terminal leaves to the window; a dialog keeps the focus inside itself.
      if (isNextRegionKey(event)) {
        if (document.querySelector('[aria-modal="true"]')) return;
        event.preventDefault();
        focusNextRegion(document.activeElement);
        return;
      }
      if (isInTerminal(event.target)) return; // the terminal's own keys
      const shortcut = shortcutFor(event);
      if (!shortcut) return;
      if (shortcut.preventDefault) event.preventDefault();
      perform(shortcut.action);
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [perform]);
}
