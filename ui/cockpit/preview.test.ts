import { expect, it } from "vitest";
import { previewAddress, sanitizePort } from "./preview";

it.each([
  ["8080", "8080"],
  ["  8080 ", "8080"],
  ["1", "1"],
  ["65535", "65535"],
  ["80a", "5173"],
  ["0", "5173"],
  ["70000", "5173"],
  ["080", "5173"],
  ["-1", "5173"],
  ["", "5173"],
  ["3000.5", "5173"],
  ["1e3", "5173"],
])("the port %j is taken as %s", (text, port) => {
  expect(sanitizePort(text)).toBe(port);
});

it("builds the address on the loopback host name", () => {
  expect(previewAddress("3000", "rota/x")).toBe("http://localhost:3000/rota/x");
  expect(previewAddress("abc", "/")).toBe("http://localhost:5173/");
});
