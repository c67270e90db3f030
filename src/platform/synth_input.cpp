#include "platform/synth_input.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "app/key_names.h"
#include "config/text.h"
#include "platform/winapi.h"
#include "triggers/trigger_grammar.h"

namespace platform {

namespace {

// The five modifier keys, by their names in the key-name table.
struct ModifierKeys {
  int ctrl;
  int alt;
  int shift;
  int lwin;
  int rwin;
};

const ModifierKeys& modifier_keys() {
  static const ModifierKeys keys{VK_CODES.at("ctrl"), VK_CODES.at("alt"), VK_CODES.at("shift"),
                                 VK_CODES.at("lwin"), VK_CODES.at("rwin")};
  return keys;
}

win::INPUT key_record(int vk, win::WORD scan, win::DWORD flags) {
  win::INPUT input{};
  input.type = win::INPUT_KEYBOARD;
  input.ki.wVk = static_cast<win::WORD>(vk);
  input.ki.wScan = scan;
  input.ki.dwFlags = flags;
  input.ki.time = 0;
  input.ki.dwExtraInfo = win::APP_INPUT_MARKER;
  return input;
}

win::INPUT mouse_record(win::DWORD flags) {
  win::INPUT input{};
  input.type = win::INPUT_MOUSE;
  input.mi.dwFlags = flags;
  input.mi.dwExtraInfo = win::APP_INPUT_MARKER;
  return input;
}

// One call for the whole operation; no retry and no undo of what was accepted.
bool send_records(std::vector<win::INPUT>& records) {
  const auto count = static_cast<win::UINT>(records.size());
  return win::SendInput(count, records.data(), static_cast<int>(sizeof(win::INPUT))) == count;
}

}  // namespace

bool send_key_events(const std::vector<KeyEvent>& events) {
  if (events.empty()) return false;
  std::vector<win::INPUT> records;
  records.reserve(events.size());
  for (const KeyEvent& event : events) records.push_back(key_record(event.vk, 0, event.flags));
  return send_records(records);
}

bool send_key_combo(std::string_view text) {
  const triggers::ParsedHotkey hotkey = triggers::parse_hotkey(text);
  const ModifierKeys& keys = modifier_keys();
  std::vector<int> pressed;
  if ((hotkey.modifiers & win::MOD_CONTROL) != 0) pressed.push_back(keys.ctrl);
  if ((hotkey.modifiers & win::MOD_ALT) != 0) pressed.push_back(keys.alt);
  if ((hotkey.modifiers & win::MOD_SHIFT) != 0) pressed.push_back(keys.shift);
  if ((hotkey.modifiers & win::MOD_WIN) != 0) pressed.push_back(keys.lwin);
  pressed.push_back(hotkey.vk);

  std::vector<win::INPUT> records;
  records.reserve(pressed.size() * 2);
  for (int vk : pressed) records.push_back(key_record(vk, 0, 0));
  for (auto it = pressed.rbegin(); it != pressed.rend(); ++it) {
    records.push_back(key_record(*it, 0, win::KEYEVENTF_KEYUP));
  }
  return send_records(records);
}

bool send_unicode_text(std::string_view text) {
  if (text.empty()) return false;
  const std::vector<int> units = utf16_units(text);
  std::vector<win::INPUT> records;
  records.reserve(units.size() * 2);
  for (int unit : units) {
    const auto scan = static_cast<win::WORD>(unit);
    records.push_back(key_record(0, scan, win::KEYEVENTF_UNICODE));
    records.push_back(key_record(0, scan, win::KEYEVENTF_UNICODE | win::KEYEVENTF_KEYUP));
  }
  return send_records(records);
}

std::vector<int> utf16_units(std::string_view text) {
  // The shared decoder reads an encoded surrogate as U+FFFD; such a text has no UTF-16 form.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if (lead == 0xED && next >= 0xA0 && next <= 0xBF) {
      throw std::invalid_argument("text holds a surrogate code point and has no UTF-16 form");
    }
  }
  std::vector<int> units;
  units.reserve(text.size());
  for (char32_t cp : text::to_u32(text)) {
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units.push_back(static_cast<int>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<int>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<int>(cp));
    }
  }
  return units;
}

bool send_right_click() {
  std::vector<win::INPUT> records{mouse_record(win::MOUSEEVENTF_RIGHTDOWN),
                                  mouse_record(win::MOUSEEVENTF_RIGHTUP)};
  return send_records(records);
}

namespace {

// The button's flag and mouse data for SendInput.
std::pair<win::DWORD, win::DWORD> button_flags(MouseButton button, bool down) {
  switch (button) {
    case MouseButton::left:
      return {down ? win::MOUSEEVENTF_LEFTDOWN : win::MOUSEEVENTF_LEFTUP, 0};
    case MouseButton::right:
      return {down ? win::MOUSEEVENTF_RIGHTDOWN : win::MOUSEEVENTF_RIGHTUP, 0};
    case MouseButton::middle:
      return {down ? win::MOUSEEVENTF_MIDDLEDOWN : win::MOUSEEVENTF_MIDDLEUP, 0};
    case MouseButton::x1:
      return {down ? win::MOUSEEVENTF_XDOWN : win::MOUSEEVENTF_XUP, win::XBUTTON1};
    case MouseButton::x2:
      break;
  }
  return {down ? win::MOUSEEVENTF_XDOWN : win::MOUSEEVENTF_XUP, win::XBUTTON2};
}

// 0 to 65535 across the virtual screen; rounded up so that the system's own mapping back
// (coordinate times size over 65536, rounded down) lands on the pixel itself.
win::LONG normalized(int offset, int size) {
  if (size <= 0) return 0;
  const long long clamped = std::clamp<long long>(offset, 0, size - 1);
  return static_cast<win::LONG>((clamped * 65536 + size - 1) / size);
}

win::INPUT button_record(MouseButton button, bool down, ScreenPoint at, const ScreenRect& screen) {
  const auto [flag, data] = button_flags(button, down);
  win::INPUT input =
      mouse_record(flag | win::MOUSEEVENTF_MOVE | win::MOUSEEVENTF_ABSOLUTE | win::MOUSEEVENTF_VIRTUALDESK);
  input.mi.dx = normalized(at.x - screen.left, screen.width);
  input.mi.dy = normalized(at.y - screen.top, screen.height);
  input.mi.mouseData = data;
  return input;
}

}  // namespace

bool send_click_at(MouseButton button, ScreenPoint press, ScreenPoint release) {
  const ScreenRect screen = get_virtual_screen();
  std::vector<win::INPUT> records{button_record(button, true, press, screen),
                                  button_record(button, false, release, screen)};
  return send_records(records);
}

bool send_button_at(MouseButton button, bool down, ScreenPoint at) {
  std::vector<win::INPUT> records{button_record(button, down, at, get_virtual_screen())};
  return send_records(records);
}

void release_modifier_keys() {
  const ModifierKeys& keys = modifier_keys();
  send_key_events({{keys.shift, win::KEYEVENTF_KEYUP},
                   {keys.ctrl, win::KEYEVENTF_KEYUP},
                   {keys.alt, win::KEYEVENTF_KEYUP},
                   {keys.lwin, win::KEYEVENTF_KEYUP},
                   {keys.rwin, win::KEYEVENTF_KEYUP}});
}

void release_hotkey_modifiers(int modifiers) {
  const ModifierKeys& keys = modifier_keys();
  std::vector<KeyEvent> events;
  if ((modifiers & win::MOD_SHIFT) != 0) events.push_back({keys.shift, win::KEYEVENTF_KEYUP});
  if ((modifiers & win::MOD_CONTROL) != 0) events.push_back({keys.ctrl, win::KEYEVENTF_KEYUP});
  if ((modifiers & win::MOD_ALT) != 0) events.push_back({keys.alt, win::KEYEVENTF_KEYUP});
  if (!events.empty()) send_key_events(events);
}

int current_keyboard_modifiers() {
  const ModifierKeys& keys = modifier_keys();
  int mask = 0;
  if (is_vk_down(keys.ctrl)) mask |= win::MOD_CONTROL;
  if (is_vk_down(keys.alt)) mask |= win::MOD_ALT;
  if (is_vk_down(keys.shift)) mask |= win::MOD_SHIFT;
  if (is_vk_down(keys.lwin) || is_vk_down(keys.rwin)) mask |= win::MOD_WIN;
  return mask;
}

bool is_vk_down(int vk) {
  return (static_cast<unsigned short>(win::GetAsyncKeyState(vk)) & 0x8000U) != 0;
}

}  // namespace platform
