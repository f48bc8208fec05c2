// The steps a character's plan is made of: how each kind runs one frame, and how it completes at once when the
// world catches up after the page was hidden. The world runs them through this table.
import type { BuildingLayout } from "../map/layout";
import type { PathFinder } from "../map/walkgrid";
import type { OfficeCharacter, Step } from "./character";
import { type ElevatorState, type OfficeRoom, STEADY_LIGHT_MS } from "./rooms";
import type { SocialDirector } from "./social";
import type { SpotRegistry } from "./spots";

const WALK_SPEED = 51.2;
const RUN_SPEED = 96;
const GLIDE_MS = 180;

type StepOf<K extends Step["kind"]> = Extract<Step, { kind: K }>;

/** What running a step reads of the world and changes in it. */
export interface StepWorld {
  readonly spots: SpotRegistry;
  readonly elevators: readonly ElevatorState[];
  readonly rooms: ReadonlyMap<string, OfficeRoom>;
  readonly chars: ReadonlyMap<string, OfficeCharacter>;
  readonly machineUntil: Map<string, number>;
  readonly stallBusy: Set<string>;
  readonly social: Pick<SocialDirector, "stepGather">;
  readonly building: BuildingLayout;
  readonly finder: PathFinder;
}

interface StepKind<S extends Step> {
  run(world: StepWorld, char: OfficeCharacter, step: S, dt: number, now: number): boolean;
  complete?(world: StepWorld, char: OfficeCharacter, step: S, now: number): void;
}

/** Runs a frame of a character's step; answers whether it finished. */
export function runStep(world: StepWorld, char: OfficeCharacter, step: Step, dt: number, now: number): boolean {
  const kind = STEPS[step.kind] as StepKind<Step>;
  return kind.run(world, char, step, dt, now);
}

/** Completes a step at once, as if all its frames had run. */
export function completeStep(world: StepWorld, char: OfficeCharacter, step: Step, now: number): void {
  const kind = STEPS[step.kind] as StepKind<Step>;
  kind.complete?.(world, char, step, now);
}

/** Walks the path to a tile (found on the first frame), then to the step's exact point, and turns. */
function go(world: StepWorld, char: OfficeCharacter, step: StepOf<"go">, dt: number, _now: number): boolean {
  if (!step.path) {
    step.path = findPath(world, char, step.tx, step.ty) ?? [];
    step.at = 0;
    if (step.path.length === 0 && (char.tx !== step.tx || char.ty !== step.ty)) {
      char.placeAtTile(step.tx, step.ty);
    }
  }
  const speed = (step.run ? RUN_SPEED : WALK_SPEED) * char.speedK;
  let budget = speed * dt;
  const held = step.held ?? "none";
  char.setPose(step.run ? "run" : "walk", held);
  const path = step.path;
  while (budget > 0 && (step.at ?? 0) < path.length) {
    const i = step.at ?? 0;
    const wx = path[i];
    const wy = path[i + 1];
    char.tx = wx;
    char.ty = wy;
    const left = moveTowards(char, 16 * wx + 8, 16 * wy + 11, budget);
    if (left <= 0) return false;
    budget = left;
    step.at = i + 2;
  }
  if (step.fx !== undefined && step.fy !== undefined) {
    const left = moveTowards(char, step.fx, step.fy, Math.max(budget, 0));
    if (left <= 0) return false;
  }
  if (step.dir) char.dir = step.dir;
  char.setPose("stand", held);
  return true;
}

/** Glides onto a spot and takes it, seated or standing. */
function enter(world: StepWorld, char: OfficeCharacter, step: StepOf<"enter">, dt: number, _now: number): boolean {
  const spot = world.spots.get(step.spot);
  if (!spot) return true;
  if (!char.stepStarted) {
    step.fromX = char.x;
    step.fromY = char.y;
    if (spot.seated && spot.sortY !== undefined) char.sortY = spot.sortY;
  }
  const p = Math.min(1, (char.stepT + dt * 1000) / GLIDE_MS);
  char.x = step.fromX! + (spot.x - step.fromX!) * p;
  char.y = step.fromY! + (spot.y - step.fromY!) * p;
  if (p < 1) return false;
  char.occupy(spot);
  char.setPose(spot.seated ? "sit" : "stand", char.held);
  return true;
}

/** Glides off the occupied spot to the middle of its tile. */
function exit(world: StepWorld, char: OfficeCharacter, _step: StepOf<"exit">, dt: number, _now: number): boolean {
  const spot = char.atSpot ? world.spots.get(char.atSpot) : undefined;
  if (!spot) {
    char.atSpot = null;
    char.seated = false;
    char.sortY = null;
    return true;
  }
  const p = Math.min(1, (char.stepT + dt * 1000) / GLIDE_MS);
  const cx = 16 * spot.tx + 8;
  const cy = 16 * spot.ty + 11;
  char.x = spot.x + (cx - spot.x) * p;
  char.y = spot.y + (cy - spot.y) * p;
  char.setPose("stand", char.held);
  char.seated = false;
  if (p < 1) return false;
  char.atSpot = null;
  char.sortY = null;
  char.tx = spot.tx;
  char.ty = spot.ty;
  return true;
}

/** Holds a pose for a while, with an icon and a busy machine when asked. */
function act(world: StepWorld, char: OfficeCharacter, step: StepOf<"act">, dt: number, now: number): boolean {
  if (!char.stepStarted) {
    if (step.dir) char.dir = step.dir;
    if (step.icon) char.setIcon(step.icon, step.ms, now);
    if (step.machine) world.machineUntil.set(step.machine, now + step.ms);
  }
  char.setPose(step.pose, step.held ?? "none");
  return char.stepT + dt * 1000 >= step.ms;
}

/** Holds a pose until a condition holds (after the least time) or the most time passed. */
function until(_world: StepWorld, char: OfficeCharacter, step: StepOf<"until">, dt: number, _now: number): boolean {
  if (step.dir) char.dir = step.dir;
  char.setPose(step.pose ?? (char.seated ? "sit" : "stand"), step.held ?? "none");
  const elapsed = char.stepT + dt * 1000;
  if (elapsed >= step.maxMs) return true;
  return elapsed >= step.minMs && !!step.cond?.();
}

/** Comes out of an elevator: waits for the car, appears as the doors open and steps out. */
function elevOut(world: StepWorld, char: OfficeCharacter, step: StepOf<"elevOut">, dt: number, now: number): boolean {
  const elevator = world.elevators[step.elev];
  const spot = elevator && world.spots.get(elevator.spotId);
  if (!elevator || !spot) {
    char.inside = false;
    char.alpha = 1;
    return true;
  }
  if (now < char.hiddenUntil) return false;
  if (!step.requested) {
    elevator.request(char.id);
    step.requested = true;
  }
  if (elevator.door > 2.5) char.inside = false;
  if (char.inside) return false;
  char.alpha = Math.min(1, char.alpha + 5 * dt);
  if (char.alpha < 1 || !elevator.isOpen) return false;
  char.setPose("walk");
  const left = moveTowards(char, 16 * spot.tx + 8, 16 * spot.ty + 11, WALK_SPEED * dt);
  if (left <= 0) return false;
  elevator.release(char.id, now);
  char.setPose("stand");
  return true;
}

/** Goes into an elevator: calls it, walks in once it is open and fades away inside. */
function elevIn(world: StepWorld, char: OfficeCharacter, step: StepOf<"elevIn">, dt: number, now: number): boolean {
  const elevator = world.elevators[step.elev];
  const spot = elevator && world.spots.get(elevator.spotId);
  if (!elevator || !spot) return true;
  const stage = step.stage ?? 0;
  if (stage === 0) {
    char.dir = "up";
    elevator.request(char.id);
    step.stage = 1;
  }
  if ((step.stage ?? 0) === 1) {
    if (!elevator.isOpen) {
      char.setPose("stand");
      return false;
    }
    char.setPose("walk");
    const left = moveTowards(char, spot.x, spot.y - 6, WALK_SPEED * dt);
    if (left <= 0) return false;
    char.dir = "down";
    char.setPose("stand");
    step.stage = 2;
    return false;
  }
  char.alpha = Math.max(0, char.alpha - 3.5 * dt);
  if (char.alpha > 0) return false;
  char.inside = true;
  elevator.release(char.id, now);
  return true;
}

/** Uses a toilet stall: walks in fading, stays while it is busy, and comes out. */
function stall(world: StepWorld, char: OfficeCharacter, step: StepOf<"stall">, dt: number, now: number): boolean {
  const spot = world.spots.get(step.spot);
  if (!spot) {
    char.alpha = 1;
    return true;
  }
  const speed = 0.8 * WALK_SPEED * dt;
  const stage = step.stage ?? 0;
  if (stage === 0) {
    char.alpha = Math.max(0, char.alpha - 4 * dt);
    char.setPose("walk");
    const left = moveTowards(char, spot.x, spot.y, speed);
    if (left > 0 && char.alpha <= 0) {
      char.inside = true;
      if (spot.furnitureId) world.stallBusy.add(spot.furnitureId);
      step.busyUntil = now + step.ms;
      char.stallUntil = step.busyUntil;
      step.stage = 1;
    }
    return false;
  }
  if (stage === 1) {
    if (now < (step.busyUntil ?? now)) return false;
    if (spot.furnitureId) world.stallBusy.delete(spot.furnitureId);
    char.inside = false;
    step.stage = 2;
  }
  char.alpha = Math.min(1, char.alpha + 4 * dt);
  char.setPose("walk");
  const left = moveTowards(char, 16 * spot.tx + 8, 16 * spot.ty + 11, speed);
  if (left <= 0 || char.alpha < 1) return false;
  char.dir = "down";
  char.setPose("stand");
  return true;
}

/** Flips a room's light switch, unless others are still in the room or the room is gone. */
function useSwitch(world: StepWorld, char: OfficeCharacter, step: StepOf<"switch">, dt: number, now: number): boolean {
  const room = world.rooms.get(step.room);
  const switchSpot = room?.layout.spots.find((spot) => spot.kind === "switch");
  if (switchSpot) char.dir = switchSpot.dir;
  char.setPose("use");
  const elapsed = char.stepT + dt * 1000;
  if (!step.done && elapsed >= 420) {
    step.done = true;
    if (room) {
      const others = [...world.chars.values()].some(
        (other) => other !== char && other.roomId === room.id && !other.leaving && !other.gone,
      );
      const refused = (step.onlyIfLast && others) || (step.on && !room.present);
      if (!refused) room.setLight(step.on, now);
    }
  }
  if (elapsed < 700) return false;
  char.setPose("stand");
  return true;
}

/** A step of a gathering, run by the social director. */
function gather(world: StepWorld, char: OfficeCharacter, step: StepOf<"gather">, _dt: number, now: number): boolean {
  return world.social.stepGather(char, step.g, now);
}

/** Runs a plan's own bookkeeping. */
function runDo(_world: StepWorld, _char: OfficeCharacter, step: StepOf<"do">, _dt: number, _now: number): boolean {
  step.fn();
  return true;
}

/** Takes the character out of the office. */
function remove(_world: StepWorld, char: OfficeCharacter, _step: StepOf<"remove">, _dt: number, _now: number): boolean {
  char.gone = true;
  return true;
}

/** Stands at the end of the walk at once. */
function completeGo(_world: StepWorld, char: OfficeCharacter, step: StepOf<"go">, _now: number): void {
  char.placeAtTile(step.tx, step.ty);
  if (step.fx !== undefined && step.fy !== undefined) {
    char.x = step.fx;
    char.y = step.fy;
  }
  if (step.dir) char.dir = step.dir;
}

/** Takes the spot at once. */
function completeEnter(world: StepWorld, char: OfficeCharacter, step: StepOf<"enter">, _now: number): void {
  const spot = world.spots.get(step.spot);
  if (spot) char.occupy(spot);
}

/** Leaves the spot at once, giving it back. */
function completeExit(world: StepWorld, char: OfficeCharacter, _step: StepOf<"exit">, _now: number): void {
  const spot = char.atSpot ? world.spots.get(char.atSpot) : undefined;
  if (spot) {
    char.placeAtTile(spot.tx, spot.ty);
    world.spots.release(spot, char.id);
    char.tempSpots.delete(spot.id);
  }
  char.atSpot = null;
  char.seated = false;
  char.sortY = null;
}

/** Flips the light at once, on the same conditions, with the light already steady. */
function completeSwitch(world: StepWorld, char: OfficeCharacter, step: StepOf<"switch">, now: number): void {
  const room = world.rooms.get(step.room);
  if (!room) return;
  const others = [...world.chars.values()].some((o) => o !== char && o.roomId === room.id && !o.leaving && !o.gone);
  if ((step.onlyIfLast && others) || (step.on && !room.present)) return;
  room.lightOn = step.on;
  room.lightAt = now - STEADY_LIGHT_MS;
}

/** Stands at the door of the stall, or of the elevator it came out of, at once. */
function completeAtDoor(
  world: StepWorld,
  char: OfficeCharacter,
  step: StepOf<"stall" | "elevOut">,
  _now: number,
): void {
  const spot =
    step.kind === "stall" ? world.spots.get(step.spot) : world.spots.get(world.elevators[step.elev]?.spotId ?? "");
  if (spot) char.placeAtTile(spot.tx, spot.ty);
}

/** Runs the bookkeeping; a throw is nothing to undo. */
function completeDo(_world: StepWorld, _char: OfficeCharacter, step: StepOf<"do">, _now: number): void {
  try {
    step.fn();
  } catch {
    // A plan's own bookkeeping; nothing to undo.
  }
}

/** Has gone at once: into the elevator, or out of the office. */
function completeGone(
  _world: StepWorld,
  char: OfficeCharacter,
  _step: StepOf<"elevIn" | "remove">,
  _now: number,
): void {
  char.gone = true;
}

/** Moves towards a point; answers the distance left to travel this frame (0 when it did not arrive). */
function moveTowards(char: OfficeCharacter, px: number, py: number, budget: number): number {
  const dx = px - char.x;
  const dy = py - char.y;
  const distance = Math.hypot(dx, dy);
  if (Math.abs(dx) >= 0.01 || Math.abs(dy) >= 0.01) {
    char.dir = Math.abs(dx) >= Math.abs(dy) ? (dx < 0 ? "left" : "right") : dy < 0 ? "up" : "down";
  }
  if (distance <= budget) {
    char.x = px;
    char.y = py;
    return budget - distance || 1e-9;
  }
  char.x += (dx / distance) * budget;
  char.y += (dy / distance) * budget;
  return 0;
}

function findPath(world: StepWorld, char: OfficeCharacter, tx: number, ty: number): number[] | undefined {
  const grid = world.building.grid;
  const goal = grid.walkable(tx, ty) ? { x: tx, y: ty } : grid.nearestWalkable(tx, ty, 4);
  if (!goal) return undefined;
  const out: number[] = [];
  if (world.finder.find(char.tx, char.ty, goal.x, goal.y, out)) return out;
  const start = grid.nearestWalkable(char.tx, char.ty, 6);
  if (
    start &&
    (start.x !== char.tx || start.y !== char.ty) &&
    world.finder.find(start.x, start.y, goal.x, goal.y, out)
  ) {
    return [start.x, start.y, ...out];
  }
  return undefined;
}

/** How each kind of step runs a frame (answering whether it finished) and, when it has one, how it completes at once. */
const STEPS: { [K in Step["kind"]]: StepKind<StepOf<K>> } = {
  go: { run: go, complete: completeGo },
  enter: { run: enter, complete: completeEnter },
  exit: { run: exit, complete: completeExit },
  act: { run: act },
  until: { run: until },
  elevOut: { run: elevOut, complete: completeAtDoor },
  elevIn: { run: elevIn, complete: completeGone },
  stall: { run: stall, complete: completeAtDoor },
  switch: { run: useSwitch, complete: completeSwitch },
  gather: { run: gather },
  do: { run: runDo, complete: completeDo },
  remove: { run: remove, complete: completeGone },
};
