/*
 * Runs small shell scripts as the agent of a whole task and compares three results: the events
 * that reach the host, the text shown in the pane and the log kept in the database. Each test
 * installs its script first, then either runs the task to its outcome or, where it must act in the
 * meantime, starts it and asks for the outcome later. Scripts leave process ids and times in
 * sandbox files, from which the tests judge order and delay.
 */
#include "tasks/output_readers.hpp"

#include <signal.h>

#include <thread>

#include "db/database.hpp"
#include "tasks/task_test_app.hpp"

namespace velmora::tasks {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class OutputReaders : public TaskTestApp {
 protected:
  // Payloads as JSON text in the order of their events, so that one comparison covers the id, the
  // figures and the number of reports.
  std::vector<std::string> usage_events() const {
    std::vector<std::string> payloads;
    for (const test::Event& event : host.events("token-usage")) payloads.push_back(to_json_text(event.payload));
    return payloads;
  }

  static std::string numbered_lines(int count) {
    std::string lines;
    for (int number = 1; number <= count; ++number) lines += "line " + std::to_string(number) + "\r\n";
    return lines;
  }
};

// The result record has no line feed and still has to be rendered as the stream's last piece. Two
// output events are expected however the reads fall: the record's usage flushes "Olá" before the
// closing message is added.
TEST_F(OutputReaders, RenderStandardOutputAndReportItsUsage) {
  install_agent(R"(
    echo '{"type":"system","subtype":"init"}'
    echo '{"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"Olá"}}}'
    printf '{"type":"result","subtype":"success","is_error":false,"usage":{"output_tokens":12},"total_cost_usd":0.25}')");

  ASSERT_EQ(run("t"), "success");
  EXPECT_EQ(host.output("t"), "Olá\r\n\x1b[1;32m✔ Finalizado com sucesso.\x1b[0m\r\n");
  EXPECT_EQ(host.events("task-output").size(), 2U);
  EXPECT_THAT(usage_events(), ElementsAre(R"({"id":"t","tokens":12,"cost":0.25})"));
}

// The warning line is dropped, and the lone byte FF becomes U+FFFD. The "\r" after "5 tokens"
// stays in front of the added "\r\n", and the empty line is passed on. The last piece loses its
// half character and is shown, but its 12 tokens are not reported, because a piece without a line
// feed may end inside a number.
TEST_F(OutputReaders, PassStandardErrorOnLineByLine) {
  const std::string split_by_a_read = std::string(1023, 'x') + "ç";
  sandbox.write("errors", split_by_a_read + "\nWarning: no stdin data\n\xFF 5 tokens \r\n\ncut at 12 tokens\xC3");
  install_agent(R"(cat "$SANDBOX/errors" >&2)");

  ASSERT_EQ(run("t"), "success");
  EXPECT_EQ(host.output("t"), split_by_a_read + "\r\n\uFFFD 5 tokens \r\r\n\r\ncut at 12 tokens\r\n");
  EXPECT_THAT(usage_events(), ElementsAre(R"({"id":"t","tokens":5,"cost":0.0})"));
}

// Both streams write at the same time, so their interleaving differs from run to run. The log is
// therefore compared with what the pane showed, not with a fixed text.
TEST_F(OutputReaders, TheLogIsThePanesTextInTheSameOrderWithoutItsSecrets) {
  install_agent(R"sh(echo "ghp_$(printf %020d 0)"; seq -f 'out %g' 5000 & seq -f 'err %g' 5000 >&2; wait)sh");

  ASSERT_EQ(run("t"), "success");
  EXPECT_TRUE(stored_log("t") == replace_all(host.output("t"), "ghp_" + std::string(20, '0'), "[REDACTED_SECRET]"));
  EXPECT_THAT(stored_log("t"), testing::AllOf(HasSubstr("out 5000"), HasSubstr("err 5000")));
}

TEST_F(OutputReaders, OutputReadInLargePiecesKeepsItsOrderCharactersAndSecrets) {
  // Lines that are not JSON come back as they are, so the pane's text is known; many reads and writes cut through
  // characters of two and three bytes, and a usage record every so often must come after the text before it.
  const std::string secret = "ghp_" + std::string(20, '7');
  // The stream comes to about 311,000 bytes, more than the 262,144 of one read of standard output,
  // so it takes several pieces. Line lengths vary by i % 61, which moves the cuts to different
  // places within the lines.
  std::string stream;
  std::string expected;
  std::vector<std::string> shown_before_usage;
  for (int i = 1; i <= 6000; ++i) {
    const std::string line =
        concat("linha ", std::to_string(i), " ação ", std::string(static_cast<std::size_t>(i % 61), 'x'), "€",
               i % 997 == 0 ? " token " + secret : "");
    stream += line + "\n";
    expected += line + "\r\n";
    if (i % 1500 == 0) {
      stream += R"({"type":"stream_event","event":{"type":"message_delta","usage":{"output_tokens":)" +
                std::to_string(i) + "}}}\n";
      shown_before_usage.push_back(expected);
    }
  }
  stream += "sem fim ção";
  expected += "sem fim ção\r\n";
  sandbox.write("stream", stream);
  install_agent(R"(cat "$SANDBOX/stream")");

  ASSERT_EQ(run("t"), "success");
  EXPECT_TRUE(host.output("t") == expected);
  EXPECT_TRUE(stored_log("t") == replace_all(expected, secret, "[REDACTED_SECRET]"));
  std::string shown;
  std::size_t usages = 0;
  // Replays the events in order and compares the text so far with the snapshot at each usage. Less
  // text means that the usage overtook its lines, more that it came late. The count after the loop
  // is needed because a run without usages would otherwise pass.
  for (const test::Event& event : host.events("", "t")) {
    if (event.name == "token-usage") {
      ASSERT_LT(usages, shown_before_usage.size());
      EXPECT_TRUE(shown == shown_before_usage[usages++]) << "usage " << usages << " overtook or trailed its text";
    } else if (event.name == "task-output") {
      shown += event.payload.at("data").as_string();
    }
  }
  EXPECT_EQ(usages, shown_before_usage.size());
}

TEST_F(OutputReaders, LoseNothingWhileTheDatabaseIsSlow) {
  // More than the log channel and the write that waits for it hold, and less than the agent's pipe.
  install_agent(R"(seq -f 'line %g' 20000; echo $$ > "$SANDBOX/pid")");

  // The database writer is held for the whole lambda, so no row of the log can be stored
  // meanwhile. The agent can still end: its output of about 209,000 bytes fits in the pipe of 1
  // MiB, and it writes its pid only after the last line.
  state<db::DbState>().writer.with([&](db::Connection&) {
    start("t");
    ASSERT_TRUE(test::ends_soon(test::wait_for_pid_file(sandbox.path("pid"))));
    std::this_thread::sleep_for(std::chrono::seconds(1));  // well past the readers' grace
    EXPECT_THAT(host.output("t"), testing::Not(HasSubstr("line 20000"))) << "a full log channel holds the reader back";
  });

  ASSERT_EQ(outcome_of("t"), "success");
  EXPECT_TRUE(stored_log("t") == numbered_lines(20000));
}

// State Z in the third field of the stat file marks a process that has ended but has not been
// reaped. The child waits for that and 50 ms more, so "late" is written when only the child still
// holds the pipe.
TEST_F(OutputReaders, KeepWhatABackgroundChildWritesJustAfterTheAgentHasEnded) {
  // The child speaks once the agent has ended, as the last words of a build that the agent started would.
  install_agent(R"sh(agent=$$
    (until [ "$(cut -d ' ' -f 3 /proc/$agent/stat)" = Z ]; do sleep 0.01; done; sleep 0.05; echo late) &
    echo early)sh");

  ASSERT_EQ(run("t"), "success");
  EXPECT_EQ(stored_log("t"), "early\r\nlate\r\n");
  EXPECT_EQ(host.output("t"), "early\r\nlate\r\n");
}

TEST_F(OutputReaders, DoNotHoldUpAnAgentThatEndsCleanly) {
  install_agent(R"(date +%s%N >> "$SANDBOX/started"; echo failing; date +%s%N >> "$SANDBOX/ended"; exit 1)");

  ASSERT_EQ(run("t"), "execution_error");
  const auto times = [&](const char* file) {
    std::vector<std::int64_t> nanoseconds;
    const std::string text = sandbox.read(file);
    for (const std::string_view line : split_lines(text)) {
      if (!line.empty()) nanoseconds.push_back(std::stoll(std::string(line)));
    }
    return nanoseconds;
  };
  const std::vector<std::int64_t> started = times("started");
  const std::vector<std::int64_t> ended = times("ended");
  ASSERT_EQ(started.size(), 4U);
  // Between two attempts there is only the retry's pause of 10 ms, and no wait for pipes that are already closed.
  std::int64_t shortest_gap = INT64_MAX;
  // Four attempts leave three gaps. The shortest is judged, so a single delay on a busy machine
  // does not fail the test, while a wait after every attempt would.
  for (std::size_t attempt = 0; attempt + 1 < started.size(); ++attempt) {
    shortest_gap = std::min(shortest_gap, started[attempt + 1] - ended[attempt]);
  }
  EXPECT_LT(shortest_gap, 250'000'000) << "nanoseconds between an attempt's end and the next one's start";
}

TEST_F(OutputReaders, DoNotWaitForAProcessThatHoldsThePipesOpen) {
  // The sleep inherits both output pipes, so neither reaches its end when the agent exits.
  install_agent(R"(sleep 120 & echo $! > "$SANDBOX/pid"; printf 'no line end'; date +%s%N > "$SANDBOX/ended")");
  sandbox.install_program("check", R"(date +%s%N > "$SANDBOX/checked")");

  ASSERT_EQ(run("t", {{"testCmd", "check"}}), "success");
  const auto time = [&](const char* file) { return std::chrono::nanoseconds(std::stoll(sandbox.read(file))); };
  // Each of the two readers gets a short grace before the attempt goes on to its test.
  EXPECT_LT(time("checked") - time("ended"), std::chrono::seconds(2));
  EXPECT_EQ(stored_log("t"), "no line end\r\n\n[VELMORA QUALITY GATE] Running test command: check\n");
  EXPECT_EQ(::kill(test::wait_for_pid_file(sandbox.path("pid")), SIGKILL), 0) << "it was still there";
}

TEST_F(OutputReaders, DoNotFollowAProcessThatNeverStopsWriting) {
  // The endless writer keeps the pipe filled, so reading until it is empty might never finish.
  // Once the reader closes its end, the next write ends `yes` with SIGPIPE.
  install_agent(R"sh(yes "$(printf %0500d 0)" & echo $! > "$SANDBOX/pid"; echo 'last words')sh");

  ASSERT_EQ(run("t"), "success");
  EXPECT_TRUE(contains(stored_log("t"), "last words"));
  EXPECT_TRUE(test::ends_soon(test::wait_for_pid_file(sandbox.path("pid")))) << "its pipe has been closed";
  EXPECT_EQ(host.events().back().name, "task-finished");
}

}  // namespace
}  // namespace velmora::tasks
