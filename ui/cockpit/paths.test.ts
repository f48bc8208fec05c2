// @vitest-environment node
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { hasControlCharacter, quotePathsForBriefing, quotePathsForTerminal } from "./paths";

// Each name tries to run `touch` in the working directory; a shell that expands any part of it leaves a file there.
const HOSTILE = [
  'x"$(touch P1)".txt',
  "$(touch P2).txt",
  "`touch P3`.txt",
  "a;touch P4",
  "a&&touch P5",
  "a|touch P6",
  "a||touch P7",
  "$(touch P8",
  "'$(touch P9)'",
  "it's $(touch P10) '",
  "\\'$(touch P11)\\'",
  "${IFS}$(touch${IFS}P12)",
  "a>P13",
  "<(touch P14)",
  "!touch P15",
  "=touch",
  "%1",
  "~root/x",
  "*",
  "?",
  "[ab]",
  "{a,b}",
  "#comentário",
  "a b\tc",
  "$HOME",
  "$",
  "preço$.txt",
  "\\",
  '"',
  "'",
  "''",
  "relatório ação ünï 😀.md",
  "/home/ana/meu projeto/a.txt",
  "/home/ana/plain-file_1.0+x@y,z=w%.txt",
];

const scratch = mkdtempSync(path.join(tmpdir(), "paths-"));
afterAll(() => rmSync(scratch, { recursive: true, force: true }));

/** What `sh -c "printf '%s\n' TEXT"` prints, run in an empty folder, which must stay empty. */
function printedBy(shell: string, text: string): string[] {
  const printed = execFileSync(shell, ["-c", `printf '%s\\n' ${text}`], { cwd: scratch, encoding: "utf8" });
  expect(readdirSync(scratch)).toEqual([]);
  return printed.split("\n").slice(0, -1);
}

describe("dropped paths", () => {
  it.each(["sh", "bash"].filter((shell) => existsSync(`/bin/${shell}`)))(
    "reach %s as one word each, unchanged, and run nothing",
    (shell) => {
      for (const name of HOSTILE) expect(printedBy(shell, quotePathsForTerminal([name]))).toEqual([name]);
      expect(printedBy(shell, quotePathsForTerminal(HOSTILE))).toEqual(HOSTILE);
      expect(printedBy(shell, quotePathsForBriefing(HOSTILE))).toEqual(HOSTILE);
    },
  );

  it.each([
    [["/home/ana/plain.txt"], "/home/ana/plain.txt "],
    [["/home/ana/meu projeto/a.txt"], "'/home/ana/meu projeto/a.txt' "],
    [["/a", "/b"], "/a /b "],
    [["/tmp/it's"], `'/tmp/it'\\''s' `],
    [['/tmp/say "hi"'], `'/tmp/say "hi"' `],
    [["/tmp/ação.txt"], "'/tmp/ação.txt' "],
    [["", "/a", ""], "/a "],
    [[], ""],
  ])("%j is typed as %j", (paths, typed) => {
    expect(quotePathsForTerminal(paths)).toBe(typed);
  });

  it("writes the briefing's paths the same way, without the trailing blank", () => {
    expect(quotePathsForBriefing(["/a b/c", "/$(x)", "/d", ""])).toBe("'/a b/c' '/$(x)' /d");
  });

  it.each([
    ["/tmp/linha\nnova", true],
    ["/tmp/volta\r", true],
    ["/tmp/\x1b[2J", true],
    ["/tmp/\u0085", true],
    ["/tmp/\x7f", true],
    ["/tmp/meu projeto/ação.txt", false],
    ["/tmp/tab\there", true],
  ])("%j holds a control character: %s", (path, held) => {
    expect(hasControlCharacter(path)).toBe(held);
  });
});
