#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/task.hpp"

namespace velmora::rt {

/// Something that happens once and then stays so: a cancel, a deadline, the end of a child or of a task. Looking at a
/// signal uses nothing up, so any number of waits may race it and no loser's event is ever lost. Every wait of this
/// layer takes a signal that ends it early. A default-constructed signal never fires.
class Signal {
 public:
  Signal() = default;

  bool fired() const;
  Task<> wait() const;

  /// Blocks the calling thread, which must not be a worker.
  void wait_blocking() const;

  /// A signal fired by an outside event. `arm` gets the function that fires it and answers whatever has to stay
  /// alive for that, which is released with the last copy of the signal.
  static Signal from_event(const std::function<std::shared_ptr<void>(std::function<void()> fire)>& arm);

 private:
  struct State;
  class Subscription;
  friend class Trigger;
  friend Signal any_of(std::vector<Signal> signals);

  explicit Signal(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::shared_ptr<State> state_;
};

/// The sending end of a signal. Dropping it (or assigning over it) fires the signal as well.
class Trigger {
 public:
  Trigger();
  Trigger(Trigger&&) noexcept = default;
  Trigger& operator=(Trigger&& other) noexcept;
  ~Trigger() { fire(); }

  Signal signal() const { return signal_; }

  /// Never runs a waiter on the calling thread, so it is safe under a mutex.
  void fire() const;

 private:
  Signal signal_;
};

/// Fires as soon as one of `signals` has.
Signal any_of(std::vector<Signal> signals);

/// Waits for one of `signals`; answers the position of the first in the list that has fired by then.
Task<std::size_t> first_of(std::vector<Signal> signals);

/// Fires after `delay`.
Signal after(std::chrono::milliseconds delay);

/// Answers true after `delay`, or false as soon as `cancel` has fired.
Task<bool> sleep_for(std::chrono::milliseconds delay, Signal cancel = {});

}  // namespace velmora::rt
