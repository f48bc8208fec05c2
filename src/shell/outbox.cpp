/*
 * Queues messages as unfinished JSON arrays under one mutex, which posting threads fill at the
 * back and the taker empties from the front.
 */
#include "shell/outbox.hpp"

#include <utility>

namespace velmora::shell {

Outbox::Outbox(std::function<void()> wake_taker) : wake_taker_(std::move(wake_taker)) {}

void Outbox::post(std::string_view message, std::optional<std::uint64_t> answer) {
  std::unique_lock lock(mutex_);
  const bool by_taker = std::this_thread::get_id() == taker_;
  if (!by_taker) {
    // The test is on what is already queued, so one message may overshoot the capacity, however
    // large it is.
    has_room_.wait(lock, [this] { return closed_ || queued_bytes_ < kCapacityBytes; });
  }
  if (closed_) return;

  const bool was_empty = batches_.empty();
  if (was_empty || last_batch_ended_) batches_.emplace_back();
  Batch& batch = batches_.back();
  // With room for the bracket that closes it and the zero that ends it as a C text: a long answer is not copied again.
  if (batch.text.empty()) batch.text.reserve(message.size() + 3);
  batch.text += batch.text.empty() ? '[' : ',';
  batch.text += message;
  batch.answer = answer;
  last_batch_ended_ = answer || batch.text.size() >= kBatchBytes;
  // Counts the bracket or comma too, so the sum equals the sizes of the open texts: "1" and "2"
  // make "[1,2", 4 bytes.
  queued_bytes_ += 1 + message.size();

  lock.unlock();
  // Called without the lock, so that the callback may use the outbox itself.
  if (was_empty && !(by_taker && taker_busy_)) wake_taker_();
}

std::optional<Batch> Outbox::take_answered_batch(std::uint64_t call) {
  const std::lock_guard lock(mutex_);
  if (batches_.size() != 1 || batches_.front().answer != call) return std::nullopt;
  return take_front();
}

std::optional<Batch> Outbox::take_batch() {
  const std::lock_guard lock(mutex_);
  if (batches_.empty()) return std::nullopt;
  return take_front();
}

Batch Outbox::take_front() {
  Batch batch = std::move(batches_.front());
  batches_.pop_front();
  // Must come before the closing bracket is added, which was never counted.
  queued_bytes_ -= batch.text.size();
  has_room_.notify_all();
  batch.text += ']';
  return batch;
}

void Outbox::close() {
  const std::lock_guard lock(mutex_);
  closed_ = true;
  batches_.clear();
  queued_bytes_ = 0;
  has_room_.notify_all();
}

}  // namespace velmora::shell
