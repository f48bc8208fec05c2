#pragma once

#include <boost/asio/io_context.hpp>
#include <coroutine>

/// The Asio side of the runtime. Only this folder's sources include it: Asio's headers take seconds to compile.
namespace velmora::rt {

/// The context that the worker threads run. They start at its first use and last as long as the process.
boost::asio::io_context& workers();

void resume_on_worker(std::coroutine_handle<> coroutine);

}  // namespace velmora::rt
