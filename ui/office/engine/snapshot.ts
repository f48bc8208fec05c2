// The seam between the application and the office engine: the application's state becomes an `OfficeSnapshot`,
// handed to the engine through a small store.
import { squadMembers } from "../../app/squads";
import { hash32 } from "../art/core";
import type {
  OfficeAccountRecord,
  OfficeAgentRecord,
  OfficeAgentStatus,
  OfficeRoomRecord,
  OfficeSnapshot,
} from "../sim/records";

export type {
  OfficeAccountRecord,
  OfficeAgentRecord,
  OfficeAgentStatus,
  OfficeRoomEffect,
  OfficeRoomRecord,
  OfficeSnapshot,
} from "../sim/records";

type SnapshotListener = (snapshot: OfficeSnapshot) => void;

export class VelmoraOfficeStore {
  #snapshot: OfficeSnapshot | null = null;
  #listeners: SnapshotListener[] = [];

  get snapshot(): OfficeSnapshot | null {
    return this.#snapshot;
  }

  setSnapshot(snapshot: OfficeSnapshot): void {
    this.#snapshot = snapshot;
    for (const listener of [...this.#listeners]) {
      try {
        listener(snapshot);
      } catch (error) {
        console.error("[VelmoraOfficeStore] Erro em listener:", error);
      }
    }
  }

  on(event: string, listener: SnapshotListener): () => void {
    if (event !== "snapshot") return () => {};
    this.#listeners.push(listener);
    return () => {
      this.#listeners = this.#listeners.filter((known) => known !== listener);
    };
  }
}

const FEMALE = [
  "Ana",
  "Beatriz",
  "Camila",
  "Daniela",
  "Eduarda",
  "Fernanda",
  "Gabriela",
  "Helena",
  "Isabela",
  "Júlia",
  "Larissa",
  "Mariana",
  "Natália",
  "Olívia",
  "Paula",
  "Rebeca",
  "Sofia",
  "Tatiana",
  "Valentina",
  "Yasmin",
  "Alice",
  "Bianca",
  "Cecília",
  "Débora",
  "Elisa",
  "Flávia",
  "Giovana",
  "Heloísa",
  "Iara",
  "Jéssica",
  "Lívia",
  "Manuela",
  "Melissa",
  "Nina",
  "Priscila",
  "Rafaela",
  "Sabrina",
  "Teresa",
  "Vitória",
  "Zoe",
  "Aline",
  "Bruna",
  "Clara",
  "Estela",
  "Fabiana",
  "Glória",
  "Ingrid",
  "Joana",
  "Kátia",
  "Lara",
  "Maitê",
  "Mirela",
  "Noemi",
  "Pietra",
  "Renata",
  "Simone",
  "Sara",
  "Vanessa",
  "Luana",
  "Marina",
];
const MALE = [
  "Arthur",
  "Bruno",
  "Caio",
  "Diego",
  "Enzo",
  "Felipe",
  "Gustavo",
  "Henrique",
  "Igor",
  "João",
  "Kauã",
  "Lucas",
  "Mateus",
  "Nicolas",
  "Otávio",
  "Pedro",
  "Rafael",
  "Samuel",
  "Thiago",
  "Vinícius",
  "Bernardo",
  "Danilo",
  "Davi",
  "Emanuel",
  "Fábio",
  "Gael",
  "Heitor",
  "Hugo",
  "Joaquim",
  "Jorge",
  "Leonardo",
  "Lorenzo",
  "Luan",
  "Marcelo",
  "Murilo",
  "Noah",
  "Otto",
  "Raul",
  "Renato",
  "Ricardo",
  "Rodrigo",
  "Sérgio",
  "Theo",
  "Tomás",
  "Ulisses",
  "Vicente",
  "Wagner",
  "Yuri",
  "Augusto",
  "Benício",
  "César",
  "Douglas",
  "Elias",
  "Francisco",
  "Guilherme",
  "Ícaro",
  "Jonas",
  "Leandro",
  "Miguel",
  "Paulo",
];

export interface CharacterName {
  name: string;
  look: "f" | "m";
}

/** Female and male names interleaved: 120 entries. */
export const NAME_POOL: readonly CharacterName[] = FEMALE.flatMap((female, i) => [
  { name: female, look: "f" as const },
  { name: MALE[i], look: "m" as const },
]);

/** A name for the seed text that is not yet used; the caller adds it to `used`. */
export function pickCharacterName(seedText: string, used: ReadonlySet<string>): CharacterName {
  const n = NAME_POOL.length;
  const start = hash32(seedText) % n;
  for (let k = 0; k < n; k++) {
    const entry = NAME_POOL[(start + k) % n];
    if (!used.has(entry.name)) return entry;
  }
  const entry = NAME_POOL[start];
  for (let k = 2; ; k++) {
    const name = `${entry.name} ${k}`;
    if (!used.has(name)) return { name, look: entry.look };
  }
}

/** What the snapshot reads of the application's agents. */
export interface SnapshotAgent {
  id: string;
  role: string;
  status: string;
  folder?: string;
}

export interface SnapshotMember {
  role: string;
  prompt?: string;
}

export interface SnapshotInput {
  agents: readonly SnapshotAgent[];
  squad: string | null | undefined;
  squads: Readonly<Record<string, SnapshotMember[]>>;
  isDeploying: boolean;
  folder: string | null | undefined;
}

export const OFFICE_ACCOUNT: OfficeAccountRecord = {
  id: ".claude-velmora",
  name: "Velmora",
  short: "V",
  color: "#38bdf8",
};

/** The members of the current squad; a squad named like an object's built-in is none. */
export function currentMembers(
  squads: SnapshotInput["squads"],
  squad: string | null | undefined,
): readonly SnapshotMember[] {
  return squad ? (squadMembers(squads, squad) ?? []) : [];
}

const officeStatus = (status: string | undefined): OfficeAgentStatus =>
  status === "working" ? "working" : status === "done" ? "done" : "idle";

export function buildOfficeSnapshot(input: SnapshotInput, now = Date.now()): OfficeSnapshot {
  const { agents, squad, squads, isDeploying, folder } = input;
  const members = currentMembers(squads, squad);
  const roomId = folder || "/workspace";
  const room: OfficeRoomRecord = {
    id: roomId,
    name: squad ? squad.replaceAll("_", " ").toUpperCase() : "VELMORA",
    slot: 0,
    seed: hash32(squad || "velmora"),
  };
  if (agents.some((agent) => agent.status === "failed")) {
    room.effect = { kind: "alarm", text: "Falha detectada no squad!", at: now - 1000, until: now + 30_000 };
  } else if (agents.length > 0 && agents.every((agent) => agent.status === "done")) {
    room.effect = { kind: "party", text: "Squad concluído com sucesso!", at: now - 1000, until: now + 20_000 };
  }

  const used = new Set<string>();
  const pilotName = pickCharacterName("velmora_pilot", used);
  used.add(pilotName.name);
  const records: OfficeAgentRecord[] = [
    {
      id: "pilot",
      kind: "main",
      roomId,
      name: "Piloto",
      look: pilotName.look,
      role: "Redazir / Orquestrador",
      title: "Redazir / Orquestrador",
      account: OFFICE_ACCOUNT.id,
      status: isDeploying ? "working" : "idle",
      statusSince: now - 30_000,
      seed: hash32("velmora_pilot"),
      stats: { tokensIn: 10_000, tokensOut: 5_000 },
    },
  ];
  const member = (
    id: string,
    role: string,
    status: OfficeAgentStatus,
    since: number,
    seed: number,
    stats: [number, number],
  ) => {
    const picked = pickCharacterName(id, used);
    used.add(picked.name);
    records.push({
      id,
      kind: "sub",
      parentId: "pilot",
      roomId,
      name: picked.name,
      look: picked.look,
      role,
      title: role,
      account: OFFICE_ACCOUNT.id,
      status,
      statusSince: since,
      seed,
      stats: { tokensIn: stats[0], tokensOut: stats[1] },
    });
  };
  if (members.length > 0) {
    members.forEach(({ role }, i) => {
      const agent = agents.find((candidate) => candidate.role === role);
      member(
        agent ? agent.id : `standby_${i}_${role}`,
        role,
        officeStatus(agent?.status),
        now - 20_000,
        hash32(`${role}${i}`),
        agent ? [2500, 1200] : [0, 0],
      );
    });
  } else {
    agents.forEach((agent, j) => {
      member(
        agent.id,
        agent.role,
        officeStatus(agent.status),
        now - 10_000,
        agent.id ? hash32(agent.id) : hash32(`${agent.role}${j}`),
        [1500, 800],
      );
    });
  }
  return { serverTime: now, rooms: [room], agents: records, accounts: [OFFICE_ACCOUNT] };
}

export interface AgentRow {
  id: string;
  role: string;
  status: string;
  activeId?: string;
}

/** The rows of the view's agent list: one per squad member, or one per agent without a squad. */
export function officeAgentRows(input: Pick<SnapshotInput, "agents" | "squad" | "squads" | "isDeploying">): AgentRow[] {
  const members = currentMembers(input.squads, input.squad);
  if (members.length === 0) {
    return input.agents.map((agent) => ({ id: agent.id, role: agent.role, status: agent.status, activeId: agent.id }));
  }
  return members.map(({ role }, i) => {
    const agent = input.agents.find((candidate) => candidate.role === role);
    if (agent) return { id: agent.id, role, status: agent.status, activeId: agent.id };
    return { id: `standby_${i}_${role}`, role, status: input.isDeploying ? "waiting" : "idle" };
  });
}

export const STATUS_CHIPS: Record<string, { label: string; color: string; pulse: boolean }> = {
  working: { label: "Trabalhando", color: "cyan", pulse: true },
  done: { label: "Concluído", color: "emerald", pulse: false },
  failed: { label: "Falha", color: "rose", pulse: false },
  waiting: { label: "Aguardando", color: "amber", pulse: true },
};
export const OTHER_CHIP = { label: "Pronto", color: "slate", pulse: false };

export function statusChip(status: string): { label: string; color: string; pulse: boolean } {
  return Object.prototype.hasOwnProperty.call(STATUS_CHIPS, status) ? STATUS_CHIPS[status] : OTHER_CHIP;
}

/** The character a row of the list points at. */
export function characterOfRow(row: AgentRow, snapshot: OfficeSnapshot | null): string {
  const match = snapshot?.agents.find(
    (agent) =>
      agent.id === row.id || (row.activeId !== undefined && agent.id === row.activeId) || agent.role === row.role,
  );
  return match?.id ?? row.activeId ?? row.id;
}

/** A task log as plain text: without colour, cursor and title sequences, nor carriage returns. */
export function stripTerminalSequences(text: string): string {
  return text
    .replace(/\x1b\[[0-9;]*[A-Za-z]/g, "")
    .replace(/\x1b\][\s\S]*?(?:\x07|\x1b\\)/g, "")
    .replace(/\x1b/g, "")
    .replace(/\r/g, "");
}
