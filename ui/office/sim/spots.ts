// The spots of the building and who holds each: a character id, a gathering key ("g:" + its id), or a move marker.
import type { OfficeSpot } from "../map/layout";

export interface FindOptions {
  by?: string;
  filter?: (spot: OfficeSpot) => boolean;
  near?: { tx: number; ty: number };
  rng?: () => number;
}

export class SpotRegistry {
  byId = new Map<string, OfficeSpot>();
  byKind = new Map<string, OfficeSpot[]>();
  byGroup = new Map<string, OfficeSpot[]>();
  readonly owners = new Map<string, string>();

  constructor(spots: readonly OfficeSpot[] = []) {
    this.setSpots(spots);
  }

  /** Replaces the table; answers the reservations of spots that no longer exist, which are dropped. */
  setSpots(spots: readonly OfficeSpot[]): [spotId: string, owner: string][] {
    this.byId = new Map();
    this.byKind = new Map();
    this.byGroup = new Map();
    for (const spot of spots) {
      this.byId.set(spot.id, spot);
      pushTo(this.byKind, spot.kind, spot);
      if (spot.group !== undefined) pushTo(this.byGroup, spot.group, spot);
    }
    const dropped: [string, string][] = [];
    for (const [id, owner] of this.owners) {
      if (!this.byId.has(id)) {
        dropped.push([id, owner]);
        this.owners.delete(id);
      }
    }
    return dropped;
  }

  get(id: string): OfficeSpot | undefined {
    return this.byId.get(id);
  }

  ofKind(kind: string): readonly OfficeSpot[] {
    return this.byKind.get(kind) ?? [];
  }

  isFree(spot: OfficeSpot | string, by?: string): boolean {
    const owner = this.owners.get(typeof spot === "string" ? spot : spot.id);
    return owner === undefined || owner === by;
  }

  reserve(spot: OfficeSpot | string, owner: string): boolean {
    const id = typeof spot === "string" ? spot : spot.id;
    if (!this.byId.has(id) || !this.isFree(id, owner)) return false;
    this.owners.set(id, owner);
    return true;
  }

  /** Releases the owner's own reservation only. */
  release(spot: OfficeSpot | string, owner: string): void {
    const id = typeof spot === "string" ? spot : spot.id;
    if (this.owners.get(id) === owner) this.owners.delete(id);
  }

  releaseAll(owner: string): void {
    for (const [id, holder] of this.owners) if (holder === owner) this.owners.delete(id);
  }

  ownerOf(spot: OfficeSpot | string): string | undefined {
    return this.owners.get(typeof spot === "string" ? spot : spot.id);
  }

  /** A free spot of the kind, nearest first; with `rng`, one of the three nearest. */
  findFree(kind: string, { by, filter, near, rng }: FindOptions = {}): OfficeSpot | undefined {
    const free = this.ofKind(kind).filter((spot) => this.isFree(spot, by) && (!filter || filter(spot)));
    if (free.length === 0) return undefined;
    if (near) {
      const distance = (spot: OfficeSpot) => Math.abs(spot.tx - near.tx) + Math.abs(spot.ty - near.ty);
      free.sort((a, b) => distance(a) - distance(b));
    }
    if (!rng) return free[0];
    const choices = Math.min(3, free.length);
    return free[Math.min(choices - 1, Math.floor(rng() * choices))];
  }

  /** A group of at least two spots of the kind, none of them held, chosen at random. */
  findFreeGroup(
    kind: string,
    { filter, rng = Math.random }: { filter?: (spot: OfficeSpot) => boolean; rng?: () => number } = {},
  ): OfficeSpot[] | undefined {
    const seen = new Set<string>();
    const groups: OfficeSpot[][] = [];
    for (const spot of this.ofKind(kind)) {
      if (spot.group === undefined || seen.has(spot.group)) continue;
      seen.add(spot.group);
      const members = (this.byGroup.get(spot.group) ?? []).filter((member) => member.kind === kind);
      if (members.length < 2) continue;
      if (members.every((member) => !this.owners.has(member.id) && (!filter || filter(member)))) groups.push(members);
    }
    if (groups.length === 0) return undefined;
    return groups[Math.min(groups.length - 1, Math.floor(rng() * groups.length))];
  }
}

function pushTo<Key>(map: Map<Key, OfficeSpot[]>, key: Key, spot: OfficeSpot) {
  const list = map.get(key);
  if (list) list.push(spot);
  else map.set(key, [spot]);
}
