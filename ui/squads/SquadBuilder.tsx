// A stand-in for the squad builder, replaced whole by its own module.
export function SquadBuilder(_: { onClose: () => void }) {
  return null;
}
