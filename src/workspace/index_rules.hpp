#pragma once

#include <string_view>

/// What the full-text index leaves out, judged by name alone and regardless of ASCII case.
namespace velmora::workspace {

/// Hidden folders, dependencies and build output.
bool is_ignored_index_dir(std::string_view name);

/// Hidden, generated and binary files, and anything that looks like a secret: indexed text ends up in agents' prompts.
bool is_ignored_index_file(std::string_view name);

}  // namespace velmora::workspace
