import { expect, it } from "vitest";
import { installFakeBridge, settle } from "../app/testing/fakeBridge";
import { openTerminalLink } from "./emulator";

it.each([
  ["https://example.com/a?b=1", ["https://example.com/a?b=1"]],
  ["http://localhost:5173/", ["http://localhost:5173/"]],
  ["file:///etc/passwd", []],
  ["javascript:alert(1)", []],
  ["velmora://app/index.html", []],
  ["não é um endereço", []],
])("a terminal link to %s opens %j in the desktop's browser", async (address, opened) => {
  const bridge = installFakeBridge();
  openTerminalLink(address);
  await settle(1);
  expect(bridge.argsOf("open_external").map(({ url }) => url)).toEqual(opened);
});
