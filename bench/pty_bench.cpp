// Throughput from an agent that floods its terminal to `pty-output` events leaving the back end, against a plain read
// loop on the same kind of terminal.

#include <fcntl.h>
#include <unistd.h>

#include "counting_host.hpp"
#include "measure.hpp"
#include "runtime/child.hpp"
#include "support/test_app.hpp"

namespace {

using namespace velmora;

constexpr std::size_t kMegabytes = 200;
constexpr int kRuns = 5;

/// Shares nothing with the back end but the way the child is started.
std::size_t read_plainly(const std::string& program) {
  const UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  ::unlockpt(master.get());
  const rt::Child child(rt::launch({.program = program}, {.terminal = ::ptsname(master.get())}));
  std::size_t bytes = 0;
  char buffer[4096];
  for (ssize_t count; (count = ::read(master.get(), buffer, sizeof buffer)) > 0;) bytes += count;
  return bytes;
}

}  // namespace

int main() {
  bench::CountingHost sink;
  test::TestApp app(&sink);
  const std::string agent =
      app.sandbox.install_program("claude", "stty raw; exec head -c " + std::to_string(kMegabytes) + "MB /dev/zero");

  const double ours = bench::median_seconds(kRuns, [&] {
    app.call("spawn_agent", {{"folder", app.sandbox.home()}});
    app.wait_until_idle();
  });
  std::size_t plain_bytes = 0;
  const double plain = bench::median_seconds(kRuns, [&] { plain_bytes += read_plainly(agent); });

  bench::print_ratio("terminal output", "MB/s", kMegabytes / ours, "plain read loop", kMegabytes / plain);
  return sink.output_bytes == plain_bytes ? 0 : 1;
}
