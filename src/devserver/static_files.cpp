/*
 * Turns a request target into a file path and a content type. The target is decoded first, then
 * resolved against the root, and only the canonical result is tested for lying within the root,
 * since resolving may lead outside it. Callers must keep that order and run the test themselves,
 * because resolving does not refuse such paths.
 */
#include "devserver/static_files.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"

namespace velmora::devserver {
namespace {

// Lower case only, as the decoded path is lowered before the comparison.
constexpr std::string_view kEncodedPathSyntax[] = {"%2e", "%2f", "%5c"};
constexpr const char* kBlockedPath = "/__blocked_double_encoding__";

constexpr std::pair<std::string_view, std::string_view> kMimeTypes[] = {
    {"js", "application/javascript; charset=utf-8"},
    {"mjs", "application/javascript; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"html", "text/html; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json; charset=utf-8"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"wasm", "application/wasm"},
    {"txt", "text/plain; charset=utf-8"},
};

/// The byte that two hexadecimal digits encode. Anything else after a "%" is dropped and leaves the "%" alone.
char decode_escape(std::string_view digits) {
  unsigned char byte = 0;
  // Parsing stops at the first character that is no hexadecimal digit: "4z" consumes one and "-1"
  // none, so both give "%".
  const char* parsed_to = std::from_chars(digits.data(), digits.data() + digits.size(), byte, 16).ptr;
  return parsed_to - digits.data() == 2 ? static_cast<char>(byte) : '%';
}

std::string percent_decode(std::string_view text) {
  std::string bytes;
  // An escape advances by three even when the text is cut short: "/a%4" yields "/a%" and the index
  // then passes the end, which stops the loop.
  for (std::size_t i = 0; i < text.size(); i += text[i] == '%' ? 3 : 1) {
    bytes += text[i] == '%' ? decode_escape(text.substr(i + 1, 2)) : text[i];
  }
  return bytes;
}

}  // namespace

std::string decode_request_path(std::string_view target) {
  // The query goes before decoding, so an encoded "?" (%3f) stays part of the path.
  const std::string path = to_valid_utf8(percent_decode(target.substr(0, target.find('?'))));
  return contains_any(to_ascii_lower(path), kEncodedPathSyntax) ? kBlockedPath : path;
}

std::optional<std::string> resolve_request_path(std::string_view path, const std::string& root) {
  // For a path of slashes alone the search finds nothing, and the minimum turns that into removing
  // the whole path, which then stands for "index.html".
  path.remove_prefix(std::min(path.find_first_not_of('/'), path.size()));
  std::string candidate = join_path(root, path.empty() ? "index.html" : path);
  if (is_directory(candidate)) candidate = join_path(candidate, "index.html");
  return unless_error([&] { return canonical_path(candidate); });
}

bool is_within_root(std::string_view path, const std::string& root) {
  return is_within_resolved_root(path, canonical_or_same(root));
}

bool is_within_resolved_root(std::string_view path, const std::string& current_root) {
  // This must come first: it ensures that the path is long enough for the substr() below.
  if (!is_within(path, current_root)) return false;
  // Only names below the root are examined, so a root that itself lies in a hidden folder still
  // works.
  return std::ranges::none_of(split(path.substr(current_root.size()), '/'),
                              [](std::string_view name) { return name.starts_with('.'); });
}

std::string_view mime_type_for_path(std::string_view path) {
  const std::string extension = to_ascii_lower(file_extension(path).value_or(""));
  for (const auto& [known, type] : kMimeTypes) {
    if (extension == known) return type;
  }
  return "application/octet-stream";
}

}  // namespace velmora::devserver
