// The phase plan of a squad: each member's effective phase and the members of each phase, in list order.
// (A stand-in until the squad pipeline's own planner lands; the builder only needs it to check a squad.)

import type { SquadMember } from "./squads";

/** Phase number to its members; throws when a dependency names no member or the dependencies form a cycle. */
export function planSquadPhases(members: SquadMember[]): Map<number, SquadMember[]> {
  const byRole = new Map<string, { member: SquadMember; index: number }>();
  members.forEach((member, index) => byRole.set(member.role, { member, index }));
  const phases = new Map<string, number>();
  const computing = new Set<string>();

  const phaseOf = (member: SquadMember, index: number): number => {
    const known = phases.get(member.role);
    if (known !== undefined) return known;
    if (computing.has(member.role)) throw new Error(`Dependência cíclica envolvendo "${member.role}".`);
    computing.add(member.role);
    let phase = member.phase ?? index + 1;
    for (const dependency of member.dependsOn ?? []) {
      const entry = byRole.get(dependency);
      if (!entry) throw new Error(`Dependência "${dependency}" de "${member.role}" não existe.`);
      phase = Math.max(phase, phaseOf(entry.member, entry.index) + 1);
    }
    computing.delete(member.role);
    phases.set(member.role, phase);
    return phase;
  };

  const plan = new Map<number, SquadMember[]>();
  members.forEach((member, index) => {
    const phase = phaseOf(member, index);
    plan.set(phase, [...(plan.get(phase) ?? []), member]);
  });
  return plan;
}
