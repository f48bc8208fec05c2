#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::shell {

/// What the page may ask of the shell's own components. The application's commands are not subject to it.
struct Permissions {
  /// The allowed operations of each component.
  std::map<std::string, std::set<std::string>> operations;
  /// The opener takes only addresses that begin with one of these, such as "https://" or "mailto:".
  std::vector<std::string> url_prefixes;

  bool allows(const std::string& component, const std::string& operation) const;
  bool allows_url(std::string_view url) const;
};

}  // namespace velmora::shell
