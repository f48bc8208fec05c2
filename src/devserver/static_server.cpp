#include "devserver/static_server.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/text.hpp"
#include "devserver/http_request.hpp"
#include "devserver/static_files.hpp"
#include "runtime/spawn.hpp"

namespace velmora::devserver {
namespace {

using Clock = std::chrono::steady_clock;

/// How long a client that has its answer may go on sending before the connection is closed on it.
constexpr std::chrono::seconds kLingerTimeout(2);
/// A client that takes no part of a file for this long has gone.
constexpr std::chrono::seconds kStallTimeout(30);
/// More connections wait in the system's queue until one of these ends.
constexpr std::size_t kMaxConnections = 64;
/// A file up to this size goes out with its head in one call.
constexpr std::size_t kPieceBytes = 64 * 1024;
/// A larger one is sent by the system from the page cache, so that memory stays flat whatever its size, at most this
/// much at a time, so that no client holds up the others.
constexpr std::size_t kSendfileBytes = 1024 * 1024;
constexpr std::size_t kReadBytes = 4096;
constexpr unsigned kMaxLoops = 8;

struct Response {
  std::string head;
  std::string body;
  /// A file that follows the body, and how many of its bytes the head announced.
  UniqueFd file;
  std::uint64_t file_size = 0;
};

Response method_not_allowed() {
  return {"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"};
}

std::string ok_head(std::string_view status, std::string_view type, std::uint64_t size) {
  return concat("HTTP/1.1 ", status, "\r\nContent-Type: ", type, "\r\nContent-Length: ", std::to_string(size),
                "\r\nConnection: close\r\n\r\n");
}

Response with_content(std::string_view status, std::string_view type, std::string body) {
  return {ok_head(status, type, body.size()), std::move(body)};
}

Response forbidden() { return with_content("403 Forbidden", "text/plain", "Forbidden"); }
Response not_found() { return with_content("404 Not Found", "text/plain", "Not Found"); }

/// Never a pipe or a device, which would hold the connection forever.
std::optional<std::pair<UniqueFd, std::uint64_t>> open_regular_file(const std::string& path) {
  return unless_error([&] {
    UniqueFd file = open_file(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) throw OsError::last();
    if (!S_ISREG(status.st_mode)) throw OsError(EINVAL);
    return std::pair(std::move(file), static_cast<std::uint64_t>(status.st_size));
  });
}

/// A small file is read with its head; what it lacks of its announced size by then ends the connection early.
void read_small_file(Response& response) {
  response.body.resize(response.file_size);
  std::size_t filled = 0;
  while (filled < response.body.size()) {
    const std::size_t count = unless_error([&] {
                                return read_some(response.file.get(), std::span(response.body).subspan(filled));
                              }).value_or(0);
    if (count == 0) break;
    filled += count;
  }
  response.body.resize(filled);
  response.file_size -= filled;
  if (response.file_size == 0) response.file = UniqueFd();
}

/// `root` is canonical.
Response respond_to(const HttpRequest& request, const std::string& root) {
  if (request.misdirected) return forbidden();
  if (request.method != "GET" && request.method != "HEAD") return method_not_allowed();

  const auto path = resolve_request_path(decode_request_path(request.target), root);
  if (!path) return not_found();
  if (!is_within_resolved_root(*path, root)) return forbidden();
  auto file = open_regular_file(*path);
  if (!file) return not_found();

  Response response{ok_head("200 OK", mime_type_for_path(*path), file->second)};
  if (request.method == "GET" && file->second > 0) {
    response.file = std::move(file->first);
    response.file_size = file->second;
    if (response.file_size <= kPieceBytes) read_small_file(response);
  }
  return response;
}

/// A peer that has gone raises SIGPIPE on the thread that sends to it; the loops block it and take it back here.
void forget_broken_pipe() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  const timespec now{};
  while (::sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {
  }
}

class Server;

/// One accepted connection: its head is read whole, its answer sent, and then it lingers until the client closes.
class Connection {
 public:
  enum class Step { kHead, kSend, kLinger, kDone };

  Connection(UniqueFd socket, Clock::time_point now) : socket_(std::move(socket)), deadline_(now + kHeadTimeout) {}

  int fd() const { return socket_.get(); }
  Step step() const { return step_; }
  Clock::time_point deadline() const { return deadline_; }
  /// What the socket is waited for in the current step.
  std::uint32_t interest() const { return step_ == Step::kSend ? EPOLLOUT : EPOLLIN; }

  /// Goes as far as the socket allows without waiting.
  void advance(const Server& server);
  void time_out(const Server& server);
  void close() { step_ = Step::kDone; }

 private:
  void read_head(const Server& server);
  void judge(const Server& server, bool sent_all);
  void send();
  void linger();

  UniqueFd socket_;
  Step step_ = Step::kHead;
  Clock::time_point deadline_;
  std::string head_;
  Response response_;
  std::size_t sent_ = 0;
};

/// The preview's own threads, each with a loop of its own that accepts, reads, answers and closes its connections, so
/// that no request hops between threads. The root was resolved before.
class Server : public std::enable_shared_from_this<Server> {
 public:
  Server(int listener, std::uint16_t port, std::string root)
      : listener_(listener), port_(port), root_(std::move(root)) {
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1U, kMaxLoops);
    for (unsigned i = 0; i < count; ++i) loops_.push_back(std::make_unique<Loop>());
  }

  const std::string& root() const { return root_; }
  std::uint16_t port() const { return port_; }

  /// Starts the threads; `ended` fires once every loop has finished its last connection.
  void start(rt::Trigger ended) {
    ended_ = std::make_shared<rt::Trigger>(std::move(ended));
    running_loops_ = loops_.size();
    for (auto& loop : loops_) {
      resume_accepting(*loop);
      rt::spawn_thread([self = shared_from_this(), loop = loop.get()] { self->run(*loop); });
    }
  }

  /// Takes the listener off every loop; the caller may close it once this returns.
  void stop_accepting() {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    while (accepting_now_.load() > 0) std::this_thread::yield();
    for (auto& loop : loops_) {
      if (loop->accepting) ::epoll_ctl(loop->poll.get(), EPOLL_CTL_DEL, listener_, nullptr);
      loop->accepting = false;
      const std::uint64_t one = 1;
      (void)!::write(loop->wake.get(), &one, sizeof one);
    }
  }

 private:
  struct Loop {
    UniqueFd poll{checked(::epoll_create1(EPOLL_CLOEXEC))};
    UniqueFd wake{checked(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))};
    /// Guarded by the server's mutex.
    bool accepting = false;
    /// Used by the loop's own thread only.
    std::list<Connection> connections;

    Loop() {
      epoll_event event{.events = EPOLLIN, .data = {.ptr = nullptr}};
      event.data.ptr = this;
      checked(::epoll_ctl(poll.get(), EPOLL_CTL_ADD, wake.get(), &event));
    }
  };

  static int checked(int result) {
    if (result < 0) throw OsError::last();
    return result;
  }

  /// Puts the listener back on a loop that had it taken off, unless the server stops.
  void resume_accepting(Loop& loop) {
    const std::lock_guard lock(mutex_);
    if (stopping_ || loop.accepting) return;
    // Each connection wakes one loop only.
    epoll_event event{.events = EPOLLIN | EPOLLEXCLUSIVE, .data = {.ptr = nullptr}};
    if (::epoll_ctl(loop.poll.get(), EPOLL_CTL_ADD, listener_, &event) == 0) loop.accepting = true;
  }

  void pause_accepting(Loop& loop) {
    {
      const std::lock_guard lock(mutex_);
      if (!loop.accepting) return;
      ::epoll_ctl(loop.poll.get(), EPOLL_CTL_DEL, listener_, nullptr);
      loop.accepting = false;
      paused_.fetch_add(1);
    }
    // A connection may have ended meanwhile, unseen by the loop that ended it.
    if (open_.load() < kMaxConnections) resume_all();
  }

  void resume_all() {
    if (paused_.exchange(0) == 0) return;
    for (auto& loop : loops_) resume_accepting(*loop);
  }

  void run(Loop& loop) {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    std::array<epoll_event, 64> events;
    while (!finished(loop)) {
      const int count = ::epoll_wait(loop.poll.get(), events.data(), events.size(), wait_milliseconds(loop));
      for (int i = 0; i < count; ++i) {
        void* source = events[static_cast<std::size_t>(i)].data.ptr;
        if (source == nullptr) {
          accept_waiting(loop);
        } else if (source == &loop) {
          std::uint64_t ignored = 0;
          (void)!::read(loop.wake.get(), &ignored, sizeof ignored);
        } else {
          auto* connection = static_cast<Connection*>(source);
          connection->advance(*this);
          settle(loop, *connection);
        }
      }
      const auto now = Clock::now();
      for (auto connection = loop.connections.begin(); connection != loop.connections.end();) {
        auto current = connection++;
        if (current->deadline() <= now) {
          current->time_out(*this);
          settle(loop, *current);
        }
      }
    }
    forget_broken_pipe();
    if (--running_loops_ == 0) ended_->fire();
  }

  bool finished(const Loop& loop) const { return loop.connections.empty() && stopping_.load(); }

  static int wait_milliseconds(const Loop& loop) {
    if (loop.connections.empty()) return -1;
    Clock::time_point soonest = Clock::time_point::max();
    for (const Connection& connection : loop.connections) soonest = std::min(soonest, connection.deadline());
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(soonest - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, 60'000));
  }

  void accept_waiting(Loop& loop) {
    ++accepting_now_;
    accept_while_open(loop);
    --accepting_now_;
  }

  void accept_while_open(Loop& loop) {
    while (!stopping_.load()) {
      if (open_.load() >= kMaxConnections) {
        pause_accepting(loop);
        return;
      }
      const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      // Another loop took it, or the system is out of descriptors: a later wake-up tries again.
      if (socket < 0) return;
      open_.fetch_add(1);
      Connection& connection = loop.connections.emplace_back(UniqueFd(socket), Clock::now());
      // The request is usually there already.
      connection.advance(*this);
      if (connection.step() != Connection::Step::kDone) {
        epoll_event event{.events = connection.interest(), .data = {.ptr = &connection}};
        if (::epoll_ctl(loop.poll.get(), EPOLL_CTL_ADD, connection.fd(), &event) != 0) {
          connection.close();
        }
      }
      settle(loop, connection, /*registered=*/false);
    }
  }

  /// Drops a finished connection, or waits for what its step needs next.
  void settle(Loop& loop, Connection& connection, bool registered = true) {
    if (connection.step() == Connection::Step::kDone) {
      loop.connections.remove_if([&](const Connection& each) { return &each == &connection; });
      open_.fetch_sub(1);
      if (paused_.load() > 0) resume_all();
      return;
    }
    if (registered) {
      epoll_event event{.events = connection.interest(), .data = {.ptr = &connection}};
      ::epoll_ctl(loop.poll.get(), EPOLL_CTL_MOD, connection.fd(), &event);
    }
  }

  const int listener_;
  const std::uint16_t port_;
  const std::string root_;
  std::vector<std::unique_ptr<Loop>> loops_;
  std::shared_ptr<rt::Trigger> ended_;
  std::atomic<std::size_t> open_ = 0;
  std::atomic<std::size_t> paused_ = 0;
  std::atomic<std::size_t> running_loops_ = 0;
  /// Loops inside accept_waiting(), which the listener must outlive.
  std::atomic<std::size_t> accepting_now_ = 0;

  std::mutex mutex_;  // guards what follows, and each loop's listener registration
  std::atomic<bool> stopping_ = false;
};

void Connection::advance(const Server& server) {
  if (step_ == Step::kHead) read_head(server);
  if (step_ == Step::kSend) send();
  if (step_ == Step::kLinger) linger();
}

void Connection::time_out(const Server& server) {
  if (step_ == Step::kHead) {
    // Data that has arrived is always read.
    read_head(server);
    if (step_ == Step::kHead) {
      if (head_.empty()) {
        step_ = Step::kDone;
      } else {
        judge(server, false);
      }
    }
    if (step_ == Step::kSend) send();
    if (step_ == Step::kLinger) linger();
    return;
  }
  step_ = Step::kDone;
}

void Connection::read_head(const Server& server) {
  // A page could otherwise push its Host header out of sight by adding a long query to the address, and any client
  // by sending its head in pieces.
  std::array<char, kReadBytes> buffer;
  while (!is_complete(head_) && head_.size() < kLongestHead) {
    const ssize_t count = ::read(socket_.get(), buffer.data(), buffer.size());
    if (count > 0) {
      head_.append(buffer.data(), static_cast<std::size_t>(count));
    } else if (count < 0 && errno == EAGAIN) {
      return;
    } else {
      // The client has closed its side, or the connection failed, which the answer then shows.
      if (head_.empty()) {
        step_ = Step::kDone;
      } else {
        judge(server, true);
      }
      return;
    }
  }
  judge(server, false);
}

void Connection::judge(const Server& server, bool sent_all) {
  response_ = respond_to(judge_request(head_, sent_all, server.port()), server.root());
  std::string().swap(head_);
  step_ = Step::kSend;
  deadline_ = Clock::now() + kStallTimeout;
}

/// A file that shrinks meanwhile ends the connection early, one that grows is cut to what the head announced.
void Connection::send() {
  const std::size_t in_memory = response_.head.size() + response_.body.size();
  while (sent_ < in_memory) {
    std::array<iovec, 2> pieces{};
    std::size_t count = 0;
    if (sent_ < response_.head.size()) {
      pieces[count++] = {response_.head.data() + sent_, response_.head.size() - sent_};
    }
    const std::size_t body_sent = sent_ > response_.head.size() ? sent_ - response_.head.size() : 0;
    if (body_sent < response_.body.size()) {
      pieces[count++] = {response_.body.data() + body_sent, response_.body.size() - body_sent};
    }
    msghdr message{};
    message.msg_iov = pieces.data();
    message.msg_iovlen = count;
    const ssize_t written = ::sendmsg(socket_.get(), &message, MSG_NOSIGNAL | (response_.file ? MSG_MORE : 0));
    if (written < 0) {
      if (errno != EAGAIN) step_ = Step::kDone;
      return;
    }
    sent_ += static_cast<std::size_t>(written);
    deadline_ = Clock::now() + kStallTimeout;
  }
  while (response_.file) {
    const ssize_t written = ::sendfile(socket_.get(), response_.file.get(), nullptr,
                                       std::min<std::uint64_t>(response_.file_size, kSendfileBytes));
    if (written < 0 && errno == EAGAIN) return;
    if (written <= 0) {
      if (written < 0) forget_broken_pipe();
      step_ = Step::kDone;
      return;
    }
    response_.file_size -= static_cast<std::uint64_t>(written);
    deadline_ = Clock::now() + kStallTimeout;
    if (response_.file_size == 0) response_.file = UniqueFd();
  }
  response_ = {};
  ::shutdown(socket_.get(), SHUT_WR);
  step_ = Step::kLinger;
  deadline_ = Clock::now() + kLingerTimeout;
}

/// Discards what the client still sends until it closes. Closing with unread data resets the connection instead, and
/// the client loses what was still on its way.
void Connection::linger() {
  std::array<char, kReadBytes> discarded;
  while (true) {
    const ssize_t count = ::read(socket_.get(), discarded.data(), discarded.size());
    if (count > 0) continue;
    if (count < 0 && errno == EAGAIN) return;
    step_ = Step::kDone;
    return;
  }
}

rt::Task<> wait_for(rt::Signal done) { co_await done.wait(); }

/// The listener, which the loops use until they are told to stop.
struct Accepting {
  Accepting(rt::TcpListener listener, std::shared_ptr<Server> server)
      : listener(std::move(listener)), server(std::move(server)) {}
  Accepting(Accepting&&) noexcept = default;
  ~Accepting() {
    if (server) server->stop_accepting();
  }

  rt::TcpListener listener;
  std::shared_ptr<Server> server;
};

rt::Task<> serve_until(Accepting accepting, rt::Signal shutdown, rt::Signal connections_ended) {
  co_await shutdown.wait();
  accepting.server->stop_accepting();
  // The port is freed as this ends; the connections already accepted are finished by the loops.
  rt::spawn(wait_for(connections_ended));
}

}  // namespace

rt::Task<> serve_static_accept_loop(rt::TcpListener listener, std::string root, rt::Signal shutdown) {
  // The loops start at once, so that whoever counts the process's descriptors finds theirs.
  auto server = std::make_shared<Server>(listener.fd(), listener.port(), canonical_or_same(root));
  rt::Trigger ended;
  const rt::Signal connections_ended = ended.signal();
  server->start(std::move(ended));
  return serve_until(Accepting(std::move(listener), std::move(server)), std::move(shutdown), connections_ended);
}

}  // namespace velmora::devserver
