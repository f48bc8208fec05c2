/*
 * Takes file drags from other programs away from WebKit and turns each drop into a FileDrop with
 * local paths and a position. A drop takes two steps: "drag-drop" notes the position and asks for
 * the URI list, and "drag-data-received" parses the list and calls on_drop. A DropState owned by
 * the view links the two. The automation component feeds the same parser and a callback of the
 * same kind without any GTK drag.
 */
#include "shell/file_drop.hpp"

#include <memory>
#include <utility>

#include "shell/glib_support.hpp"
#include "shell/wire.hpp"

namespace velmora::shell {
namespace {

using StrvPtr = std::unique_ptr<char*, FreeWith<g_strfreev>>;

bool is_local_host(const char* host) {
  return host == nullptr || *host == '\0' || g_strcmp0(host, "localhost") == 0 ||
         g_strcmp0(host, g_get_host_name()) == 0;
}

GdkAtom uri_list_atom() { return gdk_atom_intern_static_string("text/uri-list"); }

/// A drag of files that started in another program: the only kind the shell takes from WebKit.
bool is_file_drag_from_outside(GdkDragContext* context) {
  // GTK knows the source widget only for drags that began in this process, so a non-null one means
  // a drag from inside.
  if (gtk_drag_get_source_widget(context) != nullptr) return false;
  for (GList* target = gdk_drag_context_list_targets(context); target != nullptr; target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list_atom()) return true;
  }
  return false;
}

// Fractions are cut off, so 10.6 gives 10; a missing key or a value that is no number gives 0.
int coordinate(const boost::json::value& args, std::string_view key) {
  const auto* object = args.if_object();
  const auto* value = object ? object->if_contains(key) : nullptr;
  return value && value->is_number() ? static_cast<int>(value->to_number<double>()) : 0;
}

/// What one view's drags are at. Lives as long as the view.
struct DropState {
  std::function<void(FileDrop)> on_drop;
  // The drag whose data this code has asked for, null when there is none. It is only compared,
  // never dereferenced.
  GdkDragContext* dropping = nullptr;
  int x = 0;
  int y = 0;
};

}  // namespace

std::vector<std::string> paths_of_uri_list(std::string_view uri_list) {
  // The view may lack a terminating zero, so it is copied into a string for the C call. GLib skips
  // the comment lines and ends the array with a null, which stops the loop.
  const StrvPtr uris(g_uri_list_extract_uris(std::string(uri_list).c_str()));
  std::vector<std::string> paths;
  for (char** uri = uris.get(); *uri != nullptr; ++uri) {
    char* host = nullptr;
    // Undoes the percent-encoding and answers null for anything but a valid file URI; such entries
    // are skipped without an error.
    const CharsPtr path(g_filename_from_uri(*uri, &host, nullptr));
    const CharsPtr owned_host(host);
    if (path && is_local_host(host) && g_utf8_validate(path.get(), -1, nullptr)) paths.emplace_back(path.get());
  }
  return paths;
}

boost::json::value drop_payload(const FileDrop& drop) {
  boost::json::array paths;
  for (const std::string& path : drop.paths) paths.emplace_back(path);
  return {{"type", "drop"}, {"paths", std::move(paths)}, {"position", {{"x", drop.x}, {"y", drop.y}}}};
}

void receive_file_drops(WebKitWebView* view, std::function<void(FileDrop)> on_drop) {
  // The view frees the state when it is finalized, and the handlers below keep a plain pointer to
  // it. Call this once for a view: setting the same key again would free the state that the
  // earlier handlers use.
  auto* state = new DropState{.on_drop = std::move(on_drop)};
  g_object_set_data_full(G_OBJECT(view), "velmora-file-drops", state,
                         [](gpointer data) { delete static_cast<DropState*>(data); });

  // Handlers connected here run before WebKit's own; answering TRUE, or stopping the emission, keeps them from it.
  connect_signal(view, "drag-motion", [](GtkWidget*, GdkDragContext* context, int, int, unsigned time) -> gboolean {
    if (!is_file_drag_from_outside(context)) return FALSE;
    // Tells the source that a copy would be accepted here; GTK leaves this to the handler that
    // answers TRUE.
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
  });
  connect_signal(view, "drag-leave", [](GtkWidget* widget, GdkDragContext* context, unsigned) {
    // This signal has no result to return, so stopping the emission is the way to keep it from
    // WebKit.
    if (is_file_drag_from_outside(context)) g_signal_stop_emission_by_name(widget, "drag-leave");
  });
  connect_signal(view, "drag-drop",
                 [state](GtkWidget* widget, GdkDragContext* context, int x, int y, unsigned time) -> gboolean {
                   if (!is_file_drag_from_outside(context)) return FALSE;
                   // GTK counts in logical pixels: at scale 2, a drop at 150, 20 is stored as 300,
                   // 40.
                   const int scale = gtk_widget_get_scale_factor(widget);
                   // Noted before the data is requested, so that the handler below recognises the
                   // drag when the data arrives.
                   state->dropping = context;
                   state->x = x * scale;
                   state->y = y * scale;
                   gtk_drag_get_data(widget, context, uri_list_atom(), time);
                   return TRUE;
                 });
  connect_signal(
      view, "drag-data-received",
      [state](GtkWidget* widget, GdkDragContext* context, int, int, GtkSelectionData* data, unsigned, unsigned time) {
        // Data that WebKit requested for its own drags passes through untouched.
        if (context != state->dropping) return;
        g_signal_stop_emission_by_name(widget, "drag-data-received");
        state->dropping = nullptr;
        const guchar* bytes = gtk_selection_data_get_data(data);
        const int length = gtk_selection_data_get_length(data);
        FileDrop drop{.x = state->x, .y = state->y};
        if (bytes != nullptr && length > 0) {
          drop.paths = paths_of_uri_list({reinterpret_cast<const char*>(bytes), std::size_t(length)});
        }
        // The drag is finished even when no local file was found, then as unsuccessful, so that
        // the source is not left waiting. FALSE says that the source must not delete its files.
        gtk_drag_finish(context, !drop.paths.empty(), FALSE, time);
        if (!drop.paths.empty()) state->on_drop(std::move(drop));
      });
}

// Positions are taken as given, with no scaling. The call is resolved even if the list names no
// local file and on_drop is not called.
Component automation_component(std::function<void(FileDrop)> on_drop) {
  const auto drop = [on_drop = std::move(on_drop)](const boost::json::value& args, const ipc::Resolver& resolve) {
    FileDrop dropped{.paths = paths_of_uri_list(wire::required_text(args, "uris")),
                     .x = coordinate(args, "x"),
                     .y = coordinate(args, "y")};
    if (!dropped.paths.empty()) on_drop(std::move(dropped));
    resolve(done());
  };
  return {.name = "automation", .operations = {{"drop", drop}}};
}

}  // namespace velmora::shell
