// "Exportar": the last agent's log written into the project as a Markdown report, never over a file of the user's.
import { invoke } from "../app/bridge";

export const REPORT_NAME = "report.md";

/** Paths of the reports that this page wrote; only these may be written over. */
const writtenThisSession = new Set<string>();

/** "report.md" unless the project has one that this page did not write, else the first free "report-N.md". */
export async function chooseReportName(folder: string): Promise<string> {
  const entries = await invoke("read_dir", { path: folder, root: folder, depth: 1 });
  const taken = new Set((entries ?? []).map((entry) => entry.name));
  const free = (name: string) => !taken.has(name) || writtenThisSession.has(`${folder}/${name}`);
  if (free(REPORT_NAME)) return REPORT_NAME;
  for (let n = 2; ; n++) {
    const name = `report-${n}.md`;
    if (free(name)) return name;
  }
}

export async function writeReport(folder: string, name: string, contents: string): Promise<void> {
  const path = `${folder}/${name}`;
  await invoke("write_file", { path, contents, root: folder });
  writtenThisSession.add(path);
}

/** For tests: forgets what this page wrote. */
export function forgetWrittenReports(): void {
  writtenThisSession.clear();
}
