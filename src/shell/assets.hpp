#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::shell {

/// One file of the user interface, compiled into the executable.
struct Asset {
  /// Begins with "/".
  std::string_view path;
  std::string_view brotli_stream;
  std::size_t size = 0;
  /// For a script, its digest as a policy's source: 'sha256-...' with the quotes. Otherwise empty.
  std::string_view script_hash;
};

using AssetTable = std::span<const Asset>;

/// The content of the asset with exactly this path. Throws Error when its stream is damaged.
std::optional<std::string> read_asset(AssetTable assets, std::string_view path);

/// The MIME type, by the file's extension.
std::string_view mime_type_of(std::string_view path);

struct PolicyDirective {
  std::string name;
  std::string sources;
};

using SecurityPolicy = std::vector<PolicyDirective>;

/// The Content-Security-Policy header of a page: the policy with the hash of every script of `assets` in script-src.
std::string policy_header(const SecurityPolicy& policy, AssetTable assets);

}  // namespace velmora::shell
