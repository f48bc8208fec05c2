/*
 * Runs work detached and keeps count of it. A spawned task is wrapped in a self-freeing coroutine
 * that hops to a worker, runs the task, fires its end signal and then lowers the shared count that
 * wait_until_idle() watches. Blocking jobs go to a pool of threads instead, and their coroutine is
 * woken through a trigger. Exceptions are reported for detached work, but carried back to the
 * caller by block_on() and on_blocking_pool().
 */
#include "runtime/spawn.hpp"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/error.hpp"
#include "runtime/workers.hpp"

namespace velmora::rt {
namespace {

/// For state that detached threads use until the very end of the process.
template <class T>
T& immortal() {
  // Never deleted, so a detached thread can still use it while static destructors run at exit.
  static T* const instance = new T;
  return *instance;
}

/// Counts what has been spawned and is still running.
class Activity {
 public:
  void begin() {
    const std::lock_guard lock(mutex_);
    ++running_;
  }

  void end() {
    const std::lock_guard lock(mutex_);
    if (--running_ == 0) idle_.notify_all();
  }

  bool wait_until_idle(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, limit, [&] { return running_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t running_ = 0;
};

void start_thread(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& refusal) {
    throw OsError(refusal.code().value());
  }
}

/// Starts a thread whenever none is idle, since a job may block for good (a write to a terminal that nobody reads),
/// and lets a thread go after a while without work.
class BlockingPool {
 public:
  void submit(std::function<void()> job) {
    const std::lock_guard lock(mutex_);
    // A notified thread counts as idle until it wakes, so queued jobs are weighed against idle
    // threads: with 2 idle and 2 queued, a third job needs a new thread. Starting it before the
    // push means that a refused thread throws without leaving the job queued; the new thread
    // blocks on the mutex until the job is in.
    if (jobs_.size() >= idle_threads_) start_thread([this] { serve(); });
    jobs_.push_back(std::move(job));
    job_arrived_.notify_one();
  }

 private:
  void serve() {
    while (const auto job = next_job()) job();
  }

  std::function<void()> next_job() {
    std::unique_lock lock(mutex_);
    ++idle_threads_;
    const bool arrived = job_arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return !jobs_.empty(); });
    --idle_threads_;
    // The empty function ends the loop in serve(), and with it the thread.
    if (!arrived) return nullptr;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
  }

  std::mutex mutex_;
  std::condition_variable job_arrived_;
  std::deque<std::function<void()>> jobs_;
  std::size_t idle_threads_ = 0;
};

struct MoveToWorker : std::suspend_always {
  [[gnu::noinline]] void await_suspend(std::coroutine_handle<> coroutine) const { resume_on_worker(coroutine); }
};

/// The outermost coroutine of a spawned task; it frees itself.
struct Detached {
  struct promise_type {
    Detached get_return_object() { return {}; }
    MoveToWorker initial_suspend() { return {}; }
    // Not suspending at the end is what frees the coroutine frame, as no handle to it is kept.
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
};

void report_escaped(const std::exception& failure) {
  std::fprintf(stderr, "velmora: a background task failed: %s\n", failure.what());
}

Detached run_detached(Task<> task, Trigger ended) {
  try {
    Task<> running = std::move(task);  // its arguments are gone by the time the end is announced
    co_await running;
  } catch (const std::exception& failure) {
    report_escaped(failure);
  }
  // Fired before the count drops, so once wait_until_idle() has answered true, the end signals of
  // the counted tasks have fired.
  ended.fire();
  immortal<Activity>().end();
}

Task<> keep_failure(Task<> task, std::exception_ptr& failure) {
  try {
    co_await task;
  } catch (...) {
    failure = std::current_exception();
  }
}

}  // namespace

Signal spawn(Task<> task) {
  Trigger ended;
  Signal signal = ended.signal();
  // Counted before the task is handed to a worker, so a wait_until_idle() right after spawn()
  // cannot overlook it.
  immortal<Activity>().begin();
  run_detached(std::move(task), std::move(ended));
  return signal;
}

void spawn_thread(std::function<void()> body) {
  immortal<Activity>().begin();
  // The count drops with the last copy of this pointer, which also covers a start_thread() that
  // throws.
  const std::shared_ptr<Activity> counted(&immortal<Activity>(), [](Activity* activity) { activity->end(); });
  start_thread([counted, body = std::move(body)]() mutable {
    try {
      // Moves the body into a temporary that is destroyed with this statement, so its captures are
      // gone before the count drops.
      std::exchange(body, nullptr)();
    } catch (const std::exception& failure) {
      report_escaped(failure);
    }
  });
}

bool wait_until_idle(std::chrono::milliseconds limit) { return immortal<Activity>().wait_until_idle(limit); }

Task<> yield() { co_await MoveToWorker{}; }

Task<> detail::on_blocking_pool(std::function<void()> job) {
  std::exception_ptr failure;
  const Trigger done;
  // Capturing by reference works because this coroutine stays suspended, with its frame alive,
  // until `done` fires. Firing must therefore be the job's last step, after `failure` is written.
  immortal<BlockingPool>().submit([&] {
    try {
      job();
    } catch (...) {
      failure = std::current_exception();
    }
    done.fire();
  });
  co_await done.signal().wait();
  if (failure) std::rethrow_exception(failure);
}

void block_on(Task<> task) {
  std::exception_ptr failure;
  // `failure` lives on this stack; the task writes it before its end signal releases the wait.
  // Without keep_failure() the exception would only be reported, not rethrown here.
  spawn(keep_failure(std::move(task), failure)).wait_blocking();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace velmora::rt
