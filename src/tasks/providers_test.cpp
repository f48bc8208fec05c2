#include "tasks/providers.hpp"

#include <gtest/gtest.h>

#include "agents/settings.hpp"
#include "base/text.hpp"
#include "support/test_app.hpp"

namespace velmora::tasks {
namespace {

class Providers : public test::TestApp, public testing::Test {
 protected:
  static std::string command_of(std::string_view provider, const std::string& model, const std::string& effort) {
    const auto line = create_agent_runner(provider)->command("P", model, effort);
    return line.program + " " + join(line.args, " ");
  }

  std::string health_of(const char* provider) {
    return to_json_text(call("check_provider_health", {{"provider", provider}}));
  }
};

TEST_F(Providers, BuildTheirCommandLines) {
  const std::string claude = "claude -p P --output-format stream-json --include-partial-messages --verbose";
  const struct {
    const char *provider, *mode, *model, *effort;
    std::string command;
  } cases[] = {
      {"claude", "acceptEdits", " Opus ", "high", claude + " --permission-mode acceptEdits --effort high --model Opus"},
      {"", "prompt", "gpt-4", "", claude + " --permission-mode manual"},
      {"custom:bash", "dontAsk", "default", "", claude + " --permission-mode dontAsk"},
      {" Aider ", "bypassPermissions", "gpt-4", "high",
       "aider --message P --yes-always --no-auto-commits --model gpt-4"},
      {"AIDER", "dontAsk", "default", "", "aider --message P --yes-always --no-auto-commits"},
      {"aider", "acceptEdits", "", "", "aider --message P --no-auto-commits"},
      {"Custom: Ollama", "prompt", "gpt-4", "high", "ollama -p P --model gpt-4"},
      {"mock: /Tools/Fake", "prompt", "opus", "high", "/tools/fake -p P"},
      {"mock", "prompt", "", "", "true -p P"},
  };
  for (const auto& c : cases) {
    agents::apply_permission_mode(c.mode);
    EXPECT_EQ(command_of(c.provider, c.model, c.effort), c.command);
  }

  sandbox.set_env("VELMORA_MOCK_RUNNER", "/Some/Runner");
  EXPECT_EQ(command_of("mock", "", ""), "/Some/Runner -p P");
}

TEST_F(Providers, CustomOnesAreOnlyTheAllowedPrograms) {
  const std::string path = "Acesso negado: caminhos com '/' ou '\\' não são permitidos em provider customizado";
  const std::string flags = "Acesso negado: flags de execução não são permitidas em provider customizado";
  const std::pair<std::string, std::string> cases[] = {
      {" ", "Comando de provider customizado não pode ser vazio"},
      {"../bin/x -y", path},
      {"bin\\llm", path},
      {"ollama run", flags},
      {"-llm", flags},
      {"llm;id", flags},
      {std::string("llm\0", 4), flags},
      {" Bash ", "Provider customizado 'Bash' não permitido. Binários permitidos: ollama, llm, mods"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(refusal("check_provider_health", {{"provider", " CUSTOM:" + text}}), expected);
  }
}

TEST_F(Providers, HealthIsWhetherTheVersionProbeSucceeds) {
  sandbox.install_program("aider", R"([ "$*" = --version ] && echo "  aider 0.9 ")");
  sandbox.install_program("mods", "echo broken; exit 1");

  EXPECT_EQ(health_of("aider"), R"({"provider":"aider","installed":true,"version":"aider 0.9","executable":"aider"})");
  EXPECT_EQ(health_of("custom:mods"), R"({"provider":"custom","installed":false,"version":null,"executable":"mods"})");
  EXPECT_EQ(health_of("mock:/none"), R"({"provider":"mock","installed":false,"version":null,"executable":"/none"})");
}

TEST_F(Providers, ClaudeIsFoundInTheHomeFolderAndAnyCredentialCounts) {
  const auto status = [&] { return call("check_claude_cli"); };
  const auto signed_in = [&] { return status().at("authenticated").as_bool(); };
  sandbox.set_env("PATH", sandbox.make_directory("empty"));
  sandbox.set_env("CLAUDE_CONFIG_DIR", std::nullopt);
  sandbox.set_env("CLAUDE_CODE_OAUTH_TOKEN", std::nullopt);
  sandbox.install_program("claude", "exit 1");
  EXPECT_EQ(to_json_text(status()), R"({"installed":false,"version":null,"path":null,"authenticated":false})");

  // Only the first line is the version, however much the program prints.
  sandbox.install_program(
      "claude", "echo ' 2.1.0 (Claude Code)'; i=0; while [ $i -lt 20000 ]; do echo 'more text'; i=$((i+1)); done");
  EXPECT_EQ(status().at("version"), "2.1.0 (Claude Code)");
  sandbox.install_program("claude", "echo 2.1.0");
  sandbox.set_env("ANTHROPIC_AUTH_TOKEN", "");
  EXPECT_EQ(to_json_text(status()), R"({"installed":true,"version":"2.1.0","path":"claude","authenticated":true})");
  sandbox.set_env("ANTHROPIC_AUTH_TOKEN", std::nullopt);
  sandbox.set_env("CLAUDE_CODE_OAUTH_TOKEN", "token");
  EXPECT_TRUE(signed_in());
  sandbox.set_env("CLAUDE_CODE_OAUTH_TOKEN", std::nullopt);

  // The CLI writes this file on every run, also on one that ends "Not logged in".
  sandbox.write("home/.claude.json", "{}");
  EXPECT_FALSE(signed_in());
  sandbox.write("home/.claude/.credentials.json", "{}");
  EXPECT_TRUE(signed_in());
  sandbox.set_env("CLAUDE_CONFIG_DIR", sandbox.make_directory("config"));
  EXPECT_FALSE(signed_in());
  sandbox.write("config/.credentials.json", "{}");
  EXPECT_TRUE(signed_in());
}

}  // namespace
}  // namespace velmora::tasks
