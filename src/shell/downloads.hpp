#pragma once

#include <webkit2/webkit2.h>

#include <boost/json/value.hpp>
#include <functional>
#include <string>
#include <string_view>

// Downloads of the web view: an export of the page, or a file that a preview offers. Each one asks the user where to
// save it, and the page hears how it ended.
namespace velmora::shell {

/// The event that tells the page how a download ended.
inline constexpr std::string_view kDownloadEvent = "download-finished";

struct DownloadOutcome {
  enum class Ending { saved, cancelled, failed };

  /// The file name that the page suggested, as the save dialog offered it.
  std::string name;
  Ending status = Ending::failed;
  /// Where the file was written; empty unless saved.
  std::string path;
  /// Why it failed; empty unless failed.
  std::string error;
};

/// {"name", "status": "saved" | "cancelled" | "failed", "path"?, "error"?}
boost::json::value to_payload(const DownloadOutcome& outcome);

/// The last component of a suggested name, so that the dialog offers a file in the folder it shows. A name that is
/// empty, "." or ".." becomes "download".
std::string file_name_to_offer(std::string_view suggested);

/// Where the save dialog starts: the user's download folder, else the home folder.
std::string download_folder();

/// Asks through the native save dialog, parented to `parent`, where each download of `view` goes, lets WebKit write
/// it there, and reports every outcome, on the UI thread.
void save_downloads(WebKitWebView* view, GtkWindow* parent, std::function<void(const DownloadOutcome&)> report);

}  // namespace velmora::shell
