// Pausing and resuming the overlay's input capture, and giving it the keyboard focus back.
// Window calls here may fail on a window the system has taken away: the flags are set all the
// same, so the capture state never depends on the window system.
#include <algorithm>
#include <cmath>

#include "overlay/radial_overlay.h"

int overlay::capture_resume_delay_ms(double duration_ms) {
  constexpr double kShortest = 250;
  constexpr double kLongest = 24.0 * 3600 * 1000;  // keeps a huge request inside an int
  const double ms = std::isnan(duration_ms) ? kShortest : std::trunc(duration_ms);
  return static_cast<int>(std::clamp(ms, kShortest, kLongest));
}

void RadialOverlay::pause_input_capture(std::optional<double> duration_ms) {
  if (!visible) return;
  cancel_capture_resume();
  capture_paused = true;
  if (!win) return;
  // The menu and the clicked windows come above the overlay; its poll keeps running.
  interp.try_call({"wm", "attributes", *win, "-topmost", 0});
  interp.try_call({"lower", *win});
  if (duration_ms) {
    capture_resume_job =
        interp.after(overlay::capture_resume_delay_ms(*duration_ms), [this] { resume_input_capture(); });
  }
}

void RadialOverlay::resume_input_capture() {
  cancel_capture_resume();
  capture_paused = false;
  if (!visible) return;
  if (win) interp.try_call({"wm", "attributes", *win, "-topmost", 1});
  focus_for_keys();
}

void RadialOverlay::cancel_capture_resume() {
  if (capture_resume_job) capture_resume_job->cancel();
  capture_resume_job.reset();
}

void RadialOverlay::focus_for_keys() {
  if (!visible || !win || !canvas) return;
  if (!interp.try_call({"raise", *win})) return;
  if (!interp.try_call({"focus", "-force", *win})) return;
  interp.try_call({"focus", *canvas});
}
