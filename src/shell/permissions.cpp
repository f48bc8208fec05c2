/*
 * Both checks refuse by default: a component, operation or address that no entry covers is not
 * allowed.
 */
#include "shell/permissions.hpp"

#include <algorithm>

namespace velmora::shell {

bool Permissions::allows(const std::string& component, const std::string& operation) const {
  const auto allowed = operations.find(component);
  return allowed != operations.end() && allowed->second.contains(operation);
}

bool Permissions::allows_url(std::string_view url) const {
  // The match is case-sensitive: "mailto:" does not cover "MAILTO:".
  return std::any_of(url_prefixes.begin(), url_prefixes.end(),
                     [&](const std::string& prefix) { return url.starts_with(prefix); });
}

}  // namespace velmora::shell
