import { describe, expect, it } from "vitest";
import { ActivityParser, parseAgentActivities, type TaskActivity } from "./parseAgentActivities";

const item = (
  id: string,
  type: TaskActivity["type"],
  title: string,
  status?: TaskActivity["status"],
  detail?: string,
) => ({
  id,
  type,
  title,
  ...(detail === undefined ? {} : { detail }),
  ...(status === undefined ? {} : { status }),
});

describe("parseAgentActivities", () => {
  it.each<[string, string | null | undefined, ReturnType<typeof item>[]]>([
    ["nothing", "", []],
    ["no text at all", undefined, []],
    ["only blank lines", "\n  \r\n\t\n", []],
    [
      "a described command with its result",
      "● Bash(npm test) # Roda os testes\n  $ npm test\n  ⎿ Concluído\n",
      [item("act-0", "bash", "Roda os testes", "done", "npm test")],
    ],
    ["a command without description", "● Bash(ls)", [item("act-0", "bash", "Comando Bash", "running")]],
    [
      "two commands on one bash activity",
      "● Bash #  lista\n$ ls\n$ pwd\n⎿ saída curta",
      [item("act-0", "bash", "lista", "done", "ls\npwd")],
    ],
    ["a written file", "● Write src/a.ts", [item("act-0", "write", "Escrever src/a.ts", "running", "src/a.ts")]],
    [
      "an edit that fails",
      "● Edit src/b.ts\n⎿ Erro: arquivo não encontrado",
      [item("act-0", "edit", "Editar src/b.ts", "error", "src/b.ts\nErro: arquivo não encontrado")],
    ],
    ["a read", "● Read README.md\n⎿ 40 linhas", [item("act-0", "read", "Ler README.md", "done", "README.md")]],
    [
      "grep and glob",
      "● Grep TODO\n● Glob **/*.ts",
      [
        item("act-0", "search", "Buscar: TODO", "running", "TODO"),
        item("act-1", "search", "Buscar: **/*.ts", "running", "**/*.ts"),
      ],
    ],
    [
      "a result becomes the detail of a command that has none",
      "● Bash # conta\n⎿ 42 arquivos",
      [item("act-0", "bash", "conta", "done", "42 arquivos")],
    ],
    ["a result without an activity is dropped", "⎿ solto\n✔ Concluído", []],
    [
      "✔ Concluído completes the current activity instead of succeeding",
      "● Bash # x\n✔ Concluído",
      [item("act-0", "bash", "x", "done", "✔ Concluído")],
    ],
    [
      "a $ line without a bash activity is text",
      "● Read a\n$ echo oi",
      [item("act-0", "read", "Ler a", "running", "a"), item("text-1", "text", "$ echo oi")],
    ],
    [
      "plain lines between tools are one trimmed text block",
      "● Read a\n   Pensando no problema   \n\n  e na solução\n● Read b",
      [
        item("act-0", "read", "Ler a", "running", "a"),
        item("text-1", "text", "Pensando no problema\n  e na solução"),
        item("act-2", "read", "Ler b", "running", "b"),
      ],
    ],
    [
      "the finish banners end the current activity",
      "● Bash # a\n✔ Tarefa concluída com sucesso.\n⎿ ignorado\nFinalizado com sucesso\n✖ Tarefa encerrada com falha.",
      [
        item("act-0", "bash", "a", "running"),
        item("act-1", "success", "Tarefa concluída com sucesso", "done"),
        item("act-2", "success", "Tarefa concluída com sucesso", "done"),
        item("act-3", "error", "Tarefa falhou", "error", "✖ Tarefa encerrada com falha."),
      ],
    ],
    [
      "a cancelled task",
      "  [TASK CANCELLED] pelo usuário",
      [item("act-0", "error", "Tarefa cancelada", "error", "[TASK CANCELLED] pelo usuário")],
    ],
    [
      "tagged lines of the runner keep the current activity",
      "● Bash # b\n[VELMORA WATCHDOG] 30s sem saída\n[GIT MERGE CONFLICT] src/a.ts\n[VELMORA] Falha ao mesclar\n⏳ Aguardando vaga...\n⎿ Concluído",
      [
        item("act-0", "bash", "b", "done"),
        item("act-1", "velmora", "[VELMORA WATCHDOG] 30s sem saída", "done"),
        item("act-2", "velmora", "[GIT MERGE CONFLICT] src/a.ts", "error"),
        item("act-3", "velmora", "[VELMORA] Falha ao mesclar", "error"),
        item("act-4", "info", "⏳ Aguardando vaga...", "done"),
      ],
    ],
    [
      "colours and carriage returns are removed",
      "\x1b[1;32m● Write\x1b[0m x.txt\r\n\x1b[31mfim\x1b[0m\r\n",
      [item("act-0", "write", "Escrever x.txt", "running", "x.txt"), item("text-1", "text", "fim")],
    ],
  ])("%s", (_, output, expected) => {
    expect(parseAgentActivities(output)).toEqual(expected);
  });
});

describe("ActivityParser", () => {
  const log = [
    "Vou começar.\r\n",
    "\x1b[1;32m● Bash(npm test)\x1b[0m # Roda os testes\r\n",
    "  $ npm test\n",
    "  ⎿ Erro: 2 falhas\n",
    "texto solto 🙂 com acentuação\n",
    "[GIT MERGE CONFLICT] src/a.ts\n",
    "● Read src/a.ts\n",
    "  ⎿ 40 linhas\n",
    "⏳ Aguardando vaga...\n",
    "✔ Finalizado com sucesso.\n",
    "● Edit b.ts",
  ].join("");

  it.each([1, 2, 3, 7, 40])("gives a whole parse's feed after each piece of %i characters", (size) => {
    const parser = new ActivityParser(100_000);
    for (let at = 0; at < log.length; at += size) {
      parser.push(log.slice(at, at + size));
      expect(parser.activities()).toEqual(parseAgentActivities(log.slice(0, at + size)));
    }
  });

  it("keeps the items that did not change, and changes none it handed out", () => {
    const parser = new ActivityParser(100_000);
    parser.push("● Read a.ts\n● Bash(ls)\n");
    const before = parser.activities();
    parser.push("  ⎿ Concluído\n");
    const after = parser.activities();
    expect(after[0]).toBe(before[0]);
    expect(before[1].status).toBe("running");
    expect(after[1].status).toBe("done");
  });

  const withoutIds = (items: TaskActivity[]) => items.map(({ id: _, ...item }) => item);

  it.each([13, 90, 400])("keeps at most its limit and gives the feed of what it kept, in pieces of %i", (size) => {
    const parser = new ActivityParser(300);
    const long = (log + "\n").repeat(6);
    for (let at = 0; at < long.length; at += size) {
      const before = parser.activities();
      parser.push(long.slice(at, at + size));
      const after = parser.activities();
      expect(parser.kept.length).toBeLessThanOrEqual(300);
      expect(withoutIds(after)).toEqual(withoutIds(parseAgentActivities(parser.kept)));
      expect(new Set(after.map((item) => item.id)).size).toBe(after.length);
      // Most items survive a cut as they were, so that the feed redraws few.
      const kept = after.filter((item) => before.includes(item));
      if (size === 13 && at > 300) expect(kept.length).toBeGreaterThan(after.length / 2);
    }
    parser.reset("x".repeat(500) + "\n● Read z.ts");
    expect(parser.kept).toBe(("x".repeat(500) + "\n● Read z.ts").slice(-300));
    expect(parser.activities()).toEqual(parseAgentActivities(parser.kept));
  });
});
