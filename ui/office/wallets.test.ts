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

  it("survives a restart, forgets wallets unseen for three days and keeps at most 400", () => {
    const storage = new MemoryStorage();
    const store = new WalletStore(storage);
    store.ensure({ id: "old", name: "Velho" }, 0);
    for (let i = 0; i < 405; i++) store.ensure({ id: `w${i}`, name: `W${i}` }, DAY + i);
    store.ensure({ id: "__proto__", name: "Proto", kind: "sub" }, 2 * DAY);
    store.save(3 * DAY + 1);
    const reopened = new WalletStore(storage);
    expect(reopened.wallets.size).toBe(400);
    expect(reopened.wallets.has("old")).toBe(false);
    expect(reopened.wallets.has("w0")).toBe(false);
    expect(reopened.coins("__proto__")).toBe(30);
    expect(reopened.coins("w404")).toBe(100);

    const writes = storage.writes;
    reopened.save(3 * DAY + 2);
    expect(storage.writes).toBe(writes);
  });

  it("takes defaults for bad fields and skips entries without finite coins", () => {
    const storage = new MemoryStorage();
    storage.setItem(
      WALLETS_KEY,
      JSON.stringify({
        v: 1,
        wallets: {
          good: { coins: 12.9, ledger: Array.from({ length: 20 }, () => ({})), paid: ["x", 3] },
          bad: { coins: "many" },
          worse: null,
        },
      }),
    );
    const store = new WalletStore(storage);
    expect([...store.wallets.keys()]).toEqual(["good"]);
    expect(store.wallets.get("good")).toMatchObject({ name: "good", coins: 12, earned: 12, wins: 0, paid: ["x"] });
    expect(store.wallets.get("good")!.ledger).toHaveLength(12);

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
