// The snapshot of the application as the world reads it: one room, the agents in it, their accounts.

export interface OfficeRoomEffect {
  kind: "alarm" | "party";
  text: string;
  at: number;
  until: number;
}

export interface OfficeRoomRecord {
  id: string;
  name: string;
  slot: number;
  seed: number;
  effect?: OfficeRoomEffect;
}

export type OfficeAgentStatus = "working" | "done" | "idle";

export interface OfficeAgentRecord {
  id: string;
  kind: "main" | "sub";
  parentId?: string;
  roomId: string;
  name: string;
  look: "f" | "m";
  role: string;
  title: string;
  account: string;
  status: OfficeAgentStatus;
  statusSince: number;
  seed: number;
  stats: { tokensIn: number; tokensOut: number };
}

export interface OfficeAccountRecord {
  id: string;
  name: string;
  short: string;
  color: string;
}

export interface OfficeSnapshot {
  serverTime: number;
  rooms: OfficeRoomRecord[];
  agents: OfficeAgentRecord[];
  accounts: OfficeAccountRecord[];
}
