#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <optional>
#include <string>

#include "shell/bridge.hpp"
#include "shell/message_prefix.hpp"
#include "shell/outbox.hpp"

namespace velmora::shell {

/// Carries the bridge's messages between the shell and the top frame of a web view, on the UI thread.
///
/// The same view shows previews of the user's project in frames. Those cannot call: they can reach the message handler,
/// as every frame can, but it heeds only messages that begin with a secret of this run, which the shell puts into the
/// top frame's bridge script alone.
///
/// A batch that cannot be delivered, for instance because the page's receive threw, loses its messages; the call whose
/// answer ended it is rejected instead of waiting for ever.
class PageChannel {
 public:
  /// Only a page whose address begins with `origin` is listened to.
  PageChannel(WebKitWebView* view, std::string origin, Bridge& bridge, Outbox& outbox);
  PageChannel(const PageChannel&) = delete;

  /// Hands the page as much of the outbox as it can take now; the rest follows as the page gets through it.
  void deliver();

 private:
  struct Delivery;

  void inject_scripts();
  void receive(JSCValue* message, WebKitScriptMessageReply* reply);
  /// Calls the page's `call` with the text as `batch` and its number as `number`; `answer` is the call to reject if
  /// that fails. A `follow_up` is sent after a batch that failed, and when it fails too nothing more is sent.
  void send(const char* call, std::string batch, std::optional<std::uint64_t> answer = std::nullopt,
            bool follow_up = false);
  void send_part();
  void delivered(const Delivery& delivery, bool failed);

  WebKitWebView* view_;
  std::string origin_;
  Bridge& bridge_;
  Outbox& outbox_;
  std::string secret_;
  MessagePrefix prefix_;
  bool page_is_ours_ = false;
  /// Counts the pages shown, so that a batch that did not reach one is not made up for in the next.
  std::uint64_t page_ = 0;
  int batches_in_flight_ = 0;
  /// The batches handed to the page shown, which numbers them in this order.
  std::uint64_t batches_sent_ = 0;
  /// A batch too long to be handed over at once, and how much of it has gone.
  Batch long_batch_;
  std::size_t long_batch_sent_ = 0;
};

}  // namespace velmora::shell
