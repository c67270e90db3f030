#include "tk/font_hold.h"

#include <atomic>

namespace tk {

FontHold::~FontHold() {
  if (!holder_.empty()) interp_.try_call({"destroy", holder_});
}

void FontHold::hold(const std::string& font_name) {
  if (held_.count(font_name) != 0) return;
  if (holder_.empty()) {
    static std::atomic<unsigned> next{0};
    std::string name = ".font_hold" + std::to_string(next++);
    // Never mapped: it only keeps references to the fonts of its items.
    interp_.call({"canvas", name, "-width", 0, "-height", 0, "-highlightthickness", 0});
    holder_ = std::move(name);
  }
  interp_.call({holder_, "create", "text", 0, 0, "-text", "", "-font", font_name});
  held_.insert(font_name);
}

}  // namespace tk
