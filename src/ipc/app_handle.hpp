#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

#include "ipc/host.hpp"

namespace velmora::ipc {

/// How a command reaches the application: the window that hosts it and the shared states, looked up by type. It
/// outlives every command and background task, as do the states.
class AppHandle {
 public:
  explicit AppHandle(Host& host) : host_(host) {}

  Host& host() const { return host_; }

  /// Registers a shared state, once per type.
  template <class State>
  State& manage(std::unique_ptr<State> state) {
    const std::lock_guard lock(mutex_);
    return *static_cast<State*>(states_.emplace(typeid(State), std::move(state)).first->second.get());
  }

  /// Null when no such state has been registered.
  template <class State>
  State* try_state() const {
    const std::lock_guard lock(mutex_);
    const auto found = states_.find(typeid(State));
    return found == states_.end() ? nullptr : static_cast<State*>(found->second.get());
  }

 private:
  Host& host_;
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace velmora::ipc
