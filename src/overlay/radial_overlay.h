// The overlay menu: one object on the user-interface thread that owns the overlay's state, its
// canvas and the drawing. Members are defined across overlay_*.cpp by subsystem.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "config/value.h"
#include "overlay/geometry.h"
#include "overlay/glyph_batch.h"
#include "overlay/overlay_host.h"
#include "overlay/radial_picture.h"
#include "overlay/text_fit.h"
#include "platform/geometry.h"
#include "tk/fonts.h"
#include "tk/interp.h"
#include "triggers/key_matching.h"

namespace overlay {

// The overlay window's colour key: pixels painted in it show the desktop behind.
inline constexpr const char* TRANSPARENT = "#ff00ff";

// Milliseconds from the end of one cursor poll to the next while the overlay is open.
inline constexpr int OVERLAY_POLL_MS = 30;
// A timed pause of the input capture lasts the duration truncated to whole milliseconds, at
// least 250 ms.
int capture_resume_delay_ms(double duration_ms);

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

// A point and a rectangle (corners) of the overlay's canvas: screen pixels less the work
// area's left and top.
struct CanvasPoint {
  double x = 0;
  double y = 0;
};
struct CanvasRect {
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
  bool operator==(const CanvasRect&) const = default;
};

// What a repaint shows besides the pointer line: radial ("radial", active ring, centre mode
// "on"/"off", hover ring, hover segment, hover centre segment); square ("square", active layer,
// stage, selected cell, hovered cell, first row).
using VisualSignature =
    std::tuple<std::string, int, std::string, std::optional<int>, std::optional<int>, std::optional<int>>;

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
  GlyphBatch* batch = nullptr;  // collects the characters instead of drawing them at once
};

}  // namespace overlay

class RadialOverlay {
 public:
  // Reads the owner's configuration afresh at every operation.
  RadialOverlay(tk::Interp& interp, overlay::OverlayHost& owner);
  // Drawing only (tests, benchmark): config is read afresh at every repaint and query.
  RadialOverlay(tk::Interp& interp, const Json& config);
  RadialOverlay(const RadialOverlay&) = delete;
  RadialOverlay& operator=(const RadialOverlay&) = delete;

  // --- Owner and toolkit (user-interface thread) ---
  tk::Interp& interp;
  // The UI font family, chosen once; every overlay text uses it.
  std::string font_family;
  tk::FontCache fonts;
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

  // --- Window life cycle, capture, hover, activation, keys (UI) ---
  // The owner, not owned; none only for an overlay built to draw (tests, benchmark), which
  // runs no interaction.
  overlay::OverlayHost* const host;
  std::optional<std::string> win;         // Tk path of the overlay window; made once by create
  std::uint64_t previous_hwnd = 0;        // foreground window when show ran: the choice's target
  std::uint64_t previous_focus_hwnd = 0;  // that window's focused control, 0 when none
  std::optional<tk::Job> poll_job;
  std::optional<tk::Job> capture_resume_job;
  double hover_started = 0.0;                 // monotonic seconds: start of the current dwell
  std::optional<overlay::RingHit> hover_key;  // the segment the dwell runs on
  void create();
  // The fonts, widths and turned characters the configuration's picture needs, made in idle
  // time on the withdrawn window, so that the first open after start (or after a change of the
  // configuration) costs what a later one does. Only when the configuration differs from the
  // one last warmed.
  std::optional<tk::Job> warm_up_job;
  std::optional<tk::Job> release_heap_job;  // the heap's free pages given back after a warm-up
  static constexpr int kReleaseHeapAfterWarmUpMs = 1000;
  Json warmed_config;
  void schedule_warm_up(int delay_ms = 0);
  void cancel_warm_up();
  void warm_up();
  void show(std::optional<overlay::ScreenPoint> center_override = std::nullopt);
  void hide();
  void toggle();
  bool uses_right_hold_selection() const;
  // A pause gives the input back without closing; with a duration it ends by itself.
  void pause_input_capture(std::optional<double> duration_ms = std::nullopt);
  void resume_input_capture();
  void cancel_capture_resume();
  void focus_for_keys();
  // Radial hit tests of screen points; they read center, mouse, active_ring, centre mode, config.
  std::optional<overlay::RingHit> ring_segment_under_cursor(overlay::ScreenPoint point) const;
  overlay::RingSelection selection_at(overlay::ScreenPoint point) const;
  double center_radius() const;
  bool is_cursor_in_center() const;
  std::optional<int> center_segment_at(overlay::ScreenPoint point) const;
  // Cursor poll: hover state, repaint only when the signature changed, else the pointer line.
  void poll_cursor();
  overlay::VisualSignature visual_state_signature() const;
  void update_hover_selection();
  void update_pointer_line();
  // A choice's own point (where the user clicked, pressed a key or let go): the hover follows it,
  // and the picture when that changed what it shows.
  void follow_point(overlay::ScreenPoint point);
  void check_hover_auto_input();
  // Activation of ring items, the centre disc and mouse-button shortcuts.
  void insert_word_from(int ring_index, int segment_index, bool force_hide = false);
  void insert_current();
  void toggle_center_mode();
  void perform_center_selection(bool force_hide = false);
  void perform_center_segment(int segment_index, bool force_hide = false);
  void perform_center_action(bool force_hide = false);
  bool handle_mouse_trigger(std::string_view trigger);
  // Keys: the window road (Tk key events; answers "break") and the hook road.
  std::string on_key(const triggers::KeyEvent& event);
  // at: where the pointer was at the key, as the hook saw it.
  bool handle_global_key(int vk, int modifiers, int scan_code = 0, int flags = 0,
                         std::optional<overlay::ScreenPoint> at = std::nullopt);
  // The window's bindings, kept alive with the overlay.
  std::vector<tk::Command> window_commands;

  // --- Square and radial key maps, left selection, right hold, placement editor (UI) ---
  // Radial key map: the window road (Tk event, the rings, the normalised key) and the hook road.
  void handle_radial_key_event(const triggers::KeyEvent& event, const Json& rings, const std::string& key);
  bool handle_radial_global_key(int vk, int modifiers, int scan_code = 0, int flags = 0);
  // Square key map, both roads; a digit of either goes to square_select_number.
  void handle_square_key_event(const triggers::KeyEvent& event, const Json& layers, const std::string& key);
  void handle_square_global_key(int vk, int modifiers, int scan_code = 0, int flags = 0);
  void square_select_number(int number);
  // Square stages on the active layer and the panel's hit tests (screen points).
  void enter_square_items();
  void reset_square_to_ring_stage();
  std::optional<int> square_item_at(overlay::ScreenPoint point) const;
  std::optional<int> square_ring_at(overlay::ScreenPoint point) const;
  // Square navigation: moves without wrapping, pointing or locking a layer, performing.
  void square_move(int col_delta, int row_delta);
  void square_move_row(int row_delta);
  void square_move_ring(int delta);
  void switch_square_ring(int index, bool enter_items = true);
  void perform_square_selection(std::optional<int> index = std::nullopt, bool force_hide = false);
  // Left button: the window's handlers (also the placement editor's) and both roads' steps. A
  // press without a point is taken at the cursor.
  bool left_selection_pending = false;
  void on_left_press();
  void on_left_drag();
  void on_left_release();
  void begin_left_selection();
  void begin_square_left_selection(std::optional<overlay::ScreenPoint> at = std::nullopt);
  void begin_radial_left_selection(std::optional<overlay::ScreenPoint> at = std::nullopt);
  void finish_left_selection();
  void finish_square_left_selection();
  void finish_radial_left_selection();
  void perform_square_click();
  // The end of a right-button hold: chooses what lies under the release point (none: the cursor)
  // and closes.
  void finish_right_hold_selection(std::optional<overlay::ScreenPoint> at = std::nullopt);
  // Button states the mouse hook swallowed, at the point where the hook saw them (none: the
  // cursor); true when the name was handled.
  bool handle_locked_mouse_event(const std::string& event,
                                 std::optional<overlay::ScreenPoint> at = std::nullopt);
  bool handle_square_locked_mouse_event(const std::string& event, overlay::ScreenPoint at);
  bool handle_radial_locked_mouse_event(const std::string& event, overlay::ScreenPoint at);
  // Fixed-placement editor: the overlay as a still picture that the user drags.
  std::string placement_button_pending;  // "", "confirm" or "cancel"
  bool placement_drag_active = false;
  overlay::ScreenPoint placement_drag_start;
  overlay::ScreenPoint placement_center_start;
  std::optional<overlay::CanvasRect> placement_confirm_rect;
  std::optional<overlay::CanvasRect> placement_cancel_rect;
  void show_placement_editor(const std::string& presentation_mode);
  void close_placement_editor();
  void position_placement_pointer();
  void draw_placement_editor();
  void draw_placement_controls();
  static bool point_in_canvas_rect(overlay::CanvasPoint point,
                                   const std::optional<overlay::CanvasRect>& rect);
  void begin_placement_drag();
  void update_placement_drag();
  void finish_placement_drag();

  // --- Presentation queries ---
  bool is_square_mode() const;
  Json square_layers() const;
  int square_items_per_row() const;
  int square_row_count() const;
  void clamp_square_selection();
  bool is_square_ring_stage() const;

  // --- Drawing: full repaint and its parts ---
  void draw();
  // Puts the ring's labels into the batch; how many characters each label got.
  std::vector<size_t> draw_labels(double cx, double cy, double inner_r, double outer_r, const Json& items,
                                  int ring_index, const std::string& text_color,
                                  const std::string& dim_text_color, const std::string& hover_fill,
                                  overlay::GlyphBatch& batch);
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
  // The last radial picture; a change of hover alone recolours it in place (false: repaint).
  overlay::RadialPicture radial_picture;
  bool recolor_hover();
  // The pointer line's parts over segments it would not stand out from, after it moved.
  void update_pointer_contrast();
  // The outline of the hovered segment where its fill alone would not show it.
  void place_hover_mark();

  // --- Text on the canvas ---
  void draw_arc_text(const overlay::ArcLabel& label);
  void draw_text_at_angle(double x, double y, const std::string& text, const std::string& fill,
                          const std::string& font_name, double angle,
                          const std::optional<std::string>& target = {});
  // The Tk font name of the overlay family at a size and weight, made once and kept.
  const std::string& font(int size, bool bold);

 private:
  RadialOverlay(tk::Interp& interp, const Json* config, overlay::OverlayHost* owner);
  // The state an open starts from, around `at` on its monitor's work area.
  void reset_for_open(overlay::ScreenPoint at, bool square, int layer_count);
  const Json& config() const;
  const Json* drawing_config_ = nullptr;
};
