#pragma once

#include <webkit2/webkit2.h>

#include <boost/json/value.hpp>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/component.hpp"

// Files dropped on the window from the desktop. A web page learns only the bare names of dropped files, so the shell
// takes such drops from WebKit and hands the page the files' full paths as the event "drag-drop".
namespace velmora::shell {

inline constexpr std::string_view kFileDropEvent = "drag-drop";

struct FileDrop {
  std::vector<std::string> paths;
  /// Where the files were let go, in the web view's physical pixels.
  int x = 0;
  int y = 0;
};

/// The local files named by a text/uri-list, in order. Comments, other schemes, files of other hosts and names that
/// are no UTF-8 (which the page could not hold) are left out.
std::vector<std::string> paths_of_uri_list(std::string_view uri_list);

/// {"type": "drop", "paths": [...], "position": {"x", "y"}}.
boost::json::value drop_payload(const FileDrop& drop);

/// Takes drags of files from other programs over `view`, and calls `on_drop` for each drop of at least one local file.
/// Drags inside the page, and drags of anything but files, are left to WebKit.
void receive_file_drops(WebKitWebView* view, std::function<void(FileDrop)> on_drop);

/// "automation": drop {uris, x, y}, for the tests only: a drop as if `uris` (a text/uri-list) had been let go at x, y.
Component automation_component(std::function<void(FileDrop)> on_drop);

}  // namespace velmora::shell
