// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { Gathering } from "./social";
import { WorldHarness } from "../testing/world";

const idle = (n: number) =>
  Array.from({ length: n }, (_, i) => ({ id: `agent-${i}`, role: `Papel ${i}`, status: "idle" }));

/** Twenty minutes of a lively office, watching every gathering as it goes. */
function lively() {
  const h = new WorldHarness();
  const agents = idle(10);
  h.snapshot(agents);
  const finals = new Map<Gathering, Gathering["score"]>();
  const seen = new Set<Gathering>();
  let screens = 0;
  let overlap = false;
  const coins = () => [...h.world.social.wallets.wallets.values()].reduce((sum, w) => sum + w.coins, 0);
  const start = coins();
  // Every match settled, as the wallets show it: who was counted the winner and the loser, what each gained, and
  // the icon the winner wore at that moment (the trophy, or the coin of a won bet).
  const settled: Array<{ winner: string; loser: string; gained: number; lost: number; icon: string | null }> = [];
  const records = () =>
    new Map(
      [...h.world.social.wallets.wallets].map(([id, w]) => [id, { coins: w.coins, wins: w.wins, losses: w.losses }]),
    );
  let before = records();
  for (let minute = 0; minute < 20; minute++) {
    h.snapshot(agents);
    // Everyone who is free sits back at its desk, where gatherings are planned.
    for (const char of h.world.chars.values()) {
      if (char.gathering !== null || char.mode !== "idle" || !char.homeSpot) continue;
      h.world.clearPlan(char);
      h.world.releaseTemp(char);
      char.occupy(h.world.spots.get(char.homeSpot)!);
      char.nextOutingAt = h.now + 1_000_000;
    }
    for (const char of h.world.chars.values()) h.world.social.tryInitiate(char, h.now);
    h.run(60_000, () => {
      const after = records();
      const winners = [...after].filter(([id, w]) => w.wins > (before.get(id)?.wins ?? 0));
      const losers = [...after].filter(([id, w]) => w.losses > (before.get(id)?.losses ?? 0));
      if (winners.length || losers.length) {
        expect([winners.length, losers.length]).toEqual([1, 1]);
        const [[winner, w], [loser, l]] = [winners[0], losers[0]];
        expect([w.wins - before.get(winner)!.wins, l.losses - before.get(loser)!.losses]).toEqual([1, 1]);
        const gained = w.coins - (before.get(winner)?.coins ?? 0);
        const lost = (before.get(loser)?.coins ?? 0) - l.coins;
        settled.push({ winner, loser, gained, lost, icon: h.char(winner)?.icon ?? null });
      }
      before = after;
      const gatherings = [...h.world.social.gatherings];
      for (const g of gatherings) {
        seen.add(g);
        if (g.phase === "final" && !finals.has(g)) finals.set(g, [...g.score]);
      }
      const screensNow = gatherings.filter((g) => (g.kind === "tv" || g.kind === "videogame") && g.phase !== "ended");
      screens = Math.max(screens, screensNow.length);
      if (screensNow.length > 1) overlap = true;
      for (const g of gatherings) {
        if (g.phase === "ended") continue;
        const held = g.members.filter((m) => !m.left && m.spot).map((m) => m.spot);
        if (new Set(held).size !== held.length) overlap = true;
      }
    });
  }
  return { h, finals, seen, overlap, screens, start, end: coins(), settled };
}

describe("SocialDirector", () => {
  const run = lively();

  it("starts gatherings of several kinds among idle characters", () => {
    const kinds = new Set([...run.seen].map((g) => g.kind));
    expect(kinds.size).toBeGreaterThanOrEqual(3);
  });

  it("never runs two screen gatherings at once, nor seats two members on one spot", () => {
    expect(run.overlap).toBe(false);
    expect(run.screens).toBeLessThanOrEqual(1);
  });

  it.each([
    ["pingpong", 5],
    ["videogame", 2],
    ["arcade", 1],
  ])("ends %s matches at %i", (kind, length) => {
    // A match that a player left is won by walkover, at any score.
    const played = [...run.finals].filter(([g]) => g.kind === kind && !g.members.some((m) => m.left));
    expect(played.length).toBeGreaterThan(0);
    for (const [, score] of played) expect([...score].sort((a, b) => b - a)).toEqual([length, expect.any(Number)]);
    for (const [, score] of played) expect(Math.min(...score)).toBeLessThan(length);
  });

  it("settles a match: the winner gains the bet, the loser pays it, and both records count it", () => {
    const bets = run.settled.filter((s) => s.gained > 0);
    expect(run.settled.length).toBeGreaterThan(bets.length);
    expect(bets.length).toBeGreaterThan(0);
    for (const s of run.settled) {
      expect(s.icon === "trophy" || s.icon === "coin", `the winner of ${s.winner} × ${s.loser} wears ${s.icon}`).toBe(
        true,
      );
      expect(s.gained).toBe(s.lost);
      expect(s.gained).toBeGreaterThanOrEqual(0);
    }
  });

  it("only moves coins between players: the total never grows but by deliveries", () => {
    expect(run.end).toBeLessThanOrEqual(run.start);
    for (const wallet of run.h.world.social.wallets.wallets.values()) expect(wallet.coins).toBeGreaterThanOrEqual(0);
  });

  it("releases every gathering's spots once it has ended", () => {
    run.h.world.social.housekeeping(run.h.now);
    const live = new Set([...run.h.world.social.gatherings].map((g) => `g:${g.id}`));
    for (const owner of run.h.world.spots.owners.values()) {
      if (owner.startsWith("g:")) expect(live.has(owner)).toBe(true);
    }
  });
});
