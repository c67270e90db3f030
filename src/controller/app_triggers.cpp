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
  if (monotonic_clock() < ignore_hotkey_until) return;
  try {
    overlay->toggle();
  } catch (const ValidationError& error) {
    set_status(error.what());  // a fixed point that is no number: nothing opens
  }
}

void RadialInputApp::handle_mouse_trigger(const std::string& trigger,
                                          std::optional<platform::ScreenPoint> at) {
  if (overlay->placement_editor_active) return;
  if (handle_shortcut_recording_mouse(trigger)) return;
  const std::string normal = triggers::normalize_trigger(trigger);
  // In right-hold mode the right press travels as a button state; its double form goes on.
  if (right_hold_selection_enabled() && normal == "mouse_right") return;
  if (overlay->visible && !overlay_captures_cursor()) {
    // A click elsewhere (the task bar, another monitor) gets the desktop back for a while.
    overlay->pause_input_capture(TRAY_CAPTURE_PAUSE_MS);
    return;
  }
  if (overlay->visible && normal == "mouse_left") return;
  const Json* hotkey = config::find_member(config, "hotkey");
  const std::string configured = hotkey != nullptr ? config::text_form(*hotkey) : hotkey_var->get();
  const std::string configured_normal = triggers::normalize_trigger(configured);
  if (lone_press && (normal == kDoublePrefix.data() + lone_press->trigger || normal == lone_press->trigger)) {
    // The second press came: the first was half of a double, not a click of its own.
    if (lone_press->job) lone_press->job->cancel();
    lone_press.reset();
  }
  if (!overlay->visible && configured_normal.starts_with(kDoublePrefix) &&
      configured_normal.substr(kDoublePrefix.size()) == normal && button_of(normal)) {
    // The hook swallowed this press only because a double press may follow.
    LonePress lone{normal, at.value_or(platform::get_cursor_pos()), std::nullopt, false, std::nullopt};
    lone.job = interp->after(kLonePressWaitMs, [this] { give_back_lone_press(); });
    lone_press = std::move(lone);
    return;
  }
  if (triggers::trigger_matches_mouse(configured, trigger)) {
    try {
      overlay->toggle();
    } catch (const ValidationError& error) {
      set_status(error.what());
    }
    return;
  }
  if (overlay->visible) overlay->handle_mouse_trigger(trigger);
}

void RadialInputApp::handle_mouse_event(const std::string& name, std::optional<platform::ScreenPoint> at) {
  if (lone_press && is_release_of(name, lone_press->trigger)) {
    const platform::ScreenPoint release = at.value_or(platform::get_cursor_pos());
    if (!lone_press->down_given_back) {
      lone_press->release = release;  // given back with its press
      return;
    }
    if (auto button = button_of(lone_press->trigger)) platform::send_button_at(*button, false, release);
    lone_press.reset();
    return;
  }
  if (name == "mouse_right_down" && right_hold_selection_enabled()) {
    begin_right_hold_selection(at);
  } else if (name == "mouse_right_up" && (right_hold_pending || right_hold_active)) {
    finish_right_hold_selection(at);
  } else if (overlay_captures_cursor()) {
    overlay->handle_locked_mouse_event(name);
  }
  // Otherwise the swallowed event is dropped.
}

void RadialInputApp::begin_right_hold_selection(std::optional<platform::ScreenPoint> at) {
  if (!right_hold_selection_enabled() || right_hold_pending || right_hold_active) return;
  const platform::ScreenPoint cursor = platform::get_cursor_pos();
  right_hold_origin = {cursor.x, cursor.y};
  right_hold_press = at.value_or(cursor);
  if (overlay->visible) {
    // Opened before (by the keyboard trigger, say): it stays where it is and the release chooses.
    right_hold_active = true;
    overlay->focus_for_keys();
    return;
  }
  right_hold_pending = true;
  cancel_right_hold_job();
  right_hold_job = interp->after(RIGHT_HOLD_DELAY_MS, [this] { activate_right_hold_selection(); });
}

void RadialInputApp::activate_right_hold_selection() {
  right_hold_job.reset();
  if (!right_hold_pending || !right_hold_selection_enabled()) return;
  right_hold_pending = false;
  if (overlay->visible) {
    // Opened meanwhile (by the trigger): it keeps its place and target; the release chooses.
    right_hold_active = true;
    overlay->focus_for_keys();
    return;
  }
  try {
    overlay->show(platform::ScreenPoint{right_hold_origin.first, right_hold_origin.second});
  } catch (const ValidationError& error) {
    set_status(error.what());
  }
  // False when the show opened nothing (no rings); the release is then dropped.
  right_hold_active = overlay->visible.load();
}

void RadialInputApp::finish_right_hold_selection(std::optional<platform::ScreenPoint> at) {
  const bool was_pending = right_hold_pending;
  const bool was_active = right_hold_active;
  cancel_right_hold_job();
  right_hold_pending = false;
  right_hold_active = false;
  if (was_active) {
    overlay->finish_right_hold_selection();
  } else if (was_pending) {
    // Released before the delay: the swallowed click goes back where it happened, down at the
    // press and up at the release.
    const platform::ScreenPoint press = right_hold_press;
    const platform::ScreenPoint release = at.value_or(platform::get_cursor_pos());
    interp->after(RIGHT_CLICK_REPLAY_MS, [press, release] {
      platform::send_click_at(platform::MouseButton::right, press, release);
    });
  }
}

void RadialInputApp::cancel_right_hold_job() {
  if (right_hold_job) {
    try {
      right_hold_job->cancel();
    } catch (...) {
    }
  }
  right_hold_job.reset();
}

platform::ScreenPoint RadialInputApp::get_launch_center(
    std::optional<platform::ScreenPoint> cursor_override) {
  const Json& placement = config::member(config, "placement");
  const Json* mode = config::find_member(placement, "mode");
  if (mode != nullptr && mode->is_string() && mode->get_ref<const std::string&>() == "fixed")
    return {fixed_coordinate(placement, "fixed_x"), fixed_coordinate(placement, "fixed_y")};
  if (cursor_override) return *cursor_override;
  return platform::get_cursor_pos();
}

void RadialInputApp::give_back_lone_press() {
  if (!lone_press) return;
  lone_press->job.reset();
  const std::optional<platform::MouseButton> button = button_of(lone_press->trigger);
  if (!button) {
    lone_press.reset();
  } else if (lone_press->release) {
    platform::send_click_at(*button, lone_press->press, *lone_press->release);
    lone_press.reset();
  } else {
    // Still held: the release goes back when it comes.
    platform::send_button_at(*button, true, lone_press->press);
    lone_press->down_given_back = true;
  }
}

void RadialInputApp::release_held_keys_when_delivered() {
  if (!key_hold->holding()) return;
  if (insertion_in_flight || hotkey_sends_pending > 0) return;
  key_hold->release();
}
