import { describe, expect, it } from "vitest";
import { parseAgentActivities, type TaskActivity } from "./parseAgentActivities";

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
