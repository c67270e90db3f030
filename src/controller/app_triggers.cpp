// The road from a trigger to the overlay: the keyboard trigger, mouse triggers, the button states
// the mouse hook swallowed, the right-button hold and the launch point. User-interface thread.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "config/errors.h"
#include "config/value.h"
#include "controller/radial_input_app.h"
#include "platform/geometry.h"
#include "platform/synth_input.h"
#include "triggers/mouse_button_listener.h"
#include "triggers/trigger_grammar.h"

namespace {

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A number truncated toward zero, or a text holding a whole number; anything else is refused.
int fixed_coordinate(const Json& placement, std::string_view key) {
  const Json* value = config::find_member(placement, key);
  if (value == nullptr) return 0;
  std::optional<std::int64_t> number;
  if (value->is_number() || value->is_boolean()) {
    number = config::read_integer(*value);
  } else if (value->is_string()) {
    std::string_view text = value->get_ref<const std::string&>();
    while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    bool whole = !digits.empty() && digits.size() <= 18;
    for (char c : digits) whole = whole && c >= '0' && c <= '9';
    if (whole) number = std::stoll(std::string(text));
  }
  if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
    throw ValidationError("固定位置的坐标 " + std::string(key) + " 必须是整数，现在是：" +
                          config::text_form(*value));
  return static_cast<int>(*number);
}

constexpr std::string_view kDoublePrefix = "double+";
// A lone press is given back once no second press can still be on its way: the double-press
// time plus two pump runs.
constexpr int kLonePressWaitMs = static_cast<int>(triggers::DOUBLE_CLICK_SECONDS * 1000) + 2 * EVENT_PUMP_MS;

std::optional<platform::MouseButton> button_of(std::string_view trigger) {
  if (trigger == "mouse_left") return platform::MouseButton::left;
  if (trigger == "mouse_right") return platform::MouseButton::right;
  if (trigger == "mouse_middle") return platform::MouseButton::middle;
  if (trigger == "mouse_x1") return platform::MouseButton::x1;
  if (trigger == "mouse_x2") return platform::MouseButton::x2;
  return std::nullopt;
}

// "mouse_middle_up" belongs to the press "mouse_middle".
bool is_release_of(std::string_view name, std::string_view trigger) {
  return name.size() == trigger.size() + 3 && name.starts_with(trigger) && name.ends_with("_up");
}

}  // namespace

void RadialInputApp::handle_hotkey_trigger() {
  if (clock_() < ignore_hotkey_until_) return;
  try {
    overlay_->toggle();
  } catch (const ValidationError& error) {
    set_status(error.what());  // a fixed point that is no number: nothing opens
  }
}

void RadialInputApp::handle_mouse_trigger(const std::string& trigger,
                                          std::optional<platform::ScreenPoint> at) {
  if (overlay_->placement_editor_active) return;
  if (settings_->handle_shortcut_recording_mouse(trigger)) return;
  const std::string normal = triggers::normalize_trigger(trigger);
  // In right-hold mode the right press travels as a button state; its double form goes on.
  if (right_hold_selection_enabled() && normal == "mouse_right") return;
  if (overlay_->visible && !overlay_captures_cursor()) {
    // A click elsewhere (the task bar, another monitor) gets the desktop back for a while.
    overlay_->pause_input_capture(TRAY_CAPTURE_PAUSE_MS);
    return;
  }
  if (overlay_->visible && normal == "mouse_left") return;
  const Json* hotkey = config::find_member(config_, "hotkey");
  const std::string configured = hotkey != nullptr ? config::text_form(*hotkey) : settings_->hotkey_text();
  const std::string configured_normal = triggers::normalize_trigger(configured);
  if (lone_press_ &&
      (normal == kDoublePrefix.data() + lone_press_->trigger || normal == lone_press_->trigger)) {
    // The second press came: the first was half of a double, not a click of its own.
    if (lone_press_->job) lone_press_->job->cancel();
    lone_press_.reset();
  }
  if (!overlay_->visible && configured_normal.starts_with(kDoublePrefix) &&
      configured_normal.substr(kDoublePrefix.size()) == normal && button_of(normal)) {
    // The hook swallowed this press only because a double press may follow.
    LonePress lone{normal, at.value_or(platform::get_cursor_pos()), std::nullopt, false, std::nullopt};
    lone.job = interp_->after(kLonePressWaitMs, [this] { give_back_lone_press(); });
    lone_press_ = std::move(lone);
    return;
  }
  if (triggers::trigger_matches_mouse(configured, trigger)) {
    try {
      overlay_->toggle();
    } catch (const ValidationError& error) {
      set_status(error.what());
    }
    return;
  }
  if (overlay_->visible) overlay_->handle_mouse_trigger(trigger);
}

void RadialInputApp::handle_mouse_event(const std::string& name, std::optional<platform::ScreenPoint> at) {
  if (lone_press_ && is_release_of(name, lone_press_->trigger)) {
    const platform::ScreenPoint release = at.value_or(platform::get_cursor_pos());
    if (!lone_press_->down_given_back) {
      lone_press_->release = release;  // given back with its press
      return;
    }
    if (auto button = button_of(lone_press_->trigger)) platform::send_button_at(*button, false, release);
    lone_press_.reset();
    return;
  }
  if (name == "mouse_right_down" && right_hold_selection_enabled()) {
    begin_right_hold_selection(at);
  } else if (name == "mouse_right_up" && (right_hold_pending_ || right_hold_active_)) {
    finish_right_hold_selection(at);
  } else if (overlay_captures_cursor(at)) {
    overlay_->handle_locked_mouse_event(name, at);
  }
  // Otherwise the swallowed event is dropped.
}

void RadialInputApp::begin_right_hold_selection(std::optional<platform::ScreenPoint> at) {
  if (!right_hold_selection_enabled() || right_hold_pending_ || right_hold_active_) return;
  const platform::ScreenPoint cursor = platform::get_cursor_pos();
  right_hold_origin_ = {cursor.x, cursor.y};
  right_hold_press_ = at.value_or(cursor);
  if (overlay_->visible) {
    // Opened before (by the keyboard trigger, say): it stays where it is and the release chooses.
    right_hold_active_ = true;
    overlay_->focus_for_keys();
    return;
  }
  right_hold_pending_ = true;
  cancel_right_hold_job();
  right_hold_job_ = interp_->after(RIGHT_HOLD_DELAY_MS, [this] { activate_right_hold_selection(); });
}

void RadialInputApp::activate_right_hold_selection() {
  right_hold_job_.reset();
  if (!right_hold_pending_ || !right_hold_selection_enabled()) return;
  right_hold_pending_ = false;
  if (overlay_->visible) {
    // Opened meanwhile (by the trigger): it keeps its place and target; the release chooses.
    right_hold_active_ = true;
    overlay_->focus_for_keys();
    return;
  }
  try {
    overlay_->show(platform::ScreenPoint{right_hold_origin_.first, right_hold_origin_.second});
  } catch (const ValidationError& error) {
    set_status(error.what());
  }
  // False when the show opened nothing (no rings); the release is then dropped.
  right_hold_active_ = overlay_->visible.load();
}

void RadialInputApp::finish_right_hold_selection(std::optional<platform::ScreenPoint> at) {
  const bool was_pending = right_hold_pending_;
  const bool was_active = right_hold_active_;
  cancel_right_hold_job();
  right_hold_pending_ = false;
  right_hold_active_ = false;
  if (was_active) {
    overlay_->finish_right_hold_selection(at);
  } else if (was_pending) {
    // Released before the delay: the swallowed click goes back where it happened, down at the
    // press and up at the release.
    const platform::ScreenPoint press = right_hold_press_;
    const platform::ScreenPoint release = at.value_or(platform::get_cursor_pos());
    interp_->after(RIGHT_CLICK_REPLAY_MS, [press, release] {
      platform::send_click_at(platform::MouseButton::right, press, release);
    });
  }
}

void RadialInputApp::cancel_right_hold_job() {
  if (right_hold_job_) {
    try {
      right_hold_job_->cancel();
    } catch (...) {
    }
  }
  right_hold_job_.reset();
}

platform::ScreenPoint RadialInputApp::launch_center(std::optional<platform::ScreenPoint> cursor_override) {
  const Json& placement = config::member(config_, "placement");
  const Json* mode = config::find_member(placement, "mode");
  if (mode != nullptr && mode->is_string() && mode->get_ref<const std::string&>() == "fixed")
    return {fixed_coordinate(placement, "fixed_x"), fixed_coordinate(placement, "fixed_y")};
  if (cursor_override) return *cursor_override;
  return platform::get_cursor_pos();
}

void RadialInputApp::give_back_lone_press() {
  if (!lone_press_) return;
  lone_press_->job.reset();
  const std::optional<platform::MouseButton> button = button_of(lone_press_->trigger);
  if (!button) {
    lone_press_.reset();
  } else if (lone_press_->release) {
    platform::send_click_at(*button, lone_press_->press, *lone_press_->release);
    lone_press_.reset();
  } else {
    // Still held: the release goes back when it comes.
    platform::send_button_at(*button, true, lone_press_->press);
    lone_press_->down_given_back = true;
  }
}

void RadialInputApp::set_right_hold_flags(bool pending, bool active) {
  right_hold_pending_ = pending;
  right_hold_active_ = active;
}

// The configuration's trigger, else the text being edited in the settings form.
std::string RadialInputApp::configured_trigger() const {
  const Json* hotkey = config::find_member(config_, "hotkey");
  return hotkey != nullptr ? config::text_form(*hotkey) : settings_->hotkey_text();
}

std::pair<std::string, std::string> RadialInputApp::fixed_point_texts() const {
  return {settings_->fixed_x_var->get(), settings_->fixed_y_var->get()};
}

void RadialInputApp::confirm_fixed_placement(platform::ScreenPoint center) {
  settings_->confirm_fixed_placement(center);
}

void RadialInputApp::cancel_fixed_placement() {
  settings_->cancel_fixed_placement();
}
