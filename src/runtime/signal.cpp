#include "runtime/signal.hpp"

#include <algorithm>
#include <boost/asio/steady_timer.hpp>
#include <list>
#include <mutex>

#include "runtime/workers.hpp"

namespace velmora::rt {

struct Signal::State {
  using Listeners = std::list<std::function<void()>>;

  std::mutex mutex;
  std::atomic<bool> fired = false;
  Listeners listeners;
  std::shared_ptr<void> source;

  /// Runs `listener` when the signal fires, at once if it has. Answers its place in the list unless it has run.
  std::optional<Listeners::iterator> listen(std::function<void()> listener) {
    {
      const std::lock_guard lock(mutex);
      if (!fired) return listeners.insert(listeners.end(), std::move(listener));
    }
    listener();
    return std::nullopt;
  }

  void fire() {
    Listeners waiting;
    {
      const std::lock_guard lock(mutex);
      if (fired.exchange(true)) return;
      waiting.swap(listeners);
    }
    fired.notify_all();
    for (const auto& listener : waiting) listener();
  }
};

/// A listener that is withdrawn again, so that a long-lived signal does not gather one for every wait it has raced.
class Signal::Subscription {
 public:
  Subscription(std::shared_ptr<State> state, std::function<void()> listener)
      : state_(std::move(state)), place_(state_->listen(std::move(listener))) {}
  Subscription(const Subscription&) = delete;
  ~Subscription() {
    const std::lock_guard lock(state_->mutex);
    if (place_ && !state_->fired) state_->listeners.erase(*place_);
  }

 private:
  std::shared_ptr<State> state_;
  std::optional<State::Listeners::iterator> place_;
};

bool Signal::fired() const { return state_ && state_->fired; }

Task<> Signal::wait() const {
  struct Awaiter : std::suspend_always {
    std::shared_ptr<State> state;

    bool await_ready() const { return state && state->fired; }
    [[gnu::noinline]] void await_suspend(std::coroutine_handle<> waiter) const {
      // A copy, because the waiter may resume elsewhere and drop this awaiter before listen() has returned.
      if (const auto kept = state) kept->listen([waiter] { resume_on_worker(waiter); });
    }
  };
  return [](Awaiter awaiter) -> Task<> { co_await awaiter; }({{}, state_});
}

void Signal::wait_blocking() const { (state_ ? state_ : std::make_shared<State>())->fired.wait(false); }

Signal Signal::from_event(const std::function<std::shared_ptr<void>(std::function<void()>)>& arm) {
  const auto state = std::make_shared<State>();
  state->source = arm([weak = std::weak_ptr(state)] {
    if (const auto alive = weak.lock()) alive->fire();
  });
  return Signal(state);
}

Trigger::Trigger() : signal_(std::make_shared<Signal::State>()) {}

Trigger& Trigger::operator=(Trigger&& other) noexcept {
  fire();
  signal_ = std::move(other.signal_);
  return *this;
}

void Trigger::fire() const {
  // A copy, because a woken waiter may destroy this trigger at once.
  if (const auto state = signal_.state_) state->fire();
}

Signal any_of(std::vector<Signal> signals) {
  std::erase_if(signals, [](const Signal& signal) { return !signal.state_; });
  if (signals.size() == 1) return signals.front();
  return Signal::from_event([&](const std::function<void()>& fire) {
    auto subscriptions = std::make_shared<std::list<Signal::Subscription>>();
    for (const Signal& signal : signals) subscriptions->emplace_back(signal.state_, fire);
    return subscriptions;
  });
}

Task<std::size_t> first_of(std::vector<Signal> signals) {
  co_await any_of(signals).wait();
  const auto first = std::find_if(signals.begin(), signals.end(), [](const Signal& signal) { return signal.fired(); });
  co_return static_cast<std::size_t>(first - signals.begin());
}

Signal after(std::chrono::milliseconds delay) {
  // The clock counts nanoseconds in 63 bits; a longer delay would wrap around and fire at once.
  constexpr std::chrono::milliseconds kLongest = std::chrono::years(100);
  return Signal::from_event([&](std::function<void()> fire) {
    auto timer = std::make_shared<boost::asio::steady_timer>(workers(), std::min(delay, kLongest));
    timer->async_wait([fire = std::move(fire)](const boost::system::error_code&) { fire(); });
    return timer;
  });
}

Task<bool> sleep_for(std::chrono::milliseconds delay, Signal cancel) {
  co_return co_await first_of({cancel, after(delay)}) == 1;
}

}  // namespace velmora::rt
