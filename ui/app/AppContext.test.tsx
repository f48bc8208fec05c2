import { act, render, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, test, vi } from "vitest";
import { builtInSquads } from "./squads";
import {
  AppProvider,
  type AgentEntry,
  type AgentStatus,
  restoreCostLimit,
  restoreModel,
  restoreTab,
  useApp,
  useAppContext,
} from "./AppContext";
import { installFakeBridge, settle } from "./testing/fakeBridge";

const wrapper = ({ children }: { children: ReactNode }) => <AppProvider>{children}</AppProvider>;

async function mount(stored: Record<string, string> = {}) {
  for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
  const bridge = installFakeBridge();
  const hook = renderHook(() => useApp(), { wrapper });
  await settle(1);
  return { bridge, ...hook };
}

describe("restoring preferences", () => {
  test.each([
    ["2.5", 2.5],
    ["10", 10],
    ["0", 10],
    ["-5", 10],
    ["abc", 10],
    ["", 10],
    ["Infinity", 10],
    [null, 10],
  ])("the cost limit %j gives %d", (stored, limit) => {
    expect(restoreCostLimit(stored)).toBe(limit);
  });

  test.each([
    ["history", "history"],
    ["config", "config"],
    ["office", "office"],
    ["settings", "cockpit"],
    ["", "cockpit"],
    [null, "cockpit"],
  ])("the tab %j gives %j", (stored, tab) => {
    expect(restoreTab(stored)).toBe(tab);
  });

  test.each([
    ["Combo-modelos", "default"],
    [null, "default"],
    ["claude-opus-4", "claude-opus-4"],
  ])("the model %j gives %j", (stored, model) => {
    expect(restoreModel(stored)).toBe(model);
  });

  test("a fresh start writes every default, removes the folder key and sends the effort", async () => {
    const { bridge, result } = await mount();
    expect(result.current.costLimit).toBe(10);
    expect(result.current.costLimitEnabled).toBe(true);
    expect(result.current.squad).toBe("Caçador de Bugs");
    expect(Object.keys(result.current.squads)).toEqual(Object.keys(builtInSquads));
    expect({ ...localStorage }).toMatchObject({
      kro_cost_limit: "10",
      kro_cost_limit_enabled: "true",
      kro_model: "default",
      kro_effort: "high",
      kro_active_tab: "cockpit",
      kro_interactive_qg: "false",
      kro_notifications_enabled: "false",
      kro_sidebar_collapsed: "false",
      kro_caveman_mode: "false",
      kro_ponytail_mode: "false",
      kro_auto_graphify: "false",
      kro_active_agents: "[]",
    });
    expect(localStorage.getItem("kro_folder")).toBeNull();
    expect(bridge.argsOf("set_effort").at(-1)).toEqual({ effort: "high" });
  });

  test("stored values come back, and each change is stored and the effort sent", async () => {
    const { bridge, result } = await mount({
      kro_model: "Combo-modelos",
      kro_cost_limit_enabled: "false",
      kro_effort: "max",
      kro_interactive_qg: "true",
      kro_notifications_enabled: "TRUE",
    });
    expect(result.current.model).toBe("default");
    expect(localStorage.getItem("kro_model")).toBe("default");
    expect(result.current.costLimitEnabled).toBe(false);
    expect(result.current.selectedEffort).toBe("max");
    expect(result.current.interactiveQualityGate).toBe(true);
    expect(result.current.notificationsEnabled).toBe(false);

    act(() => {
      result.current.setSelectedEffort("low");
      result.current.setCostLimit(2.5);
      result.current.setActiveTab("history");
      result.current.setPinnedFiles(["a.ts", "b.ts", "a.ts"]);
    });
    expect(localStorage.getItem("kro_effort")).toBe("low");
    expect(localStorage.getItem("kro_cost_limit")).toBe("2.5");
    expect(localStorage.getItem("kro_active_tab")).toBe("history");
    expect(result.current.pinnedFiles).toEqual(["a.ts", "b.ts"]);
    expect(bridge.lastArgsOf("set_effort")).toEqual({ effort: "low" });
  });
});

describe("the agent list", () => {
  const agent = (id: string, status: AgentStatus, folder = "/a"): AgentEntry => ({ id, role: "r", folder, status });

  test("comes back per folder, with working agents failed, and switching folders never mixes the lists", async () => {
    const { result } = await mount({
      kro_folder: "/a",
      "kro_active_agents_/a": JSON.stringify([agent("1", "working"), agent("2", "done")]),
      "kro_active_agents_/b": JSON.stringify([agent("3", "failed", "/b")]),
    });
    expect(result.current.agents).toEqual([{ ...agent("1", "failed"), interrupted: true }, agent("2", "done")]);

    act(() => result.current.setFolder("/b"));
    expect(result.current.agents).toEqual([agent("3", "failed", "/b")]);
    expect(JSON.parse(localStorage.getItem("kro_active_agents_/b")!)).toEqual([agent("3", "failed", "/b")]);
    expect(JSON.parse(localStorage.getItem("kro_active_agents_/a")!)).toHaveLength(2);
    expect(localStorage.getItem("kro_folder")).toBe("/b");

    act(() => result.current.setFolder("/c"));
    expect(result.current.agents).toEqual([]);
    act(() => result.current.setAgents((list) => [...list, agent("4", "working", "/c")]));
    act(() => result.current.setFolder("/a"));
    expect(result.current.agents.map(({ id }) => id)).toEqual(["1", "2"]);
    expect(JSON.parse(localStorage.getItem("kro_active_agents_/c")!)).toEqual([agent("4", "working", "/c")]);

    act(() => result.current.setFolder(""));
    expect(localStorage.getItem("kro_folder")).toBeNull();
  });

  test.each([["not json"], ['{"id":"1"}'], ["null"], ["[null, 3]"]])(
    "a stored %j gives an empty list",
    async (stored) => {
      const { result } = await mount({ kro_active_agents: stored });
      expect(result.current.agents).toEqual([]);
    },
  );
});

describe("the squads", () => {
  const member = { role: "Dev", prompt: "Faça." };

  test("keep the built-ins first and load only valid custom squads", async () => {
    const stored = {
      "Meu Squad": [member, { role: "QA", prompt: "Teste.", phase: 2, dependsOn: ["Dev"] }],
      Vazio: [],
      tdd_bugfix: [member],
      "Caçador de Bugs": [member],
      "Fase zero": [{ ...member, phase: 0 }],
      "Fase fracionária": [{ ...member, phase: 1.5 }],
      "Fase em texto": [{ ...member, phase: "2" }],
      "Papel em branco": [{ ...member, role: "  " }],
      "Dependências erradas": [{ ...member, dependsOn: [1] }],
      "Não lista": member,
      constructor: [member],
    };
    const { result } = await mount({ kro_squads: JSON.stringify(stored) });
    const names = Object.keys(result.current.squads);
    expect(names.slice(0, 12)).toEqual(Object.keys(builtInSquads));
    expect(names.slice(12)).toEqual(["Meu Squad", "Vazio", "constructor"]);
    expect(result.current.squads["Caçador de Bugs"]).toBe(builtInSquads["Caçador de Bugs"]);
  });

  test.each([["[]"], ["{oops"], ['"text"']])("a stored %j gives the built-ins alone", async (stored) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { result } = await mount({ kro_squads: stored });
    expect(Object.keys(result.current.squads)).toEqual(Object.keys(builtInSquads));
  });
});

test("without local storage everything starts from its default and keeps working", async () => {
  vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
    throw new Error("denied");
  });
  vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
    throw new Error("denied");
  });
  const { result } = await mount();
  expect(result.current.costLimit).toBe(10);
  act(() => result.current.setFolder("/x"));
  expect(result.current.folder).toBe("/x");
  vi.restoreAllMocks();
});

test("asking for the state outside the provider is an error", () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  function Lost() {
    useAppContext();
    return null;
  }
  expect(() => render(<Lost />)).toThrow("useAppContext must be used within AppProvider");
});
