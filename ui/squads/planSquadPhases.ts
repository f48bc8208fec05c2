import type { SquadMember } from "../app/squads";

/**
 * Groups a squad's members by phase, in ascending phase order, each group in list order. A member runs in its own
 * phase (its position from 1 when it has none), and at least one phase after every member it depends on. Throws on a
 * dependency that names no member and on a cycle.
 */
export function planSquadPhases(members: readonly SquadMember[]): Map<number, SquadMember[]> {
  // A later member with the same role replaces an earlier one as the target of dependencies.
  const byRole = new Map<string, { member: SquadMember; index: number }>();
  members.forEach((member, index) => byRole.set(member.role, { member, index }));

  // Members that share a role share the phase computed first for it.
  const phases = new Map<string, number>();
  const computing = new Set<string>();
  const phaseOf = (member: SquadMember, index: number): number => {
    const known = phases.get(member.role);
    if (known !== undefined) return known;
    if (computing.has(member.role)) throw new Error(`Dependência cíclica envolvendo "${member.role}".`);
    computing.add(member.role);
    let phase = member.phase ?? index + 1;
    for (const dependency of member.dependsOn ?? []) {
      const target = byRole.get(dependency);
      if (!target) throw new Error(`Dependência "${dependency}" de "${member.role}" não existe.`);
      phase = Math.max(phase, phaseOf(target.member, target.index) + 1);
    }
    computing.delete(member.role);
    phases.set(member.role, phase);
    return phase;
  };

  const groups = new Map<number, SquadMember[]>();
  members.forEach((member, index) => {
    const phase = phaseOf(member, index);
    const group = groups.get(phase);
    if (group) group.push(member);
    else groups.set(phase, [member]);
  });
  return new Map([...groups].sort(([a], [b]) => a - b));
}
