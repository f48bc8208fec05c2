#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/error.hpp"
#include "runtime/signal.hpp"
#include "runtime/task.hpp"

namespace velmora::rt {

/// Starts a task on the workers, detached. The answer fires once the task has ended and let go of its arguments; race
/// it against after() for a time limit. An exception that escapes the task is reported on standard error.
///
/// A task is aborted by firing a signal that it passes to its waits, so it always unwinds in order.
Signal spawn(Task<> task);

/// Runs `body` on a thread of its own, detached. Throws Error when the system refuses another thread.
void spawn_thread(std::function<void()> body);

/// Waits until nothing that was spawned is running any more. Answers false when `limit` passes first.
bool wait_until_idle(std::chrono::milliseconds limit);

/// Lets the other tasks run before going on.
Task<> yield();

namespace detail {

Task<> on_blocking_pool(std::function<void()> job);

template <class T>
Task<> keep_result(Task<T> task, std::optional<T>& result) {
  result.emplace(co_await task);
}

}  // namespace detail

/// Runs `job` on the blocking pool, which grows as needed, and answers its result or throws what it threw. For file
/// walks, database work and anything else that would hold up a worker. The job may capture by reference.
template <class Job, class Result = std::invoke_result_t<Job>>
Task<Result> run_blocking(Job job) {
  if constexpr (std::is_void_v<Result>) {
    co_await detail::on_blocking_pool(std::ref(job));
  } else {
    std::optional<Result> result;
    co_await detail::on_blocking_pool([&] { result.emplace(job()); });
    co_return std::move(*result);
  }
}

/// unless_error() for a task: drops its result, or the Error that it throws.
template <class T>
Task<> ignore_outcome(Task<T> task) {
  try {
    co_await task;
  } catch (const Error&) {
  }
}

/// Runs a task on the workers while the calling thread, which must not be one of them, waits for its result.
void block_on(Task<> task);

template <class T>
T block_on(Task<T> task) {
  std::optional<T> result;
  block_on(detail::keep_result(std::move(task), result));
  return std::move(*result);
}

}  // namespace velmora::rt
