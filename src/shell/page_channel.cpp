#include "shell/page_channel.hpp"

#include <sodium.h>

#include <string_view>
#include <utility>

#include "base/json.hpp"
#include "base/text.hpp"
#include "base/uuid.hpp"
#include "shell/glib_support.hpp"
#include "shell/page/scripts.hpp"

namespace velmora::shell {
namespace {

/// One for the page to work on, and one on its way.
constexpr int kMaxBatchesInFlight = 2;

void add_script(WebKitUserContentManager* content, WebKitUserScript* script) {
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

/// Takes over the text, which must be valid UTF-8, instead of copying and checking it.
GVariant* text_variant(std::string text) {
  text += '\0';
  return g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes_owning(std::move(text)).get(), TRUE);
}

/// Compares in a time that does not depend on where the message first differs from the secret.
bool begins_with_secret(std::string_view message, std::string_view secret) {
  return message.size() >= secret.size() && sodium_memcmp(message.data(), secret.data(), secret.size()) == 0;
}

}  // namespace

PageChannel::PageChannel(WebKitWebView* view, std::string origin, Bridge& bridge, Outbox& outbox)
    : view_(view), origin_(std::move(origin)), bridge_(bridge), outbox_(outbox), secret_(new_uuid()) {
  inject_scripts();

  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  connect_signal(content, "script-message-with-reply-received::velmora",
                 [this](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply) -> gboolean {
                   receive(message, reply);
                   return TRUE;
                 });
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "velmora", nullptr);

  // Until a load is committed, the view's address is not that of the page whose scripts are running.
  connect_signal(view_, "load-changed", [this](WebKitWebView*, WebKitLoadEvent event) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    page_is_ours_ = std::string_view(webkit_web_view_get_uri(view_)).starts_with(origin_);
    bridge_.forget_listeners();
  });
}

void PageChannel::inject_scripts() {
  constexpr auto kFrames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
  constexpr auto kTime = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  const std::string bridge = concat(page::kBridgeScript, "(", to_json_text(json::value(secret_)), ");");
  for (const char* source : {bridge.c_str(), page::kOpenerScript}) {
    add_script(content, webkit_user_script_new(source, kFrames, kTime, nullptr, nullptr));
  }
}

void PageChannel::receive(JSCValue* message, WebKitScriptMessageReply* reply) {
  std::optional<std::string> answered;
  const CharsPtr text(jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr);
  if (page_is_ours_ && text && begins_with_secret(text.get(), secret_)) {
    outbox_.set_taker_busy(true);
    bridge_.receive(std::string_view(text.get()).substr(secret_.size()));
    outbox_.set_taker_busy(false);
    // A synchronous command's answer goes back with the reply, unless something was sent or queued before it that the
    // page has yet to see: a batch on its way could arrive after the reply.
    if (batches_in_flight_ == 0) answered = outbox_.take_answered_batch();
  }
  JSCContext* context = jsc_value_get_context(message);
  JSCValue* value = answered ? jsc_value_new_string(context, answered->c_str()) : jsc_value_new_null(context);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  deliver();  // saves an answer that could not go with the reply a turn of the event loop
}

void PageChannel::deliver() {
  while (batches_in_flight_ < kMaxBatchesInFlight) {
    std::optional<std::string> batch = outbox_.take_batch();
    if (!batch) return;
    if (page_is_ours_) send(std::move(*batch));
  }
}

void PageChannel::send(std::string batch) {
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  g_variant_dict_insert_value(&dict, "batch", text_variant(std::move(batch)));
  // WebKit only reads the arguments and never takes the floating reference: without ours, each batch's copy that it
  // reads from would be kept for ever.
  const VariantPtr arguments(g_variant_ref_sink(g_variant_dict_end(&dict)));

  // WebKit also completes the call, with an error, when the page or its process has gone.
  const auto on_received = [](GObject*, GAsyncResult*, gpointer data) {
    auto* channel = static_cast<PageChannel*>(data);
    --channel->batches_in_flight_;
    channel->deliver();
  };
  ++batches_in_flight_;
  webkit_web_view_call_async_javascript_function(view_, "__VELMORA__.receive(batch)", -1, arguments.get(), nullptr,
                                                 nullptr, nullptr, on_received, this);
}

}  // namespace velmora::shell
