// The event pump: App events from the hook threads, the single-instance listener and the
// notification-area icon, handled in posting order on the user-interface thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

#include "config/value.h"
#include "controller/radial_input_app.h"
#include "platform/geometry.h"

namespace {

long long integer_argument(const AppEvent& event, std::size_t index) {
  if (index >= event.args.size()) return 0;
  if (auto value = config::read_integer(event.args[index])) return *value;
  throw std::invalid_argument("overlay_key: argument " + std::to_string(index + 1) +
                              " is not an integer: " + config::text_form(event.args[index]));
}

std::string text_argument(const AppEvent& event) {
  return event.args.empty() ? std::string() : config::text_form(event.args[0]);
}

// The point after the name, when the hook gave one.
std::optional<platform::ScreenPoint> point_argument(const AppEvent& event) {
  if (event.args.size() < 3) return std::nullopt;
  const auto x = config::read_integer(event.args[1]);
  const auto y = config::read_integer(event.args[2]);
  if (!x || !y) return std::nullopt;
  return platform::ScreenPoint{static_cast<int>(*x), static_cast<int>(*y)};
}

// Runs when the handler leaves, also by an exception.
struct OnExit {
  std::function<void()> fn;
  ~OnExit() {
    try {
      fn();
    } catch (...) {
    }
  }
};

}  // namespace

void RadialInputApp::schedule_event_pump() {
  if (exiting_) return;
  if (!interp_->root_exists()) {
    event_pump_job_.reset();
    return;
  }
  event_pump_job_ = interp_->after(EVENT_PUMP_MS, [this] { process_app_events(); });
}

void RadialInputApp::process_app_events() {
  event_pump_job_.reset();
  drain_app_events();
  if (!exiting_) schedule_event_pump();
}

void RadialInputApp::drain_app_events() {
  if (draining_app_events_ || exiting_) return;
  draining_app_events_ = true;
  try {
    // "退出" runs inside this drain and destroys the root: nothing behind it may reach Tk.
    while (!exiting_) {
      std::optional<AppEvent> event = app_events_.try_pop();
      if (!event) break;
      handle_app_event(*event);
    }
  } catch (...) {
    // A failing handler ends this run's drain; the events behind it wait for the next run.
  }
  draining_app_events_ = false;
  if (exiting_) return;
  // A hold whose marker was lost ends here; a hold whose choice has arrived is released.
  insertion_->key_hold()->end_overdue();
  insertion_->release_held_keys_when_delivered();
}

void RadialInputApp::start_event_wake() {
  event_waker_ = std::make_unique<tk::Waker>([this] { drain_app_events(); });
  app_events_.set_wake([waker = event_waker_.get()] { waker->wake(); });
}

void RadialInputApp::stop_event_wake() {
  app_events_.set_wake({});
  event_waker_.reset();
}

void RadialInputApp::handle_app_event(const AppEvent& event) {
  const std::string& kind = event.kind;
  if (kind == "status") {
    show_listener_report(text_argument(event));
  } else if (kind == "hotkey") {
    // However it ends, the hook's transition window ends with it: from here the overlay is open
    // and captures, or it is not and the keys typed meanwhile go to the window after all.
    OnExit handled{[this] {
      if (!overlay_->visible) insertion_->key_hold()->begin();
      hotkey_listener_->press_handled();
    }};
    if (settings_->recording_shortcut()) {
      settings_->complete_shortcut_recording(settings_->hotkey_text());
    } else {
      handle_hotkey_trigger();
    }
  } else if (kind == "mouse") {
    handle_mouse_trigger(text_argument(event), point_argument(event));
  } else if (kind == "mouse_event") {
    handle_mouse_event(text_argument(event), point_argument(event));
  } else if (kind == "overlay_key") {
    hand_over_overlay_key(event);
  } else if (kind == "tray_menu") {
    // The capture is paused for exactly as long as the menu is open, also when it fails.
    overlay_->pause_input_capture();
    try {
      tray_->show_menu();
    } catch (...) {
      overlay_->resume_input_capture();
      throw;
    }
    overlay_->resume_input_capture();
  } else if (kind == "tray_show_settings") {
    show_settings();
  }
  // Any other kind is ignored.
}

void RadialInputApp::hand_over_overlay_key(const AppEvent& event) {
  if (event.args.size() < 2)
    throw std::invalid_argument("overlay_key needs the virtual key and the modifiers");
  const std::size_t count = event.args.size();
  const std::array<long long, 4> signature{integer_argument(event, 0), integer_argument(event, 1),
                                           count > 2 ? integer_argument(event, 2) : 0,
                                           count > 3 ? integer_argument(event, 3) : 0};
  // What the hook knew of the key: its own time, whether it was a held key repeating, and where
  // the pointer was.
  const std::optional<std::uint32_t> hook_time =
      count > 4 ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(integer_argument(event, 4)))
                : std::nullopt;
  const bool may_repeat = count > 5 ? integer_argument(event, 5) != 0 : true;
  std::optional<platform::ScreenPoint> at;
  if (count > 7)
    at = platform::ScreenPoint{static_cast<int>(integer_argument(event, 6)),
                               static_cast<int>(integer_argument(event, 7))};
  if (!overlay_->visible) {
    // Captured while the overlay was closing: the key was meant for the window after all.
    insertion_->key_hold()->add_captured(static_cast<int>(signature[0]), static_cast<int>(signature[1]),
                                         static_cast<int>(signature[2]), static_cast<int>(signature[3]));
    return;
  }
  const double now = clock_();
  // A repeat is measured from the last key handed on, not from the last one dropped, and by the
  // hook's time where it gave one: a late hand-over must not make two presses one. A key-up in
  // between makes any key-down a press of its own.
  if (may_repeat && last_overlay_key_signature_ == signature) {
    const bool close = hook_time && last_overlay_key_hook_time_
                           ? *hook_time - *last_overlay_key_hook_time_ < OVERLAY_KEY_REPEAT_MS
                           : !hook_time && !last_overlay_key_hook_time_ &&
                                 now - last_overlay_key_time_ < OVERLAY_KEY_REPEAT_S;
    if (close) return;
  }
  last_overlay_key_signature_ = signature;
  last_overlay_key_time_ = now;
  last_overlay_key_hook_time_ = hook_time;
  overlay_->handle_global_key(static_cast<int>(signature[0]), static_cast<int>(signature[1]),
                              static_cast<int>(signature[2]), static_cast<int>(signature[3]), at);
}
