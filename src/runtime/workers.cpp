/*
 * Starts a fixed set of detached threads that all run one Asio context, and resumes coroutines by
 * posting them to it.
 */
#include "runtime/workers.hpp"

#include <pthread.h>

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <thread>

namespace velmora::rt {

boost::asio::io_context& workers() {
  // Never destroyed: detached tasks may still be running while the process exits.
  static auto* const context = [] {
    auto* started = new boost::asio::io_context;
    // hardware_concurrency() may answer 0 when it does not know, which gives 4 threads; 32 cores
    // give 16.
    for (unsigned i = std::clamp(std::thread::hardware_concurrency(), 4U, 16U); i > 0; --i) {
      // Without the work guard, run() would return as soon as the queue was empty, and the thread
      // would end.
      std::thread([started, keep_running = boost::asio::make_work_guard(*started)] {
        ::pthread_setname_np(::pthread_self(), "velmora-worker");
        started->run();
      }).detach();
    }
    return started;
  }();
  return *context;
}

void resume_on_worker(std::coroutine_handle<> coroutine) {
  boost::asio::post(workers(), [coroutine] { coroutine.resume(); });
}

}  // namespace velmora::rt
