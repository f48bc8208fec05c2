#include "shell/page_channel.hpp"

#include <memory>
#include <string_view>
#include <utility>

#include "base/json.hpp"
#include "base/text.hpp"
#include "base/uuid.hpp"
#include "shell/app_scheme.hpp"
#include "shell/glib_support.hpp"
#include "shell/page/scripts.hpp"
#include "shell/wire.hpp"

namespace velmora::shell {
namespace {

/// What a call whose answer could not reach the page is rejected with.
constexpr const char* kUndeliveredAnswer = "A resposta não pôde ser entregue à página.";

/// One for the page to work on, and one on its way.
constexpr int kMaxBatchesInFlight = 2;

/// WebKit makes several copies of what it hands the page, so a longer batch, such as the answer that holds a big file,
/// goes in parts of this size.
constexpr std::size_t kPartBytes = 1 << 20;

/// Where the part that begins at `start` ends: at most kPartBytes on, and never inside a character.
std::size_t part_end(std::string_view batch, std::size_t start) {
  std::size_t end = std::min(batch.size(), start + kPartBytes);
  while (end < batch.size() && (static_cast<unsigned char>(batch[end]) & 0xC0) == 0x80) --end;
  return end;
}

void add_script(WebKitUserContentManager* content, WebKitUserScript* script) {
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

/// Takes over the text, which must be valid UTF-8, instead of copying and checking it.
GVariant* text_variant(std::string text) {
  text += '\0';
  return g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes_owning(std::move(text)).get(), TRUE);
}

}  // namespace

struct PageChannel::Delivery {
  PageChannel* channel;
  std::uint64_t page;
  std::optional<std::uint64_t> answer;
  bool follow_up;
};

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
    ++page_;
    batches_sent_ = 0;
    long_batch_ = {};  // its first parts went to the page before
    bridge_.forget_page();
  });
}

void PageChannel::inject_scripts() {
  constexpr auto kFrames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
  constexpr auto kTime = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  const std::string answers = concat(kAssetOrigin.substr(0, kAssetOrigin.size() - 1), wire::kFetchedAnswerPath);
  const std::string bridge =
      concat(page::kBridgeScript, "(", to_json_text(json::value(secret_)), ",",
             to_json_text(json::value(kUndeliveredAnswer)), ",", to_json_text(json::value(answers)), ");");
  for (const char* source : {bridge.c_str(), page::kOpenerScript}) {
    add_script(content, webkit_user_script_new(source, kFrames, kTime, nullptr, nullptr));
  }
}

void PageChannel::receive(JSCValue* message, WebKitScriptMessageReply* reply) {
  std::optional<Batch> answered;
  // A frame can post texts of any length: one without the secret is dropped before it is converted.
  if (page_is_ours_ && prefix_.begins_with(message, secret_)) {
    const CharsPtr text(jsc_value_to_string(message));
    outbox_.set_taker_busy(true);
    const std::optional<std::uint64_t> call = bridge_.receive(std::string_view(text.get()).substr(secret_.size()));
    outbox_.set_taker_busy(false);
    // A synchronous command's answer goes back with the reply, unless something is queued before it, or a long batch
    // is on its way in parts. A long one goes in parts instead. The reply may reach the page before the batches sent
    // before it, which are on their way: it says how many those were, and the page waits for them before it reads the
    // reply. Such a batch may be the answer to the call before, to which the page made this call at once. The page
    // knows which call a reply is for, and rejects it when it cannot take the reply's batch.
    if (call && long_batch_.text.empty()) answered = outbox_.take_answered_batch(*call);
    if (answered && answered->text.size() > kPartBytes) {
      long_batch_ = std::move(*answered);
      long_batch_sent_ = 0;
      answered.reset();
    }
  }
  JSCContext* context = jsc_value_get_context(message);
  JSCValue* value =
      answered ? jsc_value_new_string(context, concat(std::to_string(batches_sent_), " ", answered->text).c_str())
               : jsc_value_new_null(context);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  deliver();  // saves an answer that could not go with the reply a turn of the event loop
}

void PageChannel::deliver() {
  while (batches_in_flight_ < kMaxBatchesInFlight) {
    if (!long_batch_.text.empty()) {
      send_part();
      continue;
    }
    std::optional<Batch> batch = outbox_.take_batch();
    if (!batch) return;
    if (!page_is_ours_) continue;
    if (batch->text.size() > kPartBytes) {
      long_batch_ = std::move(*batch);
      long_batch_sent_ = 0;
    } else {
      send("__VELMORA__.receive(batch, number)", std::move(batch->text), batch->answer);
    }
  }
}

void PageChannel::send_part() {
  const std::size_t end = part_end(long_batch_.text, long_batch_sent_);
  std::string part = long_batch_.text.substr(long_batch_sent_, end - long_batch_sent_);
  long_batch_sent_ = end;
  if (end < long_batch_.text.size()) return send("__VELMORA__.receivePart(batch, number, false)", std::move(part));
  // The last part answers for the whole: the page joins and reads the parts only then. The batch's memory goes with it.
  const Batch whole = std::exchange(long_batch_, {});
  send("__VELMORA__.receivePart(batch, number, true)", std::move(part), whole.answer);
}

void PageChannel::send(const char* call, std::string batch, std::optional<std::uint64_t> answer, bool follow_up) {
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  g_variant_dict_insert_value(&dict, "batch", text_variant(std::move(batch)));
  g_variant_dict_insert_value(&dict, "number", g_variant_new_uint64(++batches_sent_));
  // WebKit only reads the arguments and never takes the floating reference: without ours, each batch's copy that it
  // reads from would be kept for ever.
  const VariantPtr arguments(g_variant_ref_sink(g_variant_dict_end(&dict)));

  // WebKit completes the call with an error when the batch could not be handed over, the page's function threw, or the
  // page or its process has gone.
  const auto on_done = [](GObject* view, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(data));
    GError* error = nullptr;
    const ObjectPtr<JSCValue> value(
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error));
    delivery->channel->delivered(*delivery, error != nullptr);
    g_clear_error(&error);
  };
  ++batches_in_flight_;
  webkit_web_view_call_async_javascript_function(
      view_, call, -1, arguments.get(), nullptr, nullptr, nullptr, on_done,
      new Delivery{.channel = this, .page = page_, .answer = answer, .follow_up = follow_up});
}

void PageChannel::delivered(const Delivery& delivery, bool failed) {
  --batches_in_flight_;
  // Only the page that lost the answer still waits for it. The rejection goes with no call beside it: one that cannot
  // be delivered either is not tried again. Without an answer, an empty batch follows all the same: replies that wait
  // for the lost batch wait for no later one than this.
  if (failed && !delivery.follow_up && delivery.page == page_ && page_is_ours_) {
    const ipc::Answer undelivered{.ok = false, .text = kUndeliveredAnswer};
    send("__VELMORA__.receive(batch, number)",
         delivery.answer ? concat("[", wire::encode_answer(*delivery.answer, undelivered), "]") : "[]", std::nullopt,
         true);
  }
  deliver();
}

}  // namespace velmora::shell
