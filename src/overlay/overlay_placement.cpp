// The fixed-placement editor: the overlay as a still picture around the point being placed,
// dragged with the left button, with drawn confirm and cancel buttons whose results go to the
// application's placement flow.
#include <algorithm>
#include <cmath>
#include <string>

#include "config/value.h"
#include "overlay/appearance.h"
#include "overlay/radial_overlay.h"
#include "platform/geometry.h"

namespace {

constexpr int kEdgeMargin = 40;
// With an area 1920 wide and 1040 high the middle is 960, so confirm spans 842 to 954 and cancel
// 966 to 1078, both from 978 down to 1016.
constexpr double kButtonWidth = 112;
constexpr double kButtonHeight = 38;
constexpr double kButtonHalfGap = 6;
constexpr double kBottomMargin = 24;

// The point kept kEdgeMargin inside every edge; in a too small area the lower bound wins.
overlay::ScreenPoint clamp_into(const overlay::ScreenRect& area, int x, int y) {
  // With left 0 and width 1920, x = 5 becomes 40 and x = 1900 becomes 1880. With width 60 the
  // inner min gives at most 20, and the outer max lifts it to 40.
  return {std::max(area.left + kEdgeMargin, std::min(x, area.left + area.width - kEdgeMargin)),
          std::max(area.top + kEdgeMargin, std::min(y, area.top + area.height - kEdgeMargin))};
}

// A form text read as a number and truncated; none for text that is no finite number.
std::optional<int> coordinate_from_text(const std::string& text) {
  std::optional<double> number = config::read_number_text(text);
  // The finite test has to precede the cast: a NaN passes through std::clamp unchanged, and
  // converting it to int is undefined.
  if (!number || !std::isfinite(*number)) return std::nullopt;
  // Far beyond any screen: the work area clamps it anyway, and it stays inside int.
  return static_cast<int>(std::trunc(std::clamp(*number, -1e9, 1e9)));
}

// Screen points count from the desktop's origin, canvas points from the work area's corner. On a
// monitor whose area starts at -1920, a screen x of -960 becomes 960.
overlay::CanvasPoint canvas_point(const overlay::ScreenRect& area, overlay::ScreenPoint point) {
  return {static_cast<double>(point.x - area.left), static_cast<double>(point.y - area.top)};
}

}  // namespace

void RadialOverlay::show_placement_editor(const std::string& presentation_mode) {
  const Json& rings = config::member(config(), "rings");
  // Leaves before anything is touched, so an overlay that is already open stays open when there
  // are no rings to show.
  if (!rings.is_array() || rings.empty()) return;
  if (visible) hide();
  create();
  placement_editor_active = true;
  placement_presentation_mode = presentation_mode == "square" ? "square" : "radial";

  const auto [x_text, y_text] = host->fixed_point_texts();
  std::optional<int> x = coordinate_from_text(x_text);
  std::optional<int> y = coordinate_from_text(y_text);
  // Both texts must read as numbers; if one fails, the cursor supplies both coordinates rather
  // than being mixed with the other text.
  const overlay::ScreenPoint requested = x && y ? overlay::ScreenPoint{*x, *y} : platform::get_cursor_pos();
  // The monitor is picked from the requested point first and the centre is then clamped into that
  // monitor's work area. The pointer placement and the drawing further down rely on `screen` and
  // `center` being set here.
  const overlay::ScreenRect area = platform::get_monitor_work_area(requested);
  screen.set(area);
  center = clamp_into(area, requested.x, requested.y);

  if (is_square_mode()) {
    const Json layers = square_layers();
    // The size is cast to int before the subtraction, so an empty list gives -1 and then 0 instead
    // of wrapping round. With three layers, a remembered index of 5 becomes 2 and -1 becomes 0.
    const int last = std::max(0, static_cast<int>(layers.is_array() ? layers.size() : 0) - 1);
    active_ring = std::min(std::max(host->selected_ring_index(), 0), last);
  } else {
    active_ring = 0;
  }
  // State from an earlier opening is cleared before position_placement_pointer runs: in radial
  // mode that call sets the hover again, and it reads center_mode_active while doing so.
  square_selected_index = 0;
  square_hover_index.reset();
  square_row_offset = 0;
  square_stage = "ring";
  hover_segment.reset();
  hover_ring.reset();
  hover_center_segment.reset();
  center_mode_active = false;
  placement_drag_active = false;
  placement_button_pending.clear();
  position_placement_pointer();

  // The plus sign stays in front of a negative offset: "+-1920" tells Tk 1920 pixels left of the
  // origin, while "-1920" would be measured from the right edge.
  const std::string geometry = std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
                               std::to_string(area.left) + "+" + std::to_string(area.top);
  // The geometry is set before the window is shown, so it appears in place. The forced focus takes
  // the keyboard even from another application, and the canvas then receives the keys.
  interp.call({"wm", "geometry", *win, geometry});
  interp.call({"wm", "deiconify", *win});
  interp.call({"raise", *win});
  interp.call({"focus", "-force", *win});
  interp.call({"focus", *canvas});
  draw_placement_editor();
}

void RadialOverlay::close_placement_editor() {
  placement_editor_active = false;
  placement_drag_active = false;
  placement_button_pending.clear();
  // With the rectangles gone, point_in_canvas_rect reports no hit until the controls are drawn
  // again. The window is withdrawn, not destroyed.
  placement_confirm_rect.reset();
  placement_cancel_rect.reset();
  if (win) interp.call({"wm", "withdraw", *win});
}

// The editor shows a made-up pointer, since the real one is busy dragging. In radial mode it lands
// on a segment so that the picture has a highlight: with the centre at y = 500, inner 60 and
// thickness 80, it stands at y = 400.
void RadialOverlay::position_placement_pointer() {
  if (is_square_mode()) {
    mouse = center;
    return;
  }
  const Json appearance = overlay::normalize_appearance(config::member(config(), "appearance"));
  const overlay::RingGeometry metrics = overlay::get_layout_metrics(appearance);
  // Straight above the centre, halfway across the innermost ring's band.
  mouse = {center.x, static_cast<int>(std::trunc(center.y - metrics.inner - metrics.thickness / 2))};
  update_hover_selection();
}

void RadialOverlay::draw_placement_editor() {
  if (!placement_editor_active) return;
  // The controls come second because Tk stacks later canvas items above earlier ones.
  draw();
  draw_placement_controls();
}

void RadialOverlay::draw_placement_controls() {
  if (!canvas) return;
  const overlay::ScreenRect area = screen.get();
  const double mid = area.width / 2.0;
  const double bottom = area.height - kBottomMargin;
  const double top = bottom - kButtonHeight;
  // These rectangles are kept as members because the press and the release test against them; what
  // is drawn and what can be clicked therefore share the same numbers.
  placement_confirm_rect =
      overlay::CanvasRect{mid - kButtonHalfGap - kButtonWidth, top, mid - kButtonHalfGap, bottom};
  placement_cancel_rect =
      overlay::CanvasRect{mid + kButtonHalfGap, top, mid + kButtonHalfGap + kButtonWidth, bottom};

  auto button = [this](const overlay::CanvasRect& r, const char* fill, const char* outline, const char* label,
                       const char* text_color, bool bold) {
    interp.call({*canvas, "create", "rectangle", r.x1, r.y1, r.x2, r.y2, "-fill", fill, "-outline", outline,
                 "-width", 1});
    interp.call({*canvas, "create", "text", (r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2, "-text", label, "-fill",
                 text_color, "-font", font(10, bold)});
  };
  button(*placement_confirm_rect, "#ffffff", "#ffffff", "确认位置", "#111111", true);
  button(*placement_cancel_rect, "#303136", "#777a82", "取消", "#f4f4f5", false);
}

// The borders count as inside, and a rectangle that has not been set contains no point.
bool RadialOverlay::point_in_canvas_rect(overlay::CanvasPoint point,
                                         const std::optional<overlay::CanvasRect>& rect) {
  return rect.has_value() && rect->x1 <= point.x && point.x <= rect->x2 && rect->y1 <= point.y &&
         point.y <= rect->y2;
}

void RadialOverlay::begin_placement_drag() {
  const overlay::ScreenPoint cursor = platform::get_cursor_pos();
  const overlay::CanvasPoint at = canvas_point(screen.get(), cursor);
  // The buttons are tested before a drag can start, so a press on one never moves the centre. It
  // only arms the button; the release decides.
  if (point_in_canvas_rect(at, placement_confirm_rect)) {
    placement_button_pending = "confirm";
    return;
  }
  if (point_in_canvas_rect(at, placement_cancel_rect)) {
    placement_button_pending = "cancel";
    return;
  }
  placement_button_pending.clear();
  placement_drag_active = true;
  // Both starting points are kept for the whole drag, since each update works from the total
  // distance moved.
  placement_drag_start = cursor;
  placement_center_start = center;
}

void RadialOverlay::update_placement_drag() {
  if (!placement_drag_active) return;
  const overlay::ScreenPoint cursor = platform::get_cursor_pos();
  // Measuring from the start keeps the clamp from building up an error. In an area from 0 to 1920,
  // a centre at 1800 dragged by 200 stops at 1880; when the cursor comes back to 50 from its
  // start, the centre is at 1850 again.
  center = clamp_into(screen.get(), placement_center_start.x + (cursor.x - placement_drag_start.x),
                      placement_center_start.y + (cursor.y - placement_drag_start.y));
  position_placement_pointer();
  draw_placement_editor();
}

void RadialOverlay::finish_placement_drag() {
  if (placement_drag_active) {
    // Takes in the last movement up to the release. It must run while placement_drag_active is
    // still set, because the update returns at once without it.
    update_placement_drag();
    placement_drag_active = false;
    return;
  }
  const overlay::CanvasPoint at = canvas_point(screen.get(), platform::get_cursor_pos());
  // The armed name is copied and cleared before the host is called, so no mark outlives this
  // release. A button fires only when press and release both fall on it; sliding off it before
  // letting go does nothing.
  const std::string armed = placement_button_pending;
  placement_button_pending.clear();
  if (armed == "confirm" && point_in_canvas_rect(at, placement_confirm_rect)) {
    host->confirm_fixed_placement(center);
  } else if (armed == "cancel" && point_in_canvas_rect(at, placement_cancel_rect)) {
    host->cancel_fixed_placement();
  }
}
