// The back end's dispatcher, as far as it decides whether a call's arguments decode: the fake bridge checks every call
// against the command table (../commands.ts) with it, and refuses with the dispatcher's own texts.
import { COMMANDS, type ArgumentType, type Command } from "../commands";

const RANGES: Partial<Record<ArgumentType, [number, number]>> = {
  int64: [-(2 ** 63), 2 ** 63 - 1],
  uint16: [0, 2 ** 16 - 1],
  uint32: [0, 2 ** 32 - 1],
  uint64: [0, 2 ** 64 - 1],
};

function decodes(type: ArgumentType, value: unknown): boolean {
  switch (type) {
    case "text":
      return typeof value === "string";
    case "boolean":
      return typeof value === "boolean";
    case "float64":
      return typeof value === "number" && Number.isFinite(value);
    default: {
      // Only numbers written as integers: JSON writes 7.0 as 7.
      const [low, high] = RANGES[type]!;
      return Number.isInteger(value) && (value as number) >= low && (value as number) <= high;
    }
  }
}

/** A value as the dispatcher names it in a refusal: numbers quoted, texts never. */
function describe(value: unknown): string {
  if (typeof value === "number") return `${Number.isInteger(value) ? "integer" : "floating point"} \`${value}\``;
  if (typeof value === "boolean") return "boolean";
  if (typeof value === "string") return "string";
  if (value === null) return "null";
  return Array.isArray(value) ? "array" : "object";
}

/** The dispatcher's refusal of these arguments, or null when they decode. */
export function checkArguments(command: string, args: unknown): string | null {
  if (!Object.hasOwn(COMMANDS, command)) return `Command ${command} not found`;
  const { parameters } = (COMMANDS as Record<string, Command>)[command];
  const object = (typeof args === "object" && args !== null ? args : {}) as Record<string, unknown>;
  for (const { key, type, optional } of parameters) {
    // A key whose value is undefined is not sent at all; null is sent, and only an optional argument may be null.
    const value = object[key];
    if (value === undefined && !optional) return `command ${command} missing required key ${key}`;
    if (value === undefined || (value === null && optional)) continue;
    if (!decodes(type, value)) {
      return `invalid args \`${key}\` for command \`${command}\`: invalid value: ${describe(value)}, expected ${type}`;
    }
  }
  return null;
}
