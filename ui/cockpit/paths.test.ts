import { describe, expect, it } from "vitest";
import { hasControlCharacter, quotePathsForBriefing, quotePathsForTerminal } from "./paths";

describe("dropped paths", () => {
  it.each([
    [["/home/ana/plain.txt"], "/home/ana/plain.txt "],
    [["/home/ana/meu projeto/a.txt"], '"/home/ana/meu projeto/a.txt" '],
    [["/a", "/b"], "/a /b "],
    [["/tmp/$(rm -rf ~)"], '"/tmp/$(rm -rf ~)" '],
    [["/tmp/it's"], `"/tmp/it's" `],
    [['/tmp/say "hi"'], '"/tmp/say "hi"" '],
    [
      ["/tmp/a\\b", "/tmp/x;y", "/tmp/a&b", "/tmp/*?", "/tmp/<a>|b", "/tmp/tab\there"],
      '"/tmp/a\\b" "/tmp/x;y" "/tmp/a&b" "/tmp/*?" "/tmp/<a>|b" "/tmp/tab\there" ',
    ],
    [["/ação/ünï-code_1.0+x@y,z=w%"], "/ação/ünï-code_1.0+x@y,z=w% "],
    [["", "/a", ""], "/a "],
    [[], ""],
  ])("%j is typed as %j", (paths, typed) => {
    expect(quotePathsForTerminal(paths)).toBe(typed);
  });

  it("quotes only blanks for the briefing", () => {
    expect(quotePathsForBriefing(["/a b/c", "/$(x)", ""])).toBe('"/a b/c" /$(x)');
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
