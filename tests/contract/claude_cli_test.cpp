// The real `claude` CLI, as the npm registry ships it, against a stand-in for the Anthropic API on loopback: every
// command line that the back end builds must be one that the CLI accepts, and what the CLI prints must reach the pane
// and the log as what it means.

#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>

#include "agents/cli_options.hpp"
#include "base/files.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "contract/api_standin.hpp"
#include "support/git_repo.hpp"
#include "support/test_app.hpp"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

/// Stands on `PATH` for the CLI: each start leaves its arguments in the sandbox, and a run with "-p" or "--print"
/// the stream it printed. A session in a terminal gets the CLI itself.
constexpr std::string_view kWrapper = R"(
printf '%s\n' "${1:-}" >> "$SANDBOX/starts"
case "${1:-}" in
  -p|--print) set -o pipefail; "$CLAUDE_CLI" "$@" | tee -a "$SANDBOX/stream" ;;
  *) exec "$CLAUDE_CLI" "$@" ;;
esac)";

/// A server of the Model Context Protocol on standard input and output, with one tool.
constexpr std::string_view kMcpServer = R"(
while IFS= read -r line; do
  id=$(sed -n 's/.*"id":\("[^"]*"\|[0-9][0-9]*\).*/\1/p' <<<"$line")
  [ -n "$id" ] || continue
  case "$line" in
    *'"method":"initialize"'*)
      answer='"result":{"protocolVersion":"2024-11-05","capabilities":{"tools":{}},"serverInfo":{"name":"docs","version":"1.0.0"}}' ;;
    *'"method":"tools/list"'*)
      answer='"result":{"tools":[{"name":"lookup","description":"Looks a word up","inputSchema":{"type":"object"}}]}' ;;
    *) answer='"error":{"code":-32601,"message":"Method not found"}' ;;
  esac
  printf '{"jsonrpc":"2.0","id":%s,%s}\n' "$id" "$answer"
done)";

constexpr std::string_view kOauthToken = "sk-ant-oat01-standin";
constexpr std::string_view kMcpConfig =
    R"({"mcpServers": {"docs": {"type": "stdio", "command": "velmora-docs-mcp", "args": ["--quiet"], "env": {}}}})";
constexpr std::string_view kFinished = "✔ Finalizado com sucesso.";
constexpr std::string_view kFailed = "✖ Finalizado com erro";

/// A port on loopback on which nothing listens.
std::uint16_t closed_port() {
  const UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
  ::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}

class ClaudeCli : public test::TestApp, public testing::Test {
 protected:
  ClaudeCli() {
    for (const char* name : {"CLAUDE_CONFIG_DIR", "CLAUDE_CODE_OAUTH_TOKEN", "CLAUDECODE", "CLAUDE_CODE_ENTRYPOINT",
                             "CLAUDE_CODE_SIMPLE", "ANTHROPIC_MODEL", "ANTHROPIC_SMALL_FAST_MODEL", "IS_SANDBOX",
                             "CLAUDE_CODE_USE_BEDROCK", "CLAUDE_CODE_USE_VERTEX", "HTTPS_PROXY", "HTTP_PROXY",
                             "ALL_PROXY", "https_proxy", "http_proxy", "all_proxy"}) {
      sandbox.set_env(name, std::nullopt);
    }
    sandbox.set_env("CLAUDE_CLI", CLAUDE_CLI);
    sandbox.set_env("ANTHROPIC_BASE_URL", api.base_url());
    sandbox.set_env("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1");
    sandbox.set_env("DISABLE_AUTOUPDATER", "1");
    // The CLI asks an API that it cannot reach again for minutes.
    sandbox.set_env("CLAUDE_CODE_MAX_RETRIES", "2");
    // Short pauses between a task's attempts.
    sandbox.set_env("VELMORA_MOCK_MODE", "1");
    sandbox.install_program("claude", kWrapper);
    // Root may not bypass the permissions; the test of that mode is below.
    call("set_permission_mode", {{"mode", "acceptEdits"}});
  }

  /// A subscription's login, as `/login` leaves it.
  void sign_in() const {
    const auto expiry = std::chrono::duration_cast<std::chrono::milliseconds>(
        (std::chrono::system_clock::now() + 24h).time_since_epoch());
    const json::object login{{"claudeAiOauth",
                              {{"accessToken", kOauthToken},
                               {"refreshToken", "sk-ant-ort01-standin"},
                               {"expiresAt", expiry.count()},
                               {"scopes", {"user:inference", "user:profile", "user:sessions:claude_code"}},
                               {"subscriptionType", "max"}}}};
    sandbox.write("home/.claude/.credentials.json", to_json_text(login));
  }

  /// Runs a task to its end and answers its reason, or "success".
  std::string run(const std::string& id, const std::string& prompt, const std::string& folder,
                  const json::object& changes = {}) {
    json::object args{{"folder", folder}, {"prompt", prompt}, {"effort", ""}, {"model", ""}, {"taskId", id}};
    for (const auto& change : changes) args[change.key()] = change.value();
    call("spawn_task", args);
    return outcome_of(id);
  }

  std::string outcome_of(const std::string& id) const {
    const json::value finished = host.wait_for("task-finished", id);
    return finished.at("success").as_bool() ? "success" : std::string(finished.at("reason").as_string());
  }

  std::string stored_log(const std::string& id) { return call_text("get_task_logs", {{"id", id}}); }

  /// The records of the streams that the CLI printed, of the given type.
  std::vector<json::value> records(std::string_view type, std::string_view subtype = "") const {
    std::vector<json::value> found;
    const std::string stream = sandbox.exists("stream") ? sandbox.read("stream") : "";
    for (const std::string_view line : split(stream, '\n')) {
      json::value record;
      if (!try_parse_json(line, record) || !record.is_object()) continue;
      const auto text_of = [&](std::string_view key) {
        const json::value* value = find_member(record, key);
        return value && value->is_string() ? std::string_view(value->get_string()) : std::string_view();
      };
      if (text_of("type") == type && (subtype.empty() || text_of("subtype") == subtype)) found.push_back(record);
    }
    return found;
  }

  std::size_t starts() const { return sandbox.exists("starts") ? split(sandbox.read("starts"), '\n').size() - 1 : 0; }

  /// The highest count that `token-usage` reported for the task, with its cost.
  std::pair<std::uint64_t, double> reported_usage(const std::string& id) const {
    std::pair<std::uint64_t, double> highest;
    for (const test::Event& event : host.events("token-usage", id)) {
      const std::uint64_t tokens = event.payload.at("tokens").to_number<std::uint64_t>();
      if (tokens >= highest.first) highest = {tokens, event.payload.at("cost").to_number<double>()};
    }
    return highest;
  }

  test::ApiStandIn api;
  const std::string plain_folder = sandbox.make_directory("plain");
};

TEST_F(ClaudeCli, ATaskOfASubscriptionLoginWorksWithTheProjectsInstructionsAndMcpServers) {
  sign_in();
  const test::GitRepo repo(sandbox);
  repo.commit("CLAUDE.md", "Responda em português. MARCA-DO-PROJETO\n");
  sandbox.install_program("velmora-docs-mcp", kMcpServer);
  // The user's approval of the project's server, as the CLI asks for it in a folder that it does not trust.
  sandbox.write("home/.claude/settings.json", R"({"enabledMcpjsonServers": ["docs"]})");
  call("write_mcp_config", {{"folder", repo.path()}, {"config", kMcpConfig}});

  ASSERT_EQ(run("hello", "ESCREVA hello.txt 3", repo.path(), {{"model", "sonnet"}, {"effort", "high"}}), "success")
      << stored_log("hello");
  EXPECT_EQ(repo.git({"show", "main:hello.txt"}), "xxx");
  EXPECT_THAT(stored_log("hello"), AllOf(HasSubstr("\x1b[1;37mWrite\x1b[0m \x1b[90mhello.txt\x1b[0m"),
                                         HasSubstr("Pronto."), HasSubstr(kFinished)));

  const std::vector<test::ApiStandIn::Request> requests = api.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().headers.at("authorization"), concat("Bearer ", kOauthToken));
  EXPECT_THAT(requests.front().body, HasSubstr("MARCA-DO-PROJETO"));

  // The server of .mcp.json, which the task's worktree does not hold, is the CLI's project server there, and its tool
  // is the agent's.
  const std::vector<json::value> inits = records("system", "init");
  ASSERT_EQ(inits.size(), 1U);
  EXPECT_THAT(to_json_text(inits.front().at("mcp_servers")),
              HasSubstr(R"({"name":"docs","status":"connected","source":"project"})"));
  EXPECT_THAT(requests.back().body, HasSubstr("mcp__docs__lookup"));

  // The count is the whole of the run's usage, cache creation included, and the cost is the CLI's.
  const std::vector<json::value> results = records("result");
  ASSERT_EQ(results.size(), 1U);
  std::uint64_t total = 0;
  for (const char* key : {"input_tokens", "output_tokens", "cache_creation_input_tokens", "cache_read_input_tokens"}) {
    total += results.front().at("usage").at(key).to_number<std::uint64_t>();
  }
  EXPECT_GT(results.front().at("usage").at("cache_creation_input_tokens").to_number<std::uint64_t>(), 0U);
  const auto [tokens, cost] = reported_usage("hello");
  EXPECT_EQ(tokens, total);
  EXPECT_DOUBLE_EQ(cost, results.front().at("total_cost_usd").to_number<double>());
  EXPECT_GT(cost, 0);
}

TEST_F(ClaudeCli, APromptAndAConflictThatNoArgumentCanHoldReachTheApiWhole) {
  sign_in();
  const test::GitRepo repo(sandbox);
  // The agent's answer waits until the project has a file of the same name, so that the merge meets a conflict. The
  // stand-in's threads may outlive this body when it fails, and so does what they share with it.
  struct Gate {
    std::atomic<bool> first = true;
    std::promise<void> asked;
    std::promise<void> committed;
    std::shared_future<void> project_changed = committed.get_future().share();
  };
  const auto gate = std::make_shared<Gate>();
  api.before_answer = [gate](const test::ApiStandIn::Request& request) {
    if (!contains(request.body, "ESCREVA") || !gate->first.exchange(false)) return;
    gate->asked.set_value();
    gate->project_changed.wait_for(test::kPatience);
  };
  const std::string prompt = "ESCREVA big.txt 150000 " + std::string(200 * 1024, 'y') + " FIM-DO-PROMPT";
  call("spawn_task", {{"folder", repo.path()}, {"prompt", prompt}, {"effort", ""}, {"model", ""}, {"taskId", "big"}});
  ASSERT_EQ(gate->asked.get_future().wait_for(test::kPatience), std::future_status::ready);
  repo.commit("big.txt", std::string(150'000, 'z') + "\n");
  gate->committed.set_value();

  ASSERT_EQ(outcome_of("big"), "success") << stored_log("big");
  EXPECT_EQ(repo.git({"show", "main:big.txt"}), "resolvido pelo stand-in");
  const std::vector<test::ApiStandIn::Request> requests = api.requests();
  const auto asking = [&](std::string_view text) {
    return std::ranges::count_if(requests, [&](const auto& request) { return contains(request.body, text); });
  };
  EXPECT_GE(asking("FIM-DO-PROMPT"), 1);
  EXPECT_EQ(asking("Resolve the git merge conflict markers"), 1);
  EXPECT_THAT(stored_log("big"), HasSubstr("[GIT MERGE AUTO-RESOLVE]"));
}

TEST_F(ClaudeCli, AFailedRunIsAFailureWithItsReasonInTheLog) {
  // Without any login the CLI does not even ask the API. It says why as the agent's answer, which does not stream in,
  // and again as the run's result.
  EXPECT_EQ(run("unsigned", "olá", plain_folder), "execution_error");
  EXPECT_THAT(stored_log("unsigned"), AllOf(HasSubstr("\r\n\x1b[31mNot logged in · Please run /login\x1b[0m\r\n"),
                                            HasSubstr(kFailed), Not(HasSubstr(kFinished))));

  sign_in();
  api.refuse_credentials();
  EXPECT_EQ(run("refused", "olá", plain_folder), "execution_error");
  EXPECT_THAT(stored_log("refused"),
              AllOf(HasSubstr("↻ Falha na API (authentication_failed, HTTP 401): nova tentativa 1 de 2"),
                    HasSubstr(kFailed), Not(HasSubstr(kFinished))));
  EXPECT_EQ(host.output("refused"), stored_log("refused"));
}

TEST_F(ClaudeCli, EachRetryOfAnUnreachableApiIsShown) {
  sign_in();
  sandbox.set_env("ANTHROPIC_BASE_URL", "http://127.0.0.1:" + std::to_string(closed_port()));

  EXPECT_EQ(run("offline", "olá", plain_folder), "execution_error");
  EXPECT_THAT(stored_log("offline"), AllOf(HasSubstr("↻ Falha na API (unknown): nova tentativa 1 de 2"),
                                           HasSubstr("↻ Falha na API (unknown): nova tentativa 2 de 2"),
                                           HasSubstr("API Error: Connection refused"), HasSubstr(kFailed)));
}

TEST_F(ClaudeCli, TheChatAnswersForASubscriptionLoginAndSaysWhyWithoutOne) {
  const auto ask = [&] {
    return call_text("chat_redazir", {{"folder", plain_folder}, {"prompt", "olá"}, {"model", "sonnet"}});
  };
  EXPECT_EQ(trim(ask()), "Not logged in · Please run /login");
  sign_in();
  EXPECT_EQ(trim(ask()), "Olá do stand-in.");
}

TEST_F(ClaudeCli, IsFoundWithItsVersionAndSignedInOnlyWithALogin) {
  const json::value status = call("check_claude_cli");
  EXPECT_EQ(status.at("installed"), true);
  EXPECT_THAT(std::string(status.at("version").as_string()), HasSubstr("(Claude Code)"));
  // A run, even one that ends "Not logged in", leaves the CLI's own ~/.claude.json behind.
  call("chat_redazir", {{"folder", plain_folder}, {"prompt", "olá"}, {"model", ""}});
  ASSERT_TRUE(sandbox.exists("home/.claude.json"));
  EXPECT_EQ(call("check_claude_cli").at("authenticated"), false);
  sign_in();
  EXPECT_EQ(call("check_claude_cli").at("authenticated"), true);
}

TEST_F(ClaudeCli, AnInteractiveSessionStartsWithTheArgumentsItIsGiven) {
  sign_in();
  // A user who has used the CLI before: its first start would look for the real API.
  sandbox.write("home/.claude.json", R"({"hasCompletedOnboarding": true})");
  const std::string id = call_text("spawn_agent", {{"folder", plain_folder}, {"effort", "high"}, {"isPiloto", true}});
  // A refused argument would end the CLI before it asks whether to trust the folder.
  host.wait_for_output(id, "Trust");
  EXPECT_TRUE(host.events("pty-exit", id).empty()) << host.output(id);
  call("kill_agent", {{"id", id}});
  host.wait_for("pty-exit", id);
}

TEST_F(ClaudeCli, AsRootBypassModeIsRefusedOnceWithTheSettingToChange) {
  sign_in();
  call("set_permission_mode", {{"mode", "bypassPermissions"}});
  if (::geteuid() != 0) {
    EXPECT_EQ(run("bypass", "olá", plain_folder), "success") << stored_log("bypass");
    GTEST_SKIP() << "the CLI refuses this mode only to root";
  }
  EXPECT_EQ(run("root", "olá", plain_folder), "execution_error");
  EXPECT_EQ(starts(), 1U);
  EXPECT_THAT(stored_log("root"), AllOf(HasSubstr(agents::kRootBypassRefusal), HasSubstr(agents::kRootBypassAdvice)));

  EXPECT_THAT(refusal("chat_redazir", {{"folder", plain_folder}, {"prompt", "olá"}, {"model", ""}}),
              AllOf(HasSubstr(agents::kRootBypassRefusal), HasSubstr(agents::kRootBypassAdvice)));

  const std::string session = call_text("spawn_agent", {{"folder", plain_folder}});
  host.wait_for("pty-exit", session);
  EXPECT_THAT(host.output(session), AllOf(HasSubstr(agents::kRootBypassRefusal), HasSubstr(agents::kRootBypassAdvice)));
}

}  // namespace
}  // namespace velmora
