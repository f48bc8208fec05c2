// Text that came from a terminal program, made plain for a file, the clipboard or a label.

// ESC ] (a title, a hyperlink: its text stays, its address goes) and the other string sequences, up to BEL or ESC \.
// One left open ends at the end of its line, as nothing after it on that line was meant to be read.
const STRING = /\x1b[\]PX^_][^\x07\x1b\n]*(?:\x07|\x1b\\)?/g;
// ESC [, parameter bytes, intermediate bytes, one final byte: colours, cursor moves, erasing.
const CSI = /\x1b\[[0-?]*[ -/]*[@-~]/g;
// Every other ESC, with the intermediate and final bytes that make it a sequence (ESC ( B, ESC 7), if any.
const OTHER = /\x1b[ -/]*[0-~]?/g;

/** The text without its terminal escape sequences; nothing else changes. */
export function stripTerminalCodes(text: string): string {
  return text.replace(STRING, "").replace(CSI, "").replace(OTHER, "");
}
