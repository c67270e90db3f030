// The one grammar of trigger texts: the global trigger, ring shortcuts, the centre trigger and
// the values of key-combination actions. Every function here is pure, except that
// lookup_virtual_key asks the keyboard layout about single characters that are no key name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace triggers {

// A keyboard combination as the hook and the key sender use it: mask first.
struct ParsedHotkey {
  int modifiers = 0;  // MOD_ALT 1, MOD_CONTROL 2, MOD_SHIFT 4, MOD_WIN 8
  int vk = 0;
  bool operator==(const ParsedHotkey&) const = default;
};

// What lookup_virtual_key answers: the code first, then the modifiers the layout needs.
struct VirtualKey {
  int vk = 0;
  int extra_modifiers = 0;
  bool operator==(const VirtualKey&) const = default;
};

// Trimmed, lower-cased, full-width plus as "+", and "ctrl-alt-x" as "ctrl+alt+x".
std::string normalize_combo_separators(std::string_view text);
// Splits at "+"; a trailing "+" stands for the plus key.
std::vector<std::string> split_hotkey_tokens(std::string_view text);
// The canonical Trigger string: "", a mouse button name (possibly after "double+"), or the
// modifiers in the order ctrl, alt, shift, win followed by the keys in their order (a valid
// trigger has one). Normalising a normal form gives it back. Linear in the length of the text.
std::string normalize_trigger(std::string_view text);
// Whether the normal form is one of the five button names, alone or after "double+".
bool is_mouse_trigger(std::string_view text);
// Throws ValidationError with the user's message: for an unknown name, for more than one main
// key, and for whatever parse_hotkey refuses in the normal form. What passes is what the
// keyboard hook arms (parse_hotkey of the normal form).
void validate_trigger(std::string_view text, bool allow_empty = false);
// Takes the text unnormalised. Throws ValidationError.
ParsedHotkey parse_hotkey(std::string_view text);
// Throws ValidationError.
VirtualKey lookup_virtual_key(std::string_view token);

}  // namespace triggers
