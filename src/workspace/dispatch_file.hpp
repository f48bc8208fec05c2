#pragma once

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "runtime/task.hpp"

namespace velmora::workspace {

/// Where the pilot agent leaves its requests for a squad, relative to the project folder.
inline constexpr const char* kDispatchFile = ".velmora/squad_dispatch.json";

/// A request is a few hundred bytes; anything much bigger is not the pilot's.
inline constexpr std::size_t kMaxDispatchBytes = 64 << 10;

struct DispatchFile {
  /// Absent when the file is bigger than kMaxDispatchBytes or is not UTF-8.
  std::optional<std::string> text;
  /// When the file last changed, in milliseconds since the epoch: its status change time, which no program can set,
  /// unlike the modification time that a checkout or an unpacked archive brings.
  std::int64_t changed_at = 0;
};
BOOST_DESCRIBE_STRUCT(DispatchFile, (), (text, changed_at))

/// The pilot's dispatch file of the project `folder`, reading no more than kMaxDispatchBytes; nothing when there is
/// none. What is not a regular file is refused, so that a pipe never holds the read up.
rt::Task<std::optional<DispatchFile>> read_dispatch_file(std::string folder);

}  // namespace velmora::workspace
