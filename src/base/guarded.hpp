#pragma once

#include <mutex>
#include <utility>

#include "base/error.hpp"

namespace velmora {

inline constexpr const char* kPoisonedLock = "poisoned lock: another task failed inside";

/// A value behind its own mutex. A holder that leaves by a defect (any exception but Error) may have left the value
/// half changed, so it poisons the lock for good; each later user chooses what that means to it.
template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  /// Runs `use(value)` under the lock and answers its result. Throws Error when the lock is poisoned.
  template <class Use>
  auto with(Use&& use) {
    const std::lock_guard lock(mutex_);
    if (poisoned_) throw Error(kPoisonedLock);
    return run(use);
  }

  /// For steps that may be passed over: a poisoned lock or an Error from `use` gives unless_error()'s empty answer.
  template <class Use>
  auto try_with(Use&& use) {
    return unless_error([&] { return with(use); });
  }

  /// try_with() that never waits: answers false, without running `use`, when somebody else holds the lock.
  template <class Use>
  bool try_with_if_free(Use&& use) {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return false;
    if (!poisoned_) unless_error([&] { run(use); });
    return true;
  }

  /// Uses the value even when the lock is poisoned.
  template <class Use>
  auto with_regardless(Use&& use) {
    const std::lock_guard lock(mutex_);
    return run(use);
  }

 private:
  template <class Use>
  auto run(Use& use) {
    try {
      return use(value_);
    } catch (const Error&) {
      throw;
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }

  std::mutex mutex_;
  bool poisoned_ = false;
  T value_{};
};

}  // namespace velmora
