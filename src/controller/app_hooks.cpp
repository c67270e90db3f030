// The application's side of the three hook listeners: the callbacks it hands them (each posts an
// App event or answers from published state), their start and stop order, and the swallowing
// predicates of the mouse hook. The predicates run on the mouse hook thread: they read only
// hook_state, atomic flags and the overlay's published rectangle, never config or Tk.
#include <string>
#include <string_view>

#include "config/value.h"
#include "controller/radial_input_app.h"
#include "platform/geometry.h"
#include "triggers/trigger_grammar.h"

namespace {

constexpr std::string_view kDoublePrefix = "double+";

// The configured trigger takes a press for itself: the same trigger, or, for a configured double,
// each single press of its button as well.
bool related(std::string_view configured, std::string_view normal) {
  if (configured.empty()) return false;
  if (configured == normal) return true;
  return configured.starts_with(kDoublePrefix) && configured.substr(kDoublePrefix.size()) == normal;
}

}  // namespace

void RadialInputApp::make_hook_listeners() {
  // Every callback goes through the gate: a hook thread left running after its stop may call
  // them after this object is gone. They post through the hook lane: no heap block on the way.
  const auto gate = hook_gate_;
  const auto post = [gate](const HookEvent& event) {
    gate->call([&](RadialInputApp& app) { app.post_hook_event(event); });
  };
  const auto post_status = [post](const std::string& text) { post({HookEvent::Kind::status, text, {}}); };
  const auto post_overlay_key = [post](const triggers::CapturedKey& key) {
    const win::POINT at = key.cursor.value_or(win::POINT{});
    post({HookEvent::Kind::overlay_key,
          {},
          {key.vk, key.modifiers, key.scan_code, key.flags, static_cast<int>(key.time), key.repeat ? 1 : 0,
           at.x, at.y},
          key.cursor.has_value()});
  };
  const auto overlay_holds_keyboard = [gate] {
    return gate->call(false, [](RadialInputApp& app) { return app.overlay().is_input_capture_active(); });
  };
  hotkey_listener_ = std::make_unique<triggers::HotkeyListener>(
      [post] {
        post({HookEvent::Kind::hotkey, {}, {}});
      },
      post_status, overlay_holds_keyboard, post_overlay_key, insertion_->key_hold());
  // Presses and releases carry the point where the hook saw them, for the clicks given back.
  mouse_listener_ = std::make_unique<triggers::MouseButtonListener>(
      [post](const std::string& trigger, win::POINT at) {
        post({HookEvent::Kind::mouse, trigger, {at.x, at.y}});
      },
      post_status,
      [gate](std::string_view trigger) {
        return gate->call(false,
                          [&](RadialInputApp& app) { return app.should_block_mouse_trigger(trigger); });
      },
      [post](const std::string& name, win::POINT at) {
        post({HookEvent::Kind::mouse_event, name, {at.x, at.y}});
      },
      [gate](std::string_view name) {
        return gate->call(false, [&](RadialInputApp& app) { return app.should_block_mouse_event(name); });
      });
  overlay_keyboard_listener_ = std::make_unique<triggers::OverlayKeyboardListener>(
      [gate] {
        return gate->call(false, [](RadialInputApp& app) {
          return app.overlay().is_input_capture_active() &&
                 !app.hotkey_listener_->is_overlay_keyboard_lock_active();
        });
      },
      post_overlay_key, post_status, insertion_->key_hold(), overlay_holds_keyboard);

  publish_hook_state();
}

void RadialInputApp::start_hook_listeners() {
  mouse_listener_->start();
  overlay_keyboard_listener_->start();
  hotkey_listener_->start(settings_->hotkey_text());
}

void RadialInputApp::stop_hook_listeners() {
  if (hotkey_listener_) hotkey_listener_->stop();
  if (mouse_listener_) mouse_listener_->stop();
  if (overlay_keyboard_listener_) overlay_keyboard_listener_->stop();
}

void RadialInputApp::publish_hook_state() {
  triggers::HookState state;
  state.right_hold_mode = right_hold_selection_enabled();
  const Json* hotkey = config::find_member(config_, "hotkey");
  state.configured_trigger =
      triggers::normalize_trigger(hotkey != nullptr ? config::text_form(*hotkey) : settings_->hotkey_text());
  hook_state_.publish(std::move(state));
  // A changed configuration (a save, a restore, a test) may need other fonts: made ahead again.
  if (overlay_) overlay_->schedule_warm_up();
}

bool RadialInputApp::right_hold_selection_enabled() const {
  const Json* mode = config::find_member(config_, "selection_mode");
  return (mode != nullptr ? config::text_form(*mode) : "direct") == "right_hold_release";
}

bool RadialInputApp::overlay_captures_cursor(std::optional<platform::ScreenPoint> at) const {
  try {
    return overlay_->is_input_capture_active() &&
           overlay_->contains_screen_point(at.value_or(platform::get_cursor_pos()));
  } catch (...) {
    return false;
  }
}

bool RadialInputApp::cursor_is_in_work_area() const {
  try {
    const platform::ScreenPoint cursor = platform::get_cursor_pos();
    return platform::point_in_screen_rect(cursor, platform::get_monitor_work_area(cursor));
  } catch (...) {
    return false;
  }
}

// `normal` comes from the listener's fixed names, already in normal form: the hook thread
// normalises nothing.
bool RadialInputApp::should_block_mouse_trigger(std::string_view normal) const {
  if (overlay_->placement_editor_active) return false;
  const auto state = hook_state_.load();
  const bool visible = overlay_->visible;
  if (normal == "mouse_right" && state->right_hold_mode && (visible || cursor_is_in_work_area())) return true;
  if (visible && !overlay_captures_cursor()) return false;
  if (related(state->configured_trigger, normal)) return true;
  if (!visible) return false;
  // The overlay is open over the cursor: every button press is its own.
  return triggers::is_mouse_trigger(normal);
}

bool RadialInputApp::should_block_mouse_event(std::string_view name) const {
  const auto state = hook_state_.load();
  if (state->right_hold_mode && name == "mouse_right_down")
    return overlay_captures_cursor() || cursor_is_in_work_area();
  if (state->right_hold_mode && name == "mouse_right_up")
    return right_hold_pending_ || right_hold_active_ || cursor_is_in_work_area();
  return overlay_captures_cursor() && name.starts_with("mouse_");
}
