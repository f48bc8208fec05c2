#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <utility>

#include "base/error.hpp"

// Ownership and closures for GLib's C interfaces.
namespace velmora::shell {

template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* owned) const {
    Free(owned);
  }
};

template <class T>
using ObjectPtr = std::unique_ptr<T, FreeWith<g_object_unref>>;
using BytesPtr = std::unique_ptr<GBytes, FreeWith<g_bytes_unref>>;
using CharsPtr = std::unique_ptr<char, FreeWith<g_free>>;
using VariantPtr = std::unique_ptr<GVariant, FreeWith<g_variant_unref>>;

/// Calls a function whose last parameter is a GError**, and throws Error when it reports one.
template <class Function, class... Arguments>
auto call_or_throw(Function function, Arguments... arguments) {
  GError* reported = nullptr;
  auto result = function(arguments..., &reported);
  if (const std::unique_ptr<GError, FreeWith<g_error_free>> error{reported}) throw Error(error->message);
  return result;
}

/// Bytes that take over a container's memory instead of copying it.
template <class Container>
BytesPtr bytes_owning(Container container) {
  auto* owned = new Container(std::move(container));
  return BytesPtr(g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<Container*>(data); }, owned));
}

namespace detail {

template <class Result, class... Parameters>
void connect(gpointer object, const char* signal, std::function<Result(Parameters...)> handler) {
  using Handler = decltype(handler);
  const auto call =
      +[](Parameters... arguments, gpointer data) { return (*static_cast<Handler*>(data))(arguments...); };
  const auto destroy = +[](gpointer data, GClosure*) { delete static_cast<Handler*>(data); };
  g_signal_connect_data(object, signal, G_CALLBACK(call), new Handler(std::move(handler)), destroy, G_CONNECT_DEFAULT);
}

}  // namespace detail

/// Connects a lambda for the object's lifetime. Its parameters must be the signal's, the emitting object first, and its
/// result the signal's C type (gboolean, not bool).
template <class Handler>
void connect_signal(gpointer object, const char* signal, Handler handler) {
  detail::connect(object, signal, std::function(std::move(handler)));
}

/// Runs `work` on the UI thread after at least `delay_ms`. May be called from any thread.
inline void post_to_ui_thread(std::function<void()> work, unsigned delay_ms = 0) {
  using Work = decltype(work);
  const auto run = [](gpointer data) {
    (*static_cast<Work*>(data))();
    return gboolean{G_SOURCE_REMOVE};
  };
  g_timeout_add_full(G_PRIORITY_DEFAULT, delay_ms, run, new Work(std::move(work)),
                     [](gpointer data) { delete static_cast<Work*>(data); });
}

}  // namespace velmora::shell
