#include "shell/message_prefix.hpp"

#include <sodium.h>

namespace velmora::shell {

bool MessagePrefix::begins_with(JSCValue* message, std::string_view secret) {
  const std::optional<std::string> start = head(message, secret.size());
  return start && start->size() == secret.size() && sodium_memcmp(start->data(), secret.data(), secret.size()) == 0;
}

std::optional<std::string> MessagePrefix::head(JSCValue* message, std::size_t length) {
  if (!jsc_value_is_string(message)) return std::nullopt;
  JSCContext* context = jsc_value_get_context(message);
  if (!slice_ || jsc_value_get_context(slice_.get()) != context) {
    slice_.reset(jsc_context_evaluate(context, "(function (text, length) { return text.slice(0, length); })", -1));
  }
  const ObjectPtr<JSCValue> count(jsc_value_new_number(context, static_cast<double>(length)));
  JSCValue* arguments[] = {message, count.get()};
  const ObjectPtr<JSCValue> sliced(jsc_value_function_callv(slice_.get(), 2, arguments));
  if (!sliced || !jsc_value_is_string(sliced.get())) return std::nullopt;
  const CharsPtr text(jsc_value_to_string(sliced.get()));
  return std::string(text.get());
}

}  // namespace velmora::shell
