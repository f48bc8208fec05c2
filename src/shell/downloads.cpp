/*
 * Follows each download of one web view from its start to its end: the user picks the destination,
 * WebKit writes the file, and the outcome goes to the report callback. save_downloads passes the
 * view's downloads to follow, whose signal handlers share one Transfer. The outcome starts as
 * saved, "failed" may change it, and "finished" reports it. The JSON form for the page is made
 * separately by to_payload.
 */
#include "shell/downloads.hpp"

#include <memory>
#include <utility>

#include "shell/dialogs.hpp"
#include "shell/glib_support.hpp"

namespace velmora::shell {
namespace {

constexpr const char* kSaveTitle = "Salvar arquivo";

const char* status_text(DownloadOutcome::Ending status) {
  switch (status) {
    case DownloadOutcome::Ending::saved:
      return "saved";
    case DownloadOutcome::Ending::cancelled:
      return "cancelled";
    case DownloadOutcome::Ending::failed:
      break;
  }
  return "failed";
}

/// One download from its start to its end. WebKit emits "finished" last, after "failed" when it failed.
struct Transfer {
  /// Saved unless WebKit reports a failure.
  DownloadOutcome outcome{.status = DownloadOutcome::Ending::saved};
  // Set before the download is cancelled, because the "failed" handler reads it to tell a refusal
  // from a real error.
  bool refused_by_user = false;
};

void follow(WebKitDownload* download, GtkWindow* parent, const std::function<void(const DownloadOutcome&)>& report) {
  auto transfer = std::make_shared<Transfer>();

  // Answered later: WebKit holds the transfer until a destination is set or the download is cancelled.
  connect_signal(download, "decide-destination",
                 [parent, transfer](WebKitDownload* asking, const char* suggested) -> gboolean {
                   transfer->outcome.name = file_name_to_offer(suggested ? suggested : "");
                   // The save dialog is answered after this handler has returned, so the download
                   // needs a reference of its own until then; both answers lead to the unref at
                   // the end.
                   g_object_ref(asking);
                   ask_where_to_save(parent, kSaveTitle, download_folder() + "/" + transfer->outcome.name,
                                     [asking, transfer](const std::optional<std::string>& path) {
                                       if (path) {
                                         // The dialog has already asked before replacing a file.
                                         webkit_download_set_allow_overwrite(asking, TRUE);
                                         webkit_download_set_destination(asking, path->c_str());
                                         transfer->outcome.path = *path;
                                       } else {
                                         transfer->refused_by_user = true;
                                         webkit_download_cancel(asking);
                                       }
                                       g_object_unref(asking);
                                     });
                   return TRUE;
                 });
  connect_signal(download, "failed", [transfer](WebKitDownload*, GError* error) {
    const bool cancelled = transfer->refused_by_user ||
                           g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
    transfer->outcome.status = cancelled ? DownloadOutcome::Ending::cancelled : DownloadOutcome::Ending::failed;
    transfer->outcome.error = cancelled ? "" : error->message;
    // The path was noted when the destination was chosen, before anything was written, so it must
    // go when the transfer fails.
    transfer->outcome.path.clear();
  });
  connect_signal(download, "finished", [transfer, report](WebKitDownload*) { report(transfer->outcome); });
}

}  // namespace

boost::json::value to_payload(const DownloadOutcome& outcome) {
  boost::json::object payload{{"name", outcome.name}, {"status", status_text(outcome.status)}};
  // A key that does not apply is left out rather than sent empty.
  if (outcome.status == DownloadOutcome::Ending::saved) payload["path"] = outcome.path;
  if (outcome.status == DownloadOutcome::Ending::failed) payload["error"] = outcome.error;
  return payload;
}

std::string file_name_to_offer(std::string_view suggested) {
  // For "a/b.json" the slash is at 1 and the name starts at 2, giving "b.json". "pasta/" leaves
  // nothing after its slash and so becomes "download".
  const std::size_t slash = suggested.find_last_of('/');
  std::string name(slash == std::string_view::npos ? suggested : suggested.substr(slash + 1));
  return name.empty() || name == "." || name == ".." ? "download" : name;
}

std::string download_folder() {
  // GLib answers null when no such folder is configured, and a configured one may no longer exist,
  // hence both tests.
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (downloads && g_file_test(downloads, G_FILE_TEST_IS_DIR)) return downloads;
  return g_get_home_dir();
}

void save_downloads(WebKitWebView* view, GtkWindow* parent, std::function<void(const DownloadOutcome&)> report) {
  // The signal belongs to the web context, which several views can share, so downloads of another
  // view or of none are passed over. Call this once for a view: a second call would report each
  // download twice.
  connect_signal(webkit_web_view_get_context(view), "download-started",
                 [view, parent, report = std::move(report)](WebKitWebContext*, WebKitDownload* download) {
                   if (webkit_download_get_web_view(download) == view) follow(download, parent, report);
                 });
}

}  // namespace velmora::shell
