import { describe, expect, it } from "vitest";
import { isInTerminal, shortcutFor } from "./keyboard";

const press = (key: string, modifiers: string = "") => ({
  key,
  ctrlKey: modifiers.includes("ctrl"),
  metaKey: modifiers.includes("cmd"),
  shiftKey: modifiers.includes("shift"),
  altKey: modifiers.includes("alt"),
});

describe("the keyboard map", () => {
  it.each([
    [press("K", "ctrl shift"), { kind: "focus-redazir-input" }, false],
    [press("F", "ctrl shift"), { kind: "toggle-grep" }, true],
    [press("f", "cmd shift"), { kind: "toggle-grep" }, true],
    [press("b", "ctrl"), { kind: "toggle-sidebar" }, true],
    [press("b", "cmd"), { kind: "toggle-sidebar" }, true],
    [press("p", "ctrl"), { kind: "toggle-search" }, true],
    [press("P", "ctrl shift"), { kind: "toggle-search" }, true],
    [press("p", "ctrl alt"), { kind: "toggle-search" }, true],
    [press("m", "ctrl"), { kind: "show-tab", tab: "redazir" }, true],
    [press("0", "ctrl"), { kind: "show-tab", tab: "cockpit" }, true],
    [press("1", "cmd"), { kind: "show-tab", tab: "cockpit" }, true],
    [press("2", "ctrl"), { kind: "show-tab", tab: "graph" }, true],
    [press("3", "ctrl"), { kind: "show-tab", tab: "history" }, true],
    [press("4", "ctrl"), { kind: "show-tab", tab: "editor" }, true],
    [press("5", "ctrl"), { kind: "show-tab", tab: "preview" }, true],
    [press("6", "ctrl"), { kind: "show-tab", tab: "office" }, true],
    [press("7", "ctrl"), { kind: "show-tab", tab: "config" }, true],
    [press("9", "ctrl"), { kind: "show-tab", tab: "config" }, true],
    [press("8", "ctrl"), { kind: "toggle-mcp" }, true],
    [press("Escape"), { kind: "close-panels" }, false],
  ])("%j → %j", (keys, action, preventDefault) => {
    expect(shortcutFor(keys)).toEqual({ action, preventDefault });
  });

  it.each([
    ["Cmd + Shift + K", press("k", "cmd shift")],
    ["Ctrl + Shift + B", press("B", "ctrl shift")],
    ["Ctrl + Alt + M", press("m", "ctrl alt")],
    ["Ctrl + Shift + 2", press("2", "ctrl shift")],
    ["Ctrl + Alt + 8", press("8", "ctrl alt")],
    ["a plain key", press("p")],
    ["Ctrl + another key", press("x", "ctrl")],
  ])("%s does nothing", (_, keys) => {
    expect(shortcutFor(keys)).toBeNull();
  });

  it("knows a key press inside a terminal", () => {
    document.body.innerHTML = `<div class="xterm"><textarea id="in"></textarea></div><input id="out">`;
    expect(isInTerminal(document.getElementById("in"))).toBe(true);
    expect(isInTerminal(document.getElementById("out"))).toBe(false);
    expect(isInTerminal(null)).toBe(false);
  });
});
