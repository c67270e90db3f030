/*
 * Reduces a key event to normalized trigger text, or a configured trigger to a key code and
 * modifier mask, so that matching is a plain equality test. Window events go through
 * event_to_keyboard_trigger, which recording and matching share, so both spell a key the same way.
 * Hook keys take the numeric path in hotkey_matches_vk instead. Both matchers answer false for
 * mouse triggers and for text that normalizes to nothing.
 */
#include "triggers/key_matching.h"

#include <unicode/uchar.h>

#include <array>
#include <utility>
#include <vector>

#include "app/key_names.h"
#include "config/errors.h"
#include "config/text.h"
#include "platform/synth_input.h"
#include "triggers/trigger_grammar.h"

namespace triggers {
namespace {

constexpr int kStateShift = 1;
constexpr int kStateControl = 4;
constexpr int kStateAlt = 8;
// Alt may arrive under this bit or under kStateAlt; either one alone adds "alt".
constexpr int kStateAltWindows = 131072;
constexpr int kStateWin = 64;

// The left-hand names are lower case because the lookup runs after the keysym has been lowered.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kKeysymAliases{{
    {"return", "enter"},
    {"kp_enter", "enter"},
    {"escape", "esc"},
    {"iso_left_tab", "tab"},
}};

constexpr std::array<std::string_view, 12> kBareModifierKeysyms{
    "shift_l", "shift_r", "control_l", "control_r", "alt_l", "alt_r",
    "meta_l",  "meta_r",  "super_l",   "super_r",   "win_l", "win_r"};

// One printable, non-blank character: no control, format, surrogate, private-use,
// unassigned or separator category.
bool is_printable_key_char(const std::u32string& chars) {
  if (chars.size() != 1 || text::is_space(chars[0])) return false;
  switch (u_charType(static_cast<UChar32>(chars[0]))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return false;
    default:
      return true;
  }
}

const std::string& keysym_or_char(const KeyEvent& event) {
  return event.keysym.empty() ? event.character : event.keysym;
}

}  // namespace

std::string event_to_keyboard_trigger(const KeyEvent& event, bool confirm_physical_alt) {
  std::string key = text::to_lower(text::trim(keysym_or_char(event)));
  for (const auto& [from, to] : kKeysymAliases) {
    if (key == from) {
      key = to;
      break;
    }
  }
  // The typed character wins over the keysym: Shift with 1 is "!", not "exclam".
  if (is_printable_key_char(text::to_u32(event.character))) key = text::to_lower(event.character);

  // With Ctrl+Shift+A the state is 5 and the character is a control character, so the keysym's "a"
  // stays and the parts join to "ctrl+shift+a".
  const int state = event.state;
  std::vector<std::string> parts;
  if (state & kStateControl) parts.emplace_back("ctrl");
  if ((state & (kStateAlt | kStateAltWindows)) != 0 &&
      (!confirm_physical_alt || platform::is_vk_down(VK_CODES.at("alt")))) {
    parts.emplace_back("alt");
  }
  // A Shift key's own event must not name itself twice, as in "shift+shift_l".
  if ((state & kStateShift) != 0 && key != "shift_l" && key != "shift_r") parts.emplace_back("shift");
  if (state & kStateWin) parts.emplace_back("win");
  parts.push_back(key);

  std::string joined;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += '+';
    joined += parts[i];
  }
  return normalize_trigger(joined);
}

std::string recorded_hotkey_from_event(const KeyEvent& event) {
  std::string keysym = text::to_lower(text::trim(event.keysym));
  // Tested before parsing, so a lone modifier gives "" instead of an error.
  for (std::string_view bare : kBareModifierKeysyms) {
    if (keysym == bare) return {};
  }
  std::string trigger = event_to_keyboard_trigger(event, true);
  if (trigger.empty()) return {};
  // Called only for its ValidationError; the parsed result is not needed.
  parse_hotkey(trigger);
  return trigger;
}

bool trigger_matches_event(std::string_view trigger_text, const KeyEvent& event) {
  std::string n = normalize_trigger(trigger_text);
  if (n.empty() || is_mouse_trigger(n)) return false;
  if (event_to_keyboard_trigger(event) == n) return true;
  // A combination must match exactly; a single key also matches with modifiers held.
  if (n.find('+') != std::string::npos) return false;
  // For the trigger "a" with Ctrl held, the event reads "ctrl+a" and fails above; the bare keysym
  // still matches here.
  return normalize_trigger(keysym_or_char(event)) == n;
}

bool hotkey_matches_vk(std::string_view hotkey_text, int vk, std::optional<int> modifiers) {
  std::string n = normalize_trigger(hotkey_text);
  if (n.empty() || is_mouse_trigger(n)) return false;
  ParsedHotkey expected;
  // Configured text that does not parse counts as no match, so the error does not reach the
  // caller.
  try {
    expected = parse_hotkey(n);
  } catch (const ValidationError&) {
    return false;
  }
  // A mask of 0 that was passed in means no modifiers and is compared as such; only an absent one
  // reads the keyboard.
  int actual = modifiers ? *modifiers : platform::current_keyboard_modifiers();
  return vk == expected.vk && actual == expected.modifiers;
}

}  // namespace triggers
