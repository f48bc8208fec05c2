/*
 * Runs the listener and stream against real loopback sockets, blocking the test's thread on each
 * task, except where finish() is spawned so that the test can act as the peer meanwhile.
 */
#include "runtime/tcp.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include "runtime/spawn.hpp"
#include "support/loopback.hpp"
#include "support/sandbox.hpp"

namespace velmora::rt {
namespace {

// When patience runs out, value() throws on the empty result, so the test fails instead of
// hanging.
TcpStream accept_next(TcpListener& listener) { return block_on(listener.accept(after(test::kPatience))).value(); }

TEST(Tcp, APortIsTakenWhileItsListenerLivesAndFreeRightAfter) {
  std::optional<TcpListener> listener(0);
  const std::uint16_t port = listener->port();
  EXPECT_EQ(test::error_of([&] { TcpListener{port}; }), "Address already in use (os error 98)");

  // The side that closes first is the one whose port the system holds back.
  TcpStream client = test::connect_and_send(port, "");
  // The accepted stream is a temporary that dies with this statement, so the listener's side
  // closes first.
  accept_next(*listener);
  listener.reset();

  EXPECT_FALSE(test::accepts_connections(port));
  EXPECT_EQ(TcpListener(port).port(), port);
}

TEST(Tcp, CancellingEndsTheWaitForAConnection) {
  TcpListener listener(0);
  EXPECT_FALSE(block_on(listener.accept(after(std::chrono::milliseconds(10)))));
}

TEST(Tcp, WritingToAPeerThatHasGoneFailsWithoutASignal) {
  ::signal(SIGPIPE, SIG_DFL);
  TcpListener listener(0);
  test::connect_and_send(listener.port(), "");
  TcpStream stream = accept_next(listener);

  // The first writes may still succeed, until the system has learned that the peer's end is
  // closed.
  EXPECT_TRUE(test::eventually([&] { return !block_on(stream.write_all("x")); }));
  EXPECT_FALSE(block_on(stream.write_all("x")));
}

TEST(Tcp, FinishingShowsThePeerTheEndAndGivesUpOnOneThatStays) {
  TcpListener listener(0);
  TcpStream client = test::connect_and_send(listener.port(), "never read");
  TcpStream stream = accept_next(listener);
  ASSERT_TRUE(block_on(stream.write_all("answer")));

  const Trigger give_up;
  const Signal finished = spawn(stream.finish(give_up.signal()));
  EXPECT_EQ(test::receive_all(client), "answer");
  // The client is still open, so finish() is waiting for more to discard.
  EXPECT_FALSE(finished.fired());
  give_up.fire();
  // The spawned task uses stream, so it has to end before stream is destroyed.
  finished.wait_blocking();
}

}  // namespace
}  // namespace velmora::rt
