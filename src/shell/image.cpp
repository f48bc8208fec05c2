/*
 * Decodes picture bytes held in memory into plain RGBA pixels by way of GdkPixbuf.
 */
#include "shell/image.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "shell/glib_support.hpp"

namespace velmora::shell {

Image decode_png(std::string_view bytes) {
  // The stream borrows the bytes without copying, which suffices because decoding ends before this
  // function returns.
  const ObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_data(bytes.data(), bytes.size(), nullptr));
  const ObjectPtr<GdkPixbuf> decoded(call_or_throw(gdk_pixbuf_new_from_stream, stream.get(), nullptr));
  // With four bytes a pixel, rows have no padding.
  const ObjectPtr<GdkPixbuf> rgba(gdk_pixbuf_add_alpha(decoded.get(), FALSE, 0, 0, 0));
  const std::uint8_t* pixels = gdk_pixbuf_read_pixels(rgba.get());
  // The pixels are copied, since the pixbuf is freed on return; a picture of 2 by 3 gives 24
  // bytes.
  return {.width = gdk_pixbuf_get_width(rgba.get()),
          .height = gdk_pixbuf_get_height(rgba.get()),
          .rgba = {pixels, pixels + gdk_pixbuf_get_byte_length(rgba.get())}};
}

}  // namespace velmora::shell
