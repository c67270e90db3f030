/*
 * Turns trigger texts typed in many spellings into one canonical string, and that string into a
 * modifier mask and virtual-key code. Normalising unifies the separators, removes spaces, rewrites
 * the button words, then tries the text as a mouse button before reading it as a key combination.
 * Validation works on the normal form and ends in the same parsing that produces the final code.
 * Parsing and key lookup also accept text that was not normalised, which is why they have alias
 * tables of their own.
 */
#include "triggers/trigger_grammar.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "app/key_names.h"
#include "config/errors.h"
#include "config/text.h"
#include "platform/winapi.h"

namespace triggers {
namespace {

using Alias = std::pair<std::string_view, std::string_view>;

// Only these words make a following dash a separator, so a name such as "page-up" stays whole.
constexpr std::array<std::string_view, 8> kDashWords{"ctrl",  "control", "ctl", "alt",
                                                     "shift", "win",     "cmd", "windows"};

// These match only when the whole text, without its plus signs, is the alias. "left" alone is
// therefore the mouse button, while "ctrl+left" compares as "ctrlleft", finds nothing here and
// keeps "left" as a key.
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
// Must be at least the length of the longest alias above: longer texts are not compared with the
// table at all.
constexpr size_t kLongestMouseAlias = 12;  // "mouse_middle"

// No right-hand side may itself be an alias here, or normalising a normal form would change it
// again.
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

// The result points into the table or is the given word itself, so it must not outlive the text
// behind that word.
template <size_t N>
std::string_view alias_of(const std::array<Alias, N>& table, std::string_view word) {
  for (const Alias& a : table) {
    if (a.first == word) return a.second;
  }
  return word;
}

bool is_dash_word(std::string_view word) {
  for (std::string_view w : kDashWords) {
    if (w == word) return true;
  }
  return false;
}

// Whole-text match of: word(-word)*-[^-]+ over the modifier words.
bool matches_dash_combination(std::string_view s) {
  // The part after the last dash is the key and must not be empty; all parts before it must be
  // modifier words. "ctrl-alt-x" passes, "ctrl-" and "-x" do not.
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

// Spaces go inside the text too, so "mouse left" becomes "mouseleft", which the mouse aliases
// know.
std::u32string remove_space(std::string_view s) {
  std::u32string out;
  for (char32_t cp : text::to_u32(s)) {
    if (!text::is_space(cp)) out.push_back(cp);
  }
  return out;
}

// The button words and double markers of a compact text, rewritten in one pass: each code point
// goes onto the output, and a word or marker completed at its end is replaced or dropped at once.
// What a removal joins again is seen too ("单单击击"), so the result holds none of them and a
// second normalisation finds nothing left to do. Linear in the length of the text.
class WordRewriter {
 public:
  std::u32string rewrite(std::u32string_view text) {
    for (char32_t cp : text) {
      // The code point after 侧键 settles the button: "侧键2" gives "x2" and uses up the digit, while
      // any other code point gives "x1" and is then handled as usual.
      if (side_key_pending_) {
        side_key_pending_ = false;
        if (cp == U'1' || cp == U'2') {
          push_all(cp == U'1' ? U"x1" : U"x2");
          continue;
        }
        push_all(U"x1");
      }
      push(cp);
    }
    // With nothing left to wait for, a closing 侧键 is the first side button.
    if (side_key_pending_) push_all(U"x1");
    // The output is moved out, so a rewriter serves one text; saw_double() stays readable
    // afterwards.
    return std::move(out_);
  }
  bool saw_double() const { return saw_double_; }

 private:
  struct Word {
    std::u32string_view text, becomes;
  };
  // 侧键 waits for the next code point: 侧键1 and 侧键2 name the two side buttons.
  static constexpr std::u32string_view kSideKey = U"侧键";
  static constexpr std::array<Word, 8> kWords{{{U"单击", U""},
                                               {U"鼠标", U"mouse"},
                                               {U"中键", U"middle"},
                                               {U"滚轮", U"middle"},
                                               {U"左键", U"left"},
                                               {U"右键", U"right"},
                                               {U"double", U""},
                                               {U"dbl", U""}}};
  static constexpr std::u32string_view kDoubleClick = U"双击";

  bool ends_with(std::u32string_view tail) const {
    return out_.size() >= tail.size() && std::u32string_view(out_).substr(out_.size() - tail.size()) == tail;
  }
  // Callers check ends_with first, so n never exceeds the length.
  void drop(size_t n) { out_.erase(out_.size() - n); }
  void push_all(std::u32string_view text) {
    for (char32_t cp : text) push(cp);
  }
  void push(char32_t cp) {
    out_.push_back(cp);
    if (ends_with(kDoubleClick)) {
      drop(kDoubleClick.size());
      saw_double_ = true;
      return;
    }
    if (ends_with(kSideKey)) {
      drop(kSideKey.size());
      side_key_pending_ = true;
      return;
    }
    for (const Word& word : kWords) {
      if (!ends_with(word.text)) continue;
      drop(word.text.size());
      if (word.text == U"double" || word.text == U"dbl") saw_double_ = true;
      // The replacements are ASCII, and the only ASCII words in the table are replaced by nothing,
      // so this recursion goes one level deep at most.
      push_all(word.becomes);
      return;
    }
  }

  std::u32string out_;
  bool saw_double_ = false;
  // Set from the moment 侧键 is dropped until the next code point or the end of the text.
  bool side_key_pending_ = false;
};

int modifier_bit(std::string_view name) {
  for (const auto& [modifier, bit] : kModifiers) {
    if (modifier == name) return bit;
  }
  return 0;
}

// A token in the dash form ("ctrl-x" inside "a+ctrl-x") splits into its words like a whole text.
std::vector<std::string_view> dash_pieces(std::string_view token) {
  std::vector<std::string_view> pieces;
  // The pieces are views into the token, which must outlive them. "ctrl-x" gives "ctrl" and "x"; a
  // token not in dash form comes back as a single piece.
  if (!matches_dash_combination(token)) {
    pieces.push_back(token);
    return pieces;
  }
  for (size_t start = 0;;) {
    size_t dash = token.find('-', start);
    pieces.push_back(
        token.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
    if (dash == std::string_view::npos) return pieces;
    start = dash + 1;
  }
}

// One of the five button names, alone or after "double+": no other name is a mouse trigger.
bool is_mouse_normal_form(std::string_view n) {
  if (n.starts_with("double+")) n.remove_prefix(7);
  for (std::string_view button : {"mouse_left", "mouse_right", "mouse_middle", "mouse_x1", "mouse_x2"}) {
    if (n == button) return true;
  }
  return false;
}

}  // namespace

std::string normalize_combo_separators(std::string_view text) {
  std::string lowered = text::to_lower(text::trim(text));
  std::string s;
  s.reserve(lowered.size());
  constexpr std::string_view kFullWidthPlus = "＋";
  for (size_t i = 0; i < lowered.size();) {
    // The full-width plus takes several bytes in UTF-8, so it is compared and skipped as a whole;
    // other bytes are copied one by one.
    if (std::string_view(lowered).substr(i, kFullWidthPlus.size()) == kFullWidthPlus) {
      s += '+';
      i += kFullWidthPlus.size();
    } else {
      s += lowered[i++];
    }
  }
  // Runs after the full-width plus is converted, so that one counts as a separator too. Once a
  // plus is present the dashes stay, and normalize_trigger splits them token by token.
  if (s.find('+') == std::string::npos && matches_dash_combination(s)) {
    for (char& c : s) {
      if (c == '-') c = '+';
    }
  }
  return s;
}

// Empty pieces are skipped except at the end, where one stands for the plus key: "ctrl++" gives
// "ctrl" and "+", while "a++b" gives "a" and "b".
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
  WordRewriter rewriter;
  std::u32string compact = rewriter.rewrite(remove_space(normalize_combo_separators(text)));

  // Without its plus signs the normal form "double+mouse_left" compares as "mouse_left": the
  // rewriter has dropped "double" and remembered it. The marker is put back below, so the text
  // comes out unchanged.
  std::u32string word;
  for (char32_t cp : compact) {
    if (cp != U'+') word.push_back(cp);
  }
  if (word.size() <= kLongestMouseAlias) {
    std::string ascii = text::to_utf8(word);
    for (const Alias& a : kMouseAliases) {
      if (a.first == ascii) return (rewriter.saw_double() ? "double+" : "") + std::string(a.second);
    }
  }

  // Every key is kept, in order: a text with several keys keeps them all, so that parse_hotkey
  // refuses its normal form instead of a hook running on the last key alone.
  int modifiers = 0;
  std::vector<std::string> keys;
  for (const std::string& token : split_hotkey_tokens(text::to_utf8(compact))) {
    for (std::string_view piece : dash_pieces(token)) {
      std::string name = keypad_digit_rule(alias_of(kTriggerAliases, piece));
      // Collecting modifiers as bits removes duplicates and forgets their order; the output loop
      // below restores the fixed one, so "shift+control+a" becomes "ctrl+shift+a".
      if (int bit = modifier_bit(name)) {
        modifiers |= bit;
      } else if (!name.empty()) {
        keys.push_back(std::move(name));
      }
    }
  }
  std::string result;
  for (const auto& [modifier, bit] : kModifiers) {
    if (modifiers & bit) {
      if (!result.empty()) result += '+';
      result += modifier;
    }
  }
  // A plus key can only be the last token, so it is written last, and "ctrl++" splits into the
  // same tokens when read again.
  for (const std::string& key : keys) {
    if (!result.empty()) result += '+';
    result += key;
  }
  return result;
}

bool is_mouse_trigger(std::string_view text) {
  return is_mouse_normal_form(normalize_trigger(text));
}

void validate_trigger(std::string_view text, bool allow_empty) {
  std::string n = normalize_trigger(text);
  // A text made only of marker words, such as "double", is empty by now as well.
  if (n.empty()) {
    if (allow_empty) return;
    throw ValidationError("触发键不能为空");
  }
  // Must come before the key lookup, since button names are not looked up as keys.
  if (is_mouse_normal_form(n)) return;
  // An unknown name is named first: a misspelt modifier ("crtl+x") is a name the user can fix.
  size_t keys = 0;
  for (const std::string& token : split_hotkey_tokens(n)) {
    if (modifier_bit(token) != 0) continue;
    // Called only for its exception on an unknown name; the code itself is not used.
    lookup_virtual_key(token);
    ++keys;
  }
  if (keys > 1) throw ValidationError("快捷键里只能有一个主按键");
  // Still needed after the loop: it refuses a text with modifiers and no key, such as "ctrl+alt".
  parse_hotkey(n);
}

// Repeated modifiers merge in the mask, but a second key is refused, even if it equals the first.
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
  // A character the layout types with Shift adds MOD_SHIFT here, even though the text does not
  // name it.
  return {mask | found.extra_modifiers, found.vk};
}

// Key names win over the layout, and only a single character found in no table reaches the layout.
// The token is lower-cased first, so a capital letter does not ask for Shift by itself.
VirtualKey lookup_virtual_key(std::string_view token) {
  std::string key = keypad_digit_rule(text::to_lower(text::trim(token)));
  std::string_view name = alias_of(kKeyAliases, key);
  if (auto code = VK_CODES.find(name)) return {*code, 0};
  std::u32string chars = text::to_u32(name);
  // A character outside the BMP is no single UTF-16 unit, so no key of the layout types it.
  if (chars.size() == 1 && chars[0] <= 0xFFFF) {
    // The answer depends on the keyboard layout: the low byte is the virtual-key code, the high
    // byte the shift state, and -1 means that no key types the character.
    std::int16_t r = win::VkKeyScanW(static_cast<char16_t>(chars[0]));
    if (r != -1) {
      auto bits = static_cast<std::uint16_t>(r);
      // The layout's bits are 1 Shift, 2 Control, 4 Alt, whereas MOD_ALT is 1 and MOD_SHIFT is 4,
      // so they are translated one by one. An answer of 0x0132 gives code 0x32 with MOD_SHIFT.
      int shift_state = (bits >> 8) & 0xFF;
      int extra = 0;
      if (shift_state & 1) extra |= win::MOD_SHIFT;
      if (shift_state & 2) extra |= win::MOD_CONTROL;
      if (shift_state & 4) extra |= win::MOD_ALT;
      return {bits & 0xFF, extra};
    }
  }
  // Shows the token as it was passed in, before lower-casing and aliases.
  throw ValidationError("不认识的按键：" + std::string(token));
}

}  // namespace triggers
