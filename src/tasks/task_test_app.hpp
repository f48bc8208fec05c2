#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "agents/registry.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "support/processes.hpp"
#include "support/test_app.hpp"

namespace velmora::tasks {

/// The back end with a fake `claude`, for the tests that run real tasks.
class TaskTestApp : public test::TestApp, public testing::Test {
 protected:
  /// Waits, with a grandchild in a session of its own, until it is killed; see wait_for_tree().
  static constexpr const char* kHangWithGrandchild = R"(
    echo $$ > "$SANDBOX/$NAME.pid"
    setsid bash -c 'echo $$ > "$0"; exec sleep 600' "$SANDBOX/$NAME.grandchild" &
    wait)";

  struct ProcessTree {
    pid_t leader;
    pid_t grandchild;

    bool ends_soon() const { return test::ends_soon(leader) && test::ends_soon(grandchild); }
  };

  TaskTestApp() { sandbox.set_env("VELMORA_MOCK_MODE", "1"); }

  /// In the script, `$PROMPT` is the prompt, which like the real CLI it takes from its input when "-p" is followed by
  /// no prompt, `$NAME` is the prompt's first word and `$ATTEMPT` counts the starts from 1, for a test with one task;
  /// `await FILE` waits for a file in the sandbox.
  void install_agent(std::string_view script) {
    sandbox.install_program("claude", concat(R"(
      if [[ $2 == --* ]]; then PROMPT=$(cat); else PROMPT=$2; fi
      NAME=${PROMPT%% *}
      echo >> "$SANDBOX/starts"
      ATTEMPT=$(wc -l < "$SANDBOX/starts")
      printf %s "$PROMPT" > "$SANDBOX/prompt$ATTEMPT"
      await() { until [ -e "$SANDBOX/$1" ]; do sleep 0.01; done; }
    )",
                                             script));
  }

  std::size_t agent_starts() const { return sandbox.exists("starts") ? sandbox.read("starts").size() : 0; }
  std::string prompt_of(int attempt) const { return sandbox.read("prompt" + std::to_string(attempt)); }

  /// The arguments of a task in `folder` whose prompt is its id, changed by `changes`.
  json::object task_arguments(const std::string& id, const json::object& changes = {}) const {
    json::object arguments{{"folder", folder}, {"prompt", id}, {"effort", ""}, {"model", ""}, {"taskId", id}};
    for (const auto& change : changes) arguments[change.key()] = change.value();
    return arguments;
  }

  std::string start(const std::string& id, const json::object& changes = {}) {
    return call_text("spawn_task", task_arguments(id, changes));
  }

  /// Waits for the task's end; answers its reason, or "success".
  std::string outcome_of(const std::string& id) const {
    const json::value finished = host.wait_for("task-finished", id);
    return finished.at("success").as_bool() ? "success" : std::string(finished.at("reason").as_string());
  }

  std::string run(const std::string& id, const json::object& changes = {}) { return outcome_of(start(id, changes)); }

  std::string stored_log(const std::string& id) { return call_text("get_task_logs", {{"id", id}}); }

  void save_agent(const std::string& id, const std::string& role) {
    call("save_agent", {{"id", id}, {"role", role}, {"folder", folder}});
  }

  ProcessTree wait_for_tree(const std::string& name) const {
    return {test::wait_for_pid_file(sandbox.path(name + ".pid")),
            test::wait_for_pid_file(sandbox.path(name + ".grandchild"))};
  }

  agents::PtyState& registry() { return state<agents::PtyState>(); }

  std::string folder = sandbox.make_directory("project");
};

}  // namespace velmora::tasks
