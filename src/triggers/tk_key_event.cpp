/*
 * Builds a KeyEvent from the four text words of a Tk key binding. The numbers are parsed first,
 * then the state bits and the key code are translated according to the windowing system. Anything
 * other than "win32" is read by the X11 rules.
 */
#include "triggers/tk_key_event.h"

#include <array>
#include <charconv>
#include <utility>

#include "app/key_names.h"
#include "config/text.h"

namespace triggers {
namespace {

constexpr int kShift = 1;
constexpr int kControl = 4;
constexpr int kAlt = 131072;
constexpr int kWin = 64;
constexpr long long kX11Mod1 = 8;
constexpr long long kX11Mod4 = 64;

// X11 key names whose key-name table entry is spelled otherwise.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kX11Names{{
    {"return", "enter"},
    {"kp_enter", "enter"},
    {"escape", "esc"},
    {"prior", "pageup"},
    {"next", "pagedown"},
    {"iso_left_tab", "tab"},
    {"kp_space", "space"},
}};

// The whole word must be a number: "12x", an overflowing value or a missing word gives 0.
long long number_or_zero(const std::vector<std::string>& args, std::size_t index) {
  if (index >= args.size()) return 0;
  long long value = 0;
  const std::string& text = args[index];
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

int decode_tk_state(long long raw_state, std::string_view windowing_system) {
  int state = 0;
  if (raw_state & kShift) state |= kShift;
  if (raw_state & kControl) state |= kControl;
  if (windowing_system == "win32") {
    if (raw_state & kAlt) state |= kAlt;
    if (raw_state & kWin) state |= kWin;
  } else {
    // Bit 8 becomes 131072 here, while on Windows the same bit is NumLock and is dropped.
    if (raw_state & kX11Mod1) state |= kAlt;
    if (raw_state & kX11Mod4) state |= kWin;
  }
  return state;
}

int windows_keycode(long long raw_keycode, const std::string& keysym, std::string_view windowing_system) {
  if (windowing_system == "win32")
    return raw_keycode > 0 && raw_keycode < 256 ? static_cast<int>(raw_keycode) : 0;
  // Outside Windows the raw code is ignored and the name decides: "Prior" becomes "prior", then
  // "pageup", and "KP_5" becomes "numpad5".
  std::string name = text::to_lower(keysym);
  for (const auto& [from, to] : kX11Names) {
    if (name == from) {
      name = to;
      break;
    }
  }
  if (name.size() == 4 && name.starts_with("kp_") && name[3] >= '0' && name[3] <= '9')
    name = "numpad" + name.substr(3);
  // Virtual-key codes of letters and digits equal their upper-case ASCII codes, so "a" gives 65.
  if (name.size() == 1) {
    const char c = name[0];
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if (c >= '0' && c <= '9') return c;
  }
  return VK_CODES.find(name).value_or(0);
}

KeyEvent key_event_from_tk(const std::vector<std::string>& args, std::string_view windowing_system) {
  KeyEvent event;
  if (!args.empty()) event.keysym = args[0];
  if (args.size() > 1) event.character = args[1];
  event.state = decode_tk_state(number_or_zero(args, 2), windowing_system);
  event.keycode = windows_keycode(number_or_zero(args, 3), event.keysym, windowing_system);
  return event;
}

}  // namespace triggers
