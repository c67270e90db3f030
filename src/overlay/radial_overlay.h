// The overlay menu: one object on the user-interface thread that owns the overlay's state, its
// canvas and the drawing. Members are defined across overlay_*.cpp by subsystem.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "config/value.h"
#include "overlay/geometry.h"
#include "overlay/text_fit.h"
#include "platform/geometry.h"
#include "tk/font_hold.h"
#include "tk/fonts.h"
#include "tk/interp.h"

namespace overlay {

// The overlay window's colour key: pixels painted in it show the desktop behind.
inline constexpr const char* TRANSPARENT = "#ff00ff";

using platform::ScreenPoint;
using platform::ScreenRect;

// A tab or cell of the square panel as drawn, in canvas coordinates.
struct HitRect {
  int index = 0;
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
  bool operator==(const HitRect&) const = default;
};

// A rectangle written whole on the user-interface thread and read whole by the hook threads.
class PublishedRect {
 public:
  ScreenRect get() const {
    std::lock_guard lock(mutex_);
    return rect_;
  }
  void set(const ScreenRect& rect) {
    std::lock_guard lock(mutex_);
    rect_ = rect;
  }

 private:
  mutable std::mutex mutex_;
  ScreenRect rect_;
};

// One label written along an arc, character by character. canvas: none for the overlay's own.
struct ArcLabel {
  double cx = 0;
  double cy = 0;
  double radius = 0;
  double center_angle = 0;
  double span_angle = 0;
  std::string text;
  std::string fill;
  int base_size = 10;
  double max_height = 12;
  bool bold = false;
  std::optional<std::string> canvas;
};

}  // namespace overlay

class RadialOverlay {
 public:
  // config: the application's configuration document, read afresh at every repaint and query.
  RadialOverlay(tk::Interp& interp, const Json& config);
  RadialOverlay(const RadialOverlay&) = delete;
  RadialOverlay& operator=(const RadialOverlay&) = delete;

  // --- Owner and toolkit (user-interface thread) ---
  tk::Interp& interp;
  // The UI font family, chosen once; every overlay text uses it.
  std::string font_family;
  tk::FontCache fonts;
  tk::FontHold font_hold;  // after fonts: released before the names are deleted
  // The text-measuring seam of all fitting; tests replace it with fixed-width metrics.
  overlay::TextMetrics text_metrics;
  // Path of the canvas that fills the overlay window; none until the window is created.
  std::optional<std::string> canvas;

  // --- Written on the user-interface thread, read by the hook threads ---
  overlay::PublishedRect screen;  // work area the window covers, screen pixels
  std::atomic<bool> center_mode_active{false};
  std::atomic<bool> placement_editor_active{false};

  // --- Input capture the hook threads ask (flags written on the user-interface thread) ---
  std::atomic<bool> visible{false};
  std::atomic<bool> capture_paused{false};
  // Visible and not paused. Any thread; reads two flags only.
  bool is_input_capture_active() const;
  // The point (by default the cursor) lies in `screen`; any thread; ignores `visible`.
  bool contains_screen_point(std::optional<overlay::ScreenPoint> point = std::nullopt) const;

  // --- Radial state the drawing reads (user-interface thread) ---
  overlay::ScreenPoint center;  // launch point, screen pixels
  overlay::ScreenPoint mouse;   // cursor at the last poll, screen pixels
  int active_ring = 0;
  std::optional<int> hover_segment;
  std::optional<int> hover_ring;
  std::optional<int> hover_center_segment;
  // The only canvas item kept between repaints; the interaction moves it.
  std::optional<long long> pointer_line_id;

  // --- Square presentation state (user-interface thread) ---
  int square_selected_index = 0;
  std::optional<int> square_hover_index;
  int square_row_offset = 0;
  std::string square_stage = "ring";  // "ring" or "items"
  std::vector<overlay::HitRect> square_item_rects;
  std::vector<overlay::HitRect> square_ring_rects;
  std::string placement_presentation_mode = "radial";

  // --- Window life cycle, capture, hover, activation, keys, placement editor ---
  // (interaction members go here)

  // --- Presentation queries ---
  bool is_square_mode() const;
  Json square_layers() const;
  int square_items_per_row() const;
  int square_row_count() const;
  void clamp_square_selection();
  bool is_square_ring_stage() const;

  // --- Drawing: full repaint and its parts ---
  void draw();
  void draw_labels(double cx, double cy, double inner_r, double outer_r, const Json& items, int ring_index,
                   const std::string& text_color, const std::string& dim_text_color,
                   const std::string& hover_fill);
  void draw_dividers(double cx, double cy, double inner_r, double outer_r, int count,
                     const std::string& color);
  void draw_center_segments(double cx, double cy, double radius, const std::string& fill_color,
                            const std::string& hover_fill, const std::string& text_color,
                            const std::string& divider_color, double opacity);
  void draw_center_action_hint(double cx, double cy, double inner, const std::string& color);
  void draw_ring_names(double cx, double cy, double inner, double thickness, double gap, const Json& rings,
                       const std::string& color);
  void draw_status_pill(double x, double y, const std::string& text, const std::string& color);
  void draw_square();

  // --- Text on the canvas ---
  void draw_arc_text(const overlay::ArcLabel& label);
  void draw_text_at_angle(double x, double y, const std::string& text, const std::string& fill,
                          const std::string& font_name, double angle,
                          const std::optional<std::string>& target = {});
  // The Tk font name of the overlay family at a size and weight, made once and kept.
  const std::string& font(int size, bool bold);

 private:
  const Json& config() const { return config_; }
  const Json& config_;
};
