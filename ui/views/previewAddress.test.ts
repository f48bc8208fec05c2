import { expect, test } from "vitest";
import { previewBrowserAddress, previewFrameAddress } from "./previewAddress";

test.each([
  // port text, route, frame address
  ["5173", "/", "http://localhost:5173/"],
  ["abc", "/", "http://localhost:3000/"],
  ["70000", "/", "http://localhost:65535/"],
  ["0", "/", "http://localhost:3000/"],
  ["-8", "/", "http://localhost:1/"],
  ["8080", "about?x=1", "http://localhost:8080/aboutx1"],
  ["8080", "/a b/<script>#x", "http://localhost:8080/ab/scriptx"],
  ["8080", "", "http://localhost:8080/"],
  ["4173", "docs/v1.2/index_page-2.html", "http://localhost:4173/docs/v1.2/index_page-2.html"],
])("the frame of port %j and route %j loads %s", (port, route, address) => {
  expect(previewFrameAddress(port, route)).toBe(address);
});

test("the browser link keeps the port and route as typed, with a leading slash", () => {
  expect(previewBrowserAddress("3000", "about?x=1")).toBe("http://localhost:3000/about?x=1");
  expect(previewBrowserAddress("5173", "/a?b=1#c")).toBe("http://localhost:5173/a?b=1#c");
});
