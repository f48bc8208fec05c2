#pragma once

#include <cstddef>
#include <memory>

#include "runtime/signal.hpp"
#include "runtime/task.hpp"

namespace velmora::rt {

/// A counting semaphore whose waiters hold no thread and are served in order of arrival. Copies share the permits.
class Semaphore {
  struct State;
  struct GiveBack {
    std::shared_ptr<State> owner;
    void operator()(State*) const;
  };

 public:
  /// Goes back to the semaphore when it is dropped or reset. Empty when the wait was cancelled.
  using Permit = std::unique_ptr<State, GiveBack>;

  explicit Semaphore(std::size_t permits);

  /// Waits for a permit, unless `cancel` fires first.
  Task<Permit> acquire(Signal cancel = {}) const;

  /// How many are waiting for a permit right now.
  std::size_t waiting() const;

 private:
  std::shared_ptr<State> state_;
};

/// A lock with one holder that may be held across a co_await.
class AsyncLock : public Semaphore {
 public:
  AsyncLock() : Semaphore(1) {}
};

}  // namespace velmora::rt
