// Runs before every test file: each test starts with an empty page and empty local storage.
import { cleanup } from "@testing-library/react";
import { afterEach } from "vitest";

afterEach(() => {
  cleanup();
  // Office tests run in Node, which has no storage.
  globalThis.localStorage?.clear();
});
