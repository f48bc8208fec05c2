/*
 * Runs the static file server against real loopback sockets: each test gets a sandboxed site, a
 * listener on a port of its own and an accept loop spawned in this same process. Requests go out
 * as raw bytes and the answers are compared with heads built here, so the order and wording of the
 * headers count too. Teardown fires the shutdown and expects the runtime to go idle, so a
 * connection task that never ends fails its test. Sharing one process is what lets descriptors and
 * memory be measured through /proc/self.
 */
#include "devserver/static_server.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <unistd.h>

#include <filesystem>
#include <thread>

#include "base/files.hpp"
#include "base/text.hpp"
#include "runtime/spawn.hpp"
#include "support/loopback.hpp"
#include "support/sandbox.hpp"

namespace velmora::devserver {
namespace {

using namespace std::chrono_literals;

const std::string kNotAllowed = "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
const std::string kNotFound =
    "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\nConnection: close\r\n\r\nNot Found";
const std::string kForbidden =
    "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\nContent-Length: 9\r\nConnection: close\r\n\r\nForbidden";

std::string ok_head(std::string_view type, std::size_t size) {
  return concat("HTTP/1.1 200 OK\r\nContent-Type: ", type, "\r\nContent-Length: ", std::to_string(size),
                "\r\nConnection: close\r\n\r\n");
}

std::string page(const std::string& body) { return ok_head("text/html; charset=utf-8", body.size()) + body; }

// Listing the folder takes a descriptor itself, so the count is one too high; that cancels out
// when two counts are subtracted.
std::size_t open_descriptors() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

/// A figure of /proc/self/status, such as the resident memory "VmRSS:" or its peak "VmHWM:".
std::uint64_t memory_kib(std::string_view figure) {
  const std::string status = read_whole_file("/proc/self/status");
  const std::size_t at = status.find(figure);
  // `stoull` skips the blanks after the label and stops at the unit: "VmRSS:   1234 kB" gives
  // 1234. A label that is not there gives 0.
  return at == status.npos ? 0 : std::stoull(status.substr(at + figure.size()));
}

class StaticServer : public testing::Test {
 protected:
  /// The root lies below a hidden folder, which must not count against its files.
  StaticServer() {
    write("index.html", "home");
    // Port 0 lets the system pick a free port. It has to be read here, before the listener is
    // moved into the accept loop.
    rt::TcpListener listener(0);
    port = listener.port();
    ended = rt::spawn(serve_static_accept_loop(std::move(listener), sandbox.path(".work/site"), shutdown.signal()));
  }

  // The accept loop runs until the trigger fires, so firing must come before the wait. A test may
  // have fired it already, so a second firing must do no harm. The sandbox is a member and
  // outlives this body, which keeps the files in place for transfers still running.
  ~StaticServer() override {
    shutdown.fire();
    EXPECT_TRUE(rt::wait_until_idle(test::kPatience));
  }

  std::string write(std::string_view name, std::string_view content) {
    return sandbox.write(concat(".work/site/", name), content);
  }

  /// Writes "large", which is more than the sockets' buffers hold; answers the response to a GET of it.
  std::string write_large_file() {
    const std::string content(16 << 20, 'x');
    write("large", content);
    return ok_head("application/octet-stream", content.size()) + content;
  }

  /// A request whose head lacks its closing empty line gets one: a head cut short is only judged at its deadline.
  void expect_answers(std::initializer_list<std::pair<std::string, std::string>> exchanges) {
    for (const auto& [request, answer] : exchanges) {
      // Either line ending closes a head. "GET" is sent as "GET" and an empty line, while a
      // request with a body after its empty line is left as it is.
      const bool whole = contains(request, "\n\r\n") || contains(request, "\n\n");
      EXPECT_EQ(test::round_trip(port, whole ? request : request + "\r\n\r\n"), answer) << request.substr(0, 100);
    }
  }

  test::Sandbox sandbox;
  std::uint16_t port;
  rt::Trigger shutdown;
  rt::Signal ended;
};

// Only the first line counts, split at blanks that include tabs and the no-break space: "GET"
// alone asks for the index page, and a path on the second line is ignored. Methods are
// case-sensitive. HEAD announces the 4 bytes of "home" without sending them, yet a missing file
// gets the full 404 with its text.
TEST_F(StaticServer, TheRequestLineDecides) {
  write("a.html", "a");
  expect_answers({
      {"GET /a.html HTTP/1.1\r\nAccept: */*\r\n\r\n", page("a")},
      {"GET", page("home")},
      {"GET\r\n/a.html", page("home")},
      {" GET\t\u00a0/a.html \xff", page("a")},
      {"HEAD / HTTP/1.1\r\n\r\n", ok_head("text/html; charset=utf-8", 4)},
      {"HEAD /missing", kNotFound},
      {"POST / HTTP/1.1\r\n\r\n", kNotAllowed},
      {"get /", kNotAllowed},
      {"  \t ", kNotAllowed},
      {"\r\nGET / HTTP/1.1\r\n\r\n", kNotAllowed},
  });
}

TEST_F(StaticServer, TargetsLeadToFilesAndIndexPages) {
  write("sub/index.html", "sub");
  write("bare/100%", "");
  // The content type follows the file the link leads to, so alias.css is answered as text/html.
  sandbox.link(".work/site/alias.css", "sub/index.html");
  ::mkfifo(sandbox.path(".work/site/pipe").c_str(), 0600);
  // Escapes are decoded once: "%2f" becomes a slash, but "%252f" only the literal "%2f", which no
  // file here is called. Opening a pipe to read waits for a writer, so the 404 for /pipe also
  // shows that the server does not hang on it.
  expect_answers({
      {"GET /?q=/sub", page("home")},
      {"GET /sub", page("sub")},
      {"GET ///sub/", page("sub")},
      {"GET /sub%2findex.html", page("sub")},
      {"GET /sub/../index.html", page("home")},
      {"GET /alias.css", page("sub")},
      {"GET /bare/100%4", ok_head("application/octet-stream", 0)},
      {"GET /bare/", kNotFound},
      {"GET /sub%252findex.html", kNotFound},
      {"GET /index.html%00.png", kNotFound},
      {"GET /%00", kNotFound},
      {"GET /pipe", kNotFound},
  });
}

TEST_F(StaticServer, NothingHiddenOrOutsideTheRootIsServed) {
  // The sibling's name begins with the root's, so comparing paths as plain text prefixes, without
  // a separator, would take site2 for a part of site.
  const std::string secret = sandbox.write(".work/site2/secret", "secret");
  sandbox.link(".work/site/outside", secret);
  // The link's own name is harmless; the request is refused for the hidden file it leads to.
  sandbox.link(".work/site/innocent", write(".env", "secret"));
  write("sub/.git/x", "secret");
  expect_answers({
      {"GET /../site2/secret", kForbidden},
      {"GET /%2e%2e/site2/secret", kForbidden},
      {"GET /../missing", kNotFound},
      {"GET /" + secret, kNotFound},
      {"GET /outside", kForbidden},
      {"GET /.env", kForbidden},
      {"GET /innocent", kForbidden},
      {"GET /sub/.git/x", kForbidden},
  });
}

TEST_F(StaticServer, RequestsForAnotherHostAreRefused) {
  const std::string own_port = std::to_string(port);
  // The padding goes into the query, so the same page is asked for while the Host line moves
  // further back. With 4055 it starts at byte 6 + 4055 + 11 + 13 = 4085 and "Host: localhost:"
  // runs on to 4101, across 4096. A `header` that starts with a line break ends the head early and
  // puts the rest into the body.
  const auto get = [](const std::string& header, std::size_t padding = 0) {
    return concat("GET /?", std::string(padding, 'q'), " HTTP/1.1\r\nAccept: */*\r\n", header, "\r\n\r\n");
  };
  expect_answers({
      {get("Host: 127.0.0.1:" + own_port), page("home")},
      {get("host:LocalHost:" + own_port + " "), page("home")},
      {get("\r\nHost: in.the.body"), page("home")},
      {get("HOST: evil.example:" + own_port), kForbidden},
      {get("Host: localhost.evil.example:" + own_port), kForbidden},
      {get("Host: localhost:" + own_port + "0"), kForbidden},
      {get("Host: localhost"), kForbidden},
      {get("Host: localhost:" + own_port + "\r\nHost: evil.example"), kForbidden},
      // A long address moves the header across the end of the first read, beyond it, and beyond all that is read.
      {get("Host: localhost:" + own_port, 4055), page("home")},
      {get("Host: localhost:" + own_port, 8000), page("home")},
      {get("Host: evil.example:" + own_port, 8000), kForbidden},
      {get("Host: evil.example:" + own_port, 100000), kForbidden},
  });
}

TEST_F(StaticServer, AHeadIsJudgedWholeHoweverItArrives) {
  const std::string own_host = "Host: localhost:" + std::to_string(port) + "\r\n";
  const auto in_pieces = [&](std::initializer_list<std::string> pieces) {
    rt::TcpStream stream = test::connect_and_send(port, "");
    for (const std::string& piece : pieces) {
      rt::block_on(stream.write_all(piece));
      // The pause lets the server read each piece by itself; sent back to back, they could arrive
      // as one.
      std::this_thread::sleep_for(300ms);
    }
    return test::receive_all(stream);
  };
  EXPECT_EQ(in_pieces({"GET / HTTP/1.1\r\n", "Host: evil.example\r\n\r\n"}), kForbidden);
  EXPECT_EQ(in_pieces({"GET / HTTP/1.1\r\n" + own_host, "Host: evil.example\r\n", "\r\n"}), kForbidden);
  EXPECT_EQ(in_pieces({"GET / HTTP/1.1\r\n", own_host, "\r\n"}), page("home"));
}

TEST_F(StaticServer, AClientThatDoesNotFinishItsHeadSoonIsLetGo) {
  const auto started = std::chrono::steady_clock::now();
  rt::TcpStream silent = test::connect_and_send(port, "");
  rt::TcpStream unfinished = test::connect_and_send(port, "GET / HTTP/1.1\r\nAccept: */*\r\n");
  // A client that sent nothing is closed without an answer, whereas a partial head gets a 403.
  // Both deadlines run side by side from the start, so the time limit below covers the two
  // together.
  EXPECT_EQ(test::receive_all(silent), "");
  // Whatever was still to come might have named another host.
  EXPECT_EQ(test::receive_all(unfinished), kForbidden);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
}

TEST_F(StaticServer, OpenConnectionsAreBounded) {
  const std::size_t before = open_descriptors();
  std::vector<rt::TcpStream> idle;
  // The system completes connections before the server accepts them, so all 100 connect even when
  // the server takes fewer.
  for (int i = 0; i < 100; ++i) idle.push_back(test::connect_and_send(port, ""));
  std::this_thread::sleep_for(500ms);
  // Both ends live in this process: each client stream holds one descriptor and each accepted
  // connection another. Taking off the 100 client ends leaves the server's share.
  const std::size_t accepted = open_descriptors() - before - idle.size();
  EXPECT_LE(accepted, 64U);
  EXPECT_GE(accepted, 32U);
  // The waiting ones are served in turn, once the idle ones have been let go.
  EXPECT_EQ(test::http_get(port, "/"), page("home"));
}

TEST_F(StaticServer, MemoryStaysFlatWhateverTheFileSize) {
  constexpr std::uint64_t kSize = 1ULL << 30;
  const std::string file = write("huge.bin", "");
  // Extending an empty file leaves a hole that reads as zeros, so the 1 GiB takes up next to no
  // disk space.
  ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(kSize)), 0);
  const std::uint64_t resident = memory_kib("VmRSS:");

  rt::TcpStream stream = test::connect_and_send(port, "GET /huge.bin HTTP/1.1\r\n\r\n");
  std::vector<char> buffer(1 << 16);
  std::string head;
  std::uint64_t received = 0;
  // A read of 0 bytes means the server has closed the connection, and ends the loop. Only the
  // start of the answer is kept, since whatever this client stored would count towards the same
  // process's memory.
  while (const std::size_t count = rt::block_on(stream.read_some(buffer, rt::after(test::kPatience)))) {
    if (head.size() < 200) head.append(buffer.data(), std::min<std::size_t>(count, 200));
    received += count;
  }
  EXPECT_TRUE(head.starts_with(ok_head("application/octet-stream", kSize))) << head;
  EXPECT_EQ(received, ok_head("application/octet-stream", kSize).size() + kSize);
  // "VmHWM:" is a peak, so even a brief rise during the transfer shows. The limit is 64 MiB for a
  // file of 1024 MiB.
  EXPECT_LT(memory_kib("VmHWM:") - resident, 64U * 1024);
}

TEST_F(StaticServer, LongRequestsGetTheirWholeAnswer) {
  const std::string answer = write_large_file();
  const std::string padding(8192, 'p');
  EXPECT_EQ(test::round_trip(port, "GET / HTTP/1.1\r\nCookie: " + padding + "\r\n\r\n"), page("home"));
  // Closing a socket that still has unread input makes TCP send a reset, which can destroy an
  // answer on its way; the 8192 bytes after the head provoke that. Comparing inside `EXPECT_TRUE`
  // keeps a failure from printing 16 MiB.
  EXPECT_TRUE(test::round_trip(port, "GET /large HTTP/1.1\r\n\r\n" + padding) == answer);
}

// With SIGPIPE at its default action, an unguarded write to a client that has left would kill the
// whole test process.
TEST_F(StaticServer, ClientsThatStallOrLeaveDisturbNobodyAndChangesShowAtOnce) {
  ::signal(SIGPIPE, SIG_DFL);
  write_large_file();
  const rt::TcpStream silent = test::connect_and_send(port, "");
  const rt::TcpStream not_reading = test::connect_and_send(port, "GET /large");
  // The returned stream is dropped at once, so this client leaves while its answer is still due.
  test::connect_and_send(port, "GET /large");

  EXPECT_EQ(test::http_get(port, "/"), page("home"));
  write("index.html", "changed");
  EXPECT_EQ(test::http_get(port, "/"), page("changed"));
}

TEST_F(StaticServer, StoppingFreesThePortButLetsATransferFinish) {
  const std::string answer = write_large_file();
  rt::TcpStream transfer = test::connect_and_send(port, "GET /large\r\n\r\n");
  char first_byte = 0;
  // One byte received proves that the connection was accepted and its answer begun before the
  // shutdown fires.
  ASSERT_EQ(rt::block_on(transfer.read_some({&first_byte, 1})), 1U);

  shutdown.fire();
  // The port is only tested once the accept loop has ended; without the wait the check would race
  // with it.
  ended.wait_blocking();
  EXPECT_FALSE(test::accepts_connections(port));
  EXPECT_TRUE(first_byte + test::receive_all(transfer) == answer);
}

}  // namespace
}  // namespace velmora::devserver
