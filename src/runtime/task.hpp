#pragma once

#include <atomic>
#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

namespace velmora::rt {

template <class T = void>
class Task;

namespace detail {

/// The hand-over between a coroutine and its awaiter. Whichever of the two gets there second (the coroutine ending,
/// the awaiter suspending) lets the awaiter go on, so a loop over tasks that never wait does not grow the stack.
///
/// Every await_suspend of this layer is defined out of line: clang 14 otherwise keeps its locals in the coroutine
/// frame, which another thread may already be running or destroying.
class PromiseBase {
 public:
  struct Finish : std::suspend_always {
    PromiseBase* promise;
    void await_suspend(std::coroutine_handle<>) const noexcept;
  };

  std::suspend_always initial_suspend() noexcept { return {}; }
  Finish final_suspend() noexcept { return {{}, this}; }
  void unhandled_exception() noexcept { failure_ = std::current_exception(); }

  /// Runs the coroutine up to its first wait. Answers whether `awaiter` has to stay suspended.
  bool start(std::coroutine_handle<> self, std::coroutine_handle<> awaiter) noexcept;

 protected:
  void rethrow_failure() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::coroutine_handle<> awaiter_;
  std::atomic<bool> one_side_arrived_ = false;
  std::exception_ptr failure_;
};

template <class T>
class Promise : public PromiseBase {
 public:
  Task<T> get_return_object() { return Task<T>(*this); }
  void return_value(T value) { value_.emplace(std::move(value)); }
  T take_result() {
    rethrow_failure();
    return std::move(*value_);
  }

 private:
  std::optional<T> value_;
};

template <>
class Promise<void> : public PromiseBase {
 public:
  Task<> get_return_object();
  void return_void() {}
  void take_result() { rethrow_failure(); }
};

}  // namespace detail

/// A coroutine that starts when it is awaited and gives its awaiter its result or its exception. After any co_await it
/// may go on on another worker thread, so it never holds a mutex across one.
///
/// Reference and view parameters are safe only while the caller awaits the task at once; a task that is spawned takes
/// its arguments by value, and is never a lambda with captures.
template <class T>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::Promise<T>;

  explicit Task(promise_type& promise) : handle_(std::coroutine_handle<promise_type>::from_promise(promise)) {}
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Task& operator=(Task&&) = delete;
  ~Task() {
    if (handle_) handle_.destroy();
  }

  bool await_ready() const noexcept { return false; }
  [[gnu::noinline]] bool await_suspend(std::coroutine_handle<> awaiter) noexcept {
    return handle_.promise().start(handle_, awaiter);
  }
  T await_resume() { return handle_.promise().take_result(); }

 private:
  std::coroutine_handle<promise_type> handle_;
};

inline Task<> detail::Promise<void>::get_return_object() { return Task<>(*this); }

}  // namespace velmora::rt
