// The shell and the embedded page without the back end, with commands that exist only to be tested against.

#include <map>
#include <string>
#include <thread>

#include "base/json.hpp"
#include "config/generated_context.hpp"
#include "shell/application.hpp"

namespace velmora {
namespace {

void echo(ipc::Host&, const ipc::Invoke& call) {
  const auto* payload = std::get_if<ipc::BytesPayload>(&call.payload);
  const json::value result =
      payload ? json::value{{"bytes", payload->bytes}} : json::value(std::get<json::value>(call.payload));
  call.resolve({.ok = true, .text = to_json_text(result)});
}

const json::value& argument(const ipc::Invoke& call, const char* key) {
  return std::get<json::value>(call.payload).at(key);
}

void fail(ipc::Host&, const ipc::Invoke& call) {
  call.resolve({.ok = false, .text = std::string(argument(call, "text").as_string())});
}

void emit(ipc::Host& host, const ipc::Invoke& call) {
  host.emit(argument(call, "event").as_string(), argument(call, "payload"));
  call.resolve(shell::done());
}

/// Answers `text` `times` over as a text, between an event "note" "before" and one "after".
void long_text(ipc::Host& host, const ipc::Invoke& call) {
  std::string text;
  for (std::int64_t n = argument(call, "times").as_int64(); n > 0; --n) text += argument(call, "text").as_string();
  host.emit("note", "before");
  call.resolve({.ok = true, .text = std::move(text), .is_text = true});
  host.emit("note", "after");
}

/// Emits `count` chunks from another thread, each with its number as id and every byte value in turn, then answers.
void flood(ipc::Host& host, const ipc::Invoke& call) {
  std::thread([&host, count = argument(call, "count").as_int64(), resolve = call.resolve] {
    std::string chunk;
    for (int i = 0; i < 4096; ++i) chunk += static_cast<char>(i);
    for (int n = 0; n < count; ++n) host.emit_output("output", std::to_string(n), chunk);
    resolve(shell::done());
  }).detach();
}

const std::map<std::string, void (*)(ipc::Host&, const ipc::Invoke&)> kCommands = {
    {"echo", echo}, {"fail", fail}, {"emit", emit}, {"flood", flood}, {"long_text", long_text}};

}  // namespace
}  // namespace velmora

int main() {
  using namespace velmora;
  shell::Application application;
  const auto dispatch = [&](ipc::Invoke& call) {
    if (!kCommands.contains(call.command)) return false;
    kCommands.at(call.command)(application, call);
    return true;
  };
  application.run(config::build_generated_context(), {.invoke_handler = dispatch});
}
