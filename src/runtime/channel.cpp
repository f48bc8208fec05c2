/*
 * Passes byte chunks from many senders to one receiver through a state that both ends share under
 * one mutex. A send queues its chunk at once and then waits if it lies beyond the capacity; taking
 * a chunk lets held senders go on in order. Waits rest on triggers: destroying one, by reset, pop
 * or clear, wakes the task that waits on its signal.
 */
#include "runtime/channel.hpp"

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

#include "runtime/signal.hpp"

namespace velmora::rt {

// The held chunks are the last ones in `chunks`, in the order of `held_senders`, and `held_bytes`
// is their total; a change to one must keep the others in step.
struct detail::ChannelState {
  std::mutex mutex;
  std::size_t capacity = 0;
  std::size_t capacity_bytes = 0;
  /// A chunk beyond the capacity is queued all the same, which keeps the order; its sender waits in `held_senders`,
  /// with the chunk's size, until the chunk has moved up within the capacity.
  std::deque<std::string> chunks;
  std::deque<std::pair<Trigger, std::size_t>> held_senders;
  std::size_t queued_bytes = 0;
  std::size_t held_bytes = 0;
  std::optional<Trigger> waiting_receiver;
  /// How much more the waiting receiver wants before it is woken.
  std::size_t missing_bytes = 0;
  bool senders_gone = false;
  bool receiver_gone = false;

  /// Whether one more chunk of this size fits behind those within the capacity. The first always does.
  bool has_room_for(std::size_t size) const {
    const std::size_t admitted = chunks.size() - held_senders.size();
    // With a capacity of 10 bytes and 6 admitted, a chunk of 8 is held, as 14 exceeds 10; once the
    // 6 are taken, nothing is admitted and it gets in.
    return admitted == 0 || (admitted < capacity && queued_bytes - held_bytes + size <= capacity_bytes);
  }

  bool is_full() const { return chunks.size() >= capacity || queued_bytes >= capacity_bytes; }

  /// The first chunk, which must be there.
  std::string take_front();

  void release_held_senders() {
    while (!held_senders.empty() && has_room_for(held_senders.front().second)) {
      held_bytes -= held_senders.front().second;
      held_senders.pop_front();
    }
  }
};

// The deleter does not free the state: it marks the channel closed when the last copy goes, and
// its captured `state` keeps the memory alive until then.
Sender::Sender(const std::shared_ptr<detail::ChannelState>& state)
    : state_(state.get(), [state](detail::ChannelState*) {
        const std::lock_guard lock(state->mutex);
        state->senders_gone = true;
        state->waiting_receiver.reset();
      }) {}

Task<bool> Sender::send(std::string chunk) const {
  if (!state_) co_return false;
  Signal room;
  {
    const std::lock_guard lock(state_->mutex);
    if (state_->receiver_gone) co_return false;
    const std::size_t size = chunk.size();
    // Senders already held go first, even if this chunk would fit by its size.
    const bool fits = state_->held_senders.empty() && state_->has_room_for(size);
    state_->missing_bytes -= std::min(state_->missing_bytes, size);
    state_->chunks.push_back(std::move(chunk));
    state_->queued_bytes += size;
    // A full channel wakes the receiver even short of its wanted bytes; otherwise both sides could
    // wait for each other.
    if (state_->missing_bytes == 0 || state_->is_full()) state_->waiting_receiver.reset();
    if (fits) co_return true;
    // The signal is taken under the lock, since the receiver may destroy the trigger once the lock
    // is released.
    room = state_->held_senders.emplace_back(Trigger(), size).first.signal();
    state_->held_bytes += size;
  }
  co_await room.wait();
  const std::lock_guard lock(state_->mutex);
  co_return !state_->receiver_gone;
}

Receiver::~Receiver() {
  if (!state_) return;
  const std::lock_guard lock(state_->mutex);
  state_->receiver_gone = true;
  state_->chunks.clear();
  state_->held_senders.clear();
  state_->queued_bytes = state_->held_bytes = 0;
}

Task<std::optional<std::string>> Receiver::receive(std::size_t wanted_bytes) {
  Arrival arrival = co_await receive_before(Signal(), wanted_bytes);
  co_return std::move(arrival.chunk);
}

std::string detail::ChannelState::take_front() {
  std::string chunk = std::move(chunks.front());
  chunks.pop_front();
  queued_bytes -= chunk.size();
  release_held_senders();
  return chunk;
}

std::optional<std::string> Receiver::try_receive() {
  const std::lock_guard lock(state_->mutex);
  if (state_->chunks.empty()) return std::nullopt;
  return state_->take_front();
}

Task<Receiver::Arrival> Receiver::receive_before(Signal give_up, std::size_t wanted_bytes) {
  while (true) {
    Signal news;
    {
      const std::lock_guard lock(state_->mutex);
      // Queued chunks come before closure, so those sent before the last sender went are still
      // received.
      if (!state_->chunks.empty()) co_return Arrival{state_->take_front()};
      if (state_->senders_gone) co_return Arrival{.closed = true};
      if (give_up.fired()) co_return Arrival{};
      state_->missing_bytes = wanted_bytes;
      // Set up under the same lock as the checks, so a send in between cannot be missed.
      news = state_->waiting_receiver.emplace().signal();
    }
    co_await first_of({news, give_up});
  }
}

Channel make_channel(std::size_t capacity, std::size_t capacity_bytes) {
  const auto state = std::make_shared<detail::ChannelState>();
  state->capacity = capacity;
  state->capacity_bytes = capacity_bytes;
  return {Sender(state), Receiver(state)};
}

}  // namespace velmora::rt
