#pragma once

#include <boost/json/value.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/invoke.hpp"
#include "shell/component.hpp"
#include "shell/outbox.hpp"
#include "shell/permissions.hpp"
#include "shell/wire.hpp"

namespace velmora::shell {

/// The shell's half of the bridge, without the web view: routes the page's calls, and puts their answers and the events
/// that the page listens to into the outbox. It must outlive the calls it has handed on.
class Bridge {
 public:
  explicit Bridge(Outbox& outbox);

  /// Says who answers the page's calls. The component "event" is the bridge's own.
  void route_to(ipc::InvokeHandler invoke_handler, std::vector<Component> components, Permissions permissions);

  /// Handles a message of the application's own page, on the UI thread. Returns the id of the call, if it is one.
  std::optional<std::uint64_t> receive(std::string_view message);

  /// The page has been replaced: its listeners, and the long answers that it did not fetch, go with it.
  void forget_page();

  /// A long text answer that waits under `token` for the page to fetch it, once; from the UI thread.
  std::optional<std::string> take_fetched_answer(std::string_view token);

  /// As in ipc::Host, from any thread.
  void emit(std::string_view event, const boost::json::value& payload);
  void emit_output(std::string_view event, std::string_view id, std::string_view bytes);

 private:
  void route(wire::Call call, const ipc::Resolver& resolve);
  const Operation& allowed_operation(const std::string& component, const std::string& operation) const;
  Component event_component();
  bool has_listener(std::string_view event);
  std::string encode_answer(std::uint64_t id, ipc::Answer answer);

  Outbox& outbox_;
  ipc::InvokeHandler invoke_handler_;
  std::vector<Component> components_;
  Permissions permissions_;

  std::mutex listened_mutex_;
  /// Only valid event names get in, so an event with any other name is never sent.
  std::set<std::string, std::less<>> listened_;

  std::mutex waiting_mutex_;
  /// By token: each a random text that only the page's bridge script is told.
  std::map<std::string, std::string, std::less<>> waiting_answers_;
};

}  // namespace velmora::shell
