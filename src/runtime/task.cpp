/*
 * One atomic exchange on each side settles whether the awaiter goes on at once or is resumed by
 * the coroutine's end.
 */
#include "runtime/task.hpp"

namespace velmora::rt::detail {

bool PromiseBase::start(std::coroutine_handle<> self, std::coroutine_handle<> awaiter) noexcept {
  // Stored before the resume, because the coroutine may end on another thread before resume()
  // returns.
  awaiter_ = awaiter;
  self.resume();
  return !one_side_arrived_.exchange(true, std::memory_order_acq_rel);
}

void PromiseBase::Finish::await_suspend(std::coroutine_handle<>) const noexcept {
  PromiseBase& finished = *promise;
  if (finished.one_side_arrived_.exchange(true, std::memory_order_acq_rel)) finished.awaiter_.resume();
}

}  // namespace velmora::rt::detail
