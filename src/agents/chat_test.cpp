/*
 * Exercises the reply cleaner on its own and the chat commands through the test application, where
 * a shell script installed under the name `claude` plays the CLI. The scripts either print back
 * what they were given or fail in a chosen way, so an expected string shows the exact arguments,
 * input or error text that went through the command.
 */
#include "agents/chat.hpp"

#include <gmock/gmock.h>

#include "agents/cli_options.hpp"
#include "agents/settings.hpp"
#include "base/text.hpp"
#include "support/test_app.hpp"

namespace velmora::agents {
namespace {

// The escape begun in the first piece ends with "31m" in the second, and "€" is split after the
// first of its three bytes, so the cleaner has to hold back both beginnings until the rest
// arrives.
TEST(ReplyCleaner, CarriesACutEscapeOrCharacterOverToTheNextPiece) {
  ReplyCleaner cleaner;
  EXPECT_EQ(cleaner.clean("a\x1b["), "a");
  EXPECT_EQ(cleaner.clean("31mb \xE2"), "b ");
  EXPECT_EQ(cleaner.clean("\x82\xAC"), "€");
  // The colour sequence sits inside the marker, which therefore matches only once escapes have
  // been removed. The sentence after the marker goes with it.
  EXPECT_EQ(cleaner.clean("[claude-code:\x1b[0munrecognized_model]isn't described by this version"), "");
}

class Chat : public test::TestApp, public testing::Test {
 protected:
  // The spaces around the prompt are deliberate: they show that it reaches the CLI untrimmed.
  std::string ask(std::string_view model = "", json::value effort = nullptr) {
    return call_text("chat_redazir", {{"folder", "~"}, {"prompt", " olá "}, {"model", model}, {"effort", effort}});
  }
};

TEST_F(Chat, StreamsTheCleanedReplyAndAnswersItEvenWhenTheCliFails) {
  // The 200000 bytes of standard error exceed a Linux pipe's default 64 KiB, so the script would
  // block before its first word of reply if that stream were not drained at the same time.
  sandbox.install_program("claude", R"(
    head -c 200000 /dev/zero >&2
    printf '\033[1m[claude-code:unrecognized_model]\033[0m'
    for i in {1..1000}; do printf 'ação \033[32m€\033[0m'; done
    exit 1)");
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += "ação €";

  EXPECT_EQ(ask(), expected);
  std::string streamed;
  for (const auto& chunk : host.events("redazir-chunk")) {
    EXPECT_FALSE(chunk.payload.as_string().empty());
    streamed += chunk.payload.as_string();
  }
  EXPECT_EQ(streamed, expected);
}

TEST_F(Chat, PassesOnlyAKnownModelAndAFilteredEffort) {
  // Prints nothing unless "~" was expanded to the home folder; otherwise each argument comes out
  // followed by a bar.
  sandbox.install_program("claude", R"(test "$PWD" = "$HOME" && printf '%s|' "$@")");
  call("set_permission_mode", {{"mode", "prompt"}});
  // Filtering turns " Opus;" into "Opus", which then matches an alias regardless of case and keeps
  // its capital, and "x high" into "xhigh".
  EXPECT_EQ(ask(" Opus;", "x high"), "-p| olá |--permission-mode|manual|--model|Opus|--effort|xhigh|");
  EXPECT_EQ(ask("claude-sonnet-4"), "-p| olá |--permission-mode|manual|--model|claude-sonnet-4|");

  call("set_agent_modes", {{"caveman", true}, {"ponytail", false}});
  // "gpt-4" is neither an alias nor a "claude-" name and "!?" filters down to nothing, so both
  // options are left out rather than passed empty.
  EXPECT_EQ(ask("gpt-4", "!?"), "-p|" + apply_mode_directive(" olá ") + "|--permission-mode|manual|");
}

TEST_F(Chat, AnswersWhyTheCliFailedWithoutAnAnswer) {
  const std::pair<std::string, std::string> cases[] = {
      {R"(printf '\033[31mError: Invalid API key\033[0m\n' >&2; exit 1)", "Error: Invalid API key"},
      {R"(echo '--dangerously-skip-permissions cannot be used with root/sudo privileges for security reasons' >&2
          exit 1)",
       concat("--dangerously-skip-permissions cannot be used with root/sudo privileges for security reasons\n",
              kRootBypassAdvice)},
      {"exit 3", "O claude CLI terminou sem resposta (exit status: 3)"},
  };
  for (const auto& [script, reason] : cases) {
    sandbox.install_program("claude", script);
    EXPECT_EQ(refusal("chat_redazir", {{"folder", "~"}, {"prompt", "olá"}, {"model", ""}}), reason);
  }
  // Text on standard output counts as the answer even with a failing exit status, and keeps its
  // line break.
  sandbox.install_program("claude", "echo 'Not logged in · Please run /login'; exit 1");
  EXPECT_EQ(ask(), "Not logged in · Please run /login\n");
}

TEST_F(Chat, GivesAPromptThatNoArgumentCanHoldOnItsInput) {
  // A single argument on Linux holds at most 128 KiB. The prompt of 204800 bytes is therefore
  // counted on standard input, and the second argument is already the next option.
  sandbox.install_program("claude", R"sh(printf '%s|%s|' "$2" "$(wc -c)")sh");
  const std::string prompt(200 * 1024, 'x');
  EXPECT_EQ(call_text("chat_redazir", {{"folder", "~"}, {"prompt", prompt}, {"model", ""}}),
            "--permission-mode|" + std::to_string(prompt.size()) + "|");
}

TEST_F(Chat, AnswersWhyTheCliCouldNotStart) {
  sandbox.install_program("claude", "");
  const auto refusal_for = [&](const std::string& folder) {
    return refusal("chat_redazir", {{"folder", folder}, {"prompt", ""}, {"model", ""}});
  };
  EXPECT_EQ(refusal_for("/proc"), "Acesso negado: diretório de sistema protegido '/proc'");
  EXPECT_EQ(refusal_for(sandbox.path("missing")), "No such file or directory (os error 2)");
}

TEST_F(Chat, StoresMessagesInOrder) {
  EXPECT_EQ(to_json_text(call("get_chat_messages")), "[]");
  call("save_chat_message", {{"role", "user"}, {"content", "it's ?1"}});
  call("save_chat_message", {{"role", "redazir"}, {"content", ""}});
  // Gives id 1 the later day (9 - 1 = 8) and id 2 the earlier one (9 - 2 = 7), so sorting by
  // timestamp would fail the test.
  sql("UPDATE chat_messages SET timestamp = '2999-01-0' || (9 - id)");
  EXPECT_EQ(to_json_text(call("get_chat_messages")),
            R"([{"id":1,"role":"user","content":"it's ?1","timestamp":"2999-01-08"},)"
            R"({"id":2,"role":"redazir","content":"","timestamp":"2999-01-07"}])");
}

}  // namespace
}  // namespace velmora::agents
