// @vitest-environment node
import { describe, expect, it } from "vitest";
import { WALLETS_KEY, WalletStore, type WalletStorage } from "./wallets";

class MemoryStorage implements WalletStorage {
  items = new Map<string, string>();
  writes = 0;
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.writes++;
    this.items.set(key, value);
  }
}

const DAY = 86_400_000;

describe("WalletStore", () => {
  it("opens wallets of 100 for the pilot and 30 for members", () => {
    const store = new WalletStore();
    expect(store.ensure({ id: "p", name: "Pilot", kind: "main" }, 1)).toBe(true);
    expect(store.ensure({ id: "m", name: "Membro", kind: "sub" }, 1)).toBe(true);
    expect(store.ensure({ id: "x", name: "Outro", kind: "weird" }, 1)).toBe(true);
    expect(store.ensure({ id: "p", name: "Piloto", kind: "main" }, 2)).toBe(false);
    expect([store.coins("p"), store.coins("m"), store.coins("x"), store.coins("nobody")]).toEqual([100, 30, 100, 0]);
    expect(store.wallets.get("p")!.name).toBe("Piloto");
    expect(store.wallets.get("m")!.ledger).toEqual([{ at: 1, delta: 30, icon: "🏢", text: "Chegou ao escritório" }]);
  });

  it("moves at most the payer's balance and logs both sides", () => {
    const store = new WalletStore();
    store.ensure({ id: "a", name: "Ana", kind: "sub" }, 0);
    store.ensure({ id: "b", name: "Bia", kind: "sub" }, 0);
    expect(store.transfer("a", "b", 45.7, "✊", "o jokenpô", 5)).toBe(30);
    expect([store.coins("a"), store.coins("b")]).toEqual([0, 60]);
    expect(store.wallets.get("a")!.ledger[0]).toEqual({
      at: 5,
      delta: -30,
      icon: "✊",
      text: "Perdeu o jokenpô para Bia",
    });
    expect(store.wallets.get("b")!.ledger[0].text).toBe("Ganhou o jokenpô de Ana");
    expect(store.wallets.get("b")!.earned).toBe(30);

    const lines = store.wallets.get("a")!.ledger.length;
    expect(store.transfer("a", "b", 10, "✊", "o jokenpô", 6)).toBe(0);
    expect(store.wallets.get("a")!.ledger.length).toBe(lines);
    expect(store.transfer("b", "b", 10, "✊", "x", 6)).toBe(0);
    expect(store.transfer("b", "ghost", 10, "✊", "x", 6)).toBe(0);
  });

  it("keeps the twelve newest ledger lines and counts matches", () => {
    const store = new WalletStore();
    store.ensure({ id: "a", name: "Ana" }, 0);
    store.ensure({ id: "b", name: "Bia" }, 0);
    for (let i = 1; i <= 12; i++) expect(store.credit("a", i, "🪙", `ganho ${i}`, i)).toBe(i);
    expect(store.credit("a", 0, "🪙", "nada", 13)).toBe(0);
    expect(store.credit("ghost", 5, "🪙", "nada", 13)).toBe(0);
    const ledger = store.wallets.get("a")!.ledger;
    expect(ledger).toHaveLength(12);
    expect(ledger[0].text).toBe("ganho 12");
    expect(ledger.at(-1)!.text).toBe("ganho 1");

    store.recordMatch("a", "b");
    store.recordMatch("a", "b");
    store.recordMatch("b", "a");
    expect(store.wallets.get("a")!).toMatchObject({ wins: 2, losses: 1, vs: { b: [2, 1] } });
    expect(store.wallets.get("b")!).toMatchObject({ wins: 1, losses: 2, vs: { a: [1, 2] } });
  });

  it("never forgets the characters in the office, and drops records against opponents without a wallet", () => {
    const storage = new MemoryStorage();
    const store = new WalletStore(storage, 0);
    store.ensure({ id: "pilot", name: "Piloto" }, 0);
    store.ensure({ id: "gone", name: "Foi", kind: "sub" }, 0);
    store.recordMatch("pilot", "gone");
    store.save(4 * DAY, ["pilot"]);
    const reopened = new WalletStore(storage, 4 * DAY);
    expect([...reopened.wallets.keys()]).toEqual(["pilot"]);
    expect({ ...reopened.wallets.get("pilot")!.vs }).toEqual({});
    expect(reopened.coins("pilot")).toBe(100);
  });

  it("survives a restart, forgets wallets unseen for three days and keeps at most 400", () => {
    const storage = new MemoryStorage();
    const store = new WalletStore(storage);
    store.ensure({ id: "old", name: "Velho" }, 0);
    for (let i = 0; i < 405; i++) store.ensure({ id: `w${i}`, name: `W${i}` }, DAY + i);
    store.ensure({ id: "__proto__", name: "Proto", kind: "sub" }, 2 * DAY);
    store.save(3 * DAY + 1);
    const reopened = new WalletStore(storage, 3 * DAY + 1);
    expect(reopened.wallets.size).toBe(400);
    expect(reopened.wallets.has("old")).toBe(false);
    expect(reopened.wallets.has("w0")).toBe(false);
    expect(reopened.coins("__proto__")).toBe(30);
    expect(reopened.coins("w404")).toBe(100);

    const writes = storage.writes;
    reopened.save(3 * DAY + 2);
    expect(storage.writes).toBe(writes);
  });

  it("checks a stored wallet field by field and skips entries without finite coins", () => {
    const storage = new MemoryStorage();
    const line = (i: number) => ({ at: i, delta: i, icon: "🪙", text: `linha ${i}` });
    storage.setItem(
      WALLETS_KEY,
      '{"v":1,"wallets":{"good":' +
        JSON.stringify({
          coins: 12.9,
          wins: 2.5,
          losses: -1,
          vs: { a: [1, 2], b: [1, -3], c: [1], d: "x" },
          ledger: [{}, { at: 1, delta: 0.5, text: "meio" }, ...Array.from({ length: 20 }, (_, i) => line(i))],
          paid: ["x", 3],
          seenAt: 9e15,
        }) +
        ',"bad":{"coins":"many"},"huge":{"coins":1e400},"worse":null}}',
    );
    const store = new WalletStore(storage, 1000);
    expect([...store.wallets.keys()]).toEqual(["good"]);
    const good = store.wallets.get("good")!;
    expect(good).toMatchObject({ name: "good", coins: 12, earned: 12, wins: 0, losses: 0, paid: ["x"], seenAt: 1000 });
    expect({ ...good.vs }).toEqual({ a: [1, 2] });
    expect(Object.getPrototypeOf(good.vs)).toBeNull();
    expect(good.ledger.map((l) => l.text)).toEqual(Array.from({ length: 12 }, (_, i) => `linha ${i}`));

    storage.setItem(WALLETS_KEY, "{not json");
    expect(new WalletStore(storage).wallets.size).toBe(0);
    const throwing = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("denied");
      },
    };
    const memoryOnly = new WalletStore(throwing);
    memoryOnly.ensure({ id: "a", name: "Ana" }, 0);
    expect(() => memoryOnly.save(1)).not.toThrow();
    expect(memoryOnly.coins("a")).toBe(100);
  });
});
