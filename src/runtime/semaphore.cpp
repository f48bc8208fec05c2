#include "runtime/semaphore.hpp"

#include <deque>
#include <mutex>

namespace velmora::rt {

struct Semaphore::State {
  std::mutex mutex;
  std::size_t free = 0;
  /// A returned permit goes straight to the first waiter: leaving this queue by another's hand is being granted one.
  std::deque<const Trigger*> waiters;

  bool take_or_queue(const Trigger& granted) {
    const std::lock_guard lock(mutex);
    if (free == 0) {
      waiters.push_back(&granted);
      return false;
    }
    --free;
    return true;
  }

  /// Answers false when the waiter has been granted a permit meanwhile.
  bool withdraw(const Trigger& granted) {
    const std::lock_guard lock(mutex);
    return std::erase(waiters, &granted) > 0;
  }
};

void Semaphore::GiveBack::operator()(State* state) const {
  const std::lock_guard lock(state->mutex);
  if (state->waiters.empty()) {
    ++state->free;
    return;
  }
  state->waiters.front()->fire();
  state->waiters.pop_front();
}

Semaphore::Semaphore(std::size_t permits) : state_(std::make_shared<State>()) { state_->free = permits; }

Task<Semaphore::Permit> Semaphore::acquire(Signal cancel) const {
  if (cancel.fired()) co_return Permit();
  const auto state = state_;
  const Trigger granted;
  if (!state->take_or_queue(granted)) {
    co_await first_of({granted.signal(), cancel});
    if (state->withdraw(granted)) co_return Permit();
  }
  co_return Permit(state.get(), GiveBack{state});
}

std::size_t Semaphore::waiting() const {
  const std::lock_guard lock(state_->mutex);
  return state_->waiters.size();
}

}  // namespace velmora::rt
