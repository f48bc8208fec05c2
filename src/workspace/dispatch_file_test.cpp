/*
 * Calls the read_dispatch_file command on a sandboxed project folder and checks its answers: null
 * without a file, text and change time for a good one, null text for an unfit one. Refusals are
 * compared by their exact message, so a change of wording breaks these tests too.
 */
#include "workspace/dispatch_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "support/test_app.hpp"

namespace velmora::workspace {
namespace {

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

class DispatchFileRead : public test::TestApp, public testing::Test {
 protected:
  json::value read() { return call("read_dispatch_file", {{"folder", root}}); }

  std::string write(std::string_view content) { return sandbox.write("project/.velmora/squad_dispatch.json", content); }

  const std::string root = sandbox.make_directory("project");
};

TEST_F(DispatchFileRead, AnswersTheTextWithTheTimeOfItsLastChange) {
  // Neither a missing folder nor, below, a missing file in it is an error.
  EXPECT_EQ(read(), nullptr);
  sandbox.make_directory("project/.velmora");
  EXPECT_EQ(read(), nullptr);

  const std::int64_t before = now_ms();
  const std::string file = write(R"({"status":"pending"})");
  // A checkout or an unpacked archive can give a file any modification time; it cannot choose its change time.
  const timespec future[2] = {{.tv_sec = 4'000'000'000, .tv_nsec = 0}, {.tv_sec = 4'000'000'000, .tv_nsec = 0}};
  // This modification time lies in the year 2096. Were it the one reported, changed_at would be
  // 4'000'000'000'000 and fail the upper bound below.
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), future, 0), 0);
  const json::value answer = read();
  EXPECT_EQ(answer.at("text"), R"({"status":"pending"})");
  // The system's clock for file times runs a tick behind the one that programs read.
  EXPECT_GE(answer.at("changed_at").as_int64(), before - 50);
  EXPECT_LE(answer.at("changed_at").as_int64(), now_ms());
}

TEST_F(DispatchFileRead, ReadsNoMoreThanARequestCanNeed) {
  // The limit itself is still accepted; one byte more is not.
  write(std::string(kMaxDispatchBytes, ' '));
  EXPECT_EQ(read().at("text").as_string().size(), kMaxDispatchBytes);

  const std::string file = write(std::string(kMaxDispatchBytes + 1, ' '));
  EXPECT_EQ(read().at("text"), nullptr);
  // Makes a sparse file of 1 TiB, which would exhaust memory or time if it were read whole. Its
  // change time must come back all the same.
  ASSERT_EQ(::truncate(file.c_str(), std::int64_t{1} << 40), 0);
  const json::value answer = read();
  EXPECT_EQ(answer.at("text"), nullptr);
  EXPECT_GT(answer.at("changed_at").as_int64(), 0);

  // The byte FF occurs nowhere in UTF-8, so this small file fails by its content and not by its
  // size.
  write("{\"squad\":\"\xFF\"}");
  EXPECT_EQ(read().at("text"), nullptr);
}

TEST_F(DispatchFileRead, RefusesWhatIsNoFileAndWhatLiesOutsideTheProject) {
  sandbox.make_directory("project/.velmora");
  // Nobody writes to this pipe, so an open or a read that waits would hang the test.
  ASSERT_EQ(::mkfifo((root + "/.velmora/squad_dispatch.json").c_str(), 0600), 0);
  EXPECT_EQ(refusal("read_dispatch_file", {{"folder", root}}), "Invalid argument (os error 22)");

  const test::Sandbox elsewhere;
  elsewhere.write(".velmora/squad_dispatch.json", "{}");
  sandbox.link("linked/.velmora", elsewhere.path(".velmora"));
  // The path looks inside the folder, but its `.velmora` is a link that leads to another sandbox.
  EXPECT_EQ(refusal("read_dispatch_file", {{"folder", sandbox.path("linked")}}), "Acesso negado fora do workspace");
  EXPECT_EQ(refusal("read_dispatch_file", {{"folder", "."}}), "Acesso negado fora do workspace");
}

}  // namespace
}  // namespace velmora::workspace
