// Key events as triggers: a Tk key event of our own windows, or a hook key (virtual-key code
// and held modifiers), compared with a configured trigger.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace triggers {

// A Tk key event as the binding hands it over. `state` is already decoded: 1 Shift,
// 4 Control, 131072 Alt, 64 Win, lock keys dropped.
struct KeyEvent {
  std::string keysym;     // Return, KP_Enter, Shift_L, question ...
  std::string character;  // what the key types; may be empty or a control character
  int state = 0;
  int keycode = 0;  // the key's Windows virtual-key code (Tk's %k on Windows); 0 when unknown
};

// The Trigger string of the event. With confirm_physical_alt the Alt bit counts only while
// the Alt key is really down.
std::string event_to_keyboard_trigger(const KeyEvent& event, bool confirm_physical_alt = false);

// The trigger a shortcut recording stores, or "" while only a modifier key is down.
// Throws ValidationError when the key does not parse.
std::string recorded_hotkey_from_event(const KeyEvent& event);

bool trigger_matches_event(std::string_view trigger_text, const KeyEvent& event);

// Exact match of code and mask; without modifiers, the keys held at this moment are read.
bool hotkey_matches_vk(std::string_view hotkey_text, int vk, std::optional<int> modifiers = std::nullopt);

}  // namespace triggers
