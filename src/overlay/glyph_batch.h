// The turned characters of a repaint, created grouped by font and angle. Tk keeps one turned
// instance of a font at a time and reopens it at every change of angle while it paints the items
// in stacking order, so characters at many exact angles cost a font open each; at a few shared
// angles, grouped, each is opened once per paint.
#pragma once

#include <string>
#include <vector>

#include "tk/interp.h"

namespace overlay {

// A character's turn is rounded to this step; its position stays exact.
inline constexpr double GLYPH_ANGLE_STEP = 10.0;
// The nearest multiple of the step, in (-180, 180].
double quantized_glyph_angle(double angle);

struct Glyph {
  double x = 0;
  double y = 0;
  std::string text;
  std::string fill;
  std::string font;
  double angle = 0;  // already quantised
};

class GlyphBatch {
 public:
  void add(Glyph glyph) { glyphs_.push_back(std::move(glyph)); }
  bool empty() const { return glyphs_.empty(); }
  size_t size() const { return glyphs_.size(); }
  // Creates every character on the canvas and empties the batch; the item ids in adding order.
  // A toolkit without turned canvas text gets the characters unturned.
  std::vector<long long> flush(tk::Interp& interp, const std::string& canvas);

 private:
  std::vector<Glyph> glyphs_;
};

}  // namespace overlay
