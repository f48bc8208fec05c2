#include "workspace/mcp_config.hpp"

#include <map>

#include "base/environment.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/json.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "guards/path_guard.hpp"
#include "runtime/spawn.hpp"
#include "workspace/mcp_servers.hpp"

namespace velmora::workspace {
namespace {

/// The project's scope of the agent CLI, as `claude mcp add -s project` writes it.
constexpr std::string_view kFileName = ".mcp.json";
/// Where the servers were kept before, which the CLI never reads for a project: they are offered from there until a
/// save writes them to the file above.
constexpr std::string_view kEarlierFileName = ".claude.json";
constexpr std::string_view kInvalidFolders[] = {"", ".", "/", "\\"};

/// The servers' entries often hold tokens.
constexpr mode_t kNewFileMode = 0600;

/// How the refusals name the two kinds of access.
constexpr std::string_view kReading = "leitura";
constexpr std::string_view kWriting = "gravação";

bool is_home_directory(const std::string& folder) {
  const auto variable = home_directory();
  if (!variable) return false;
  const std::string home = guards::expand_tilde(*variable);
  return path_components(folder) == path_components(home) ||
         unless_error([&] { return canonical_path(folder) == canonical_path(home); }).value_or(false);
}

void check_folder(std::string_view folder, std::string_view access) {
  if (is_one_of(trim(folder), kInvalidFolders)) throw Error("Acesso negado: pasta do workspace inválida");
  if (is_home_directory(guards::expand_tilde(folder))) {
    throw Error(concat("Acesso negado: ", access, " de ", kFileName,
                       " diretamente no diretório HOME do usuário não é permitida"));
  }
}

/// The path guard refuses every file named like the earlier one, so it is asked about the folder.
std::string config_path(std::string_view folder, std::string_view name = kFileName) {
  return join_path(guards::validate_path(folder), name);
}

/// A cloned project can bring a link to one of the user's secrets under the file's name. A link is therefore followed
/// only to what could have been read directly: another project's configuration, or a file that the path guard allows.
std::string readable_config_path(std::string_view folder, std::string_view name) {
  std::string path = config_path(folder, name);
  if (!is_symbolic_link(path)) return path;
  const std::string target = canonical_path(path);
  if (file_name(target) != name) return guards::validate_path(target);
  const std::string other_folder = *parent_path(target);
  check_folder(other_folder, kReading);
  guards::validate_path(other_folder);
  return target;
}

json::value parse_config(std::string_view config) {
  try {
    return parse_json(config);
  } catch (const Error& error) {
    throw Error("Configuração MCP inválida (JSON malformado): " + error.text());
  }
}

/// Null when the value is no object or lacks the key.
const json::value& member(const json::value& value, std::string_view key) {
  static const json::value kNull;
  const json::value* found = find_member(value, key);
  return found != nullptr ? *found : kNull;
}

void check_server(std::string_view name, const json::value& entry) {
  std::vector<std::string> args;
  if (const json::array* elements = member(entry, "args").if_array()) {
    for (const json::value& element : *elements) {
      if (element.is_string()) args.emplace_back(element.get_string());
    }
  }
  const json::string* command = member(entry, "command").if_string();
  validate_mcp_servers(name, command != nullptr ? std::string_view(*command) : "", args);
}

void check_servers(const json::value& config) {
  const json::object* servers = member(config, "mcpServers").if_object();
  if (servers == nullptr) return;
  std::map<std::string_view, const json::value*> by_name;
  for (const auto& server : *servers) by_name[server.key()] = &server.value();
  for (const auto& [name, entry] : by_name) check_server(name, *entry);
}

/// The text of the earlier file, when it is all that the project has and it names servers.
std::optional<std::string> earlier_config(std::string_view folder) {
  if (path_exists(config_path(folder)) || is_symbolic_link(config_path(folder))) return std::nullopt;
  const std::string path = config_path(folder, kEarlierFileName);
  if (!path_exists(path)) return std::nullopt;
  std::string text = read_text_file(readable_config_path(folder, kEarlierFileName));
  json::value config;
  const json::object* servers = try_parse_json(text, config) ? member(config, "mcpServers").if_object() : nullptr;
  if (servers == nullptr || servers->empty()) return std::nullopt;
  return text;
}

}  // namespace

rt::Task<std::string> read_mcp_config(std::string folder) {
  co_return co_await rt::run_blocking([&] {
    check_folder(folder, kReading);
    if (auto earlier = earlier_config(folder)) return std::move(*earlier);
    return read_text_file(readable_config_path(folder, kFileName));
  });
}

rt::Task<> write_mcp_config(std::string folder, std::string config) {
  co_await rt::run_blocking([&] {
    check_folder(folder, kWriting);
    check_servers(parse_config(config));
    replace_file(config_path(folder), config, kNewFileMode);
  });
}

}  // namespace velmora::workspace
