import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge, settle, type FakeBridge } from "../app/testing/fakeBridge";
import {
  followTask,
  forgetTask,
  joinAtOverlap,
  listenToTasks,
  MAX_TASK_TEXT,
  resetTaskOutputs,
  TextTail,
} from "./taskOutputs";

describe("joinAtOverlap", () => {
  it.each([
    ["a log that reaches into what was heard", "um\ndois\ntrês\n", "dois\ntrês\nquatro\n", "um\ndois\ntrês\nquatro\n"],
    ["a log that ends where the hearing began", "um\ndois\n", "dois\ntrês\n", "um\ndois\ntrês\n"],
    ["nothing heard", "um\n", "", "um\n"],
    ["a log that holds all that was heard", "um\ndois\ntrês\n", "dois\ntrês\n", "um\ndois\ntrês\n"],
  ])("joins %s, each part once", (_, log, heard, joined) => {
    expect(joinAtOverlap(log, heard, 4)).toBe(joined);
  });

  it("does not join a log that stops before what was heard, nor on a shorter overlap than asked", () => {
    expect(joinAtOverlap("um\ndois\n", "quatro\n", 4)).toBeNull();
    expect(joinAtOverlap("um\nab", "abc\n", 4)).toBeNull();
  });
});

describe("TextTail", () => {
  it("keeps the last characters of all that was added, and stays within bounds", () => {
    const kept = new TextTail();
    let all = "";
    for (let n = 0; n < 700; n++) {
      const piece = `${n} `.padEnd(997 + (n % 5), "x");
      kept.add(piece);
      all += piece;
      if (n % 7 === 0) expect(kept.text()).toBe(all.slice(-MAX_TASK_TEXT));
      expect(kept.length).toBeLessThanOrEqual(MAX_TASK_TEXT + MAX_TASK_TEXT / 4);
    }
    kept.add("y".repeat(MAX_TASK_TEXT + 5));
    expect(kept.text()).toBe("y".repeat(MAX_TASK_TEXT));
  });

  it("hands out what it holds once, telling whether older characters were dropped before it", () => {
    const kept = new TextTail();
    kept.add("um\n");
    kept.add("dois\n");
    expect(kept.take()).toEqual({ text: "um\ndois\n", dropped: false });
    expect(kept.take()).toEqual({ text: "", dropped: false });
    kept.add("a".repeat(MAX_TASK_TEXT));
    kept.add("b".repeat(MAX_TASK_TEXT - 1));
    kept.add("fim\n");
    const { text, dropped } = kept.take();
    expect(dropped).toBe(true);
    expect(text === "b".repeat(MAX_TASK_TEXT - 1) + "fim\n").toBe(true);
  });
});

describe("the page's task output", () => {
  let bridge: FakeBridge;
  const bytes = (text: string) => Array.from(new TextEncoder().encode(text));
  beforeEach(async () => {
    resetTaskOutputs();
    bridge = installFakeBridge();
    await listenToTasks();
  });
  afterEach(resetTaskOutputs);

  it("gives a follower what came before it whole and each later piece once, decoded across chunks", async () => {
    const split = new TextEncoder().encode("ação\n");
    bridge.emit("task-output", { id: "t1", data: Array.from(split.slice(0, 2)) });
    bridge.emit("task-output", { id: "t2", data: bytes("outra\n") });
    const pieces: string[] = [];
    const followed = followTask("t1", { output: (piece) => pieces.push(piece), finished: () => {} });
    expect(followed.text).toBe("a");
    bridge.emit("task-output", { id: "t1", data: Array.from(split.slice(2)) });
    bridge.emit("task-finished", { id: "t1", success: true });
    await settle();
    expect(pieces).toEqual(["ção\n"]);
    expect(followTask("t1", { output: () => {}, finished: () => {} })).toMatchObject({
      text: "ação\n",
      outcome: { id: "t1", success: true },
    });
    followed.stop();
  });

  it("keeps a task's output while it has no pane, and forgets a closed task once its pane has gone", () => {
    const follow = (id: string) => followTask(id, { output: () => {}, finished: () => {} });
    bridge.emit("task-output", { id: "t1", data: bytes("um\n") });
    bridge.emit("task-output", { id: "t2", data: bytes("dois\n") });

    follow("t2").stop();
    expect(follow("t2").text).toBe("dois\n");

    const pane = follow("t1");
    forgetTask("t1");
    bridge.emit("task-output", { id: "t1", data: bytes("mais\n") });
    pane.stop();
    expect(follow("t1").text).toBe("");
  });
});
