// Every command of the back end: its arguments, with the back end's own type names, in the order it decodes them, and
// what it answers. `invoke` takes its types from this table, the fake bridge checks each call against it, and
// commands.test.ts compares it with the table that src/app/backend_test.cpp pins.

// What the back end answers. An optional field of its records is always there, null when it has no value.

export interface AgentModes {
  caveman: boolean;
  ponytail: boolean;
  auto_graphify: boolean;
}

export interface SavedAgent {
  id: string;
  role: string;
  folder: string;
  status: string;
}

export interface ChatMessage {
  id: number;
  role: string;
  content: string;
  timestamp: string;
}

export interface SquadRun {
  id: string;
  briefing: string;
  squad_name: string;
  branch_name: string;
  folder: string;
  total_cost: number;
  total_tokens: number;
  status: string;
  created_at: string;
}

/** One member of a squad run. */
export interface SquadAgentRun {
  id: string;
  squad_run_id: string;
  role: string;
  cost: number;
  tokens: number;
  status: string;
  created_at: string;
}

/** What the runs of one squad, or the members of one role, add up to. */
export interface SquadMetricsRow {
  name: string;
  count: number;
  total_cost: number;
  total_tokens: number;
}

export interface SquadMetricsSummary {
  total_cost: number;
  total_tokens: number;
  total_runs: number;
  /** The costliest first: every squad, but only ten roles. */
  by_squad: SquadMetricsRow[];
  by_role: SquadMetricsRow[];
}

export interface ProviderHealth {
  provider: string;
  installed: boolean;
  version: string | null;
  executable: string;
}

export interface ClaudeCliStatus {
  installed: boolean;
  version: string | null;
  /** The name under which the program was found, not a resolved path. */
  path: string | null;
  authenticated: boolean;
}

/** One entry of a directory listing. */
export interface FileTreeNode {
  name: string;
  path: string;
  /** A symbolic link to a directory is not one. */
  is_dir: boolean;
  /** Null for a file, and for a directory on the last level that was asked for. */
  children: FileTreeNode[] | null;
}

export interface SearchHit {
  path: string;
  /** The matched words are between <b> and </b>; nothing else of it is markup. */
  snippet: string;
}

export interface GrepMatch {
  /** Relative to the searched folder. */
  file: string;
  /** From 1. */
  line_number: number;
  /** Trimmed, and cut to 200 characters. */
  line_text: string;
}

export interface GraphifyRunResult {
  success: boolean;
  message: string;
  nodes_count: number;
  edges_count: number;
}

export interface GraphifyNode {
  id: string;
  label: string;
  file_type: string | null;
  source_file: string | null;
  source_location: string | null;
  community: number | null;
  community_name: string | null;
}

export interface GraphifyEdge {
  source: string;
  target: string;
  relation: string | null;
  confidence: string | null;
  weight: number | null;
}

export interface GraphifyGraph {
  nodes: GraphifyNode[];
  edges: GraphifyEdge[];
}

/** What the back end detects in a project folder. */
export interface WorkspaceServerInfo {
  /** "static", "vite", "next", "node" or "unknown". */
  project_type: string;
  has_index_html: boolean;
  has_package_json: boolean;
  package_scripts: string[];
  active_port: number | null;
  is_server_running: boolean;
  /** The subfolder that holds "index.html"; empty for the folder itself. */
  static_root: string | null;
}

/** What the pilot left in a project's dispatch file. */
export interface DispatchFile {
  /** Null when the file is far bigger than any request, or is no text. */
  text: string | null;
  /** When the file last changed, in milliseconds since the epoch, by the system's account. */
  changed_at: number;
}

/** A squad run of a previous start whose checkout could not be put back cleanly: the user is told once. */
export interface SquadRecoveryNotice {
  folder: string;
  run_id: string;
  /** The stash entry that holds the user's changes; "" when there is none. */
  stash: string;
  /** The branch the user was on before the run. */
  branch: string;
  message: string;
}

// The arguments.

interface ArgumentValues {
  text: string;
  boolean: boolean;
  float64: number;
  int64: number;
  uint16: number;
  uint32: number;
  uint64: number;
}

export type ArgumentType = keyof ArgumentValues;

/** One argument: its key, its type, and whether it may be missing or null. */
export interface Parameter<Key extends string = string, Type extends ArgumentType = ArgumentType, Optional = boolean> {
  readonly key: Key;
  readonly type: Type;
  readonly optional: Optional;
}

const argument =
  <Type extends ArgumentType>(type: Type) =>
  <Key extends string>(key: Key): Parameter<Key, Type, false> => ({ key, type, optional: false });

const text = argument("text");
const boolean = argument("boolean");
const float64 = argument("float64");
const int64 = argument("int64");
const uint16 = argument("uint16");
const uint32 = argument("uint32");
const uint64 = argument("uint64");

function optional<Key extends string, Type extends ArgumentType>(
  parameter: Parameter<Key, Type, false>,
): Parameter<Key, Type, true> {
  return { ...parameter, optional: true };
}

export interface Command<Parameters extends readonly Parameter[] = readonly Parameter[], Result = unknown> {
  readonly parameters: Parameters;
  /** Never set: it carries the type of the answer. */
  readonly answer?: Result;
}

/** `command(text("id")).answers<string>()`: a command that takes an `id` text and answers a text. */
function command<const Parameters extends readonly Parameter[]>(...parameters: Parameters) {
  return { answers: <Result>(): Command<Parameters, Result> => ({ parameters }) };
}

export const COMMANDS = {
  clear_all_agents: command().answers<null>(),
  create_squad_run: command(
    text("id"),
    text("briefing"),
    text("squadName"),
    text("branchName"),
    text("folder"),
  ).answers<null>(),
  export_squad_report: command(text("id")).answers<string>(),
  get_active_squad_run: command().answers<SquadRun | null>(),
  get_agent_modes: command().answers<AgentModes>(),
  get_chat_messages: command().answers<ChatMessage[]>(),
  get_effort: command().answers<string>(),
  get_permission_mode: command().answers<string>(),
  get_saved_agents: command().answers<SavedAgent[]>(),
  get_squad_metrics_summary: command().answers<SquadMetricsSummary>(),
  /** The whole log, or only its last `tail` characters. */
  get_task_logs: command(text("id"), optional(uint64("tail"))).answers<string>(),
  kill_agent: command(text("id")).answers<null>(),
  kill_all_agents: command().answers<null>(),
  kill_folder_processes: command(text("folder")).answers<null>(),
  kill_task: command(text("id")).answers<null>(),
  list_squad_agent_runs: command(text("squadRunId")).answers<SquadAgentRun[]>(),
  list_squad_runs: command(optional(int64("limit")), optional(int64("offset"))).answers<SquadRun[]>(),
  pause_pane: command(text("id")).answers<null>(),
  /** Answers how many rows of history it deleted. */
  prune_old_logs: command(optional(uint32("days")), optional(uint32("daysToKeep"))).answers<number>(),
  purge_all_data: command().answers<null>(),
  record_squad_agent_run: command(
    text("id"),
    text("squadRunId"),
    text("role"),
    float64("cost"),
    int64("tokens"),
    text("status"),
  ).answers<null>(),
  remove_agent: command(text("id")).answers<null>(),
  resize_agent: command(text("id"), uint16("rows"), uint16("cols")).answers<null>(),
  resume_pane: command(text("id")).answers<null>(),
  save_agent: command(text("id"), text("role"), text("folder")).answers<null>(),
  save_chat_message: command(text("role"), text("content")).answers<null>(),
  search_workspace: command(text("query"), optional(text("folder"))).answers<SearchHit[]>(),
  set_agent_modes: command(
    boolean("caveman"),
    boolean("ponytail"),
    optional(boolean("autoGraphify")),
  ).answers<AgentModes>(),
  /** The setters answer the value in its normal form. */
  set_effort: command(text("effort")).answers<string>(),
  set_permission_mode: command(text("mode")).answers<string>(),
  /** Answers the session's id. */
  spawn_agent: command(
    text("folder"),
    optional(text("id")),
    optional(text("effort")),
    optional(boolean("isPiloto")),
  ).answers<string>(),
  update_squad_run_status: command(
    text("id"),
    text("status"),
    float64("totalCost"),
    int64("totalTokens"),
  ).answers<null>(),

  chat_redazir: command(text("folder"), text("prompt"), text("model"), optional(text("effort"))).answers<string>(),
  check_claude_cli: command().answers<ClaudeCliStatus>(),
  check_provider_health: command(text("provider")).answers<ProviderHealth>(),
  /** Answers the pull request's address. */
  create_github_pr: command(text("folder"), text("branch"), text("title"), text("body")).answers<string>(),
  detect_workspace_server: command(text("folder")).answers<WorkspaceServerInfo>(),
  get_git_branch: command(text("folder")).answers<string>(),
  /** The porcelain lines, with their two status columns. */
  get_git_status: command(text("folder")).answers<string[]>(),
  get_git_diff: command(text("folder"), optional(text("rev"))).answers<string>(),
  /** Null for a folder that was never graphed. */
  get_graphify_graph: command(text("folder")).answers<GraphifyGraph | null>(),
  get_graphify_html: command(text("folder")).answers<string | null>(),
  git_checkout_time: command(text("folder"), text("commitHash")).answers<null>(),
  git_commit_and_pr: command(text("folder"), text("title")).answers<string>(),
  index_workspace: command(text("folder")).answers<null>(),
  /** Answers the squad branch's name. */
  init_squad_branch: command(text("folder"), text("runId")).answers<string>(),
  /** Whether git tracks the file `path` (relative to the folder, or absolute) in the repository that holds it. */
  is_git_tracked: command(text("folder"), text("path")).answers<boolean>(),
  open_external: command(text("url")).answers<null>(),
  /** Whether anything answers on the loopback port. */
  probe_preview_port: command(uint16("port")).answers<boolean>(),
  /** Answers how many branches it deleted. */
  prune_completed_squad_branches: command(text("folder")).answers<number>(),
  /** Answers how many worktrees it removed. */
  prune_zombie_worktrees: command(text("folder")).answers<number>(),
  read_dir: command(text("path"), optional(text("root")), optional(uint64("depth"))).answers<FileTreeNode[]>(),
  /** Null when the folder has no dispatch file. */
  read_dispatch_file: command(text("folder")).answers<DispatchFile | null>(),
  read_file: command(text("path"), optional(text("root"))).answers<string>(),
  read_mcp_config: command(text("folder")).answers<string>(),
  /** The full hash of the commit that the revision names; "" when it names none. */
  resolve_git_revision: command(text("folder"), text("rev")).answers<string>(),
  /** False when the user's changes had to stay in the stash. */
  restore_squad_stash: command(text("folder"), text("runId")).answers<boolean>(),
  rollback_squad_run: command(text("folder"), text("branchName")).answers<null>(),
  run_graphify: command(text("folder")).answers<GraphifyRunResult>(),
  search_workspace_grep: command(text("folder"), text("query"), optional(boolean("caseSensitive"))).answers<
    GrepMatch[]
  >(),
  send_native_notification: command(text("title"), text("message")).answers<null>(),
  /** Answers the task's id. */
  spawn_task: command(
    text("folder"),
    text("prompt"),
    text("effort"),
    text("model"),
    optional(text("squadBranch")),
    optional(text("testCmd")),
    optional(text("provider")),
    optional(text("taskId")),
  ).answers<string>(),
  /** Answers the port it listens on. */
  start_preview_server: command(text("folder"), optional(uint16("preferredPort"))).answers<number>(),
  stop_preview_server: command(optional(text("folder"))).answers<null>(),
  /** Each notice once: a second call answers none of them again. */
  take_squad_recovery_notices: command().answers<SquadRecoveryNotice[]>(),
  write_file: command(text("path"), text("contents"), optional(text("root"))).answers<null>(),
  write_mcp_config: command(text("folder"), text("config")).answers<null>(),
  write_to_agent: command(text("id"), text("input")).answers<null>(),
} satisfies Record<string, Command>;

export type CommandName = keyof typeof COMMANDS;

type ParametersOf<Name extends CommandName> = (typeof COMMANDS)[Name]["parameters"][number];

type Flat<T> = { [Key in keyof T]: T[Key] };

/** The arguments of a command: a required one must be given, an optional one may be left out or be null. */
export type ArgsOf<Name extends CommandName> = Flat<
  {
    [P in ParametersOf<Name> as P["optional"] extends false ? P["key"] : never]: ArgumentValues[P["type"]];
  } & {
    [P in ParametersOf<Name> as P["optional"] extends true ? P["key"] : never]?: ArgumentValues[P["type"]] | null;
  }
>;

/** What a command answers when it succeeds. */
export type ResultOf<Name extends CommandName> =
  (typeof COMMANDS)[Name] extends Command<readonly Parameter[], infer Result> ? Result : never;
