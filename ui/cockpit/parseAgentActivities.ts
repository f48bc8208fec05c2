/** One item of a task's activity feed. */
export interface TaskActivity {
  id: string;
  type: "bash" | "write" | "edit" | "read" | "search" | "success" | "error" | "velmora" | "info" | "text";
  title: string;
  detail?: string;
  status?: "running" | "done" | "error";
}

const ANSI_SEQUENCE = /\x1b\[[0-9;]*[A-Za-z]/g;

const FILE_TOOLS: [prefix: string, type: TaskActivity["type"], title: string][] = [
  ["● Write", "write", "Escrever"],
  ["● Edit", "edit", "Editar"],
  ["● Read", "read", "Ler"],
  ["● Grep", "search", "Buscar:"],
  ["● Glob", "search", "Buscar:"],
];

function appendLine(detail: string | undefined, line: string): string {
  return detail ? `${detail}\n${line}` : line;
}

/** Turns the rendered output of an agent task (tool lines, results, the runner's tagged lines) into feed items. */
export function parseAgentActivities(output: string | null | undefined): TaskActivity[] {
  if (!output) return [];
  const items: TaskActivity[] = [];
  let current: TaskActivity | null = null;
  let buffer: string[] = [];

  const append = (item: Omit<TaskActivity, "id">) => {
    const activity = { id: `${item.type === "text" ? "text" : "act"}-${items.length}`, ...item };
    items.push(activity);
    return activity;
  };
  const flush = () => {
    if (buffer.length === 0) return;
    const text = buffer.join("\n").trim();
    buffer = [];
    if (text) append({ type: "text", title: text });
  };

  for (const line of output.replace(ANSI_SEQUENCE, "").replace(/\r/g, "").split("\n")) {
    const trimmed = line.trim();
    if (!trimmed) continue;
    const kept = line.trimEnd();

    if (trimmed.startsWith("● Bash")) {
      flush();
      const description = trimmed.match(/#\s*(.+)/)?.[1].trim();
      current = append({ type: "bash", title: description || "Comando Bash", status: "running" });
      continue;
    }
    const tool = FILE_TOOLS.find(([prefix]) => trimmed.startsWith(prefix));
    if (tool) {
      flush();
      const [prefix, type, verb] = tool;
      const subject = trimmed.replace(prefix, "").trim();
      current = append({ type, title: `${verb} ${subject}`, detail: subject, status: "running" });
      continue;
    }
    if (trimmed.startsWith("⎿") || trimmed.startsWith("✔ Concluído")) {
      if (!current) continue;
      const result = trimmed.replace("⎿", "").trim();
      if (result.startsWith("Erro:")) {
        current.status = "error";
        current.detail = appendLine(current.detail, result);
      } else {
        current.status = "done";
        if (result && result !== "Concluído" && !current.detail) current.detail = result;
      }
      continue;
    }
    if (trimmed.startsWith("$ ")) {
      if (current?.type === "bash") current.detail = appendLine(current.detail, trimmed.slice(2).trim());
      else buffer.push(kept);
      continue;
    }
    if (trimmed.startsWith("✔") || trimmed.includes("Finalizado com sucesso")) {
      flush();
      append({ type: "success", title: "Tarefa concluída com sucesso", status: "done" });
      current = null;
      continue;
    }
    const cancelled = trimmed.includes("[TASK CANCELLED]");
    if (trimmed.startsWith("✖") || trimmed.includes("Tarefa encerrada com falha") || cancelled) {
      flush();
      append({
        type: "error",
        title: cancelled ? "Tarefa cancelada" : "Tarefa falhou",
        detail: trimmed,
        status: "error",
      });
      current = null;
      continue;
    }
    if (trimmed.startsWith("[VELMORA") || trimmed.startsWith("[GIT")) {
      flush();
      const failed = ["ERROR", "CONFLICT", "Falha"].some((mark) => trimmed.includes(mark));
      append({ type: "velmora", title: trimmed, status: failed ? "error" : "done" });
      continue;
    }
    if (trimmed.startsWith("⏳")) {
      flush();
      append({ type: "info", title: trimmed, status: "done" });
      continue;
    }
    buffer.push(kept);
  }
  flush();
  return items;
}
