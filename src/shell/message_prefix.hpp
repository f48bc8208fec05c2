#pragma once

#include <jsc/jsc.h>

#include <optional>
#include <string>
#include <string_view>

#include "shell/glib_support.hpp"

namespace velmora::shell {

/// Tells whether a message that a frame posted to the view's message handler begins with a secret, looking at no more
/// of it than the secret's length: a message without it, however long, is neither copied nor converted. The message
/// is WebKit's copy in the shell's own script context, where nothing of any page runs.
class MessagePrefix {
 public:
  /// Compares in a time that does not depend on where the message first differs from the secret.
  bool begins_with(JSCValue* message, std::string_view secret);

  /// The first `length` characters of a text as UTF-8; nothing for a value that is no text.
  std::optional<std::string> head(JSCValue* message, std::size_t length);

 private:
  /// A function of the messages' context that slices a text.
  ObjectPtr<JSCValue> slice_;
};

}  // namespace velmora::shell
