#pragma once

#include <string>
#include <string_view>

namespace velmora::guards {

/// Refuses, naming the folder as the user gave it, a resolved path that is not an existing folder: a command that works
/// on a project must neither create one nor answer success for one that is not there.
void require_existing_folder(const std::string& resolved, std::string_view given);

}  // namespace velmora::guards
