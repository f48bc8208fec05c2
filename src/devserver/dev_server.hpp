#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/child.hpp"
#include "runtime/task.hpp"

/// The project's own development server, run through `npm run dev`.
namespace velmora::devserver {

/// Starts npm for a "vite" or "next" project, telling it to listen on 127.0.0.1 and the port. Throws Error.
std::shared_ptr<const rt::Child> launch_dev_server(const std::string& folder, std::string_view project_type,
                                                   std::uint16_t port);

/// Ends once the port accepts a connection. Throws Error when npm ends first, or takes too long and is killed for it.
rt::Task<> wait_until_listening(const rt::Child& npm, std::uint16_t port);

/// Owns npm for as long as it runs and reaps it afterwards, whether it was stopped or ended by itself.
rt::Task<> watch_dev_child(std::shared_ptr<const rt::Child> npm);

}  // namespace velmora::devserver
