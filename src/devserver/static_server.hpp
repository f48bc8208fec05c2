#pragma once

#include <string>

#include "runtime/signal.hpp"
#include "runtime/task.hpp"
#include "runtime/tcp.hpp"

namespace velmora::devserver {

/// Serves the files below the canonical `root` over HTTP, one GET or HEAD per connection and always afresh from the
/// disk. `shutdown` frees the port; connections already accepted are finished by their own tasks.
rt::Task<> serve_static_accept_loop(rt::TcpListener listener, std::string root, rt::Signal shutdown);

}  // namespace velmora::devserver
