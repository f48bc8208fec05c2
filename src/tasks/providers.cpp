#include "tasks/providers.hpp"

#include "agents/cli_options.hpp"
#include "agents/settings.hpp"
#include "base/environment.hpp"
#include "base/error.hpp"
#include "base/text.hpp"
#include "runtime/tool_environment.hpp"

namespace velmora::tasks {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kMockProviderPrefix = "mock:";
constexpr std::string_view kAllowedCustomPrograms[] = {"ollama", "llm", "mods"};

AgentCommand with_model(AgentCommand line, const std::string& model) {
  if (!model.empty() && model != "default") line.args.insert(line.args.end(), {"--model", model});
  return line;
}

class ClaudeRunner : public AgentRunner {
 public:
  explicit ClaudeRunner(std::string permission_mode) : permission_mode_(std::move(permission_mode)) {}

  std::string name() const override { return "claude"; }

  AgentCommand command(const std::string& prompt, const std::string& model, const std::string& effort) const override {
    auto [args, input] = rt::print_prompt("-p", prompt);
    AgentCommand line{"claude", std::move(args), std::move(input)};
    line.args.insert(line.args.end(), {"--output-format", "stream-json", "--include-partial-messages", "--verbose",
                                       "--permission-mode", agents::cli_permission_mode(permission_mode_)});
    if (!effort.empty()) line.args.insert(line.args.end(), {"--effort", effort});
    return with_model(std::move(line), agents::filter_model_alias(model).value_or(""));
  }

  /// Not the CLI's bare mode (`CLAUDE_CODE_SIMPLE`), which would ignore a subscription's login, the project's
  /// CLAUDE.md and its MCP servers.
  Environment env() const override { return {{agents::kUnknownModelWindowVariable, "1"}}; }

 private:
  std::string permission_mode_;
};

class AiderRunner : public AgentRunner {
 public:
  explicit AiderRunner(bool auto_confirm) : auto_confirm_(auto_confirm) {}

  std::string name() const override { return "aider"; }

  AgentCommand command(const std::string& prompt, const std::string& model, const std::string&) const override {
    AgentCommand line{"aider", {"--message", prompt}};
    if (auto_confirm_) line.args.emplace_back("--yes-always");
    line.args.emplace_back("--no-auto-commits");
    return with_model(std::move(line), model);
  }

 private:
  bool auto_confirm_;
};

class CustomRunner : public AgentRunner {
 public:
  explicit CustomRunner(std::string program) : program_(std::move(program)) {}

  std::string name() const override { return "custom"; }

  AgentCommand command(const std::string& prompt, const std::string& model, const std::string&) const override {
    return with_model({program_, {"-p", prompt}}, model);
  }

 private:
  std::string program_;
};

class MockRunner : public AgentRunner {
 public:
  explicit MockRunner(std::string_view program) : program_(program) {}

  std::string name() const override { return "mock"; }

  AgentCommand command(const std::string& prompt, const std::string&, const std::string&) const override {
    return {program_.empty() ? env_text("VELMORA_MOCK_RUNNER").value_or("true") : program_, {"-p", prompt}};
  }

 private:
  std::string program_;
};

}  // namespace

std::unique_ptr<AgentRunner> create_agent_runner(std::string_view provider) {
  const std::string mode = agents::current_permission_mode();
  const std::string text = to_lower(trim(provider));
  if (text == "aider") return std::make_unique<AiderRunner>(mode == "dontAsk" || mode == "bypassPermissions");
  if (text == "mock") return std::make_unique<MockRunner>("");
  if (text.starts_with(kMockProviderPrefix)) {
    return std::make_unique<MockRunner>(trim(text.substr(kMockProviderPrefix.size())));
  }
  if (text.starts_with(kCustomProviderPrefix)) {
    const auto program =
        unless_error([&] { return validate_custom_provider(text.substr(kCustomProviderPrefix.size())); });
    if (program) return std::make_unique<CustomRunner>(*program);
  }
  return std::make_unique<ClaudeRunner>(mode);
}

std::string validate_custom_provider(std::string_view text) {
  const std::string_view typed = trim(text);
  if (typed.empty()) throw Error("Comando de provider customizado não pode ser vazio");
  if (typed.find_first_of("/\\") != typed.npos) {
    throw Error("Acesso negado: caminhos com '/' ou '\\' não são permitidos em provider customizado");
  }
  if (typed.starts_with('-') || typed.find_first_of(" \t\n\r\0;&|`$"sv) != typed.npos) {
    throw Error("Acesso negado: flags de execução não são permitidas em provider customizado");
  }
  std::string program = to_lower(typed);
  if (is_one_of(program, kAllowedCustomPrograms)) return program;
  throw Error(concat("Provider customizado '", typed,
                     "' não permitido. Binários permitidos: ", join(kAllowedCustomPrograms, ", ")));
}

}  // namespace velmora::tasks
