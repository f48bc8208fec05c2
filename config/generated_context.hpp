#pragma once

#include "shell/context.hpp"

namespace velmora::config {

/// The application's compiled-in configuration with its embedded assets. Nothing of it is read from disk.
shell::Context build_generated_context();

}  // namespace velmora::config
