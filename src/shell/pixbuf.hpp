#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "shell/glib_support.hpp"
#include "shell/image.hpp"

namespace velmora::shell {

/// A copy of the image in GTK's form.
inline ObjectPtr<GdkPixbuf> to_pixbuf(const Image& image) {
  const BytesPtr pixels = bytes_owning(image.rgba);
  return ObjectPtr<GdkPixbuf>(
      gdk_pixbuf_new_from_bytes(pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height, 4 * image.width));
}

}  // namespace velmora::shell
