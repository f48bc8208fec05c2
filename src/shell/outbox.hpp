#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace velmora::shell {

/// Messages for the page, as one JSON array.
struct Batch {
  std::string text;
  /// The call whose answer ends the batch, if one does: the call to reject when the batch cannot reach the page.
  std::optional<std::uint64_t> answer;
};

/// The messages on their way to the page. Answers and events share it, so an answer never overtakes the events sent
/// before it. Any thread posts; the thread that made it, the UI thread, takes them out in batches.
class Outbox {
 public:
  /// The page reads a batch in one task, which the answer to a call waits behind: with eight task panes drawing, a
  /// batch of 256 KiB and an outbox of two held answers back for a tenth of a second, and one of 128 KiB a little more
  /// than half as long, at a tenth less throughput to a lone listener.
  static constexpr std::size_t kBatchBytes = 128 << 10;
  /// Two batches: an answer goes after all that was queued before it, and a page busy drawing the output of many tasks
  /// reads some ten megabytes a second.
  static constexpr std::size_t kCapacityBytes = 256 << 10;

  /// `wake_taker` is called, on the posting thread, whenever the outbox stops being empty.
  explicit Outbox(std::function<void()> wake_taker);

  /// Adds an event, a JSON value. While the outbox is full, any thread but the taker waits here: an agent that prints
  /// faster than the page reads is slowed down, as in a terminal, instead of filling the memory.
  void post_event(std::string_view message) { post(message, std::nullopt); }

  /// The same for the answer to a call. It ends its batch, so that the code that awaits it runs before any later
  /// event's listener.
  void post_answer(std::uint64_t call, std::string_view message) { post(message, call); }

  /// The oldest messages.
  std::optional<Batch> take_batch();

  /// take_batch() when all that is queued is one batch, ended by the answer to `call`, so that it can go to the page
  /// with the reply to the message that asked for it; nothing otherwise.
  std::optional<Batch> take_answered_batch(std::uint64_t call);

  /// While the taker handles a message of the page, after which it takes what is queued anyway, its own posts need not
  /// wake it.
  void set_taker_busy(bool busy) { taker_busy_ = busy; }

  /// Drops what is queued and all that is posted later, and lets waiting threads go.
  void close();

 private:
  /// An answer, to the call given, ends its batch.
  void post(std::string_view message, std::optional<std::uint64_t> answer);
  /// Under the lock, with a batch queued.
  Batch take_front();

  const std::function<void()> wake_taker_;
  const std::thread::id taker_ = std::this_thread::get_id();

  std::mutex mutex_;
  std::condition_variable has_room_;
  /// Their texts lack the closing bracket.
  std::deque<Batch> batches_;
  bool last_batch_ended_ = false;
  std::size_t queued_bytes_ = 0;
  bool closed_ = false;
  /// Used by the taker's thread only.
  bool taker_busy_ = false;
};

}  // namespace velmora::shell
