#include "runtime/channel.hpp"

#include <gtest/gtest.h>

#include <map>

#include "runtime/spawn.hpp"

namespace velmora::rt {
namespace {

using namespace std::chrono_literals;

Task<> send_numbers(Sender sender, char name, int count) {
  for (int number = 0; number < count; ++number) co_await sender.send(name + std::to_string(number));
}

bool ends_within(const Signal& task, std::chrono::milliseconds limit) { return !block_on(sleep_for(limit, task)); }

TEST(Channel, AFullChannelHoldsItsSenderAndClosingDropsNothing) {
  Channel channel = make_channel(2);
  const Signal sent = spawn(send_numbers(std::move(channel.sender), 'a', 3));
  EXPECT_FALSE(ends_within(sent, 30ms));

  EXPECT_EQ(block_on(channel.receiver.receive()), "a0");
  sent.wait_blocking();
  EXPECT_EQ(block_on(channel.receiver.receive()), "a1");
  EXPECT_EQ(block_on(channel.receiver.receive()), "a2");
  EXPECT_EQ(block_on(channel.receiver.receive()), std::nullopt);
}

TEST(Channel, TakingWithoutWaitingAnswersNothingOnceEmptyAndLetsAHeldSenderGo) {
  Channel channel = make_channel(1);
  EXPECT_EQ(channel.receiver.try_receive(), std::nullopt);
  const Signal sent = spawn(send_numbers(std::move(channel.sender), 'a', 2));
  EXPECT_FALSE(ends_within(sent, 30ms));

  EXPECT_EQ(channel.receiver.try_receive(), "a0");
  sent.wait_blocking();
  EXPECT_EQ(channel.receiver.try_receive(), "a1");
  EXPECT_EQ(channel.receiver.try_receive(), std::nullopt);
}

TEST(Channel, ADroppedReceiverReleasesItsSenders) {
  Channel channel = make_channel(1);
  const Signal sent = spawn(send_numbers(channel.sender, 'a', 5));
  EXPECT_FALSE(ends_within(sent, 10ms));
  { const Receiver dropped = std::move(channel.receiver); }
  sent.wait_blocking();
  EXPECT_FALSE(block_on(channel.sender.send("late")));
}

Task<> receive_one(Receiver& receiver, std::size_t wanted_bytes) { co_await receiver.receive(wanted_bytes); }

TEST(Channel, AReceiverThatWantsMoreIsWokenByEnoughBytesByAFullChannelAndByTheEnd) {
  const std::function<void(Sender&)> wakers[] = {
      [](Sender& sender) { block_on(sender.send(std::string(100, 'x'))); },
      [](Sender& sender) { block_on(send_numbers(sender, 'a', 3)); },
      [](Sender& sender) { sender = {}; },
  };
  for (const auto& wake : wakers) {
    Channel channel = make_channel(3);
    const Signal received = spawn(receive_one(channel.receiver, 100));
    EXPECT_FALSE(ends_within(received, 10ms));
    wake(channel.sender);
    received.wait_blocking();
  }
}

Task<std::map<char, int>> count_in_order(Receiver receiver) {
  std::map<char, int> next;
  while (const auto chunk = co_await receiver.receive()) {
    if (std::stoi(chunk->substr(1)) == next[chunk->front()]) ++next[chunk->front()];
  }
  co_return next;
}

TEST(Channel, EachOfSeveralSendersKeepsItsOrder) {
  constexpr int kEach = 5000;
  Channel channel = make_channel(3);
  for (const char name : {'a', 'b', 'c'}) spawn(send_numbers(channel.sender, name, kEach));
  channel.sender = {};
  EXPECT_EQ(block_on(count_in_order(std::move(channel.receiver))),
            (std::map<char, int>{{'a', kEach}, {'b', kEach}, {'c', kEach}}));
}

}  // namespace
}  // namespace velmora::rt
