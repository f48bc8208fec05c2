#pragma once

#include <boost/json/value.hpp>
#include <string>
#include <string_view>

namespace velmora::ipc {

/// What the back end needs of the window that hosts it. The shell implements it; tests record the calls. Every
/// operation may be called from any thread.
class Host {
 public:
  virtual ~Host() = default;

  /// Sends an event to the page's listeners, in the order of the calls. Never fails: an event that cannot be
  /// delivered is dropped. While the page is far behind, any thread but the UI thread waits here, so never emit
  /// under a lock that a synchronous command takes.
  virtual void emit(std::string_view event, const boost::json::value& payload) = 0;

  /// Sends an event whose payload is an `OutputChunk`: listeners see `{id, data}` with `data` as a Uint8Array.
  /// Kept apart from emit() so that terminal output never has to be spelled as a JSON array on its way.
  virtual void emit_output(std::string_view event, std::string_view id, std::string_view bytes) = 0;

  /// Opens an address with the desktop's handler. Throws Error when no handler can be started.
  virtual void open_url(const std::string& url) = 0;

  /// Removes what pages served on the loopback host left in the window: service workers, caches, storage, cookies.
  /// Previews of different projects take turns on the same ports, and one project's worker would otherwise serve, and
  /// read, the next one's pages. Returns when that is done, or at once on the UI thread.
  virtual void forget_preview_sites() {}
};

/// Event names hold only letters, digits and '-', '/', ':', '_'.
bool is_valid_event_name(std::string_view name);

}  // namespace velmora::ipc
