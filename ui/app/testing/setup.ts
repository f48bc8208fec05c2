// Runs before every test file: each test starts with an empty page and empty local storage.
import { cleanup, configure } from "@testing-library/react";
import { afterEach } from "vitest";

// The suite runs beside the C++ tests and the windows on a loaded machine, where a view can take seconds to show what
// it would show at once on an idle one: waiting longer than that is no failure.
configure({ asyncUtilTimeout: 5000 });

afterEach(() => {
  cleanup();
  // Office tests run in Node, which has no storage.
  globalThis.localStorage?.clear();
});
