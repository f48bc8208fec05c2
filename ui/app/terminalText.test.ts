import { describe, expect, it } from "vitest";
import { stripTerminalCodes } from "./terminalText";

const ESC = "\x1b";

describe("stripTerminalCodes", () => {
  it.each([
    ["colours", `${ESC}[1;32m✔ ok${ESC}[0m fim`, "✔ ok fim"],
    ["a colour with a colon and 24-bit values", `${ESC}[38:2:255:0:0mrosa${ESC}[m`, "rosa"],
    ["cursor moves and erasing", `a${ESC}[2K${ESC}[1G${ESC}[?25lb${ESC}[?25h`, "ab"],
    ["a title ended by BEL", `${ESC}]0;claude${"\x07"}texto`, "texto"],
    ["a title ended by ESC \\", `${ESC}]2;título${ESC}\\texto`, "texto"],
    [
      "a hyperlink keeps its text",
      `ver ${ESC}]8;;https://x.dev/a${ESC}\\a doc${ESC}]8;;${ESC}\\ aqui`,
      "ver a doc aqui",
    ],
    ["a hyperlink ended by BEL", `${ESC}]8;id=1;file:///tmp/a\x07a${ESC}]8;;\x07`, "a"],
    ["an open title ends at its line", `${ESC}]0;sem fim\nlinha 2`, "\nlinha 2"],
    ["a device control string", `${ESC}Pq#0;2;0;0;0${ESC}\\depois`, "depois"],
    ["a character set and sgr0 as tput writes it", `${ESC}(B${ESC}[mnormal`, "normal"],
    ["two-byte sequences", `${ESC}7salvo${ESC}8${ESC}=`, "salvo"],
    ["a lone ESC at the end", `cortado${ESC}`, "cortado"],
    ["a CSI cut off before its final byte", `cortado${ESC}[`, "cortado"],
    ["a lone ESC before a line feed", `a${ESC}\nb`, "a\nb"],
    [
      "Markdown, line ends and Unicode untouched",
      "# Relatório\r\n\n| a | b |\n`código` é ✔ [x](y)",
      "# Relatório\r\n\n| a | b |\n`código` é ✔ [x](y)",
    ],
  ])("%s", (_, text, plain) => {
    expect(stripTerminalCodes(text)).toBe(plain);
  });
});
