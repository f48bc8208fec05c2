#include "tasks/task_log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/spawn.hpp"
#include "support/test_app.hpp"

namespace velmora::tasks {
namespace {

using testing::ElementsAre;
using Texts = std::vector<std::string>;

class TaskLog : public test::TestApp, public testing::Test {
 protected:
  /// The rows that a task with this output leaves.
  Texts rows_of(const Texts& chunks) {
    sql("DELETE FROM task_logs");
    rt::Channel channel = rt::make_channel(kLogChannelCapacity);
    const rt::Signal stored = rt::spawn(write_task_logs(app(), "t", std::move(channel.receiver)));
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

TEST_F(TaskLog, GoesOnAfterABatchThatCannotBeStored) {
  sql("CREATE TRIGGER refuse BEFORE INSERT ON task_logs WHEN length(NEW.log_chunk) > 4096 "
      "BEGIN SELECT RAISE(FAIL, 'disk full'); END");
  EXPECT_THAT(rows_of({filler(5000), "end"}), ElementsAre("end"));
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

}  // namespace
}  // namespace velmora::tasks
