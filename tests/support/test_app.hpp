#pragma once

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "ipc/app_handle.hpp"
#include "ipc/invoke.hpp"
#include "support/recording_host.hpp"
#include "support/sandbox.hpp"

namespace velmora {
class Backend;
}

namespace velmora::test {

/// Sends one call through the dispatcher, answering for an unknown command as the shell does.
std::future<ipc::Answer> send_call(Backend& backend, std::string command, ipc::Payload payload);

/// The real back end, started on a real database in a sandbox and driven through its dispatcher. Tests derive their
/// fixture from it and from testing::Test.
class TestApp {
 public:
  /// Events go to `host` unless a benchmark brings its own sink.
  explicit TestApp(ipc::Host* sink = nullptr);
  ~TestApp();

  /// The command's result. Throws Error with the text when the command fails.
  json::value call(std::string command, json::object args = {});
  std::string call_text(std::string command, json::object args = {});

  /// The command's error text, or "<no error>".
  std::string refusal(std::string command, json::object args = {});

  /// For a command that the test wants to act on while it runs.
  std::future<ipc::Answer> start_call(std::string command, json::object args = {});

  /// Runs a statement on the writer; answers each row's columns as text, joined by "|".
  std::vector<std::string> sql(const std::string& statement);

  /// Stops everything and starts again on the same database.
  void restart();

  /// Waits until no background task is left.
  void wait_until_idle();

  Backend& backend() { return *backend_; }
  ipc::AppHandle& app();

  template <class State>
  State& state() {
    return *app().try_state<State>();
  }

  Sandbox sandbox;
  RecordingHost host;

 private:
  void start();
  void stop();

  ipc::Host& sink_;
  std::unique_ptr<Backend> backend_;
};

}  // namespace velmora::test
