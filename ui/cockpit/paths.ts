// How dropped files' paths are written into a prompt or the briefing.

const NEEDS_QUOTES_IN_TERMINAL = /[\s"'\\$()&;*?~<>|]/;

/** A line feed or carriage return would submit an agent's prompt, and an escape would start a key sequence. */
export function hasControlCharacter(path: string): boolean {
  return /[\u0000-\u001f\u007f-\u009f]/.test(path);
}

/** The paths as typed into an agent's terminal: quoted when they hold a blank or a character a shell treats
 * specially, separated by blanks, with one blank after the last. */
export function quotePathsForTerminal(paths: readonly string[]): string {
  const kept = paths.filter((path) => path !== "");
  if (kept.length === 0) return "";
  return kept.map((path) => (NEEDS_QUOTES_IN_TERMINAL.test(path) ? `"${path}"` : path)).join(" ") + " ";
}

/** The paths as added to the briefing: quoted only when they hold a blank. */
export function quotePathsForBriefing(paths: readonly string[]): string {
  return paths
    .filter((path) => path !== "")
    .map((path) => (/\s/.test(path) ? `"${path}"` : path))
    .join(" ");
}
