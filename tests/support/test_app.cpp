/*
 * Runs a real back end on a sandbox database and drives it by command name. The blocking calls go
 * through start_call() to send_call(), which turns the answer callback into a future; call() waits
 * for it and converts the answer to a value or an Error. start() and stop() bracket the back end's
 * life, and restart() runs both on the same data directory.
 */
#include "support/test_app.hpp"

#include <cstdio>
#include <cstdlib>

#include "agents/settings.hpp"
#include "app/backend.hpp"
#include "db/database.hpp"
#include "runtime/spawn.hpp"
#include "support/sql_rows.hpp"

namespace velmora::test {

std::future<ipc::Answer> send_call(Backend& backend, std::string command, ipc::Payload payload) {
  // Shared because the callback keeps its own copy, which can outlive this function when the
  // answer comes later.
  const auto answer = std::make_shared<std::promise<ipc::Answer>>();
  auto future = answer->get_future();
  // The command is copied, not moved, since the message for an unknown command below still needs
  // it.
  ipc::Invoke call{command, std::move(payload), [answer](ipc::Answer given) { answer->set_value(std::move(given)); }};
  if (!backend.invoke_handler(call)) answer->set_value({.ok = false, .text = "Command " + command + " not found"});
  return future;
}

// host is declared before sink_ and backend_, so it exists before the back end starts and outlives
// it.
TestApp::TestApp(ipc::Host* sink) : sink_(sink != nullptr ? *sink : host) { start(); }

TestApp::~TestApp() { stop(); }

json::value TestApp::call(std::string command, json::object args) {
  ipc::Answer answer = start_call(std::move(command), std::move(args)).get();
  if (!answer.ok) throw Error(answer.text);
  // A text answer is wrapped as a JSON string as it stands; other answers are already JSON and get
  // parsed.
  if (answer.is_text) return json::value(json::string_view(ipc::whole_text(answer)));
  return parse_json(answer.text);
}

std::string TestApp::call_text(std::string command, json::object args) {
  return std::string(call(std::move(command), std::move(args)).as_string());
}

std::string TestApp::refusal(std::string command, json::object args) {
  return error_of([&] { call(std::move(command), std::move(args)); });
}

std::future<ipc::Answer> TestApp::start_call(std::string command, json::object args) {
  return send_call(*backend_, std::move(command), json::value(std::move(args)));
}

std::vector<std::string> TestApp::sql(const std::string& statement) {
  return state<db::DbState>().writer.with_regardless(
      [&](db::Connection& writer) { return sql_rows(writer, statement); });
}

void TestApp::restart() {
  stop();
  start();
}

void TestApp::wait_until_idle() {
  if (rt::wait_until_idle(kPatience)) return;
  // The destructor gets here through stop(), where an exception would end the process without this
  // message.
  std::fputs("a background task never ended\n", stderr);
  std::abort();
}

ipc::AppHandle& TestApp::app() { return backend_->app(); }

void TestApp::start() {
  // The settings are process-wide; a real start finds them at their defaults.
  agents::apply_effort_level("high");
  agents::apply_permission_mode("bypassPermissions");
  backend_ = std::make_unique<Backend>(sink_);
  backend_->start(sandbox.path("data"));
}

void TestApp::stop() {
  backend_->stop_everything();
  // The back end is destroyed only after its tasks have ended, so none of them is left using it.
  wait_until_idle();
  backend_.reset();
}

}  // namespace velmora::test
