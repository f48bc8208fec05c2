/*
 * Keeps the events, opened addresses and preview resets that reach the host, so that a test can
 * look them up or wait for them. Emitters append under one mutex; readers take the same mutex and
 * return copies, so a test thread can read while other threads emit. output() and the waiting
 * calls go through events() and take no lock themselves, because the mutex is not recursive.
 */
#include "support/recording_host.hpp"

#include "base/text.hpp"
#include "support/sandbox.hpp"

namespace velmora::test {

std::string Event::id() const {
  // Both {"id": "a"} and the bare string "a" give "a"; an object without an id, or an id of
  // another type, gives an empty string.
  const json::value* id = payload.is_object() ? payload.get_object().if_contains("id") : &payload;
  return id != nullptr && id->is_string() ? std::string(id->get_string()) : "";
}

void RecordingHost::emit(std::string_view event, const json::value& payload) {
  const Event recorded{std::string(event), payload};
  {
    const std::lock_guard lock(mutex_);
    events_.push_back(recorded);
  }
  // Runs after the lock is released, so the callback can call events() or output() without
  // deadlocking.
  if (on_event) on_event(recorded);
}

void RecordingHost::emit_output(std::string_view event, std::string_view id, std::string_view bytes) {
  emit(event, json::object{{"id", id}, {"data", bytes}});
}

void RecordingHost::open_url(const std::string& url) {
  if (!opener_error.empty()) throw Error(opener_error);
  const std::lock_guard lock(mutex_);
  opened_urls_.push_back(url);
}

void RecordingHost::forget_preview_sites() {
  const std::lock_guard lock(mutex_);
  ++preview_sites_forgotten_;
}

int RecordingHost::preview_sites_forgotten() const {
  const std::lock_guard lock(mutex_);
  return preview_sites_forgotten_;
}

std::vector<Event> RecordingHost::events(std::string_view name, std::string_view id) const {
  const std::lock_guard lock(mutex_);
  std::vector<Event> matching;
  for (const Event& event : events_) {
    if ((name.empty() || event.name == name) && (id.empty() || event.id() == id)) matching.push_back(event);
  }
  return matching;
}

std::string RecordingHost::output(std::string_view id) const {
  std::string bytes;
  for (const Event& event : events("", id)) {
    if (event.name.ends_with("-output")) bytes += event.payload.at("data").as_string();
  }
  return bytes;
}

json::value RecordingHost::wait_for(std::string_view name, std::string_view id) const {
  if (!eventually([&] { return !events(name, id).empty(); })) {
    throw std::runtime_error(concat("no ", name, " event for '", id, "'; its output: ", output(id)));
  }
  // Recorded events are never removed, so the match found while polling is still there, and the
  // earliest one is returned.
  return events(name, id).front().payload;
}

void RecordingHost::wait_for_output(std::string_view id, std::string_view text) const {
  // Searches the joined output, so a text split over two events is found as well.
  if (!eventually([&] { return contains(output(id), text); })) {
    throw std::runtime_error(concat("'", text, "' is not in the output: ", output(id)));
  }
}

std::vector<std::string> RecordingHost::opened_urls() const {
  const std::lock_guard lock(mutex_);
  return opened_urls_;
}

}  // namespace velmora::test
