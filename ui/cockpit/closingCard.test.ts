import { describe, expect, it } from "vitest";
import { closeFeed, type TaskEnd } from "./closingCard";
import { parseAgentActivities } from "./parseAgentActivities";

/** The feed of `log` for a task that ended as `end`: each item's type and title. */
const feedOf = (log: string, end: TaskEnd) =>
  closeFeed(parseAgentActivities(log), end).map(({ type, title, detail }) => [type, title, detail]);

describe("closeFeed", () => {
  const agentDone = "● Edit a.ts\n⎿ Concluído\n✔ Finalizado com sucesso.\n";

  it.each<[string, string, TaskEnd, unknown[][]]>([
    ["a success", agentDone, { status: "done" }, [["success", "Tarefa concluída com sucesso", undefined]]],
    [
      "a merge that conflicted after the agent's own success",
      `${agentDone}[GIT MERGE CONFLICT] a.ts\n`,
      { status: "failed", reason: "git_conflict" },
      [
        ["velmora", "[GIT MERGE CONFLICT] a.ts", undefined],
        ["error", "Tarefa falhou", "Conflito de merge git"],
      ],
    ],
    [
      "a cancel that the merge wrote down",
      "[TASK CANCELLED] Tarefa t1 cancelada\n",
      { status: "failed" },
      [["error", "Tarefa cancelada", undefined]],
    ],
    ["a restart", agentDone, { status: "failed", interrupted: true }, [["error", "Interrompido", expect.any(String)]]],
    ["a task still working", agentDone, { status: "working" }, []],
  ])("ends the feed of %s with one card of its end", (_, log, end, closing) => {
    const feed = feedOf(log, end);
    expect(feed.filter(([type]) => type === "success" || type === "error" || type === "velmora")).toEqual(closing);
  });

  it("says how to install the agent CLI when the task could not start it", () => {
    const log = "\n[SPAWN ERROR] Failed to spawn /usr/local/bin/claude: No such file or directory (os error 2)\n";
    expect(feedOf(log, { status: "failed", reason: "execution_error" })).toEqual([
      [
        "text",
        "[SPAWN ERROR] Failed to spawn /usr/local/bin/claude: No such file or directory (os error 2)",
        undefined,
      ],
      ["error", "Claude CLI não encontrado", "Instale-o com: npm install -g @anthropic-ai/claude-code"],
      ["error", "Tarefa falhou", "Erro de execução"],
    ]);
    const otherProgram = "\n[SPAWN ERROR] Failed to spawn aider: No such file or directory (os error 2)\n";
    expect(feedOf(otherProgram, { status: "failed" }).map(([, title]) => title)).not.toContain(
      "Claude CLI não encontrado",
    );
  });
});
