#include "runtime/async_fd.hpp"

#include <boost/asio/posix/stream_descriptor.hpp>
#include <cerrno>

#include "base/error.hpp"
#include "runtime/spawn.hpp"
#include "runtime/workers.hpp"

namespace velmora::rt {
namespace {

using boost::asio::posix::stream_descriptor;

/// A source that always has data must not keep its worker from the other tasks.
constexpr unsigned kReadsPerTurn = 64;

Signal when_ready(stream_descriptor& descriptor, stream_descriptor::wait_type readiness) {
  return Signal::from_event([&](std::function<void()> fire) {
    descriptor.async_wait(readiness, [fire = std::move(fire)](const boost::system::error_code&) { fire(); });
    return nullptr;
  });
}

}  // namespace

struct AsyncFd::Descriptor {
  stream_descriptor stream{workers()};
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

Signal AsyncFd::readable() { return when_ready(descriptor_->stream, stream_descriptor::wait_read); }

Signal AsyncFd::writable() { return when_ready(descriptor_->stream, stream_descriptor::wait_write); }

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
