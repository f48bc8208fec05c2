// What a finished member hands to the next phase: the files it wrote and the outcome, from its task's log.

const COLOUR = /\u001b\[[0-9;]*[A-Za-z]/g;

export function summarizeTaskLog(role: string, log: string): string {
  if (!log) return "";
  const lines = log
    .replace(COLOUR, "")
    .replace(/\r/g, "")
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "");

  // The task output's marks of a file written or edited, and of a successful end.
  const keyLines = lines.flatMap((line) => {
    if (line.startsWith("● Write") || line.startsWith("● Edit")) return [line.slice("● ".length)];
    if (line.startsWith("✔") || line.includes("Finalizado com sucesso")) return [line];
    return [];
  });
  if (keyLines.length > 0) {
    const listed = keyLines.slice(-10).map((line) => `- ${line}`);
    return `Papel: ${role}\nArquivos e ações principais:\n${listed.join("\n")}`;
  }
  const tail = lines.filter((line) => !line.startsWith("$") && !line.includes("completed with no output")).slice(-8);
  return `Papel: ${role}\n${tail.join("\n")}`;
}
