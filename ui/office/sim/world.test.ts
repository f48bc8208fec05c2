// @vitest-environment node
import { describe, expect, it } from "vitest";
import { buildOfficeSnapshot } from "../engine/snapshot";
import { WorldHarness } from "../testing/world";

const members = (n: number, status = "working") =>
  Array.from({ length: n }, (_, i) => ({ id: `task-${i}`, role: `Role ${i}`, status }));

describe("the first snapshot", () => {
  it("shows everyone already placed and the room lit", () => {
    const h = new WorldHarness();
    h.snapshot(members(3), { isDeploying: true });
    const room = h.world.rooms.get("/p")!;
    expect([room.phase, room.lightOn, room.light(h.now)]).toEqual(["ready", true, 1]);
    expect(h.world.chars.size).toBe(4);
    h.run(500);
    for (const id of ["task-0", "task-1", "task-2"]) {
      const char = h.char(id)!;
      expect(char.atSpot).toBe(char.homeSpot);
      expect(char.pose).toBe("type");
      expect(char.alpha).toBe(1);
    }
  });

  it("never shows a member that is already done", () => {
    const h = new WorldHarness();
    h.snapshot([
      { id: "t", role: "Dev", status: "done" },
      { id: "u", role: "QA", status: "working" },
    ]);
    expect(h.char("t")).toBeUndefined();
    expect(h.char("u")).toBeDefined();
  });
});

describe("arrivals and departures", () => {
  it("brings later agents out of the elevators to their desks", () => {
    const h = new WorldHarness();
    h.snapshot([]);
    h.run(100);
    h.snapshot(members(3));
    for (const i of [0, 1, 2]) {
      const char = h.char(`task-${i}`)!;
      expect([char.queue[0]?.kind, char.alpha, char.inside]).toEqual(["elevOut", 0, true]);
      expect(char.hiddenUntil).toBeGreaterThanOrEqual(h.now);
    }
    // Arriving, they walk: the room is two columns from the reception.
    h.run(45_000);
    for (const i of [0, 1, 2]) {
      const char = h.char(`task-${i}`)!;
      expect(char.alpha).toBe(1);
      expect(char.atSpot).toBe(char.homeSpot);
    }
  });

  it("lets an agent that vanished leave after 3000 ms, through an elevator", () => {
    const h = new WorldHarness();
    h.snapshot(members(1));
    h.run(1000);
    h.snapshot([]);
    h.run(2900);
    expect(h.char("task-0")!.leaving).toBe(false);
    h.run(400);
    expect(h.char("task-0")!.leaving).toBe(true);
    h.run(30_000);
    expect(h.char("task-0")).toBeUndefined();
  });

  it("hands a finished member's result to the pilot, credits it and lets it leave", () => {
    const h = new WorldHarness();
    h.snapshot([{ id: "t1", role: "Dev", status: "working" }], { isDeploying: true });
    h.run(1000);
    h.snapshot([{ id: "t1", role: "Dev", status: "done" }], { isDeploying: true });
    let bubble: string | null = null;
    h.run(40_000, () => {
      const text = h.char("t1")?.bubbleText;
      if (text) bubble = text;
    });
    expect(bubble).toBe("Entregando: Dev");
    expect(h.world.social.wallets.coins("t1")).toBe(45);
    expect(h.char("t1")).toBeUndefined();
  });
});

describe("desks and lights", () => {
  it("gives desks first, then other spots, and an overflow tile with a laptop when the room is full", () => {
    const h = new WorldHarness();
    h.snapshot(members(20));
    h.run(3000);
    const chars = members(20).map((m) => h.char(m.id)!);
    const kinds = chars.map((c) => (c.homeSpot ? h.world.spots.get(c.homeSpot)!.kind : "none"));
    expect(kinds.slice(0, 6)).toEqual(Array(6).fill("desk"));
    expect(kinds.slice(6).every((kind) => kind !== "desk")).toBe(true);
    const standing = chars.filter((c) => !c.homeSpot);
    expect(standing.length).toBeGreaterThan(0);
    for (const char of standing) expect([char.pose, char.held]).toEqual(["read", "laptop"]);

    const leaver = chars[0];
    h.snapshot(members(20).filter((m) => m.id !== leaver.id));
    h.run(30_000);
    const desk = h.world.spots.get(leaver.homeSpot ?? "") ?? null;
    expect(desk).toBeNull();
    expect(
      chars.filter((c) => c !== leaver && c.homeSpot && h.world.spots.get(c.homeSpot)!.kind === "desk"),
    ).toHaveLength(6);
  });

  it("builds a later room unlit, and lets its first worker switch the light on", () => {
    const h = new WorldHarness();
    h.snapshot([]);
    h.snapshot(members(2), { folder: "/q" });
    const room = h.world.rooms.get("/q")!;
    expect([room.phase, room.lightOn]).toEqual(["building", false]);
    h.run(2700);
    expect(room.phase).toBe("ready");
    const claims = new Set<string>();
    h.run(30_000, () => room.switchClaim && claims.add(room.switchClaim));
    expect(room.lightOn).toBe(true);
    expect(claims.size).toBe(1);
  });

  it("moves a new project's room into the freed slot while the old one is dismantled", () => {
    const h = new WorldHarness();
    h.snapshot(members(1), { folder: "/a" });
    h.run(1000);
    h.snapshot(members(1), { folder: "/b" });
    const b = h.world.rooms.get("/b")!;
    expect(b.slot).toBe(1);
    const a = h.world.rooms.get("/a")!;
    expect(a.listed).toBe(false);
    let sawDismantling = false;
    h.run(60_000, () => (sawDismantling ||= h.world.rooms.get("/a")?.phase === "dismantling"));
    expect(sawDismantling).toBe(true);
    expect(h.world.rooms.has("/a")).toBe(false);
    expect(b.slot).toBe(0);
    expect(h.char("task-0")!.roomId).toBe("/b");
  });
});

describe("catching up", () => {
  it("settles everyone in place without replaying the walks", () => {
    const h = new WorldHarness();
    h.snapshot([]);
    h.snapshot(members(3), { folder: "/q" });
    h.now += 60_000;
    h.world.fastForward(h.now);
    const room = h.world.rooms.get("/q")!;
    expect(room.phase).toBe("ready");
    for (const i of [0, 1, 2]) {
      const char = h.char(`task-${i}`)!;
      expect([char.alpha, char.inside, char.arriving]).toEqual([1, false, false]);
      expect(char.atSpot).toBe(char.homeSpot);
    }
    expect(room.lightOn).toBe(true);
  });
});

it("keeps idle characters busy without errors for a long while", () => {
  const h = new WorldHarness();
  h.snapshot(members(8, "done").map((m, i) => ({ ...m, status: i % 2 ? "idle" : "failed" })));
  h.run(5 * 60_000);
  const chars = [...h.world.chars.values()];
  expect(chars.length).toBeGreaterThan(0);
  for (const char of chars) {
    expect(Number.isFinite(char.x) && Number.isFinite(char.y)).toBe(true);
    expect(h.world.building.grid.inside(char.tx, char.ty)).toBe(true);
  }
});

describe("housekeeping", () => {
  it("lets a sleepy character standing about sit down and sleep", () => {
    const h = new WorldHarness();
    h.snapshot([{ id: "t1", role: "Dev", status: "idle" }]);
    h.run(500);
    const char = h.char("t1")!;
    h.world.clearPlan(char);
    h.world.releaseTemp(char);
    char.atSpot = null;
    char.seated = false;
    char.placeAtTile(6, 9);
    char.info = { ...char.info, statusSince: h.now - 700_000 };
    h.run(40_000);
    expect(char.seated).toBe(true);
    expect(char.pose).toBe("sleep");
  });

  it("does not rebuild the building every second while a shrink waits for someone to step out", () => {
    const h = new WorldHarness();
    const room = (id: string, slot: number) => ({ id, name: id, slot, seed: slot + 1 });
    const pilot = buildOfficeSnapshot(
      { agents: [], squad: null, squads: {}, isDeploying: false, folder: "/a" },
      h.now,
    ).agents;
    const apply = (rooms: ReturnType<typeof room>[]) =>
      h.world.applySnapshot({ serverTime: h.now, rooms, agents: pilot, accounts: [] }, h.now);
    apply([room("/a", 0), room("/b", 1), room("/c", 2)]);
    expect(h.world.building.cols).toBe(4);
    // Someone stands in the column that goes with the third room (frames of no length: nobody walks).
    const blocker = h.char("pilot")!;
    blocker.x = 3 * 256 + 40;
    const tick = (ms: number) => {
      const end = h.now + ms;
      while (h.now < end) {
        h.now += 100;
        h.world.update(0, h.now);
      }
    };
    apply([room("/a", 0), room("/b", 1)]);
    tick(20_000);
    expect(h.world.rooms.has("/c")).toBe(false);
    expect(h.world.shrinkPending).toBe(true);
    const version = h.world.layoutVersion;
    tick(5000);
    expect([h.world.layoutVersion, h.world.building.cols]).toEqual([version, 4]);
    blocker.x = 100;
    tick(2000);
    expect(h.world.shrinkPending).toBe(false);
    expect(h.world.building.cols).toBe(3);
    expect(h.world.layoutVersion).toBe(version + 1);
  });

  it("lets each character cheer once per party", () => {
    const h = new WorldHarness();
    const done = members(3, "done").map((m) => ({ ...m, status: "done" }));
    h.snapshot(members(3));
    h.run(2000);
    h.snapshot(done);
    const cheers = new Map<string, number>();
    let previous = new Map<string, string>();
    h.run(6000, () => {
      const now = new Map<string, string>();
      for (const char of h.world.chars.values()) {
        now.set(char.id, char.pose);
        if (char.pose === "cheer" && previous.get(char.id) !== "cheer")
          cheers.set(char.id, (cheers.get(char.id) ?? 0) + 1);
      }
      previous = now;
    });
    for (const count of cheers.values()) expect(count).toBe(1);
  });
});
