import { execFile } from "node:child_process";
import { readFileSync } from "node:fs";
import { promisify } from "node:util";

/** Runs a program to its end and resolves with what it printed. */
export async function run(program, ...args) {
  const { stdout } = await promisify(execFile)(program, args.map(String));
  return stdout.trim();
}

/** A zombie does not count: in a container nobody may be there to reap it. */
export function isRunning(pid) {
  try {
    return !/\) Z /.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
  } catch {
    return false;
  }
}
