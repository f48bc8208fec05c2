#include "tasks/task_log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "runtime/spawn.hpp"
#include "support/test_app.hpp"

namespace velmora::tasks {
namespace {

using testing::ElementsAre;
using Texts = std::vector<std::string>;

class TaskLog : public test::TestApp, public testing::Test {
 protected:
  /// The rows that a task with this output leaves.
  /// The rows that a task with this output leaves, when the output never pauses long enough for a batch to be stored
  /// before it is full.
  Texts rows_of(const Texts& chunks) {
    sql("DELETE FROM task_logs");
    rt::Channel channel = rt::make_channel(kLogChannelCapacity);
    const rt::Signal stored =
        rt::spawn(write_task_logs(app(), "t", "t", std::move(channel.receiver), std::chrono::hours(1)));
    for (const std::string& chunk : chunks) rt::block_on(channel.sender.send(chunk));
    channel.sender = {};
    stored.wait_blocking();
    return sql("SELECT log_chunk FROM task_logs WHERE id = 't' ORDER BY rowid");
  }

  static std::string filler(std::size_t bytes) { return std::string(bytes, '.'); }
};

TEST_F(TaskLog, StoresWholeChunksInBatchesOfMoreThan4096Bytes) {
  EXPECT_THAT(rows_of({""}), ElementsAre());
  EXPECT_THAT(rows_of(Texts(10, filler(100))), ElementsAre(filler(1000)));
  EXPECT_THAT(rows_of({filler(5000), "end"}), ElementsAre(filler(5000), "end"));
  EXPECT_THAT(rows_of({filler(4096), filler(4096), "end"}), ElementsAre(filler(8192), "end"));
}

TEST_F(TaskLog, NeverStoresABrokenCharacter) {
  EXPECT_THAT(rows_of({filler(4096) + "\xC3", "\xA7 \xFF \xC3"}), ElementsAre(filler(4096), "ç \uFFFD "));
}

TEST_F(TaskLog, RedactsASecretThatStreamsInAcrossTheEndOfABatch) {
  EXPECT_THAT(rows_of({filler(4096), " s", "k-ant-", "0123456789", "0123456789", "0123456789", " next", " batch"}),
              ElementsAre(filler(4096) + " [REDACTED_SECRET] next", " batch"));
}

TEST_F(TaskLog, AnEndlessTokenDoesNotKeepABatchOpen) {
  EXPECT_GT(rows_of(Texts(20, "-sk-" + filler(1000))).size(), 1U);
}

TEST_F(TaskLog, StoresWhatCameWithinAShortTimeWithoutWaitingForMore) {
  rt::Channel channel = rt::make_channel(kLogChannelCapacity);
  const rt::Signal stored =
      rt::spawn(write_task_logs(app(), "t", "t", std::move(channel.receiver), std::chrono::milliseconds(20)));
  const auto rows = [&] { return sql("SELECT log_chunk FROM task_logs WHERE id = 't' ORDER BY rowid"); };
  rt::block_on(channel.sender.send("first"));
  EXPECT_TRUE(test::eventually([&] { return rows() == Texts{"first"}; }));

  // A credential that may still be coming in waits for its end.
  rt::block_on(channel.sender.send(" sk-ant-0123456789"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(rows(), Texts{"first"});
  rt::block_on(channel.sender.send("0123456789 then"));
  EXPECT_TRUE(test::eventually([&] { return rows() == Texts{"first", " [REDACTED_SECRET] then"}; }));
  channel.sender = {};
  stored.wait_blocking();
}

TEST_F(TaskLog, TriesABatchOnceMoreThenSaysInThePaneAndTheLogThatItIsLost) {
  sql("CREATE TABLE failures (left INTEGER)");
  sql("INSERT INTO failures VALUES (1)");
  sql("CREATE TRIGGER refuse BEFORE INSERT ON task_logs WHEN (SELECT left FROM failures) > 0 "
      "BEGIN UPDATE failures SET left = left - 1; SELECT RAISE(FAIL, 'disk full'); END");
  EXPECT_THAT(rows_of({filler(5000), "end"}), ElementsAre(filler(5000), "end"));
  EXPECT_EQ(host.output("t"), "");

  sql("UPDATE failures SET left = 2");
  const std::string line = "\n[VELMORA LOG ERROR] 5000 bytes da saída não puderam ser gravados no log: disk full\n";
  EXPECT_THAT(rows_of({filler(5000), "end"}), ElementsAre(line + "end"));
  EXPECT_EQ(host.output("t"), line);
}

TEST_F(TaskLog, IsReadByItsFullIdOrElseByTheBareTaskId) {
  sql("INSERT INTO task_logs (id, log_chunk) VALUES ('squad:a', '1'), ('squad:b', 'other'), ('squad:a', NULL), "
      "('squad:a', CAST(x'ff' AS TEXT)), ('squad:a', '2'), ('a', ''), ('b', 'own')");
  const auto log_of = [&](const char* id) { return call_text("get_task_logs", {{"id", id}}); };

  EXPECT_EQ(log_of("squad:a"), "12");
  EXPECT_EQ(log_of("a"), "12");
  EXPECT_EQ(log_of("b"), "own");
  EXPECT_EQ(log_of("squad"), "");
}

TEST_F(TaskLog, AWholeLongLogIsAnsweredWholeAndInOrder) {
  // Several pieces of a MiB, the rows each of their own letter and ending in a character of two bytes.
  std::string expected;
  for (char letter = 'a'; letter < 'a' + 12; ++letter) {
    const std::string row = std::string(300'000, letter) + "é";
    sql("INSERT INTO task_logs (id, log_chunk) VALUES ('squad:t', '" + row + "')");
    if (letter == 'f') sql("INSERT INTO task_logs (id, log_chunk) VALUES ('squad:t', CAST(x'ff' AS TEXT))");
    expected += row;
  }
  const std::string log = call_text("get_task_logs", {{"id", "squad:t"}});
  EXPECT_EQ(log.size(), expected.size());
  EXPECT_TRUE(log == expected);
  EXPECT_TRUE(call_text("get_task_logs", {{"id", "t"}}) == expected) << "by the bare id";
}

TEST_F(TaskLog, ATailIsTheLastCharactersOfTheWholeLogCutOnlyBetweenCharacters) {
  // "olá" has 4 bytes, "😀é" 6; the unreadable rows are left out of the tail as of the whole log.
  sql("INSERT INTO task_logs (id, log_chunk) VALUES ('squad:a', 'olá'), ('squad:a', NULL), ('squad:a', '😀é'), "
      "('squad:a', CAST(x'ff' AS TEXT)), ('squad:a', 'fim'), ('squad:b', 'outro')");
  const auto tail_of = [&](const char* id, int tail) {
    return call_text("get_task_logs", {{"id", id}, {"tail", tail}});
  };

  const std::pair<int, const char*> cases[] = {{0, ""},      {2, "im"},     {3, "fim"},      {4, "éfim"},
                                               {5, "😀éfim"}, {6, "á😀éfim"}, {8, "olá😀éfim"}, {1000, "olá😀éfim"}};
  for (const auto& [tail, expected] : cases) {
    EXPECT_EQ(tail_of("squad:a", tail), expected) << tail;
    EXPECT_EQ(tail_of("a", tail), expected) << "by the bare id, " << tail;
  }
  EXPECT_EQ(call_text("get_task_logs", {{"id", "a"}}), "olá😀éfim");
  EXPECT_EQ(tail_of("b", 3), "tro");
}

}  // namespace
}  // namespace velmora::tasks
