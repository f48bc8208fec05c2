// The back end's commands and their arguments, as src/app/backend_test.cpp pins them. The fake bridge checks every
// call against this table the way the real dispatcher does, so a component test catches a misspelt command or key.

export type ArgumentType = "text" | "int" | "uint" | "float" | "boolean";

/** Key, type, and whether it may be missing or null. */
export type Parameter = [key: string, type: ArgumentType, optional?: "optional"];

const t = (key: string): Parameter => [key, "text"];
const to = (key: string): Parameter => [key, "text", "optional"];

export const COMMANDS: Record<string, Parameter[]> = {
  clear_all_agents: [],
  create_squad_run: [t("id"), t("briefing"), t("squadName"), t("branchName"), t("folder")],
  export_squad_report: [t("id")],
  get_active_squad_run: [],
  get_agent_modes: [],
  get_chat_messages: [],
  get_effort: [],
  get_permission_mode: [],
  get_saved_agents: [],
  get_squad_metrics_summary: [],
  get_task_logs: [t("id"), ["tail", "uint", "optional"]],
  kill_agent: [t("id")],
  kill_all_agents: [],
  kill_folder_processes: [t("folder")],
  kill_task: [t("id")],
  list_squad_agent_runs: [t("squadRunId")],
  list_squad_runs: [
    ["limit", "int", "optional"],
    ["offset", "int", "optional"],
  ],
  pause_pane: [t("id")],
  prune_old_logs: [
    ["days", "uint", "optional"],
    ["daysToKeep", "uint", "optional"],
  ],
  purge_all_data: [],
  record_squad_agent_run: [t("id"), t("squadRunId"), t("role"), ["cost", "float"], ["tokens", "int"], t("status")],
  remove_agent: [t("id")],
  resize_agent: [t("id"), ["rows", "uint"], ["cols", "uint"]],
  resume_pane: [t("id")],
  save_agent: [t("id"), t("role"), t("folder")],
  save_chat_message: [t("role"), t("content")],
  search_workspace: [t("query"), to("folder")],
  set_agent_modes: [
    ["caveman", "boolean"],
    ["ponytail", "boolean"],
    ["autoGraphify", "boolean", "optional"],
  ],
  set_effort: [t("effort")],
  set_permission_mode: [t("mode")],
  spawn_agent: [t("folder"), to("id"), to("effort"), ["isPiloto", "boolean", "optional"]],
  update_squad_run_status: [t("id"), t("status"), ["totalCost", "float"], ["totalTokens", "int"]],

  chat_redazir: [t("folder"), t("prompt"), t("model"), to("effort")],
  check_claude_cli: [],
  check_provider_health: [t("provider")],
  create_github_pr: [t("folder"), t("branch"), t("title"), t("body")],
  detect_workspace_server: [t("folder")],
  get_git_branch: [t("folder")],
  get_git_diff: [t("folder"), to("rev")],
  get_git_status: [t("folder")],
  get_graphify_graph: [t("folder")],
  get_graphify_html: [t("folder")],
  git_checkout_time: [t("folder"), t("commitHash")],
  git_commit_and_pr: [t("folder"), t("title")],
  index_workspace: [t("folder")],
  init_squad_branch: [t("folder"), t("runId")],
  is_git_tracked: [t("folder"), t("path")],
  open_external: [t("url")],
  prune_completed_squad_branches: [t("folder")],
  prune_zombie_worktrees: [t("folder")],
  probe_preview_port: [["port", "uint"]],
  read_dir: [t("path"), to("root"), ["depth", "uint", "optional"]],
  read_dispatch_file: [t("folder")],
  read_file: [t("path"), to("root")],
  read_mcp_config: [t("folder")],
  resolve_git_revision: [t("folder"), t("rev")],
  restore_squad_stash: [t("folder"), t("runId")],
  rollback_squad_run: [t("folder"), t("branchName")],
  run_graphify: [t("folder")],
  search_workspace_grep: [t("folder"), t("query"), ["caseSensitive", "boolean", "optional"]],
  send_native_notification: [t("title"), t("message")],
  spawn_task: [
    t("folder"),
    t("prompt"),
    t("effort"),
    t("model"),
    to("squadBranch"),
    to("testCmd"),
    to("provider"),
    to("taskId"),
  ],
  start_preview_server: [t("folder"), ["preferredPort", "uint", "optional"]],
  stop_preview_server: [to("folder")],
  take_squad_recovery_notices: [],
  write_file: [t("path"), t("contents"), to("root")],
  write_mcp_config: [t("folder"), t("config")],
  write_to_agent: [t("id"), t("input")],
};

function typeError(type: ArgumentType, value: unknown): string | null {
  switch (type) {
    case "text":
      return typeof value === "string" ? null : `expected a string, found ${JSON.stringify(value)}`;
    case "boolean":
      return typeof value === "boolean" ? null : `expected a boolean, found ${JSON.stringify(value)}`;
    case "float":
      return typeof value === "number" && Number.isFinite(value)
        ? null
        : `expected a number, found ${JSON.stringify(value)}`;
    case "int":
      return Number.isInteger(value) ? null : `expected an integer, found ${JSON.stringify(value)}`;
    case "uint":
      return Number.isInteger(value) && (value as number) >= 0
        ? null
        : `expected a non-negative integer, found ${JSON.stringify(value)}`;
  }
}

/** The dispatcher's refusal of these arguments, or null when they decode. */
export function checkArguments(command: string, args: unknown): string | null {
  const parameters = COMMANDS[command];
  if (!Object.hasOwn(COMMANDS, command) || parameters === undefined) return `Command ${command} not found`;
  const object = (typeof args === "object" && args !== null ? args : {}) as Record<string, unknown>;
  for (const [key, type, optional] of parameters) {
    const value = object[key];
    if (value === undefined || value === null) {
      if (optional) continue;
      return `command ${command} missing required key ${key}`;
    }
    const error = typeError(type, value);
    if (error) return `invalid args \`${key}\` for command \`${command}\`: ${error}`;
  }
  return null;
}
