/*
 * Decides whether the command line of an MCP server may be used and throws at the first fault. The
 * command is trimmed and split into program and arguments, the separately given arguments are
 * appended, and the joined line is then checked as one. Programs are recognised by their
 * lower-cased file name, so neither a directory nor capitals hide them.
 */
#include "workspace/mcp_servers.hpp"

#include "base/error.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "guards/shell_command.hpp"

namespace velmora::workspace {
namespace {

/// The first one found is the one reported, so "||" comes before "|".
constexpr std::string_view kMetacharacters[] = {";", "&&", "||", "|", "`", "$(", "${", ">", "<", "\n", "\r", {"\0", 1}};

// Compared with a lower-cased name, so entries must be lower case. The extension is not cut off,
// which is why "cmd" and "cmd.exe" are both listed.
constexpr std::string_view kShells[] = {"sh",  "bash", "dash", "tcsh",    "fish",    "pwsh",    "zsh",
                                        "ksh", "csh",  "cmd",  "cmd.exe", "wscript", "cscript", "powershell"};
constexpr std::string_view kPrivilegeTools[] = {"su", "sudo", "doas", "pkexec"};

constexpr std::string_view kInterpreters[] = {"deno", "bun", "ruby", "perl", "php", "lua"};
// Prefixes, so that versioned names such as "python3.12" count as well.
constexpr std::string_view kInterpreterPrefixes[] = {"python", "node"};

constexpr std::string_view kInlineCodeArguments[] = {
    "-e", "-c", "-p", "-r", "/c", "/k", "-ec", "eval", "--print", "-command", "-encodedcommand"};
constexpr std::string_view kInlineCodePrefixes[] = {"--eval", "--execute", "--command"};

bool is_interpreter(std::string_view executable) {
  return is_one_of(executable, kInterpreters) || starts_with_any(executable, kInterpreterPrefixes);
}

bool asks_for_inline_code(std::string_view argument) {
  const std::string lowered = to_lower(argument);
  const bool is_cluster = argument.starts_with('-') && !argument.starts_with("--");
  // The cluster test reads the argument in its own case: "-Ic" is caught by its "c" and "-uE" by
  // its "E", while "-Wd" passes. "--port" is no cluster, so its "p" does no harm.
  return is_one_of(lowered, kInlineCodeArguments) || starts_with_any(lowered, kInlineCodePrefixes) ||
         (is_cluster && argument.find_first_of("ceErp") != argument.npos);
}

class ServerCheck {
 public:
  explicit ServerCheck(std::string_view name) : name_(name) {}

  /// The `command` of an entry may carry arguments of its own.
  guards::CommandLine split_command(std::string_view command) const {
    if (command.empty()) refuse(": comando não pode ser vazio");
    // Done on the raw text before splitting, so a metacharacter inside quotes is refused too.
    refuse_metacharacters(command, "no comando");
    if (!contains(command, ' ')) return {.program = std::string(command)};
    try {
      return guards::validate_shell_command(command);
    } catch (const Error& error) {
      // `refuse` never returns, so no path leaves this function without a value.
      refuse(": ", error.text());
    }
  }

  void check(const guards::CommandLine& line) const {
    const std::string executable = to_lower(file_name(line.program).value_or(line.program));
    // The program is judged before its arguments: "bash" with "a;b" is reported as a shell.
    if (is_one_of(executable, kShells)) refuse(" utiliza interpretador de shell inseguro: '", line.program, "'");
    if (is_one_of(executable, kPrivilegeTools)) {
      refuse(": escalonamento de privilégios não permitido: '", line.program, "'");
    }
    for (const std::string& argument : line.args) {
      refuse_metacharacters(argument, concat("no argumento '", argument, "'"));
      if (is_interpreter(executable) && asks_for_inline_code(argument)) {
        refuse(": execução inline de código não permitida para '", executable, "' (argumento: '", argument, "')");
      }
    }
  }

 private:
  void refuse_metacharacters(std::string_view text, std::string_view where) const {
    for (const std::string_view pattern : kMetacharacters) {
      if (contains(text, pattern)) refuse(": metacaractere inseguro de shell '", pattern, "' ", where);
    }
  }

  template <class... Texts>
  [[noreturn]] void refuse(const Texts&... reason) const {
    throw Error(concat("Servidor MCP '", name_, "'", reason...));
  }

  // A view, so the caller's name must outlive this object.
  std::string_view name_;
};

}  // namespace

void validate_mcp_servers(std::string_view name, std::string_view command, const std::vector<std::string>& args) {
  const ServerCheck server(name);
  guards::CommandLine line = server.split_command(trim(command));
  // Joined before the check, so that a flag is tied to its interpreter whichever of the two
  // sources it came from.
  line.args.insert(line.args.end(), args.begin(), args.end());
  server.check(line);
}

}  // namespace velmora::workspace
