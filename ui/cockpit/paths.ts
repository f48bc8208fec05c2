// How dropped files' paths are written into a prompt or the briefing. An agent may paste them into a shell command, and
// a file's name is whatever its maker chose, so each path is one word that no shell expands or runs any part of.

/** Characters that no shell treats specially, in a word that does not begin with "=" (zsh) or "%" (a job). */
const PLAIN_WORD = /^[A-Za-z0-9_/.,:@+-][A-Za-z0-9_/.,:@+=%-]*$/;

/** A line feed or carriage return would submit an agent's prompt, and an escape would start a key sequence. */
export function hasControlCharacter(path: string): boolean {
  return /[\u0000-\u001f\u007f-\u009f]/.test(path);
}

/** The path as one shell word: as it is when it is plain, else in single quotes, inside which only the quote itself
 * needs care ('\'' closes, adds one and opens again). */
export function quoteForShell(path: string): string {
  return PLAIN_WORD.test(path) ? path : `'${path.replaceAll("'", `'\\''`)}'`;
}

function quoteAll(paths: readonly string[]): string {
  return paths
    .filter((path) => path !== "")
    .map(quoteForShell)
    .join(" ");
}

/** The paths as typed into an agent's terminal, separated by blanks, with one blank after the last. */
export function quotePathsForTerminal(paths: readonly string[]): string {
  const text = quoteAll(paths);
  return text && `${text} `;
}

/** The paths as added to the briefing, which the squad's agents read. */
export function quotePathsForBriefing(paths: readonly string[]): string {
  return quoteAll(paths);
}
