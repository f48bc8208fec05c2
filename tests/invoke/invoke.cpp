// Runs one command through the real dispatcher, without a window:
//
//     invoke DATA_DIRECTORY NAME ['{"json": "arguments"}']
//
// The result goes to standard output; an error's text and the events go to standard error. It ends when the work that
// the command started has ended.

#include <iostream>
#include <syncstream>

#include "app/backend.hpp"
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: invoke DATA_DIRECTORY NAME [JSON]\n";
    return 2;
  }
  PrintingHost host;
  Backend backend(host);
  const ipc::Answer answer = run(backend, argv[1], argv[2], argc == 4 ? argv[3] : "{}");
  std::osyncstream(answer.ok ? std::cout : std::cerr) << answer.text << std::endl;
  while (!rt::wait_until_idle(std::chrono::hours(1))) {
  }
  return answer.ok ? 0 : 1;
}
