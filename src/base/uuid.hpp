#pragma once

#include <optional>
#include <string>

namespace velmora {

/// A random version-4 UUID, hyphenated and in lower case.
std::string new_uuid();

/// The id that the caller chose, untouched, or a new UUID when it is absent or blank.
std::string id_or_new_uuid(const std::optional<std::string>& id);

}  // namespace velmora
