// The size the settings preview is drawn for: the canvas's own, never below what the picture
// needs; a smaller canvas shows the picture cut at its edges.
#pragma once

#include <algorithm>

namespace settings {

// The ring panel 260 px across between its 22 px margins; below the square grid's three rows
// (which end 268 px down) the caption and the key hint.
inline constexpr double PREVIEW_LEAST_WIDTH = 304;
inline constexpr double PREVIEW_LEAST_HEIGHT = 400;

struct PreviewSize {
  double width = 0;
  double height = 0;
};

inline PreviewSize preview_drawing_size(long long width, long long height) {
  return {std::max(static_cast<double>(width), PREVIEW_LEAST_WIDTH),
          std::max(static_cast<double>(height), PREVIEW_LEAST_HEIGHT)};
}

}  // namespace settings
