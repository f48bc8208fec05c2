// An agent that writes 100 MB of stream-json as fast as it can: how fast a task turns that into `task-output` events
// and stored rows, against reading the same program's pipe and throwing the bytes away.

#include <fcntl.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "counting_host.hpp"
#include "measure.hpp"
#include "runtime/child.hpp"
#include "runtime/spawn.hpp"
#include "support/test_app.hpp"

namespace velmora {
namespace {

constexpr std::size_t kStreamBytes = 100'000'000;
constexpr int kRuns = 3;

std::string record(json::object fields) {
  fields["session_id"] = "5f0c2a8e-3b1d-4c77-9a52-0d6e8f41b7c3";
  return to_json_text(fields) + "\n";
}

std::string message(const char* type, const json::object& block) {
  return record({{"type", type}, {"message", {{"role", type}, {"content", json::array{block}}}}});
}

/// One turn of an agent: some streamed text, a tool call and its result.
std::string agent_turn() {
  std::string turn;
  const json::object delta{{"type", "text_delta"}, {"text", "vou verificar a função e os testes "}};
  for (int piece = 0; piece < 20; ++piece) {
    turn += record({{"type", "stream_event"}, {"event", {{"type", "content_block_delta"}, {"delta", delta}}}});
  }
  std::string file;
  for (int line = 0; line < 60; ++line) file += "  const total = items.reduce((sum, item) => sum + item, 0);\n";
  return turn + message("assistant", {{"type", "tool_use"}, {"name", "Read"}, {"input", {{"file_path", "src/a.ts"}}}}) +
         message("user", {{"type", "tool_result"}, {"content", file}});
}

/// The peer reads the pipe as a task does: enlarged to 1 MiB, in pieces of up to 256 KiB.
rt::Task<> read_and_discard(std::string program) {
  rt::Child agent(rt::Command{.program = std::move(program)});
  rt::AsyncFd pipe = agent.take_stdout();
  ::fcntl(pipe.get(), F_SETPIPE_SZ, 1 << 20);
  std::vector<char> buffer(256 << 10);
  while (co_await pipe.read_some(buffer) > 0) {
  }
}

void run() {
  bench::CountingHost host;
  test::TestApp app(&host);
  std::string stream;
  for (const std::string turn = agent_turn(); stream.size() < kStreamBytes;) stream += turn;
  app.sandbox.write("stream", stream);
  const std::string agent = app.sandbox.install_program("claude", R"(exec cat "$SANDBOX/stream")");
  const std::string folder = app.sandbox.make_directory("project");

  const double plain = bench::median_seconds(kRuns, [&] { rt::block_on(read_and_discard(agent)); });
  const double task = bench::median_seconds(kRuns, [&] {
    app.call("spawn_task", {{"folder", folder}, {"prompt", "go"}, {"effort", ""}, {"model", ""}});
    app.wait_until_idle();
  });

  const std::string stored = app.sql("SELECT sum(length(CAST(log_chunk AS BLOB))) FROM task_logs").at(0);
  if (stored != std::to_string(host.output_bytes)) throw std::runtime_error("the stored log is not what was shown");

  const double megabytes = static_cast<double>(stream.size()) / 1e6;
  bench::print_ratio("stream-json to events and rows", "MB/s", megabytes / task, "plain pipe read", megabytes / plain);
  std::printf("%.0f task-output events/s, %.1f MB/s stored\n", static_cast<double>(host.output_events) / kRuns / task,
              static_cast<double>(host.output_bytes) / 1e6 / kRuns / task);
}

}  // namespace
}  // namespace velmora

int main() { velmora::run(); }
