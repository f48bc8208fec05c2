#pragma once

#include <boost/describe/class.hpp>
#include <optional>
#include <string>

#include "runtime/task.hpp"

/// Whether an agent CLI is there to be used.
namespace velmora::tasks {

struct ProviderHealth {
  std::string provider;
  bool installed = false;
  std::optional<std::string> version;
  std::string executable;
};
BOOST_DESCRIBE_STRUCT(ProviderHealth, (), (provider, installed, version, executable))

struct ClaudeCliStatus {
  bool installed = false;
  std::optional<std::string> version;
  /// The name under which the program was found, not a resolved path.
  std::optional<std::string> path;
  bool authenticated = false;
};
BOOST_DESCRIBE_STRUCT(ClaudeCliStatus, (), (installed, version, path, authenticated))

/// Throws Error only for a refused custom provider; a program that does not run is just not installed.
rt::Task<ProviderHealth> check_provider_health(std::string provider);

rt::Task<ClaudeCliStatus> check_claude_cli();

}  // namespace velmora::tasks
