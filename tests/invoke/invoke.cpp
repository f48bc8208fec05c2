// Runs one command through the real dispatcher, without a window:
//
//     invoke DATA_DIRECTORY NAME ['{"json": "arguments"}']
//
// The result goes to standard output; an error's text and the events go to standard error. It ends when the work that
// the command started has ended.

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <syncstream>

#include "app/backend.hpp"
#include "base/utf8.hpp"
#include "runtime/spawn.hpp"
#include "support/test_app.hpp"

namespace {

using namespace velmora;

class PrintingHost : public ipc::Host {
 public:
  void emit(std::string_view event, const json::value& payload) override {
    std::osyncstream(std::cerr) << event << ' ' << to_json_text(payload) << '\n';
  }
  void emit_output(std::string_view, std::string_view, std::string_view bytes) override {
    std::osyncstream(std::cerr) << bytes;
  }
  void open_url(const std::string& url) override { std::osyncstream(std::cerr) << "open " << url << '\n'; }
};

ipc::Answer run(Backend& backend, const char* data_directory, const char* command, const char* arguments) {
  try {
    backend.start(data_directory);
    return test::send_call(backend, command, parse_json(arguments)).get();
  } catch (const Error& failure) {
    return {.ok = false, .text = failure.text()};
  }
}

/// A text answer as its JSON, a piece at a time as it is read, so that a long one is never held whole.
void print_json_string(ipc::Answer& answer) {
  std::string pending = std::move(answer.text);
  std::string printed;
  const bool valid = answer.more != nullptr;
  std::fputc('"', stdout);
  for (bool more = true; more;) {
    more = answer.more && answer.more(pending);
    // Never inside a character, which would then read as two broken ones: the last one waits for the next piece.
    const std::size_t cut =
        more && !pending.empty() ? truncate_bytes(pending, pending.size() - 1).size() : pending.size();
    printed.clear();
    const std::string_view part = std::string_view(pending).substr(0, cut);
    valid ? append_valid_json_string(printed, part) : append_json_string(printed, part);
    std::fwrite(printed.data() + 1, 1, printed.size() - 2, stdout);  // without its quotes
    pending.erase(0, cut);
  }
  std::fwrite("\"\n", 1, 2, stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: invoke DATA_DIRECTORY NAME [JSON]\n";
    return 2;
  }
  PrintingHost host;
  Backend backend(host);
  ipc::Answer answer = run(backend, argv[1], argv[2], argc == 4 ? argv[3] : "{}");
  const bool ok = answer.ok;
  if (ok && answer.is_text) {
    print_json_string(answer);
  } else {
    std::osyncstream(ok ? std::cout : std::cerr) << answer.text << std::endl;
  }
  while (!rt::wait_until_idle(std::chrono::hours(1))) {
  }
  return ok ? 0 : 1;
}
