import { describe, expect, it } from "vitest";
import { readDispatchRequest, rewriteDispatchFile } from "./dispatch";

const pending = { squad: "Full Stack", briefing: "Faça X", status: "pending", timestamp: 1767000000000 };

describe("the dispatch file", () => {
  it("reads a pending request", () => {
    expect(readDispatchRequest(JSON.stringify(pending))).toEqual({
      file: pending,
      squad: "Full Stack",
      briefing: "Faça X",
      timestamp: 1767000000000,
    });
  });

  it.each([
    ["no JSON", "{squad:"],
    ["an empty text", ""],
    ["an array", "[1]"],
    ["null", "null"],
    ["a dispatched request", JSON.stringify({ ...pending, status: "dispatched" })],
    ["a cancelled request", JSON.stringify({ ...pending, status: "cancelled" })],
    ["no timestamp", JSON.stringify({ ...pending, timestamp: undefined })],
    ["timestamp 0", JSON.stringify({ ...pending, timestamp: 0 })],
    ["a timestamp in text", JSON.stringify({ ...pending, timestamp: "1767000000000" })],
    ["a squad that is no text", JSON.stringify({ ...pending, squad: ["Full Stack"] })],
    ["a briefing that is no text", JSON.stringify({ ...pending, briefing: { text: "x" } })],
    ["no briefing", JSON.stringify({ ...pending, briefing: undefined })],
  ])("ignores %s", (_, text) => {
    expect(readDispatchRequest(text)).toBeNull();
  });

  it("rewrites only the status, keeping unknown keys and their order, indented by two", () => {
    const file = { squad: "A", briefing: "b", status: "pending", timestamp: 5, origem: "piloto" };
    expect(rewriteDispatchFile(file, "dispatched")).toBe(
      '{\n  "squad": "A",\n  "briefing": "b",\n  "status": "dispatched",\n  "timestamp": 5,\n  "origem": "piloto"\n}',
    );
  });
});
