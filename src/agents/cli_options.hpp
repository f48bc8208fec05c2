#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/command.hpp"

/// What terminal sessions, tasks and the chat have in common when they start an agent CLI.
namespace velmora::agents {

/// Set to "1" for every `claude` run.
inline constexpr const char* kUnknownModelWindowVariable = "CLAUDE_CODE_DISABLE_UNKNOWN_MODEL_WINDOW_ENFORCEMENT";

/// Noise that `claude` prints for a model it does not know.
inline constexpr std::string_view kUnrecognizedModelMarker = "[claude-code:unrecognized_model]";

/// The line that `claude` begins its standard error with, and exits, when it is asked to skip permissions as root.
inline constexpr std::string_view kRootBypassRefusal =
    "--dangerously-skip-permissions cannot be used with root/sudo privileges";

/// Whether a line of the CLI's standard error is that refusal, which it colours when colours are asked for.
bool is_root_bypass_refusal(std::string_view line);

/// Tells the user which setting avoids that refusal.
inline constexpr std::string_view kRootBypassAdvice =
    "O claude CLI recusa o modo de permissão bypassPermissions quando o Velmora roda como root. Escolha outro modo em "
    "Configurações › Nível de Permissão & Autonomia dos Agentes (por exemplo AcceptEdits) ou rode o Velmora com um "
    "usuário comum.";

/// Keeps the letters, digits, "-", "." and "_" of a model or effort name.
std::string filter_option_text(std::string_view text);

/// The model to pass to `claude`: only one of its aliases or a full model name.
std::optional<std::string> filter_model_alias(std::string_view model);

/// A permission mode as `claude` spells it.
std::string cli_permission_mode(std::string_view mode);

/// The environment of an agent whose output ends up in a terminal pane: colours on, and a UTF-8 locale if there is
/// none.
void set_terminal_environment(rt::Command& command);

}  // namespace velmora::agents
