/*
 * Decides which user-supplied option text may reach the `claude` command line, recognises that
 * CLI's refusal to run as root, and prepares the environment for terminal output.
 */
#include "agents/cli_options.hpp"

#include "base/environment.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"

namespace velmora::agents {

bool is_root_bypass_refusal(std::string_view line) {
  // Colour sequences: the escape character, "[", parameters and a final letter.
  while (line.starts_with("\x1b[")) {
    // Starting at 2 skips the escape character and "[". In "\x1b[31m" the letter is at 4, so five
    // bytes go.
    const std::size_t end = line.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 2);
    // Without this exit an unfinished sequence would loop forever: npos + 1 wraps to 0 and nothing
    // would be removed.
    if (end == line.npos) return false;
    line.remove_prefix(end + 1);
  }
  return line.starts_with(kRootBypassRefusal);
}

std::string filter_option_text(std::string_view text) {
  std::string kept;
  for (std::size_t next = 0; next < text.size();) {
    const std::size_t start = next;
    // Moves `next` past the whole character, so an accented letter is kept with all its bytes.
    const char32_t c = next_character(text, next);
    if (is_alphanumeric(c) || c == '-' || c == '.' || c == '_') kept += text.substr(start, next - start);
  }
  return kept;
}

std::optional<std::string> filter_model_alias(std::string_view model) {
  constexpr std::string_view kAliases[] = {"opus", "sonnet", "haiku", "fable"};
  const std::string lower = to_lower(trim(model));
  // Only the comparison ignores case: " Opus " is answered as "Opus".
  if (!is_one_of(lower, kAliases) && !lower.starts_with("claude-")) return std::nullopt;
  return std::string(trim(model));
}

std::string cli_permission_mode(std::string_view mode) { return std::string(mode == "prompt" ? "manual" : mode); }

void set_terminal_environment(rt::Command& command) {
  command.set_env("TERM", "xterm-256color");
  command.set_env("COLORTERM", "truecolor");
  command.set_env("FORCE_COLOR", "3");
  command.set_env("CLICOLOR", "1");
  command.set_env("CLICOLOR_FORCE", "1");
  command.remove_env("npm_config_allow_scripts");
  if (!env_text("LANG")) command.set_env("LANG", "en_US.UTF-8");
}

}  // namespace velmora::agents
