#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace velmora::shell {

struct Image {
  int width = 0;
  int height = 0;
  /// Four bytes a pixel, row after row.
  std::vector<std::uint8_t> rgba;
};

/// Throws Error when the bytes are no picture.
Image decode_png(std::string_view bytes);

}  // namespace velmora::shell
