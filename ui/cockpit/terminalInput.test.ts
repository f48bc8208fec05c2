import { expect, it } from "vitest";
import { installFakeBridge, settle } from "../app/testing/fakeBridge";
import { writeToAgent } from "./terminalInput";

it("writes a session's input in order, one write at a time, with what came meanwhile in one write", async () => {
  const bridge = installFakeBridge();
  const write = bridge.hold("write_to_agent");
  const outcomes: string[] = [];
  for (const key of ["o", "l", "á", "\r"]) {
    writeToAgent("s1", key).then(
      () => outcomes.push(`ok ${key}`),
      (error) => outcomes.push(`${error} ${key}`),
    );
  }
  await settle(1);
  expect(bridge.argsOf("write_to_agent")).toEqual([{ id: "s1", input: "o" }]);

  write.resolve();
  await settle(1);
  expect(bridge.argsOf("write_to_agent")).toEqual([
    { id: "s1", input: "o" },
    { id: "s1", input: "lá\r" },
  ]);
  write.reject("falhou");
  await settle(1);
  expect(outcomes).toEqual(["ok o", "falhou l", "falhou á", "falhou \r"]);

  write.release();
  await expect(writeToAgent("s1", "y")).resolves.toBeUndefined();
  expect(bridge.argsOf("write_to_agent").at(-1)).toEqual({ id: "s1", input: "y" });
});

it("keeps the sessions apart", async () => {
  const bridge = installFakeBridge();
  bridge.hold("write_to_agent");
  void writeToAgent("a", "1");
  void writeToAgent("b", "2");
  await settle(1);
  expect(bridge.argsOf("write_to_agent")).toEqual([
    { id: "a", input: "1" },
    { id: "b", input: "2" },
  ]);
});
