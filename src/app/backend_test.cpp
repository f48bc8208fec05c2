/*
 * Pins the back end's command table by turning each registered command into one line of text and
 * comparing the lines with two hand-written lists. signatures() reads the table through backend()
 * and splits it by kind, and each test takes one half, so a command belongs in exactly one list.
 * Adding, removing or renaming a command, or reordering its parameters, fails here until the list
 * changes with it. No command is run.
 */
#include "app/backend.hpp"

#include <gmock/gmock.h>

#include "base/text.hpp"
#include "support/test_app.hpp"

namespace velmora {
namespace {

/// The contract with the user interface: every command's name, its kind, and what it decodes in which order.
class Commands : public test::TestApp, public testing::Test {
 protected:
  // Lines keep the table's own iteration order; nothing is sorted here. A command f with the
  // parameters app, state and id text gives "f(state, id text)", and one without parameters gives
  // "f()".
  std::vector<std::string> signatures(bool asynchronous) {
    std::vector<std::string> found;
    for (const auto& [name, entry] : backend().commands().entries()) {
      // A copy, because the entry is const here and the erase below needs a list it can change.
      // Only an element that is exactly "app" goes; "app text" would stay.
      std::vector<std::string> parameters = entry.parameters;
      std::erase(parameters, "app");  // taking the application handle cannot fail, so no caller can tell
      if (entry.is_asynchronous() == asynchronous) found.push_back(name + "(" + join(parameters, ", ") + ")");
    }
    return found;
  }
};

// A new command goes in at its place in name order, since lines are compared by position. Types
// are compared as text, so changing uint64? to uint64 fails too.
TEST_F(Commands, TheseRunOnTheUiThread) {
  const std::vector<std::string> expected{
      "clear_all_agents(state)",
      "create_squad_run(state, id text, briefing text, squadName text, branchName text, folder text)",
      "export_squad_report(state, id text)",
      "get_active_squad_run(state)",
      "get_agent_modes()",
      "get_chat_messages(state)",
      "get_effort()",
      "get_permission_mode()",
      "get_saved_agents(state)",
      "get_squad_metrics_summary(state)",
      "get_task_logs(state, id text, tail uint64?)",
      "kill_agent(state, id text)",
      "kill_all_agents(state)",
      "kill_folder_processes(state, folder text)",
      "kill_task(state, id text)",
      "list_squad_agent_runs(state, squadRunId text)",
      "list_squad_runs(state, limit int64?, offset int64?)",
      "pause_pane(state, id text)",
      "prune_old_logs(state, days uint32?, daysToKeep uint32?)",
      "purge_all_data(state)",
      "record_squad_agent_run(state, id text, squadRunId text, role text, cost float64, tokens int64, status text)",
      "remove_agent(state, id text)",
      "resize_agent(state, id text, rows uint16, cols uint16)",
      "resume_pane(state, id text)",
      "save_agent(state, id text, role text, folder text)",
      "save_chat_message(state, role text, content text)",
      "search_workspace(state, query text, folder text?)",
      "set_agent_modes(caveman boolean, ponytail boolean, autoGraphify boolean?)",
      "set_effort(effort text)",
      "set_permission_mode(mode text)",
      "spawn_agent(state, folder text, id text?, effort text?, isPiloto boolean?)",
      "update_squad_run_status(state, id text, status text, totalCost float64, totalTokens int64)",
  };
  // Compares size, elements and order; on a mismatch ContainerEq also names the missing and
  // unexpected elements.
  EXPECT_THAT(signatures(false), testing::ContainerEq(expected));
}

TEST_F(Commands, TheseRunAsTasks) {
  // The spawn_task entry is two literals that the compiler joins into one element, so "provider "
  // and "text?" become "provider text?". A comma forgotten between two commands would merge them
  // in the same way.
  const std::vector<std::string> expected{
      "chat_redazir(folder text, prompt text, model text, effort text?)",
      "check_claude_cli()",
      "check_provider_health(provider text)",
      "create_github_pr(folder text, branch text, title text, body text)",
      "detect_workspace_server(folder text, manager)",
      "get_git_branch(folder text)",
      "get_git_diff(folder text, rev text?)",
      "get_git_status(folder text)",
      "get_graphify_graph(folder text)",
      "get_graphify_html(folder text)",
      "git_checkout_time(folder text, commitHash text)",
      "git_commit_and_pr(folder text, title text)",
      "index_workspace(state, folder text)",
      "init_squad_branch(folder text, runId text)",
      "is_git_tracked(folder text, path text)",
      "open_external(url text)",
      "probe_preview_port(port uint16)",
      "prune_completed_squad_branches(folder text)",
      "prune_zombie_worktrees(folder text)",
      "read_dir(path text, root text?, depth uint64?)",
      "read_dispatch_file(folder text)",
      "read_file(path text, root text?)",
      "read_mcp_config(folder text)",
      "resolve_git_revision(folder text, rev text)",
      "restore_squad_stash(folder text, runId text)",
      "rollback_squad_run(folder text, branchName text)",
      "run_graphify(folder text)",
      "search_workspace_grep(folder text, query text, caseSensitive boolean?)",
      "send_native_notification(title text, message text)",
      "spawn_task(state, folder text, prompt text, effort text, model text, squadBranch text?, testCmd text?, provider "
      "text?, taskId text?)",
      "start_preview_server(folder text, preferredPort uint16?, manager)",
      "stop_preview_server(folder text?, manager)",
      "take_squad_recovery_notices(state)",
      "write_file(path text, contents text, root text?)",
      "write_mcp_config(folder text, config text)",
      "write_to_agent(state, id text, input text)",
  };
  // A command that changes its kind fails both tests: missing from one list, unexpected in the
  // other.
  EXPECT_THAT(signatures(true), testing::ContainerEq(expected));
}

}  // namespace
}  // namespace velmora
