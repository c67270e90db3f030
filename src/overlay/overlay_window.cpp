// The overlay window's life cycle: built once, opened over the work area of the launch point's
// monitor, closed by withdrawing it.
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string>

#include "overlay/draw_support.h"
#include "overlay/radial_overlay.h"
#include "platform/focus.h"
#include "platform/geometry.h"
#include "platform/winapi.h"
#include "triggers/tk_key_event.h"

using overlay::draw_support::list_of;

namespace {

constexpr const char* kWindowPath = ".radial_overlay";

// Tk geometry text: a monitor left of or above the primary one gives "+-1920".
std::string geometry_text(const overlay::ScreenRect& area) {
  return std::to_string(area.width) + "x" + std::to_string(area.height) + "+" + std::to_string(area.left) +
         "+" + std::to_string(area.top);
}

// The window identifier Tk reports ("0x1a00007"), 0 when it does not read.
std::uint64_t window_handle(tk::Interp& interp, const std::string& path) {
  const std::string id = interp.call({"winfo", "id", path}).str();
  char* end = nullptr;
  const unsigned long long value = std::strtoull(id.c_str(), &end, 0);
  return end != nullptr && *end == '\0' ? value : 0;
}

}  // namespace

void RadialOverlay::create() {
  if (win) return;
  const std::string path = kWindowPath;
  interp.call({"toplevel", path, "-background", overlay::TRANSPARENT});
  win = path;
  interp.call({"wm", "withdraw", path});
  interp.call({"wm", "overrideredirect", path, 1});
  interp.call({"wm", "attributes", path, "-topmost", 1});
  // X11 has no colour key: the window then keeps its magenta background.
  interp.try_call({"wm", "attributes", path, "-transparentcolor", overlay::TRANSPARENT});

  const std::string c = path + ".canvas";
  interp.call({"canvas", c, "-background", overlay::TRANSPARENT, "-highlightthickness", 0, "-borderwidth", 0,
               "-cursor", "crosshair"});
  interp.call({"pack", c, "-fill", "both", "-expand", 1});
  canvas = c;

  const std::string windowing = interp.call({"tk", "windowingsystem"}).str();
  tk::Command key = interp.create_command(tk::CommandFn([this, windowing](const tk::Args& args) {
    return tk::Obj(on_key(triggers::key_event_from_tk(args, windowing)));
  }));
  auto plain = [this](void (RadialOverlay::*handler)()) {
    return interp.create_command([this, handler](const tk::Args&) { (this->*handler)(); });
  };
  tk::Command press = plain(&RadialOverlay::on_left_press);
  tk::Command drag = plain(&RadialOverlay::on_left_drag);
  tk::Command release = plain(&RadialOverlay::on_left_release);

  const std::string key_script =
      "if {[" + tk::Interp::bind_script(key, {"%K", "%A", "%s", "%k"}) + "] eq {break}} break";
  interp.call({"bind", path, "<Escape>", key_script});
  interp.call({"bind", path, "<ButtonPress-1>", tk::Interp::bind_script(press, {})});
  interp.call({"bind", path, "<B1-Motion>", tk::Interp::bind_script(drag, {})});
  interp.call({"bind", path, "<ButtonRelease-1>", tk::Interp::bind_script(release, {})});
  interp.call({"bind", path, "<KeyPress>", key_script});
  interp.call({"bind", c, "<KeyPress>", key_script});
  // Key releases run no other binding.
  interp.call({"bind", path, "<KeyRelease>", "break"});
  interp.call({"bind", c, "<KeyRelease>", "break"});
  for (tk::Command* command : {&key, &press, &drag, &release}) window_commands.push_back(std::move(*command));
}

void RadialOverlay::reset_for_open(overlay::ScreenPoint at, bool square, int layer_count) {
  center = at;
  mouse = platform::get_cursor_pos();
  screen.set(platform::get_monitor_work_area(center));
  const int selected = host != nullptr ? host->selected_ring_index() : 0;
  active_ring = square ? std::min(layer_count - 1, std::max(selected, 0)) : 0;
  hover_segment.reset();
  hover_ring.reset();
  hover_center_segment.reset();
  center_mode_active = false;
  hover_started = 0.0;
  hover_key.reset();
  left_selection_pending = false;
  square_selected_index = 0;
  square_hover_index.reset();
  square_row_offset = 0;
  square_stage = "ring";
  square_item_rects.clear();
  square_ring_rects.clear();
}

void RadialOverlay::schedule_warm_up(int delay_ms) {
  if (warm_up_job && warm_up_job->pending()) return;
  // After the delay, once the toolkit has nothing else to do: the windows first.
  warm_up_job = interp.after(delay_ms, [this] { warm_up_job = interp.after_idle([this] { warm_up(); }); });
}

void RadialOverlay::cancel_warm_up() {
  if (warm_up_job) warm_up_job->cancel();
  warm_up_job.reset();
  if (release_heap_job) release_heap_job->cancel();
  release_heap_job.reset();
}

void RadialOverlay::warm_up() {
  const Json* rings = list_of(config(), "rings");
  if (visible || placement_editor_active || rings == nullptr || rings->empty() || config() == warmed_config)
    return;
  create();
  const bool square = is_square_mode();
  reset_for_open(platform::get_cursor_pos(), square,
                 static_cast<int>(square ? square_layers().size() : rings->size()));
  // Tk paints only a mapped canvas, and the turned characters cost most at their first paint:
  // mapped far off every screen, drawn and painted as an open does it, withdrawn again. The
  // picture stays on the canvas, as after a close, so its fonts stay realised.
  const overlay::ScreenRect area = screen.get();
  interp.call({"wm", "geometry", *win, geometry_text({-32000, -32000, area.width, area.height})});
  interp.call({"wm", "deiconify", *win});
  for (int step = 0; step < 200 && !visible && interp.call({"winfo", "ismapped", *canvas}).to_int() == 0;
       ++step) {
    if (!interp.do_window_event()) interp.update_idletasks();
  }
  if (visible) return;  // an open came meanwhile: it drew for itself
  draw();
  interp.update_idletasks();
  if (visible) return;
  interp.call({"wm", "withdraw", *win});
  warmed_config = config();
  // The pictures are built and the program goes idle: fonts realised and dropped on the way
  // (measuring, the preview's turns, the status line's first reports) leave free heap that would
  // otherwise stay resident. Once those reports are in.
  release_heap_job = interp.after(kReleaseHeapAfterWarmUpMs, [this] {
    release_heap_job = interp.after_idle([] { win::release_free_heap(); });
  });
}

void RadialOverlay::show(std::optional<overlay::ScreenPoint> center_override) {
  const Json* rings = list_of(config(), "rings");
  if (rings == nullptr || rings->empty()) {
    host->set_status("至少需要一个环");
    return;
  }
  // The placement editor owns the window until it is confirmed or cancelled.
  if (placement_editor_active) return;
  const bool square = is_square_mode();
  const int layer_count = static_cast<int>(square ? square_layers().size() : rings->size());
  // A failure on the way leaves no capture behind a window that is not there.
  struct HideUnlessShown {
    RadialOverlay& overlay;
    int exceptions = std::uncaught_exceptions();
    ~HideUnlessShown() {
      if (std::uncaught_exceptions() == exceptions) return;
      try {
        overlay.hide();
      } catch (...) {
      }
    }
  } hide_unless_shown{*this};

  create();
  if (!visible) {
    // Open already, the foreground is the overlay itself: the target stays the earlier one.
    previous_hwnd = platform::get_foreground_window();
    previous_focus_hwnd = platform::get_focus_window_for(previous_hwnd);
  }
  reset_for_open(host->launch_center(center_override), square, layer_count);
  interp.call({"wm", "geometry", *win, geometry_text(screen.get())});

  cancel_capture_resume();
  capture_paused = false;
  interp.try_call({"wm", "attributes", *win, "-topmost", 1});
  pointer_line_id.reset();
  update_hover_selection();
  visible = true;

  // The native window exists only once Tk has done its idle work.
  interp.update_idletasks();
  platform::clear_no_activate_style(window_handle(interp, *win));
  // Drawn before mapping: the window's first exposure paints the finished picture, once.
  draw();
  interp.call({"wm", "deiconify", *win});
  interp.call({"raise", *win});
  interp.call({"focus", "-force", *win});
  interp.call({"focus", *canvas});
  // One poll chain, also when an open overlay is shown again.
  if (poll_job) poll_job->cancel();
  poll_job.reset();
  poll_cursor();
}

void RadialOverlay::hide() {
  if (placement_editor_active) {
    // Every way out of the placement editor ends as its cancel does: the owner restores the mode
    // and the point and arms the trigger again.
    if (host != nullptr) {
      host->cancel_fixed_placement();
    } else {
      close_placement_editor();
    }
    return;
  }
  if (poll_job) poll_job->cancel();
  poll_job.reset();
  cancel_capture_resume();
  capture_paused = false;
  if (win) interp.try_call({"wm", "attributes", *win, "-topmost", 1});
  pointer_line_id.reset();
  left_selection_pending = false;
  // Keys typed from here until the choice has been delivered wait for it.
  if (visible && host != nullptr) host->hold_typed_keys();
  visible = false;
  if (win) interp.try_call({"wm", "withdraw", *win});
}

void RadialOverlay::toggle() {
  if (visible) {
    hide();
  } else {
    show();
  }
}

bool RadialOverlay::uses_right_hold_selection() const {
  const Json* mode = config::find_member(config(), "selection_mode");
  return (mode == nullptr ? std::string("direct") : config::text_form(*mode)) == "right_hold_release";
}
