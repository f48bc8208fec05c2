// The characters' coin wallets, kept in the browser's storage across restarts.

export const WALLETS_KEY = "tovimar.wallets.v1";
const LEDGER_LENGTH = 12;
const SEEN_EVERY_MS = 60_000;
const FORGOTTEN_AFTER_MS = 259_200_000;
const MOST_WALLETS = 400;

export interface LedgerLine {
  at: number;
  delta: number;
  icon: string;
  text: string;
}

export interface WalletEntry {
  name: string;
  coins: number;
  earned: number;
  wins: number;
  losses: number;
  /** Wins and losses against each opponent. */
  vs: Record<string, [number, number]>;
  paid: string[];
  /** Newest first. */
  ledger: LedgerLine[];
  createdAt: number;
  seenAt: number;
}

export interface WalletAgent {
  id: string;
  name: string;
  /** "main" for the pilot, "sub" for a member; any other kind counts as the pilot. */
  kind?: string;
}

/** What the store needs of the browser's storage. */
export type WalletStorage = Pick<Storage, "getItem" | "setItem">;

const isNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

const isCount = (value: unknown): value is number => Number.isInteger(value) && (value as number) >= 0;
const isLedgerLine = (value: unknown): value is LedgerLine =>
  isObject(value) &&
  isNumber(value.at) &&
  Number.isInteger(value.delta) &&
  typeof value.text === "string" &&
  (value.icon === undefined || typeof value.icon === "string");

/** A stored wallet, checked field by field: a malformed field takes its starting value. */
function entryFrom(id: string, stored: unknown, now: number): WalletEntry | undefined {
  if (!isObject(stored) || !isNumber(stored.coins)) return undefined;
  const coins = Math.max(0, Math.floor(stored.coins));
  const vs: Record<string, [number, number]> = Object.create(null);
  if (isObject(stored.vs)) {
    for (const [other, record] of Object.entries(stored.vs)) {
      if (Array.isArray(record) && record.length === 2 && isCount(record[0]) && isCount(record[1])) {
        vs[other] = [record[0], record[1]];
      }
    }
  }
  const ledger = Array.isArray(stored.ledger)
    ? stored.ledger
        .filter(isLedgerLine)
        .slice(0, LEDGER_LENGTH)
        .map((line) => ({ at: line.at, delta: line.delta, icon: line.icon ?? "", text: line.text }))
    : [];
  const seenAt = isNumber(stored.seenAt) ? Math.min(stored.seenAt, now) : 0;
  return {
    name: typeof stored.name === "string" ? stored.name : id,
    coins,
    earned: isNumber(stored.earned) && stored.earned >= 0 ? stored.earned : coins,
    wins: isCount(stored.wins) ? stored.wins : 0,
    losses: isCount(stored.losses) ? stored.losses : 0,
    vs,
    paid: Array.isArray(stored.paid) ? stored.paid.filter((item): item is string => typeof item === "string") : [],
    ledger,
    createdAt: isNumber(stored.createdAt) ? stored.createdAt : 0,
    seenAt,
  };
}

export class WalletStore {
  /** Keyed by character id; a Map, so that an id such as "__proto__" is an ordinary key. */
  readonly wallets = new Map<string, WalletEntry>();
  #dirty = false;

  constructor(
    private readonly storage?: WalletStorage,
    now = Date.now(),
  ) {
    try {
      const text = storage?.getItem(WALLETS_KEY);
      if (!text) return;
      const stored: unknown = JSON.parse(text);
      if (!isObject(stored) || !isObject(stored.wallets)) return;
      for (const [id, value] of Object.entries(stored.wallets)) {
        const entry = entryFrom(id, value, now);
        if (entry) this.wallets.set(id, entry);
      }
    } catch {
      this.wallets.clear();
    }
  }

  coins(id: string): number {
    return this.wallets.get(id)?.coins ?? 0;
  }

  /** Creates the agent's wallet when it has none; answers whether it did. */
  ensure(agent: WalletAgent, now: number): boolean {
    const known = this.wallets.get(agent.id);
    if (known) {
      if (known.name !== agent.name) {
        known.name = agent.name;
        this.#dirty = true;
      }
      if (now - known.seenAt > SEEN_EVERY_MS) {
        known.seenAt = now;
        this.#dirty = true;
      }
      return false;
    }
    const start = agent.kind === "sub" ? 30 : 100;
    this.wallets.set(agent.id, {
      name: agent.name,
      coins: start,
      earned: start,
      wins: 0,
      losses: 0,
      vs: Object.create(null),
      paid: [],
      ledger: [{ at: now, delta: start, icon: "🏢", text: "Chegou ao escritório" }],
      createdAt: now,
      seenAt: now,
    });
    this.#dirty = true;
    return true;
  }

  credit(id: string, amount: number, icon: string, text: string, now: number): number {
    const entry = this.wallets.get(id);
    if (!entry || !(amount > 0)) return 0;
    entry.coins += amount;
    entry.earned += amount;
    this.#log(entry, { at: now, delta: amount, icon, text });
    return amount;
  }

  /** Moves up to `amount` coins, never more than the payer has; answers how many moved. */
  transfer(fromId: string, toId: string, amount: number, icon: string, label: string, now: number): number {
    const payer = this.wallets.get(fromId);
    const winner = this.wallets.get(toId);
    if (!payer || !winner || fromId === toId) return 0;
    const moved = Math.min(Math.floor(amount), payer.coins);
    if (!(moved > 0)) return 0;
    payer.coins -= moved;
    winner.coins += moved;
    this.#log(payer, { at: now, delta: -moved, icon, text: `Perdeu ${label} para ${winner.name}` });
    this.#log(winner, { at: now, delta: moved, icon, text: `Ganhou ${label} de ${payer.name}` });
    return moved;
  }

  recordMatch(winnerId: string, loserId: string): void {
    const winner = this.wallets.get(winnerId);
    const loser = this.wallets.get(loserId);
    if (!winner || !loser) return;
    winner.wins += 1;
    loser.losses += 1;
    (winner.vs[loserId] ??= [0, 0])[0] += 1;
    (loser.vs[winnerId] ??= [0, 0])[1] += 1;
    this.#dirty = true;
  }

  /**
   * Writes the wallets when something changed, after dropping the long unseen and the oldest beyond the limit. The
   * characters `present` in the office count as seen now, so that an office left open never forgets them, and the
   * records against opponents without a wallet go.
   */
  save(now: number, present: Iterable<string> = []): void {
    for (const id of present) {
      const entry = this.wallets.get(id);
      if (entry && entry.seenAt !== now) {
        entry.seenAt = now;
        this.#dirty = true;
      }
    }
    if (!this.#dirty) return;
    this.#dirty = false;
    for (const [id, entry] of this.wallets) {
      if (now - entry.seenAt > FORGOTTEN_AFTER_MS) this.wallets.delete(id);
    }
    if (this.wallets.size > MOST_WALLETS) {
      const oldest = [...this.wallets].sort(([, a], [, b]) => a.seenAt - b.seenAt);
      for (const [id] of oldest.slice(0, this.wallets.size - MOST_WALLETS)) this.wallets.delete(id);
    }
    for (const entry of this.wallets.values()) {
      for (const other of Object.keys(entry.vs)) if (!this.wallets.has(other)) delete entry.vs[other];
    }
    try {
      this.storage?.setItem(WALLETS_KEY, JSON.stringify({ v: 1, wallets: Object.fromEntries(this.wallets) }));
    } catch {
      // Storage that is full or refused keeps the wallets in memory only.
    }
  }

  #log(entry: WalletEntry, line: LedgerLine) {
    entry.ledger.unshift(line);
    entry.ledger.length = Math.min(entry.ledger.length, LEDGER_LENGTH);
    this.#dirty = true;
  }
}
