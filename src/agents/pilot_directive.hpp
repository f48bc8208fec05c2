#pragma once

#include <string_view>

namespace velmora::agents {

/// The pilot's system prompt: it hands work to a squad through `.velmora/squad_dispatch.json` instead of doing it. The
/// squad names must be those of the user interface's built-in squads.
extern const std::string_view kPilotDirective;

}  // namespace velmora::agents
