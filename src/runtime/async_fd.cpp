#include "runtime/async_fd.hpp"

#include <poll.h>

#include <boost/asio/posix/stream_descriptor.hpp>
#include <cerrno>

#include "base/error.hpp"
#include "base/guarded.hpp"
#include "runtime/spawn.hpp"
#include "runtime/workers.hpp"

namespace velmora::rt {
namespace {

using boost::asio::posix::stream_descriptor;

/// A source that always has data must not keep its worker from the other tasks.
constexpr unsigned kReadsPerTurn = 64;

/// How a pending wait gets back to its descriptor; null once that is closed.
using StreamLink = std::shared_ptr<Guarded<stream_descriptor*>>;

bool is_ready(int fd, stream_descriptor::wait_type readiness) {
  pollfd request{.fd = fd, .events = static_cast<short>(readiness == stream_descriptor::wait_read ? POLLIN : POLLOUT)};
  return ::poll(&request, 1, 0) > 0;
}

/// Asio reuses the bookkeeping of a closed descriptor at once, so an event that was still on its way can end a wait on
/// the next one opened: a running child would seem to have exited. Hence only the system's own word ends the waiting.
void fire_when_ready(const StreamLink& link, stream_descriptor::wait_type readiness,
                     const std::function<void()>& fire) {
  const bool waiting = link->with([&](stream_descriptor* stream) {
    if (stream == nullptr || is_ready(stream->native_handle(), readiness)) return false;
    stream->async_wait(readiness, [=](const boost::system::error_code&) { fire_when_ready(link, readiness, fire); });
    return true;
  });
  if (!waiting) fire();
}

Signal when_ready(const StreamLink& link, stream_descriptor::wait_type readiness) {
  return Signal::from_event([&](const std::function<void()>& fire) {
    fire_when_ready(link, readiness, fire);
    return nullptr;
  });
}

}  // namespace

struct AsyncFd::Descriptor {
  ~Descriptor() {
    link->with_regardless([](stream_descriptor*& linked) { linked = nullptr; });
  }

  stream_descriptor stream{workers()};
  StreamLink link = std::make_shared<Guarded<stream_descriptor*>>(&stream);
};

AsyncFd::AsyncFd(UniqueFd fd) : descriptor_(std::make_unique<Descriptor>()) {
  boost::system::error_code error;
  if (descriptor_->stream.assign(fd.get(), error)) throw OsError(error.value());
  fd.release();
  if (descriptor_->stream.non_blocking(true, error)) throw OsError(error.value());
}

AsyncFd::AsyncFd(AsyncFd&&) noexcept = default;
AsyncFd& AsyncFd::operator=(AsyncFd&&) noexcept = default;
AsyncFd::~AsyncFd() = default;

int AsyncFd::get() const { return descriptor_->stream.native_handle(); }

Signal AsyncFd::readable() { return when_ready(descriptor_->link, stream_descriptor::wait_read); }

Signal AsyncFd::writable() { return when_ready(descriptor_->link, stream_descriptor::wait_write); }

std::size_t AsyncFd::bytes_waiting() const {
  stream_descriptor::bytes_readable request;
  boost::system::error_code error;
  return descriptor_->stream.io_control(request, error) ? 0 : request.get();
}

Task<std::size_t> AsyncFd::read_some(std::span<char> buffer, Signal give_up) {
  if (++reads_ % kReadsPerTurn == 0) co_await yield();
  while (true) {
    const bool last_try = give_up.fired();
    const ssize_t count = ::read(get(), buffer.data(), buffer.size());
    if (count >= 0) co_return static_cast<std::size_t>(count);
    if (OsError::last_code() != EAGAIN || last_try) co_return 0;
    co_await first_of({readable(), give_up});
  }
}

}  // namespace velmora::rt
