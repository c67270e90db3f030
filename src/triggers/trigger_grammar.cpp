#include "triggers/trigger_grammar.h"

#include <array>
#include <utility>

#include "app/key_names.h"
#include "config/errors.h"
#include "config/text.h"
#include "platform/winapi.h"

namespace triggers {
namespace {

using Alias = std::pair<std::string_view, std::string_view>;

constexpr std::array<std::string_view, 8> kDashWords{"ctrl",  "control", "ctl", "alt",
                                                     "shift", "win",     "cmd", "windows"};

// Chinese button words, replaced in this order (侧键1 before 侧键).
constexpr std::array<Alias, 9> kButtonWords{{{"单击", ""},
                                             {"鼠标", "mouse"},
                                             {"中键", "middle"},
                                             {"滚轮", "middle"},
                                             {"侧键1", "x1"},
                                             {"侧键2", "x2"},
                                             {"侧键", "x1"},
                                             {"左键", "left"},
                                             {"右键", "right"}}};

constexpr std::array<std::string_view, 3> kDoubleMarkers{"double", "dbl", "双击"};

constexpr std::array<Alias, 28> kMouseAliases{{
    {"left", "mouse_left"},
    {"mouse_left", "mouse_left"},
    {"lbutton", "mouse_left"},
    {"mouseleft", "mouse_left"},
    {"mouse1", "mouse_left"},
    {"right", "mouse_right"},
    {"mouse_right", "mouse_right"},
    {"rbutton", "mouse_right"},
    {"mouseright", "mouse_right"},
    {"mouse2", "mouse_right"},
    {"middle", "mouse_middle"},
    {"mouse_middle", "mouse_middle"},
    {"mbutton", "mouse_middle"},
    {"mousemiddle", "mouse_middle"},
    {"mouse3", "mouse_middle"},
    {"wheel", "mouse_middle"},
    {"x1", "mouse_x1"},
    {"mouse_x1", "mouse_x1"},
    {"xbutton1", "mouse_x1"},
    {"mousex1", "mouse_x1"},
    {"mouse4", "mouse_x1"},
    {"back", "mouse_x1"},
    {"x2", "mouse_x2"},
    {"mouse_x2", "mouse_x2"},
    {"xbutton2", "mouse_x2"},
    {"mousex2", "mouse_x2"},
    {"mouse5", "mouse_x2"},
    {"forward", "mouse_x2"},
}};

constexpr std::array<Alias, 19> kTriggerAliases{{
    {"control", "ctrl"},
    {"ctl", "ctrl"},
    {"cmd", "win"},
    {"windows", "win"},
    {"option", "alt"},
    {"return", "enter"},
    {"escape", "esc"},
    {"iso_left_tab", "tab"},
    {"quoteleft", "`"},
    {"grave", "`"},
    {"graveaccent", "`"},
    {"backtick", "`"},
    {"asciitilde", "~"},
    {"kp_enter", "enter"},
    {"kp_add", "numpad_add"},
    {"kp_subtract", "numpad_subtract"},
    {"kp_multiply", "numpad_multiply"},
    {"kp_divide", "numpad_divide"},
    {"kp_decimal", "numpad_decimal"},
}};

constexpr std::array<Alias, 5> kModifierAliases{{
    {"cmd", "win"},
    {"windows", "win"},
    {"option", "alt"},
    {"ctl", "ctrl"},
    {"control", "ctrl"},
}};

constexpr std::array<Alias, 10> kKeyAliases{{
    {"quoteleft", "`"},
    {"graveaccent", "`"},
    {"asciitilde", "~"},
    {"kp_add", "numpad_add"},
    {"kp_subtract", "numpad_subtract"},
    {"kp_multiply", "numpad_multiply"},
    {"kp_divide", "numpad_divide"},
    {"kp_decimal", "numpad_decimal"},
    {"kp_delete", "numpad_decimal"},
    {"kp_enter", "enter"},
}};

// Modifier names in canonical order, with their mask bits.
constexpr std::array<std::pair<std::string_view, int>, 4> kModifiers{{
    {"ctrl", win::MOD_CONTROL},
    {"alt", win::MOD_ALT},
    {"shift", win::MOD_SHIFT},
    {"win", win::MOD_WIN},
}};

template <size_t N>
std::string_view alias_of(const std::array<Alias, N>& table, std::string_view word) {
  for (const Alias& a : table) {
    if (a.first == word) return a.second;
  }
  return word;
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
}

bool is_dash_word(std::string_view word) {
  for (std::string_view w : kDashWords) {
    if (w == word) return true;
  }
  return false;
}

// Whole-text match of: word(-word)*-[^-]+ over the modifier words.
bool matches_dash_combination(std::string_view s) {
  size_t last_dash = s.rfind('-');
  if (last_dash == std::string_view::npos || last_dash + 1 == s.size()) return false;
  std::string_view words = s.substr(0, last_dash);
  while (true) {
    size_t dash = words.find('-');
    if (!is_dash_word(words.substr(0, dash))) return false;
    if (dash == std::string_view::npos) return true;
    words.remove_prefix(dash + 1);
  }
}

// "kp_" and one ASCII digit read as the numpad digit.
std::string keypad_digit_rule(std::string_view name) {
  if (name.size() == 4 && name.starts_with("kp_") && name[3] >= '0' && name[3] <= '9') {
    return "numpad" + std::string(1, name[3]);
  }
  return std::string(name);
}

std::string remove_space(std::string_view s) {
  std::u32string out;
  for (char32_t cp : text::to_u32(s)) {
    if (!text::is_space(cp)) out.push_back(cp);
  }
  return text::to_utf8(out);
}

int modifier_bit(std::string_view name) {
  for (const auto& [modifier, bit] : kModifiers) {
    if (modifier == name) return bit;
  }
  return 0;
}

}  // namespace

std::string normalize_combo_separators(std::string_view text) {
  std::string s = text::to_lower(text::trim(text));
  replace_all(s, "＋", "+");
  if (s.find('+') == std::string::npos && matches_dash_combination(s)) {
    for (char& c : s) {
      if (c == '-') c = '+';
    }
  }
  return s;
}

std::vector<std::string> split_hotkey_tokens(std::string_view text) {
  std::string s = normalize_combo_separators(text);
  std::vector<std::string> tokens;
  if (s.empty()) return tokens;
  size_t start = 0;
  while (true) {
    size_t plus = s.find('+', start);
    bool last = plus == std::string::npos;
    std::string piece =
        text::trim(std::string_view(s).substr(start, last ? std::string::npos : plus - start));
    if (!piece.empty()) {
      tokens.push_back(std::move(piece));
    } else if (last) {
      tokens.emplace_back("+");
    }
    if (last) break;
    start = plus + 1;
  }
  return tokens;
}

std::string normalize_trigger(std::string_view text) {
  std::string compact = remove_space(normalize_combo_separators(text));
  for (const Alias& word : kButtonWords) replace_all(compact, word.first, word.second);
  bool is_double = false;
  for (std::string_view marker : kDoubleMarkers) {
    if (compact.find(marker) != std::string::npos) is_double = true;
  }
  for (std::string_view marker : kDoubleMarkers) replace_all(compact, marker, "");

  std::string word = compact;
  replace_all(word, "+", "");
  for (const Alias& a : kMouseAliases) {
    if (a.first == word) return (is_double ? "double+" : "") + std::string(a.second);
  }

  int modifiers = 0;
  std::string key;
  for (const std::string& token : split_hotkey_tokens(compact)) {
    std::string name = keypad_digit_rule(alias_of(kTriggerAliases, token));
    if (int bit = modifier_bit(name)) {
      modifiers |= bit;
    } else if (!name.empty()) {
      key = std::move(name);
    }
  }
  std::string result;
  for (const auto& [modifier, bit] : kModifiers) {
    if (modifiers & bit) {
      if (!result.empty()) result += '+';
      result += modifier;
    }
  }
  if (!key.empty()) {
    if (!result.empty()) result += '+';
    result += key;
  }
  return result;
}

bool is_mouse_trigger(std::string_view text) {
  std::string n = normalize_trigger(text);
  return n.starts_with("mouse_") || n.starts_with("double+mouse_");
}

void validate_trigger(std::string_view text, bool allow_empty) {
  std::string n = normalize_trigger(text);
  if (n.empty()) {
    if (allow_empty) return;
    throw ValidationError("触发键不能为空");
  }
  if (n.starts_with("mouse_") || n.starts_with("double+mouse_")) return;
  parse_hotkey(n);
}

ParsedHotkey parse_hotkey(std::string_view text) {
  std::vector<std::string> tokens = split_hotkey_tokens(text);
  if (tokens.empty()) throw ValidationError("快捷键不能为空");
  int mask = 0;
  std::string key;
  bool has_key = false;
  for (const std::string& token : tokens) {
    std::string_view name = alias_of(kModifierAliases, token);
    if (int bit = modifier_bit(name)) {
      mask |= bit;
    } else if (has_key) {
      throw ValidationError("快捷键里只能有一个主按键");
    } else {
      key = name;
      has_key = true;
    }
  }
  if (!has_key) throw ValidationError("快捷键需要一个主按键，例如 ctrl+alt+space");
  VirtualKey found = lookup_virtual_key(key);
  return {mask | found.extra_modifiers, found.vk};
}

VirtualKey lookup_virtual_key(std::string_view token) {
  std::string key = keypad_digit_rule(text::to_lower(text::trim(token)));
  std::string_view name = alias_of(kKeyAliases, key);
  if (auto code = VK_CODES.find(name)) return {*code, 0};
  std::u32string chars = text::to_u32(name);
  // A character outside the BMP is no single UTF-16 unit, so no key of the layout types it.
  if (chars.size() == 1 && chars[0] <= 0xFFFF) {
    std::int16_t r = win::VkKeyScanW(static_cast<char16_t>(chars[0]));
    if (r != -1) {
      auto bits = static_cast<std::uint16_t>(r);
      int shift_state = (bits >> 8) & 0xFF;
      int extra = 0;
      if (shift_state & 1) extra |= win::MOD_SHIFT;
      if (shift_state & 2) extra |= win::MOD_CONTROL;
      if (shift_state & 4) extra |= win::MOD_ALT;
      return {bits & 0xFF, extra};
    }
  }
  throw ValidationError("不认识的按键：" + std::string(token));
}

}  // namespace triggers
