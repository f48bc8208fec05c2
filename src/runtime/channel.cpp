#include "runtime/channel.hpp"

#include <algorithm>
#include <deque>
#include <mutex>

#include "runtime/signal.hpp"

namespace velmora::rt {

struct detail::ChannelState {
  std::mutex mutex;
  std::size_t capacity = 0;
  /// A chunk beyond the capacity is queued all the same, which keeps the order; its sender waits in `held_senders`
  /// until the chunk has moved up within the capacity.
  std::deque<std::string> chunks;
  std::deque<Trigger> held_senders;
  std::optional<Trigger> waiting_receiver;
  /// How much more the waiting receiver wants before it is woken.
  std::size_t missing_bytes = 0;
  bool senders_gone = false;
  bool receiver_gone = false;
};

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
    state_->missing_bytes -= std::min(state_->missing_bytes, chunk.size());
    state_->chunks.push_back(std::move(chunk));
    if (state_->missing_bytes == 0 || state_->chunks.size() >= state_->capacity) state_->waiting_receiver.reset();
    if (state_->chunks.size() <= state_->capacity) co_return true;
    room = state_->held_senders.emplace_back().signal();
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
}

Task<std::optional<std::string>> Receiver::receive(std::size_t wanted_bytes) {
  Arrival arrival = co_await receive_before(Signal(), wanted_bytes);
  co_return std::move(arrival.chunk);
}

Task<Receiver::Arrival> Receiver::receive_before(Signal give_up, std::size_t wanted_bytes) {
  while (true) {
    Signal news;
    {
      const std::lock_guard lock(state_->mutex);
      if (!state_->chunks.empty()) {
        std::string chunk = std::move(state_->chunks.front());
        state_->chunks.pop_front();
        if (!state_->held_senders.empty()) state_->held_senders.pop_front();
        co_return Arrival{std::move(chunk)};
      }
      if (state_->senders_gone) co_return Arrival{.closed = true};
      if (give_up.fired()) co_return Arrival{};
      state_->missing_bytes = wanted_bytes;
      news = state_->waiting_receiver.emplace().signal();
    }
    co_await first_of({news, give_up});
  }
}

Channel make_channel(std::size_t capacity) {
  const auto state = std::make_shared<detail::ChannelState>();
  state->capacity = capacity;
  return {Sender(state), Receiver(state)};
}

}  // namespace velmora::rt
