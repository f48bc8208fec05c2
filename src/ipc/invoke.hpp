#pragma once

#include <boost/json/value.hpp>
#include <functional>
#include <string>
#include <variant>

namespace velmora::ipc {

/// A call whose argument is an ArrayBuffer or a typed array instead of an object.
struct BytesPayload {
  std::string bytes;
};

using Payload = std::variant<boost::json::value, BytesPayload>;

/// The outcome of a call: on success `text` is the result as JSON, otherwise it is the error text itself.
struct Answer {
  bool ok = false;
  std::string text;
};

/// Delivers a call's answer to the page. Called once, from any thread.
using Resolver = std::function<void(Answer)>;

/// One call of the user interface.
struct Invoke {
  std::string command;
  Payload payload;
  Resolver resolve;
};

/// Called on the UI thread for every call. Answers false, leaving the call untouched, when the name is no command.
using InvokeHandler = std::function<bool(Invoke&)>;

}  // namespace velmora::ipc
