// Keeps named Tk fonts realised. Tk frees a font with the last widget or canvas item that uses it,
// and realising it again costs a font-configuration search on X11: without a hold, every
// measurement with an otherwise unused font, and every repaint after the canvas was cleared, pays it.
#pragma once

#include <set>
#include <string>

#include "tk/interp.h"

namespace tk {

class FontHold {
 public:
  explicit FontHold(Interp& interp) : interp_(interp) {}
  FontHold(const FontHold&) = delete;
  FontHold& operator=(const FontHold&) = delete;
  ~FontHold();

  // Holds the named font until this object goes (or Tk's windows do).
  void hold(const std::string& font_name);

 private:
  Interp& interp_;
  std::string holder_;  // a hidden canvas whose items use the held fonts
  std::set<std::string> held_;
};

}  // namespace tk
