// Labels written along an arc, one turned canvas text item per character, upright in both halves.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "config/text.h"
#include "overlay/glyph_batch.h"
#include "overlay/radial_overlay.h"

namespace {

// Places a label's characters along an arc and creates a canvas text item for each. draw_arc_text
// fits the text, measures each character, and walks from one end of the centred label to the
// other, turning distance along the arc into a position and a rotation. Each character then goes
// into the label's batch, if it has one, or straight to draw_text_at_angle. Batched characters
// appear only when flush is called. Both routes fall back to unturned text when Tk rejects the
// call. Multiplying by kDegrees turns radians into degrees, dividing does the reverse.
constexpr double kDegrees = 180.0 / std::numbers::pi;

}  // namespace

namespace overlay {

// Rounds to the nearest multiple of the step, then maps into the range above -180 up to and
// including 180: a rounded 270 becomes -90, and -180 becomes 180. After fmod the value lies
// strictly within one turn, so a single correction is enough.
double quantized_glyph_angle(double angle) {
  double q = std::round(angle / GLYPH_ANGLE_STEP) * GLYPH_ANGLE_STEP;
  q = std::fmod(q, 360.0);
  if (q <= -180.0) q += 360.0;
  if (q > 180.0) q -= 360.0;
  return q == 0.0 ? 0.0 : q;  // no negative zero in the item's options
}

// Creates the items sorted by font, then angle, but returns their ids in the order the characters
// were added, so a caller can match them to its labels.
std::vector<long long> GlyphBatch::flush(tk::Interp& interp, const std::string& canvas) {
  std::vector<size_t> order(glyphs_.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
    const Glyph& ga = glyphs_[a];
    const Glyph& gb = glyphs_[b];
    return ga.font != gb.font ? ga.font < gb.font : ga.angle < gb.angle;
  });
  std::vector<long long> ids(glyphs_.size(), 0);
  bool turned = true;
  for (size_t index : order) {
    const Glyph& g = glyphs_[index];
    if (turned) {
      try {
        ids[index] = interp
                         .call({canvas, "create", "text", g.x, g.y, "-text", g.text, "-fill", g.fill, "-font",
                                g.font, "-angle", g.angle})
                         .to_int();
        continue;
      } catch (const tk::TclError&) {
        // The character that failed falls through to the unturned call below, and the remaining
        // ones skip the attempt.
        turned = false;
      }
    }
    ids[index] =
        interp.call({canvas, "create", "text", g.x, g.y, "-text", g.text, "-fill", g.fill, "-font", g.font})
            .to_int();
  }
  glyphs_.clear();
  return ids;
}

}  // namespace overlay

void RadialOverlay::draw_arc_text(const overlay::ArcLabel& label) {
  const std::string text = text::trim(label.text);
  const std::optional<std::string> target = label.canvas ? label.canvas : canvas;
  if (!target || text.empty()) return;
  const overlay::ArcFit fit = overlay::fit_arc_text(text_metrics, text, label.radius, label.span_angle,
                                                    label.base_size, label.max_height, label.bold);
  if (fit.text.empty()) return;

  std::vector<std::string> chars;
  std::vector<double> widths;
  for (char32_t cp : text::to_u32(fit.text)) {
    std::string one;
    text::append_utf8(one, cp);
    // Counts a character measured as zero wide as one pixel, so the cursor still advances.
    widths.push_back(std::max(1, text_metrics.width(fit.font, one)));
    chars.push_back(std::move(one));
  }
  // There is one gap fewer than characters. The max keeps the unsigned subtraction from wrapping
  // when there are none.
  double total_width = fit.spacing * static_cast<double>(std::max<size_t>(1, chars.size()) - 1);
  for (double w : widths) total_width += w;

  // fmod keeps the sign, so -90 stays negative until a turn is added and it becomes 270. Exactly
  // 90 and 270 count as the upper half.
  double normalized = std::fmod(label.center_angle, 360.0);
  if (normalized < 0) normalized += 360.0;
  // Below the horizontal the characters run anticlockwise so that the label still reads upright.
  const bool bottom_half = 90 < normalized && normalized < 270;
  const double direction = bottom_half ? -1.0 : 1.0;
  const std::string& font_name = font(fit.font.size, fit.font.bold);
  // The overlay keeps a font per angle (its open must be fast); the preview, redrawn seldom and
  // drawn at other sizes, shares the turned instance and stays small.
  const bool own_angles = !label.canvas;
  auto font_at = [&](double angle) -> const std::string& {
    return own_angles ? fonts.turned(font_name, angle) : font_name;
  };

  // Centres the label on its angle: four characters 10 wide with spacing 2 total 46, so the cursor
  // starts at -23 and the first character's middle lies at -18.
  double cursor = -total_width / 2;
  for (size_t i = 0; i < chars.size(); ++i) {
    const double w = widths[i];
    const double offset = cursor + w / 2;
    // Arc length over radius is an angle in radians: offset 50 at radius 100 is 0.5, about 28.6
    // degrees. A radius below 1 divides as 1, which avoids division by zero.
    const double theta = label.center_angle + direction * (offset / std::max(label.radius, 1.0)) * kDegrees;
    const double rad = theta / kDegrees;
    // Angles start straight up and grow clockwise, as canvas y grows downwards: 0 lies above the
    // centre, 90 to its right.
    const double x = label.cx + std::sin(rad) * label.radius;
    const double y = label.cy - std::cos(rad) * label.radius;
    // The reading direction is the arc's tangent, reversed in the lower half: at 180 degrees it is
    // (1, 0) instead of (-1, 0), so the character stands upright.
    const double vx = bottom_half ? -std::cos(rad) : std::cos(rad);
    const double vy = bottom_half ? -std::sin(rad) : std::sin(rad);
    // Negated because atan2 measures clockwise with y pointing down, while Tk's -angle turns
    // anticlockwise.
    const double rotation = overlay::quantized_glyph_angle(-(std::atan2(vy, vx) * kDegrees));
    if (label.batch != nullptr) {
      // No canvas is passed on here; the one given to flush receives the character.
      label.batch->add({x, y, chars[i], label.fill, font_at(rotation), rotation});
    } else {
      draw_text_at_angle(x, y, chars[i], label.fill, font_at(rotation), rotation, target);
    }
    cursor += w + fit.spacing;
  }
}

void RadialOverlay::draw_text_at_angle(double x, double y, const std::string& text, const std::string& fill,
                                       const std::string& font_name, double angle,
                                       const std::optional<std::string>& target) {
  const std::optional<std::string>& on = target ? target : canvas;
  if (!on) return;
  // Nothing is remembered between calls, so the turned form is tried each time. An error from the
  // unturned call reaches the caller.
  try {
    interp.call(
        {*on, "create", "text", x, y, "-text", text, "-fill", fill, "-font", font_name, "-angle", angle});
  } catch (const tk::TclError&) {
    // A toolkit without rotated canvas text: the same character, unturned.
    interp.call({*on, "create", "text", x, y, "-text", text, "-fill", fill, "-font", font_name});
  }
}
