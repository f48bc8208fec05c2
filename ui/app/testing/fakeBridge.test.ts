import { describe, expect, test } from "vitest";
import { invoke, listen, openDialog } from "../bridge";
import { installFakeBridge } from "./fakeBridge";

describe("the fake bridge", () => {
  test("records calls and answers them with values, functions, defaults and error texts", async () => {
    const bridge = installFakeBridge();
    bridge.answer("get_git_branch", "feature").answer("spawn_task", ({ taskId }) => `${taskId}-x`);
    bridge.fail("init_squad_branch", "fatal: not a git repository");

    expect(await invoke("get_git_branch", { folder: "/p" })).toBe("feature");
    expect(
      await invoke("spawn_task", { folder: "/p", prompt: "p", effort: "high", model: "default", taskId: "t1" }),
    ).toBe("t1-x");
    await expect(invoke("init_squad_branch", { folder: "/p", runId: "r" })).rejects.toBe("fatal: not a git repository");
    expect(await invoke("get_saved_agents")).toEqual([]);
    expect(await invoke("kill_all_agents")).toBeNull();
    expect(await openDialog({ directory: true })).toBeNull();

    expect(bridge.commands()).toEqual([
      "get_git_branch",
      "spawn_task",
      "init_squad_branch",
      "get_saved_agents",
      "kill_all_agents",
      "dialog.open",
    ]);
    expect(bridge.lastArgsOf("dialog.open")).toEqual({ directory: true });
  });

  test("refuses what the real dispatcher refuses", async () => {
    installFakeBridge();
    // @ts-expect-error: no such command
    await expect(invoke("spawn_tasks")).rejects.toBe("Command spawn_tasks not found");
    // @ts-expect-error: the folder is missing
    await expect(invoke("save_agent", { id: "a", role: "r" })).rejects.toBe(
      "command save_agent missing required key folder",
    );
    await expect(
      invoke("record_squad_agent_run", {
        id: "a",
        squadRunId: "s",
        role: "r",
        cost: 0.5,
        tokens: 1.5,
        status: "completed",
      }),
    ).rejects.toMatch(/^invalid args `tokens` for command `record_squad_agent_run`/);
    expect(await invoke("get_git_diff", { folder: "/p", rev: null })).toBe("");
  });

  test("holds calls until the test answers them, in order", async () => {
    const bridge = installFakeBridge();
    const held = bridge.hold("get_task_logs");
    const first = invoke("get_task_logs", { id: "a" });
    const second = invoke("get_task_logs", { id: "b" });
    expect(await held.called()).toEqual({ id: "a" });
    expect(await held.called()).toEqual({ id: "b" });
    expect(held.pending).toBe(2);
    held.resolve("log a");
    held.reject("gone");
    expect(await first).toBe("log a");
    await expect(second).rejects.toBe("gone");
  });

  test("emits events to each listener until it unlistens, and can refuse a subscription", async () => {
    const bridge = installFakeBridge();
    const heard: string[] = [];
    const stop = await listen("pty-exit", (id) => heard.push(`one ${id}`));
    await listen("pty-exit", (id) => heard.push(`two ${id}`));
    bridge.emit("pty-exit", "a");
    stop();
    bridge.emit("pty-exit", "b");
    expect(heard).toEqual(["one a", "two a", "two b"]);
    expect(bridge.listeners("pty-exit")).toBe(1);

    bridge.failListen("task-finished", "no events");
    await expect(listen("task-finished", () => {})).rejects.toBe("no events");
  });

  test("is gone after the test that installed it", () => {
    expect(window.__VELMORA__).toBeUndefined();
  });
});
