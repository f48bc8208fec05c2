#pragma once

#include <boost/json/value.hpp>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace velmora::ipc {

/// A call whose argument is an ArrayBuffer or a typed array instead of an object.
struct BytesPayload {
  std::string bytes;
};

using Payload = std::variant<boost::json::value, BytesPayload>;

/// A long text that is read a piece at a time: each call appends the next piece to its argument, and answers false once
/// the text has ended. It is called after the command has returned, on any thread.
using TextPieces = std::function<bool(std::string& text)>;

/// A command's result that is a long text, such as a whole log, read as it is sent. With `rest`, all of it is valid
/// UTF-8, which its readers then need not check again.
struct LongText {
  std::string start;
  TextPieces rest;
};

/// The outcome of a call: on success `text` is the result as JSON, otherwise it is the error text itself.
struct Answer {
  bool ok = false;
  std::string text;
  /// On success, `text` is the result itself, a text, rather than its JSON: a long text is neither escaped nor copied.
  bool is_text = false;
  /// With is_text, the rest of the text, which `text` only begins; with it, all of the text is valid UTF-8.
  TextPieces more;
};

/// The whole text of a text answer, its pieces read into `text`.
std::string& whole_text(Answer& answer);

/// The result as JSON, for an answer that succeeded.
std::string result_json(Answer answer);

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
