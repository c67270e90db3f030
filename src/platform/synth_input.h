// Synthesized keyboard and mouse input, and the state of the modifier keys. Free functions
// without state. Every event carries APP_INPUT_MARKER in dwExtraInfo, so that the program's own
// hooks can tell it from the user's; all events of one operation go in one SendInput call, and
// a sender is true only when the system accepted every event (what it accepted stays sent).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/winapi_types.h"

namespace platform {

struct KeyEvent {
  int vk = 0;
  win::DWORD flags = 0;  // KEYEVENTF_* flags
};

// False for an empty list, without a system call.
bool send_key_events(const std::vector<KeyEvent>& events);
// Presses Ctrl, Alt, Shift and the left Win key as the combination holds them, then its main key,
// and releases them in reverse. Throws the parser's ValidationError, sending nothing.
bool send_key_combo(std::string_view text);
// Types each UTF-16 unit as a Unicode character, down then up. False for an empty text.
// Throws std::invalid_argument, sending nothing, for a text holding a surrogate code point.
bool send_unicode_text(std::string_view text);
// The UTF-16 code units of a UTF-8 text, a high surrogate before its low one. Bytes that are
// no UTF-8 read as U+FFFD; an encoded surrogate code point throws std::invalid_argument.
std::vector<int> utf16_units(std::string_view text);
// A right click wherever the cursor is.
bool send_right_click();

enum class MouseButton { left, right, middle, x1, x2 };
// A click given back where it happened: the button goes down at `press` and up at `release`,
// the cursor moved to each first; it stays at `release`.
bool send_click_at(MouseButton button, ScreenPoint press, ScreenPoint release);
// One half of such a click.
bool send_button_at(MouseButton button, bool down, ScreenPoint at);
// Key-ups for Shift, Ctrl, Alt and both Win keys, held or not; the result is ignored.
void release_modifier_keys();
// Key-ups for the Shift, Ctrl and Alt of the mask, never a Win key; no call for none of them.
// Sent by the hotkey hook thread's loop once its procedure has returned.
void release_hotkey_modifiers(int modifiers);
// MOD_* mask of the modifier keys held now, either side alike. Safe on any thread.
int current_keyboard_modifiers();
bool is_vk_down(int vk);

}  // namespace platform
