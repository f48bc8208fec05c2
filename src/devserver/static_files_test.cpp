/*
 * Checks decoding and content types with plain strings, so no file has to exist.
 */
#include "devserver/static_files.hpp"

#include <gtest/gtest.h>

namespace velmora::devserver {
namespace {

using Cases = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// "/%2541" becomes "/%41" and stops there, as a second pass would make it "/A". "/%252e" leaves
// "%2e" and is blocked, and so is "/%zz2e", whose dropped "zz" brings "%" and "2e" together. A "+"
// stays a plus.
TEST(StaticFiles, TargetsAreDecodedOnce) {
  constexpr std::string_view kBlocked = "/__blocked_double_encoding__";
  for (const auto& [target, path] : Cases{
           {"/a%20b+c?d=%252e?", "/a b+c"},
           {"/a%2Fb%2e%3f", "/a/b.?"},
           {"/%C3%a9%ff", "/é\uFFFD"},
           {"/a%zzb%4zc%-1d", "/a%b%c%d"},
           {"/a%4", "/a%"},
           {"/a%", "/a%"},
           {"/%2541", "/%41"},
           {"/%252e", kBlocked},
           {"/a%252Fb", kBlocked},
           {"/a%255c", kBlocked},
           {"/%zz2e", kBlocked},
       }) {
    EXPECT_EQ(decode_request_path(target), path) << target;
  }
}

// Only the last name counts, so "/a.js/LICENSE" has no extension, nor has "/.html", where the dot
// begins the name. "/a.js.map" ends in "map", which the table lacks, and gets the fallback type.
TEST(StaticFiles, TheLastExtensionGivesTheContentType) {
  for (const auto& [path, type] : Cases{
           {"/a.min.js", "application/javascript; charset=utf-8"},
           {"/a.mjs", "application/javascript; charset=utf-8"},
           {"/a.htm", "text/html; charset=utf-8"},
           {"/a.css", "text/css; charset=utf-8"},
           {"/a.json", "application/json; charset=utf-8"},
           {"/a.svg", "image/svg+xml"},
           {"/a.PNG", "image/png"},
           {"/a.jpg", "image/jpeg"},
           {"/a.woff2", "font/woff2"},
           {"/a.wasm", "application/wasm"},
           {"/a.js.map", "application/octet-stream"},
           {"/a.js/LICENSE", "application/octet-stream"},
           {"/.html", "application/octet-stream"},
       }) {
    EXPECT_EQ(mime_type_for_path(path), type) << path;
  }
}

}  // namespace
}  // namespace velmora::devserver
