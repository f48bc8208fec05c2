// One fake of the shell's bridge for every component test. It stands in for `window.__VELMORA__`, so the real
// app/bridge.ts runs unchanged on top of it.
//
//   const bridge = installFakeBridge();                  // in the test, or in beforeEach; gone after each test
//   bridge.answer("get_saved_agents", [agent]);          // a value for every call of the command
//   bridge.answer("spawn_task", ({ taskId }) => taskId); // or computed from the call's arguments (may be async)
//   bridge.fail("init_squad_branch", "fatal: not a git repository");   // rejects with that text, as the back end does
//   const spawn = bridge.hold("spawn_task");             // calls stay pending until the test says so:
//   await spawn.called();  spawn.resolve("task-1");      //   wait for the next call, then answer it
//   bridge.emit("task-finished", { id: "task-1", success: true });
//   expect(bridge.commands()).toEqual(["clear_all_agents", "init_squad_branch", ...]);
//   expect(bridge.argsOf("save_agent")).toEqual([{ id, role, folder }]);
//   await settle();                                      // lets answers, events and the renders they cause run
//
// A test that drives a long flow step by step (a squad run, a poller) calls `renderWithoutAct()` after installing
// the fake: React then renders on its own, as in the page, and `settle()` waits without act().
//
// Every call is checked against the back end's command table (./commands.ts) like the real dispatcher does: an
// unknown command or a missing or mistyped argument rejects with the dispatcher's own text. Commands without an
// answer of the test's resolve with a plausible default (an empty list for lists, null for most). Shell requests
// such as the folder dialog are recorded and answered under "component.operation", e.g. "dialog.open" (null: the
// user cancelled). `recordToasts` in ./toasts.ts records what the interface tells the user.

import { act } from "@testing-library/react";
import { vi } from "vitest";
import type { ArgsOf, CommandName, Events, ResultOf, Unlisten } from "../bridge";
import { checkArguments } from "./commands";

export interface Call {
  command: string;
  args: Record<string, unknown>;
}

export type Args = Record<string, unknown>; // arguments as the test wrote them
type Answer = unknown | ((args: Args) => unknown);
type Handler = (payload: never) => void;

interface Held {
  resolve: (value: unknown) => void;
  reject: (text: string) => void;
  args: Args;
}

/** The pending calls of a held command. */
export interface HeldCommand {
  /** Resolves with the arguments of the next call (or of one already waiting that no `called` has taken yet). */
  called(): Promise<Args>;
  /** Answers the oldest pending call. */
  resolve(value?: unknown): void;
  /** Rejects the oldest pending call with an error text. */
  reject(text: string): void;
  /** How many calls wait. */
  readonly pending: number;
  /** Lets later calls be answered normally again; calls already pending stay pending. */
  release(): void;
}

function uuid(): string {
  return globalThis.crypto?.randomUUID?.() ?? `fake-${Math.random().toString(36).slice(2)}`;
}

/** What a command answers when the test gave it nothing: a value of the type that the back end answers. */
const DEFAULTS: { [Name in CommandName]?: (args: ArgsOf<Name>) => ResultOf<Name> } = {
  get_saved_agents: () => [],
  get_active_squad_run: () => null,
  get_chat_messages: () => [],
  get_agent_modes: () => ({ caveman: false, ponytail: false, auto_graphify: false }),
  get_effort: () => "high",
  get_permission_mode: () => "bypassPermissions",
  get_task_logs: () => "",
  list_squad_runs: () => [],
  list_squad_agent_runs: () => [],
  get_squad_metrics_summary: () => ({ total_cost: 0, total_tokens: 0, total_runs: 0, by_squad: [], by_role: [] }),
  search_workspace: () => [],
  search_workspace_grep: () => [],
  read_dir: () => [],
  get_git_branch: () => "main",
  get_git_status: () => [],
  get_git_diff: () => "",
  resolve_git_revision: () => "",
  spawn_task: (args) => (typeof args.taskId === "string" && args.taskId.trim() ? args.taskId.trim() : uuid()),
  spawn_agent: (args) => (typeof args.id === "string" && args.id ? args.id : uuid()),
  init_squad_branch: (args) => `squad-run-${String(args.runId)}`,
  restore_squad_stash: () => true,
  prune_completed_squad_branches: () => 0,
  prune_zombie_worktrees: () => 0,
  prune_old_logs: () => 0,
  set_permission_mode: (args) => args.mode,
  export_squad_report: () => "",
  chat_redazir: () => "",
  git_commit_and_pr: () => "",
  detect_workspace_server: () => ({
    project_type: "unknown",
    has_index_html: false,
    has_package_json: false,
    package_scripts: [],
    active_port: null,
    is_server_running: false,
    static_root: null,
  }),
  start_preview_server: (args) => (typeof args.preferredPort === "number" ? args.preferredPort : 5173),
  run_graphify: () => ({ success: false, message: "", nodes_count: 0, edges_count: 0 }),
  check_claude_cli: () => ({ installed: true, version: "fake", path: "claude", authenticated: true }),
  read_mcp_config: () => "{}",
  get_graphify_graph: () => null,
  get_graphify_html: () => "",
  take_squad_recovery_notices: () => [],
  read_dispatch_file: () => null,
  is_git_tracked: () => false,
  probe_preview_port: () => false,
};

export class FakeBridge {
  /** Every invoke and request, in order. */
  readonly calls: Call[] = [];
  private readonly answers = new Map<string, Answer>();
  private readonly held = new Map<string, { queue: Held[]; waiters: ((args: Args) => void)[]; taken: number }>();
  private readonly handlers = new Map<string, Set<Handler>>();
  private readonly listenFailures = new Map<string, string>();

  /**
   * Answers every later call of the command with this value, or with what the function returns for its arguments
   * (which the command's checks have accepted, so a known command's function sees them typed).
   */
  answer<Name extends CommandName>(command: Name, answer: (args: ArgsOf<Name>) => unknown): this;
  answer(command: string, answer: (args: Args) => unknown): this;
  answer(command: string, answer: unknown): this;
  answer(command: string, answer: Answer): this {
    this.answers.set(command, answer);
    return this;
  }

  /** Rejects every later call of the command with this error text. */
  fail(command: string, text: string): this {
    return this.answer(command, () => Promise.reject(text));
  }

  /** Keeps every later call of the command pending until the test answers it. */
  hold(command: string): HeldCommand {
    const entry = { queue: [] as Held[], waiters: [] as ((args: Args) => void)[], taken: 0 };
    this.held.set(command, entry);
    const next = () => {
      const call = entry.queue.shift();
      if (!call) throw new Error(`no call of ${command} is pending`);
      entry.taken = Math.max(0, entry.taken - 1);
      return call;
    };
    return {
      called: () =>
        new Promise<Args>((resolve) => {
          if (entry.taken < entry.queue.length) resolve(entry.queue[entry.taken++].args);
          else entry.waiters.push(resolve);
        }),
      resolve: (value = null) => next().resolve(value),
      reject: (text) => next().reject(text),
      get pending() {
        return entry.queue.length;
      },
      release: () => {
        if (this.held.get(command) === entry) this.held.delete(command);
      },
    };
  }

  /** Makes subscriptions to the event fail with this text. */
  failListen(event: keyof Events | string, text: string): this {
    this.listenFailures.set(event, text);
    return this;
  }

  /** Delivers an event to every listener, as the shell does; a listener that throws does not stop the others. */
  emit<Name extends keyof Events>(event: Name, payload: Events[Name]): void;
  emit(event: string, payload: unknown): void;
  emit(event: string, payload: unknown): void {
    const errors: unknown[] = [];
    for (const handler of [...(this.handlers.get(event) ?? [])]) {
      try {
        (handler as (payload: unknown) => void)(payload);
      } catch (error) {
        errors.push(error);
      }
    }
    if (errors.length) throw errors[0];
  }

  /** How many listeners the event has now. */
  listeners(event: keyof Events | string): number {
    return this.handlers.get(event)?.size ?? 0;
  }

  /** The commands called so far, in order; optionally only those the filter keeps. */
  commands(filter?: (command: string) => boolean): string[] {
    return this.calls.map(({ command }) => command).filter((command) => !filter || filter(command));
  }

  /** The arguments of every call of the command, in order. */
  argsOf(command: string): Args[] {
    return this.calls.filter((call) => call.command === command).map(({ args }) => args);
  }

  /** The arguments of the last call of the command; fails the test when there was none. */
  lastArgsOf(command: string): Args {
    const all = this.argsOf(command);
    if (!all.length) throw new Error(`${command} was never called; calls: ${this.commands().join(", ")}`);
    return all[all.length - 1];
  }

  /** Forgets the calls so far; answers and listeners stay. */
  clearCalls(): void {
    this.calls.length = 0;
  }

  /** The object that the page sees as `window.__VELMORA__`. */
  readonly shell = {
    invoke: (command: string, args: unknown): Promise<unknown> => {
      const copy = structuredClone((args ?? {}) as Args);
      this.calls.push({ command, args: copy });
      const refusal = checkArguments(command, copy);
      if (refusal) return Promise.reject(refusal);
      return this.respond(command, copy);
    },
    request: (component: string, operation: string, args: unknown): Promise<unknown> => {
      const command = `${component}.${operation}`;
      const copy = structuredClone((args ?? {}) as Args);
      this.calls.push({ command, args: copy });
      return this.respond(command, copy);
    },
    listen: (event: string, handler: Handler): Promise<Unlisten> => {
      const failure = this.listenFailures.get(event);
      if (failure !== undefined) return Promise.reject(failure);
      let set = this.handlers.get(event);
      if (!set) this.handlers.set(event, (set = new Set()));
      // One subscription per call, even of the same function twice.
      const own: Handler = (payload) => handler(payload);
      set.add(own);
      return Promise.resolve(() => void set.delete(own));
    },
  };

  private respond(command: string, args: Args): Promise<unknown> {
    const held = this.held.get(command);
    if (held) {
      return new Promise((resolve, reject) => {
        held.queue.push({ resolve, reject, args });
        const waiter = held.waiters.shift();
        if (waiter) {
          held.taken++;
          waiter(args);
        }
      });
    }
    const answer = this.answers.has(command) ? this.answers.get(command) : DEFAULTS[command as CommandName];
    try {
      const value = typeof answer === "function" ? (answer as (args: Args) => unknown)(args) : answer;
      return Promise.resolve(value === undefined ? null : value);
    } catch (error) {
      return Promise.reject(error);
    }
  }
}

/**
 * Installs a fresh fake as `window.__VELMORA__` for the running test; Vitest removes it after the test
 * (`unstubGlobals`). Call it before rendering.
 */
export function installFakeBridge(): FakeBridge {
  const bridge = new FakeBridge();
  vi.stubGlobal("__VELMORA__", bridge.shell);
  return bridge;
}

/**
 * Lets pending promise callbacks, and the React updates they cause, run to their end. Inside act by default; a test
 * of a long flow that the test drives step by step is simpler with `renderWithoutAct()`, where React renders on its own.
 */
export async function settle(rounds = 5): Promise<void> {
  const wait = async () => {
    for (let i = 0; i < rounds; i++) await new Promise<void>((resolve) => setTimeout(resolve, 0));
  };
  if ((globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT === false) await wait();
  else await act(wait);
}

/**
 * Lets React render as it does in the page, without act, for the running test: state set by a flow that goes on in
 * the background (a squad run, a poller) is rendered by the next `settle()`.
 */
export function renderWithoutAct(): void {
  vi.stubGlobal("IS_REACT_ACT_ENVIRONMENT", false);
}
