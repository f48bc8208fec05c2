/*
 * Checks event names byte by byte against fixed ASCII ranges, whatever the locale; an empty name
 * and `a.b` fail.
 */
#include "ipc/host.hpp"

#include <algorithm>

namespace velmora::ipc {

bool is_valid_event_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
           c == ':' || c == '_';
  });
}

}  // namespace velmora::ipc
