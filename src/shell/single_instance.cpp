/*
 * Lets a later start reach the running application over a Unix socket, where the connection itself
 * is the message. The running side listens from the GLib main loop and calls back once per
 * connection; the later start connects and learns from the result whether anyone listens. When
 * that fails, a dialog or standard error tells the user instead.
 */
#include "shell/single_instance.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <iostream>
#include <optional>

#include "base/error.hpp"

namespace velmora::shell {
namespace {

constexpr char kShowRequest = 's';

std::optional<sockaddr_un> address_of(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminator needs a byte too: where sun_path has 108 bytes, a path of 107 fits and one of
  // 108 is refused.
  if (path.empty() || path.size() >= sizeof(address.sun_path) || path.find('\0') != path.npos) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// Nonblocking, so that the accept loop ends when no connection is waiting instead of stalling the
// UI thread.
UniqueFd stream_socket() { return UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)); }

}  // namespace

LaterStarts::LaterStarts(const std::string& path, std::function<void()> on_later_start)
    : on_later_start_(std::move(on_later_start)) {
  const auto address = address_of(path);
  if (!address) return;
  UniqueFd listener = stream_socket();
  // The caller holds the data directory, so a socket left there belongs to a process that has ended.
  ::unlink(path.c_str());
  if (!listener || ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0 ||
      ::listen(listener.get(), 8) != 0) {
    return;
  }
  socket_ = std::move(listener);
  const auto on_ready = [](int fd, GIOCondition, gpointer self) {
    // A start only connects; whatever it sends, and whether it stays, makes no difference.
    for (int accepted; (accepted = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
      ::close(accepted);
      static_cast<LaterStarts*>(self)->on_later_start_();
    }
    // TRUE is a bool in C++; the explicit gboolean gives the lambda the return type that
    // g_unix_fd_add expects.
    return gboolean{G_SOURCE_CONTINUE};
  };
  source_ = g_unix_fd_add(socket_.get(), G_IO_IN, on_ready, this);
}

LaterStarts::~LaterStarts() {
  // The source goes before the members do, so the loop never polls a closed descriptor. The socket
  // file stays behind.
  if (source_ != 0) g_source_remove(source_);
}

bool forward_to_running_instance(const std::string& path) {
  const auto address = address_of(path);
  if (!address) return false;
  // Blocking, unlike the listener: when the listener's queue is full, connect waits for room
  // instead of failing.
  UniqueFd connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!connection || ::connect(connection.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
    return false;
  }
  // The connection is the request: the holder may already have answered it, and closed it, by now.
  ::send(connection.get(), &kShowRequest, 1, MSG_NOSIGNAL);
  return true;
}

void tell_why_not_started(const Identity& identity, const std::string& text, bool is_error) {
  if (is_error) std::cerr << text << '\n';
  g_set_prgname(identity.product_name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    if (!is_error) std::cerr << text << '\n';
    return;
  }
  // The "%s" keeps a percent sign in the text from being read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, is_error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO,
                                             GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), identity.product_name.c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace velmora::shell
