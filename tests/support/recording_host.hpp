#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "ipc/host.hpp"

namespace velmora::test {

struct Event {
  std::string name;
  /// For an output event: `{id, data}` with the bytes as a string.
  json::value payload;

  /// The payload's `id`, or the payload itself when it is a string.
  std::string id() const;
};

/// Stands in for the window: keeps every event and every opened address.
class RecordingHost : public ipc::Host {
 public:
  void emit(std::string_view event, const json::value& payload) override;
  void emit_output(std::string_view event, std::string_view id, std::string_view bytes) override;
  void open_url(const std::string& url) override;
  void forget_preview_sites() override;

  /// The events so far, in order; an empty name or id matches any.
  std::vector<Event> events(std::string_view name = "", std::string_view id = "") const;

  /// The bytes of an id's `pty-output` or `task-output` events so far.
  std::string output(std::string_view id) const;

  /// These throw when the tests' patience runs out.
  json::value wait_for(std::string_view name, std::string_view id = "") const;
  void wait_for_output(std::string_view id, std::string_view text) const;

  std::vector<std::string> opened_urls() const;

  /// How often forget_preview_sites() was called.
  int preview_sites_forgotten() const;

  /// Makes open_url() fail with this text, when it is not empty.
  std::string opener_error;

  /// Runs on the emitter's thread after each event has been recorded, for a test that must act at exactly that moment.
  /// Set it before anything emits.
  std::function<void(const Event&)> on_event;

 private:
  mutable std::mutex mutex_;
  std::vector<Event> events_;
  std::vector<std::string> opened_urls_;
  int preview_sites_forgotten_ = 0;
};

}  // namespace velmora::test
