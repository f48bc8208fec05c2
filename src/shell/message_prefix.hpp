#pragma once

#include <jsc/jsc.h>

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

 private:
  /// Makes the function and the secret of the messages' context, unless they are there.
  void prepare(JSCContext* context, std::string_view secret);

  /// A function of that context that compares the start of a text with a secret, and the secret there.
  ObjectPtr<JSCValue> compare_;
  ObjectPtr<JSCValue> secret_value_;
  /// The context's true and false. While they are held, a call's verdict comes back as one of them, instead of as a new
  /// wrapper made and thrown away for every message, which costs more than the call itself.
  ObjectPtr<JSCValue> verdicts_[2];
  std::string secret_;
};

}  // namespace velmora::shell
