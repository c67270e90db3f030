// Fixed-width metrics: every character is s pixels wide at size s and a line is 2 s high.
#pragma once

#include "config/text.h"
#include "overlay/text_fit.h"

namespace overlaytest {

inline overlay::TextMetrics fixed_metrics() {
  overlay::TextMetrics m;
  m.width = [](const overlay::OverlayFont& f, std::string_view t) {
    return f.size * static_cast<int>(text::length(t));
  };
  m.linespace = [](const overlay::OverlayFont& f) { return 2 * f.size; };
  return m;
}

}  // namespace overlaytest
