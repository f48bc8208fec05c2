import { afterEach, describe, expect, it, vi } from "vitest";
import { extendBriefing, routeDrop } from "./dropRouting";

function page() {
  document.body.innerHTML = `
    <div id="cockpit">
      <input id="briefing" placeholder="Briefing rápido para o squad...">
      <div data-agent-id="piloto"><div id="pilot-screen"></div></div>
      <div data-agent-id="sessao-extra"><div id="extra-screen"></div></div>
      <div id="task-pane"></div>
    </div>
    <div id="chat"></div>`;
  return document.getElementById("cockpit")!;
}

/** The element the page finds at a position in its own pixels. */
function elementAt(id: string, ratio = 1) {
  vi.stubGlobal("devicePixelRatio", ratio);
  document.elementFromPoint = vi.fn(() => document.getElementById(id));
}

const drop = (...paths: string[]) => ({ type: "drop" as const, paths, position: { x: 300, y: 120 } });

describe("routing a drop in the cockpit", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ["the briefing field", "briefing", "pilot-1", { to: "briefing", text: "'/a b' /c" }],
    ["the pilot", "pilot-screen", "pilot-1", { to: "terminal", id: "pilot-1", text: "'/a b' /c " }],
    ["an extra pane", "extra-screen", "pilot-1", { to: "terminal", id: "sessao-extra", text: "'/a b' /c " }],
    [
      "a task pane, which goes to the pilot",
      "task-pane",
      "pilot-1",
      { to: "terminal", id: "pilot-1", text: "'/a b' /c " },
    ],
    ["the pilot before its session", "pilot-screen", "", { to: "briefing", text: "'/a b' /c" }],
    ["outside this cockpit", "chat", "pilot-1", null],
  ])("on %s", (_, target, pilotId, route) => {
    const cockpit = page();
    elementAt(target);
    expect(routeDrop(drop("/a b", "/c"), cockpit, pilotId)).toEqual(route);
  });

  it("finds the element at the position in the page's pixels", () => {
    const cockpit = page();
    elementAt("pilot-screen", 2);
    routeDrop(drop("/a"), cockpit, "p");
    expect(document.elementFromPoint).toHaveBeenCalledWith(150, 60);
  });

  it("refuses a drop that holds a path with a control character, and ignores one without paths", () => {
    const cockpit = page();
    elementAt("pilot-screen");
    expect(routeDrop(drop("/ok", "/tmp/x\rrm -rf ~\r"), cockpit, "p")).toEqual({ to: "refused" });
    expect(routeDrop(drop(""), cockpit, "p")).toBeNull();
  });

  it("extends the briefing", () => {
    expect(extendBriefing("", "/a")).toBe("/a");
    expect(extendBriefing("Revise", "/a")).toBe("Revise /a");
  });
});
