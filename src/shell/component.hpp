#pragma once

#include <boost/json/value.hpp>
#include <functional>
#include <map>
#include <string>

#include "ipc/invoke.hpp"

namespace velmora::shell {

/// Runs on the UI thread. It either answers through `resolve`, now or later, or throws Error.
using Operation = std::function<void(const boost::json::value& args, const ipc::Resolver& resolve)>;

/// A part of the shell that the page calls directly, as far as the Permissions allow.
struct Component {
  std::string name;
  std::map<std::string, Operation> operations;
};

/// The answer of an operation that has no result.
inline ipc::Answer done() { return {.ok = true, .text = "null"}; }

}  // namespace velmora::shell
