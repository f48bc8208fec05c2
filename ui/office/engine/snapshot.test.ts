// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { hash32 } from "../art/core";
import {
  NAME_POOL,
  VelmoraOfficeStore,
  buildOfficeSnapshot,
  characterOfRow,
  officeAgentRows,
  pickCharacterName,
  stripTerminalSequences,
  type SnapshotInput,
} from "./snapshot";

const NOW = 1_800_000_000_000;
const input = (change: Partial<SnapshotInput> = {}): SnapshotInput => ({
  agents: [],
  squad: null,
  squads: {},
  isDeploying: false,
  folder: null,
  ...change,
});
const squads = { dev_team: [{ role: "Dev", prompt: "Code it" }, { role: "QA", prompt: "Test it" }, { role: "Dev" }] };

describe("buildOfficeSnapshot", () => {
  it("shows the pilot alone in /workspace named VELMORA without a folder or squad", () => {
    const snapshot = buildOfficeSnapshot(input(), NOW);
    expect(snapshot.rooms).toEqual([{ id: "/workspace", name: "VELMORA", slot: 0, seed: hash32("velmora") }]);
    expect(snapshot.agents.map((a) => [a.id, a.kind, a.name, a.status])).toEqual([["pilot", "main", "Piloto", "idle"]]);
    expect(snapshot.accounts).toEqual([{ id: ".claude-velmora", name: "Velmora", short: "V", color: "#38bdf8" }]);
    expect(snapshot.serverTime).toBe(NOW);
  });

  it("makes one record per squad member, matching agents by role", () => {
    const agents = [
      { id: "t1", role: "Dev", status: "failed" },
      { id: "t2", role: "QA", status: "done" },
    ];
    const snapshot = buildOfficeSnapshot(
      input({ agents, squad: "dev_team", squads, isDeploying: true, folder: "/p" }),
      NOW,
    );
    const [room] = snapshot.rooms;
    expect([room.id, room.name, room.seed]).toEqual(["/p", "DEV TEAM", hash32("dev_team")]);
    expect(room.effect).toEqual({
      kind: "alarm",
      text: "Falha detectada no squad!",
      at: NOW - 1000,
      until: NOW + 30_000,
    });
    expect(snapshot.agents.map((a) => [a.id, a.status, a.seed, a.stats.tokensIn])).toEqual([
      ["pilot", "working", hash32("velmora_pilot"), 10_000],
      ["t1", "idle", hash32("Dev0"), 2500],
      ["t2", "done", hash32("QA1"), 2500],
      ["t1", "idle", hash32("Dev2"), 2500],
    ]);
    expect(new Set(snapshot.agents.slice(1).map((a) => a.name)).size).toBe(3);
  });

  it("throws the party only when every agent is done, and uses standby ids without agents", () => {
    const done = buildOfficeSnapshot(input({ agents: [{ id: "a", role: "Dev", status: "done" }] }), NOW);
    expect(done.rooms[0].effect?.kind).toBe("party");
    const standby = buildOfficeSnapshot(input({ squad: "dev_team", squads }), NOW);
    expect(standby.rooms[0].effect).toBeUndefined();
    expect(standby.agents[1]).toMatchObject({
      id: "standby_0_Dev",
      status: "idle",
      stats: { tokensIn: 0, tokensOut: 0 },
    });
  });

  it("does not take a squad named like an object's built-in for a real one", () => {
    expect(buildOfficeSnapshot(input({ squad: "constructor", squads: {} }), NOW).agents).toHaveLength(1);
  });
});

describe("pickCharacterName", () => {
  it("walks the pool from the seed's entry and numbers names once all 120 are taken", () => {
    expect(NAME_POOL.slice(0, 4)).toEqual([
      { name: "Ana", look: "f" },
      { name: "Arthur", look: "m" },
      { name: "Beatriz", look: "f" },
      { name: "Bruno", look: "m" },
    ]);
    const start = NAME_POOL[hash32("x") % 120];
    expect(pickCharacterName("x", new Set())).toEqual(start);
    expect(pickCharacterName("x", new Set([start.name]))).toEqual(NAME_POOL[(hash32("x") + 1) % 120]);
    const all = new Set(NAME_POOL.map((entry) => entry.name));
    expect(pickCharacterName("x", all)).toEqual({ name: `${start.name} 2`, look: start.look });
    expect(pickCharacterName("x", new Set([...all, `${start.name} 2`]))).toEqual({
      name: `${start.name} 3`,
      look: start.look,
    });
  });
});

describe("the view's list", () => {
  it("has a row per member, waiting while deploying, and finds the character of a row", () => {
    const agents = [{ id: "t9", role: "QA", status: "working" }];
    const rows = officeAgentRows({ agents, squad: "dev_team", squads, isDeploying: true });
    expect(rows).toEqual([
      { id: "standby_0_Dev", role: "Dev", status: "waiting" },
      { id: "t9", role: "QA", status: "working", activeId: "t9" },
      { id: "standby_2_Dev", role: "Dev", status: "waiting" },
    ]);
    const snapshot = buildOfficeSnapshot(input({ agents, squad: "dev_team", squads }), NOW);
    expect(characterOfRow(rows[1], snapshot)).toBe("t9");
    expect(characterOfRow({ id: "zzz", role: "nobody", status: "idle" }, snapshot)).toBe("zzz");
  });

  it("cleans terminal sequences from a log", () => {
    expect(stripTerminalSequences("\x1b[1;32mok\x1b[0m\r\n\x1b]0;title\x07done\x1b]8;;http://x\x1b\\link\x1b")).toBe(
      "ok\ndonelink",
    );
  });
});

describe("VelmoraOfficeStore", () => {
  it("tells listeners in order, survives a throwing one, and ignores other events", () => {
    const store = new VelmoraOfficeStore();
    const seen: string[] = [];
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    store.on("snapshot", () => seen.push("first"));
    store.on("snapshot", () => {
      throw new Error("boom");
    });
    const off = store.on("snapshot", () => seen.push("third"));
    store.on("other", () => seen.push("never"));
    const snapshot = buildOfficeSnapshot(input(), NOW);
    store.setSnapshot(snapshot);
    off();
    store.setSnapshot(snapshot);
    expect(seen).toEqual(["first", "third", "first"]);
    expect(store.snapshot).toBe(snapshot);
    expect(error).toHaveBeenCalledWith("[VelmoraOfficeStore] Erro em listener:", expect.any(Error));
    error.mockRestore();
  });
});
