/*
 * Plays the agent with small shell scripts installed as claude and checks what a session does with
 * them: output and exit events, input, resizing, options, environment and failures. Sessions are
 * started through the spawn_agent command and followed by their id. Where the order of steps
 * matters, the script prints a word and the test waits for it before going on.
 */
#include "agents/session.hpp"

#include <gmock/gmock.h>
#include <signal.h>

#include "agents/cli_options.hpp"
#include "agents/pilot_directive.hpp"
#include "base/text.hpp"
#include "support/processes.hpp"
#include "support/test_app.hpp"

namespace velmora::agents {
namespace {

using testing::HasSubstr;

class Session : public test::TestApp, public testing::Test {
 protected:
  // The program is replaced before the call, so the new session runs this script. The folder is
  // set last and overrides one given in the arguments.
  std::string start(std::string_view script, json::object args = {}) {
    sandbox.install_program("claude", script);
    args["folder"] = project;
    return call_text("spawn_agent", std::move(args));
  }

  /// Everything that a short-lived agent printed.
  std::string run(std::string_view script, json::object args = {}) {
    const std::string id = start(script, std::move(args));
    host.wait_for("pty-exit", id);
    return host.output(id);
  }

  void type(const std::string& id, std::string_view input) { call("write_to_agent", {{"id", id}, {"input", input}}); }

  const std::string project = sandbox.make_directory("project");
};

TEST_F(Session, StreamsEveryByteAndThenExactlyOneExit) {
  // Raw mode keeps the terminal from altering the output. The bytes 0xFF and NUL show that neither
  // invalid UTF-8 nor a zero byte is lost, and 200,000 letters take many reads.
  const std::string id =
      start(R"(stty raw; printf '\377\0'; head -c 200000 /dev/zero | tr '\0' x)", {{"id", " my id "}});
  EXPECT_EQ(id, " my id ");
  wait_until_idle();

  EXPECT_EQ(host.output(id), std::string("\xFF\0", 2) + std::string(200'000, 'x'));
  for (const auto& chunk : host.events("pty-output")) EXPECT_LE(chunk.payload.at("data").as_string().size(), 4096U);
  EXPECT_EQ(host.events("pty-exit").size(), 1U);
  EXPECT_EQ(host.events().back().name, "pty-exit");
  EXPECT_EQ(refusal("write_to_agent", {{"id", id}, {"input", "late"}}), "Agent not found");
  EXPECT_EQ(refusal("resize_agent", {{"id", id}, {"rows", 1}, {"cols", 1}}), "Agent not found");
}

TEST_F(Session, ARootRefusalOfBypassModeNamesTheSettingBeforeTheExit) {
  const std::string refusal =
      "--dangerously-skip-permissions cannot be used with root/sudo privileges for security reasons\r\n";
  // echo ends its line with a line feed, which the terminal sends as carriage return and line
  // feed; the last two characters are cut off here so that they are not doubled.
  EXPECT_EQ(run("echo '" + refusal.substr(0, refusal.size() - 2) + "'; exit 1"),
            concat(refusal, "\r\n\x1b[1;31m[VELMORA] ", kRootBypassAdvice, "\x1b[0m\r\n"));
  EXPECT_EQ(host.events().back().name, "pty-exit");
}

TEST_F(Session, TakesInputAndFollowsThePanesSize) {
  const std::string id = start("while read -r line; do echo $line: `stty size </dev/tty`; done", {{"id", "  "}});
  EXPECT_EQ(id.size(), 36U);
  type(id, "início\n");
  host.wait_for_output(id, "início: 24 80");

  call("resize_agent", {{"id", id}, {"rows", 50}, {"cols", 132}});
  type(id, "larger\n");
  host.wait_for_output(id, "larger: 50 132");

  call("resize_agent", {{"id", id}, {"rows", 0}, {"cols", 0}});
  type(id, "zero\n");
  host.wait_for_output(id, "zero: 24 80");
}

TEST_F(Session, PassesThePermissionModeAndOnlyAKnownEffort) {
  call("set_effort", {{"effort", "xhigh"}});
  call("set_permission_mode", {{"mode", "prompt"}});
  // Null and blank take the current "xhigh". Other text is filtered and must then match a level
  // exactly, so "HIGH" gives no option at all rather than the current effort.
  const std::pair<json::value, std::string> cases[] = {{nullptr, " --effort xhigh"},
                                                       {" ", " --effort xhigh"},
                                                       {" lo w ", " --effort low"},
                                                       {"HIGH", ""},
                                                       {"ultra", ""},
                                                       {"!", ""}};
  for (const auto& [effort, option] : cases) {
    // The mode "prompt" reaches the CLI as "manual".
    EXPECT_EQ(run(R"(printf %s "$*")", {{"effort", effort}}), "--permission-mode manual" + option);
  }
  EXPECT_FALSE(sandbox.exists("project/.velmora"));
}

TEST_F(Session, ThePilotGetsItsDirectiveAndAPreparedFolder) {
  // The first four arguments are the permission mode and the effort, each with its value. The
  // script prints those from the fifth on, with a bar after each.
  EXPECT_EQ(run(R"(stty raw; test -d .velmora -a -f .gitignore && printf '%s|' "${@:5}")", {{"isPiloto", true}}),
            concat("--append-system-prompt|", kPilotDirective, "|"));
}

TEST_F(Session, RunsInTheFolderWithATerminalEnvironment) {
  const char* report =
      "echo $PWD $TERM $FORCE_COLOR $LANG ${CLAUDE_CODE_CHILD_SESSION-none} ${npm_config_allow_scripts-none} "
      "$CLAUDE_CODE_DISABLE_UNKNOWN_MODEL_WINDOW_ENFORCEMENT $(printenv SHELL | grep -o ^/)";
  sandbox.set_env("CLAUDE_CODE_CHILD_SESSION", "1");
  sandbox.set_env("npm_config_allow_scripts", "1");
  sandbox.set_env("SHELL", std::nullopt);
  sandbox.set_env("LANG", std::nullopt);
  // With SHELL unset, the final slash is the start of the login shell's path.
  EXPECT_THAT(run(report), HasSubstr(project + " xterm-256color 3 en_US.UTF-8 none none 1 /"));
  sandbox.set_env("LANG", "C");
  EXPECT_THAT(run(report), HasSubstr(" 3 C none"));
}

TEST_F(Session, CtrlCReachesAnAgentThatHasStoppedReadingAndAKillReleasesTheStuckWrite) {
  // The script reads one byte and then never again, so the terminal's buffer fills up and a large
  // write blocks.
  const std::string id = start(
      "trap 'echo interrupted' INT; stty raw -echo; echo ready; head -c 1 >/dev/null; echo stuck; "
      "while :; do sleep 0.05; done");
  host.wait_for_output(id, "ready");
  auto stuck = start_call("write_to_agent", {{"id", id}, {"input", std::string(1 << 20, 'x')}});
  host.wait_for_output(id, "stuck");

  type(id, "\x03");
  host.wait_for_output(id, "interrupted");
  // The first write, of 1 MiB, is still blocked, so the Ctrl-C did not wait for the writer lock.
  EXPECT_EQ(stuck.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  call("kill_agent", {{"id", id}});
  EXPECT_EQ(stuck.get().text, "Input/output error (os error 5)");
}

TEST_F(Session, TheEndOfAReplacedSessionLeavesItsSuccessorAlone) {
  const char* script = R"(echo $$ >>pids; read -r line; echo "got $line")";
  start(script, {{"id", "same"}});
  const pid_t older = test::wait_for_pid_file(project + "/pids");
  // Takes over the id while the older session still runs. The older reader must then find that the
  // entry is not its own and leave it in place.
  call("spawn_agent", {{"folder", project}, {"id", "same"}});
  ::kill(older, SIGKILL);
  host.wait_for("pty-exit", "same");

  type("same", "hello\n");
  host.wait_for_output("same", "got hello");
}

TEST_F(Session, AFailedStartAnswersItsReasonAndLeavesNothingRunning) {
  sandbox.install_program("claude", "sleep 600");
  const auto refusal_for = [&](const std::string& folder) { return refusal("spawn_agent", {{"folder", folder}}); };
  EXPECT_EQ(refusal_for("/etc"), "Acesso negado: diretório de sistema protegido '/etc'");
  EXPECT_THAT(refusal_for("."), HasSubstr("Pasta de projeto inválida"));
  EXPECT_EQ(refusal_for(project + "/missing"), "No such file or directory (os error 2)");

  // A poisoned registry fails the start after the process exists but before its reader does, which
  // is why no event may appear.
  test::poison(state<PtyState>().sessions);
  EXPECT_EQ(refusal_for(project), kPoisonedLock);
  wait_until_idle();
  EXPECT_TRUE(host.events().empty());
}

}  // namespace
}  // namespace velmora::agents
