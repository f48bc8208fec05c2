/*
 * Looks up a call by name and answers it one of two ways: a synchronous body runs at once on the
 * caller's thread, an asynchronous one in a spawned task that owns the call. Both turn a
 * std::exception into an answer whose `ok` is false. A text answer becomes JSON later, in
 * result_json.
 */
#include "ipc/command_table.hpp"

#include <stdexcept>

#include "base/error.hpp"
#include "runtime/spawn.hpp"

namespace velmora::ipc {
namespace {

/// A defect is answered too: the page would otherwise wait for ever.
Answer failure(const std::exception& thrown) {
  const auto* error = dynamic_cast<const Error*>(&thrown);
  return {.ok = false, .text = error != nullptr ? error->text() : thrown.what()};
}

Answer run_now(const CommandTable::Entry::Synchronous& body, AppHandle& app, const Invoke& call) {
  try {
    return body(app, Arguments(call.command, call.payload));
  } catch (const std::exception& thrown) {
    return failure(thrown);
  }
}

// The call is taken by value because dispatch returns before the task ends; `body` and `app` are
// references, so the table and the application must outlive it.
rt::Task<> run_as_task(const CommandTable::Entry::Asynchronous& body, AppHandle& app, Invoke call) {
  const Arguments arguments(call.command, call.payload);
  Answer answer;
  try {
    answer = co_await body(app, arguments);
  } catch (const std::exception& thrown) {
    answer = failure(thrown);
  }
  // Outside the try, so that an exception from the resolver is not taken for one of the body's.
  call.resolve(std::move(answer));
}

}  // namespace

std::string& whole_text(Answer& answer) {
  if (answer.more) {
    while (answer.more(answer.text)) {
    }
    answer.more = nullptr;
  }
  return answer.text;
}

std::string result_json(Answer answer) {
  if (!answer.is_text) return std::move(answer.text);
  std::string json;
  // Read before whole_text, which clears `more`.
  const bool valid = answer.more != nullptr;
  valid ? append_valid_json_string(json, whole_text(answer)) : append_json_string(json, answer.text);
  return json;
}

bool CommandTable::dispatch(AppHandle& app, Invoke& call) const {
  const auto found = entries_.find(call.command);
  if (found == entries_.end()) return false;
  const Entry& entry = found->second;
  if (entry.is_asynchronous()) {
    rt::spawn(run_as_task(std::get<Entry::Asynchronous>(entry.body), app, std::move(call)));
  } else {
    call.resolve(run_now(std::get<Entry::Synchronous>(entry.body), app, call));
  }
  return true;
}

void CommandTable::insert(std::string name, Entry entry) {
  // The name is copied into the map, since the message still needs it.
  if (!entries_.try_emplace(name, std::move(entry)).second) throw std::logic_error("command added twice: " + name);
}

}  // namespace velmora::ipc
