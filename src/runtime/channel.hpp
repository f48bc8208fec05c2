#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "runtime/signal.hpp"
#include "runtime/task.hpp"

namespace velmora::rt {

namespace detail {
struct ChannelState;
}

/// Sends into a channel. Copies are further senders; the channel closes when the last one is gone.
class Sender {
 public:
  Sender() = default;
  explicit Sender(const std::shared_ptr<detail::ChannelState>& state);

  /// Waits while the channel is full. Answers false, dropping the chunk, when the receiver is gone.
  Task<bool> send(std::string chunk) const;

 private:
  std::shared_ptr<detail::ChannelState> state_;
};

class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::ChannelState> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) = default;
  ~Receiver();

  /// The next chunk; nothing once the channel is closed and every chunk has been received. A receiver that has no use
  /// for less than `wanted_bytes` sleeps, when the channel is empty, until that much is there or the channel is full or
  /// closed, which saves a thread's wake-up for every small chunk.
  Task<std::optional<std::string>> receive(std::size_t wanted_bytes = 0);

  struct Arrival {
    /// Nothing when the channel closed or `give_up` fired first.
    std::optional<std::string> chunk;
    bool closed = false;
  };

  /// receive() that stops waiting once `give_up` has fired. A chunk that is already there is answered all the same.
  Task<Arrival> receive_before(Signal give_up, std::size_t wanted_bytes = 0);

  /// The next chunk if one is there, without waiting; from any thread.
  std::optional<std::string> try_receive();

 private:
  std::shared_ptr<detail::ChannelState> state_;
};

/// A bounded first-in first-out channel of byte chunks with many senders and one receiver.
struct Channel {
  Sender sender;
  Receiver receiver;
};

/// Holds `capacity` chunks and, when it is given, at most `capacity_bytes` bytes but always one chunk.
Channel make_channel(std::size_t capacity, std::size_t capacity_bytes = std::numeric_limits<std::size_t>::max());

}  // namespace velmora::rt
