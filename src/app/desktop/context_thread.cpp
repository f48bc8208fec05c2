/*
 * Runs the build as a packaged task on a joined pthread and hands its result, or its exception,
 * back through a future. pthreads are used directly because std::thread cannot set a stack size.
 */
#include "app/desktop/context_thread.hpp"

#include <pthread.h>

#include <cstddef>
#include <exception>
#include <future>
#include <string>
#include <utility>

#include "base/error.hpp"
#include "shell/process_exit.hpp"

namespace velmora::desktop {
namespace {

constexpr std::size_t kStackBytes = 8 << 20;

using Job = std::packaged_task<shell::Context()>;

// The thread works on the caller's job by address, so the job must live until the join. An
// exception from the build is kept in the job's future and does not leave the thread body.
pthread_t start_thread(Job& job) {
  const auto body = [](void* data) -> void* {
    (*static_cast<Job*>(data))();
    return nullptr;
  };
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_t thread{};
  if (pthread_attr_setstacksize(&attributes, kStackBytes) != 0 ||
      pthread_create(&thread, &attributes, body, &job) != 0) {
    shell::fail_fatally("unable to create thread with 8MiB stack");
  }
  pthread_attr_destroy(&attributes);
  return thread;
}

}  // namespace

shell::Context build_on_context_thread(std::function<shell::Context()> build) {
  Job job(std::move(build));
  std::future<shell::Context> context = job.get_future();
  if (const int error = pthread_join(start_thread(job), nullptr)) {
    shell::fail_fatally("failed to join thread: " + OsError(error).text());
  }
  try {
    // After the join the result is already there, so this does not wait; it rethrows what the
    // build threw.
    return context.get();
  } catch (const std::exception& failure) {
    shell::fail_fatally(std::string("the generated application context failed during creation: ") + failure.what());
  }
}

}  // namespace velmora::desktop
