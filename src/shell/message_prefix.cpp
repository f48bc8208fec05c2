#include "shell/message_prefix.hpp"

namespace velmora::shell {
namespace {

/// One call into the context for each message, with nothing converted on our side: this runs for every call of the
/// page. The loop never stops early, so that the time it takes does not tell how much of the secret a guess had right.
constexpr const char* kCompare = R"((function (text, secret) {
  if (typeof text !== "string" || text.length < secret.length) return false;
  let difference = 0;
  for (let i = 0; i < secret.length; i++) difference |= text.charCodeAt(i) ^ secret.charCodeAt(i);
  return difference === 0;
}))";

}  // namespace

bool MessagePrefix::begins_with(JSCValue* message, std::string_view secret) {
  if (!jsc_value_is_string(message)) return false;
  prepare(jsc_value_get_context(message), secret);
  JSCValue* arguments[] = {message, secret_value_.get()};
  const ObjectPtr<JSCValue> heeded(jsc_value_function_callv(compare_.get(), 2, arguments));
  return heeded && jsc_value_is_boolean(heeded.get()) && jsc_value_to_boolean(heeded.get());
}

void MessagePrefix::prepare(JSCContext* context, std::string_view secret) {
  if (compare_ && jsc_value_get_context(compare_.get()) == context && secret_ == secret) return;
  compare_.reset(jsc_context_evaluate(context, kCompare, -1));
  secret_ = secret;
  secret_value_.reset(jsc_value_new_string(context, secret_.c_str()));
  verdicts_[0].reset(jsc_value_new_boolean(context, FALSE));
  verdicts_[1].reset(jsc_value_new_boolean(context, TRUE));
}

}  // namespace velmora::shell
