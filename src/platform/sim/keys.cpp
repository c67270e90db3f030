// The simulated keyboard: a US layout (characters, scan codes of set 1) and key names for
// scripts and transcripts, in the trigger grammar's spelling.
#include <map>
#include <string>

#include "platform/sim/core.h"

namespace sim::detail {
namespace {

// Translates between key names, Windows virtual-key codes, set 1 scan codes and characters for a
// US keyboard. The functions keep no changing state: they read constant tables, and the name table
// is built once on first use. vk_from_name tries that table and then falls back on us_vk_scan, so
// a shifted character also names its key. The punctuation table serves names and characters in
// both directions, so a change there reaches nearly all the functions here.
struct Punctuation {
  int vk;
  char plain;
  char shifted;
};
// The US layout's punctuation keys.
constexpr Punctuation kPunctuation[] = {{0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'},
                                        {0xBD, '-', '_'}, {0xBE, '.', '>'}, {0xBF, '/', '?'},
                                        {0xC0, '`', '~'}, {0xDB, '[', '{'}, {0xDC, '\\', '|'},
                                        {0xDD, ']', '}'}, {0xDE, '\'', '"'}};
// Indexed by the digit on the key: position 0 is ')' and position 2 is '@'. typed_char reads it
// forwards and us_vk_scan searches it backwards.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

const std::map<std::string, int>& named_keys() {
  // A function-local static is initialised once, even when several threads make the first call
  // together.
  static const std::map<std::string, int> names = [] {
    std::map<std::string, int> m{{"backspace", 0x08},
                                 {"tab", 0x09},
                                 {"enter", 0x0D},
                                 {"shift", 0x10},
                                 {"ctrl", 0x11},
                                 {"alt", 0x12},
                                 {"pause", 0x13},
                                 {"capslock", 0x14},
                                 {"esc", 0x1B},
                                 {"space", 0x20},
                                 {"pageup", 0x21},
                                 {"pagedown", 0x22},
                                 {"end", 0x23},
                                 {"home", 0x24},
                                 {"left", 0x25},
                                 {"up", 0x26},
                                 {"right", 0x27},
                                 {"down", 0x28},
                                 {"printscreen", 0x2C},
                                 {"insert", 0x2D},
                                 {"delete", 0x2E},
                                 {"win", 0x5B},
                                 {"lwin", 0x5B},
                                 {"rwin", 0x5C},
                                 {"apps", 0x5D},
                                 {"numpad_multiply", 0x6A},
                                 {"numpad_add", 0x6B},
                                 {"numpad_subtract", 0x6D},
                                 {"numpad_decimal", 0x6E},
                                 {"numpad_divide", 0x6F},
                                 {"numlock", 0x90},
                                 {"scrolllock", 0x91},
                                 {"lshift", 0xA0},
                                 {"rshift", 0xA1},
                                 {"lctrl", 0xA2},
                                 {"rctrl", 0xA3},
                                 {"lalt", 0xA4},
                                 {"ralt", 0xA5}};
    // Letter keys have the code of the capital letter, so "a" maps to 0x41.
    for (char c = 'a'; c <= 'z'; ++c) m[std::string(1, c)] = c - 'a' + 'A';
    for (char c = '0'; c <= '9'; ++c) {
      m[std::string(1, c)] = c;
      // The number pad has codes of its own: "7" is 0x37 but "numpad7" is 0x67.
      m["numpad" + std::string(1, c)] = 0x60 + (c - '0');
    }
    // The base is one below F1, so f1 gives 0x70 and f24 gives 0x87.
    for (int i = 1; i <= 24; ++i) m["f" + std::to_string(i)] = 0x6F + i;
    for (const auto& p : kPunctuation) m[std::string(1, p.plain)] = p.vk;
    return m;
  }();
  return names;
}

}  // namespace

std::optional<int> vk_from_name(const std::string& name) {
  std::string key;
  // Only ASCII capitals are folded, independent of the locale, since the table's names are all
  // lower case.
  for (char c : name) key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  const auto& names = named_keys();
  if (auto it = names.find(key); it != names.end()) return it->second;
  if (key.size() == 1) {
    // Reached by characters without an entry of their own, such as "!". The cast through unsigned
    // char keeps a byte above 0x7F from becoming a negative value that widens to a wrong
    // character.
    const short scan = us_vk_scan(static_cast<char16_t>(static_cast<unsigned char>(key[0])));
    // The mask drops the modifier bits: "!" scans as 0x131 and yields 0x31, the 1 key, with no
    // word of Shift. The test for -1 must come first, as masking it would give 0xFF.
    if (scan != -1) return scan & 0xFF;
  }
  return std::nullopt;
}

std::string vk_name(int vk) {
  if (vk >= 'A' && vk <= 'Z') return std::string(1, static_cast<char>(vk - 'A' + 'a'));
  if (vk >= '0' && vk <= '9') return std::string(1, static_cast<char>(vk));
  // Ranges are answered by arithmetic that mirrors named_keys: 0x69 gives "numpad9" and 0x87 gives
  // "f24". A change to one side needs the same change on the other.
  if (vk >= 0x60 && vk <= 0x69) return "numpad" + std::to_string(vk - 0x60);
  if (vk >= 0x70 && vk <= 0x87) return "f" + std::to_string(vk - 0x6F);
  for (const auto& p : kPunctuation)
    if (p.vk == vk) return std::string(1, p.plain);
  for (const auto& [name, code] : named_keys()) {
    // Two names share 0x5B; skipping "win" makes "lwin" the one spelling in output.
    if (code != vk || name == "win") continue;
    return name;
  }
  // Unknown codes still get a printable name, in decimal: 0x07 becomes "vk7".
  return "vk" + std::to_string(vk);
}

// Returns the scan code and sets extended, which must not be null, on each path. A key without a
// known code gives 0.
win::DWORD scan_code(int vk, bool* extended) {
  static const std::map<int, int> plain{
      {0x1B, 0x01}, {0xBD, 0x0C}, {0xBB, 0x0D}, {0x08, 0x0E}, {0x09, 0x0F}, {0xDB, 0x1A}, {0xDD, 0x1B},
      {0x0D, 0x1C}, {0xA2, 0x1D}, {0x11, 0x1D}, {0xBA, 0x27}, {0xDE, 0x28}, {0xC0, 0x29}, {0xA0, 0x2A},
      {0x10, 0x2A}, {0xDC, 0x2B}, {0xBC, 0x33}, {0xBE, 0x34}, {0xBF, 0x35}, {0xA1, 0x36}, {0x6A, 0x37},
      {0xA4, 0x38}, {0x12, 0x38}, {0x20, 0x39}, {0x14, 0x3A}, {0x90, 0x45}, {0x91, 0x46}, {0x67, 0x47},
      {0x68, 0x48}, {0x69, 0x49}, {0x6D, 0x4A}, {0x64, 0x4B}, {0x65, 0x4C}, {0x66, 0x4D}, {0x6B, 0x4E},
      {0x61, 0x4F}, {0x62, 0x50}, {0x63, 0x51}, {0x60, 0x52}, {0x6E, 0x53}, {0x7A, 0x57}, {0x7B, 0x58}};
  // These keys share numbers with keys in the plain table, and only the flag tells them apart:
  // Insert and numpad 0 are both 0x52, but Insert is extended.
  static const std::map<int, int> extended_keys{
      {0xA3, 0x1D}, {0xA5, 0x38}, {0x6F, 0x35}, {0x2D, 0x52}, {0x2E, 0x53}, {0x24, 0x47},
      {0x23, 0x4F}, {0x21, 0x49}, {0x22, 0x51}, {0x25, 0x4B}, {0x26, 0x48}, {0x27, 0x4D},
      {0x28, 0x50}, {0x5B, 0x5B}, {0x5C, 0x5C}, {0x5D, 0x5D}, {0x2C, 0x37}};
  static const char kLetters[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
  // Runs parallel to kLetters, so the order of both must match. The numbers jump between keyboard
  // rows: Q is 0x10, A at index 10 is 0x1E and Z at index 19 is 0x2C.
  static const int kLetterScans[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                                     0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25,
                                     0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
  *extended = false;
  if (auto it = extended_keys.find(vk); it != extended_keys.end()) {
    *extended = true;
    return static_cast<win::DWORD>(it->second);
  }
  if (auto it = plain.find(vk); it != plain.end()) return static_cast<win::DWORD>(it->second);
  for (int i = 0; kLetters[i] != 0; ++i)
    if (kLetters[i] == vk) return static_cast<win::DWORD>(kLetterScans[i]);
  // The digit row runs from 1 to 9 and then 0, so '1' is 0x02, '9' is 0x0A and '0' needs its own
  // case at 0x0B.
  if (vk >= '1' && vk <= '9') return static_cast<win::DWORD>(0x02 + (vk - '1'));
  if (vk == '0') return 0x0B;
  // Only F1 to F10 are consecutive, from 0x3B to 0x44; F11 and F12 stand in the plain table, and
  // higher function keys fall through to 0.
  if (vk >= 0x70 && vk <= 0x79) return static_cast<win::DWORD>(0x3B + (vk - 0x70));
  return 0;
}

// Gives the character a key types with or without Shift, or 0 for a key that types none, such as
// an arrow.
char16_t typed_char(int vk, bool shift) {
  if (vk >= 'A' && vk <= 'Z') return static_cast<char16_t>(shift ? vk : vk - 'A' + 'a');
  if (vk >= '0' && vk <= '9') return static_cast<char16_t>(shift ? kShiftedDigits[vk - '0'] : vk);
  // Number pad digits ignore shift, as do the keys in the switch below.
  if (vk >= 0x60 && vk <= 0x69) return static_cast<char16_t>('0' + (vk - 0x60));
  switch (vk) {
    case 0x0D:
      return u'\n';
    case 0x09:
      return u'\t';
    case 0x20:
      return u' ';
    case 0x6A:
      return u'*';
    case 0x6B:
      return u'+';
    case 0x6D:
      return u'-';
    case 0x6E:
      return u'.';
    case 0x6F:
      return u'/';
    default:
      break;
  }
  for (const auto& p : kPunctuation)
    if (p.vk == vk) return static_cast<char16_t>(shift ? p.shifted : p.plain);
  return 0;
}

// Packs the key into the low byte and the modifiers above it, 0x100 for Shift and 0x200 for Ctrl:
// 'a' gives 0x41 and 'A' gives 0x141. Characters resolve to the main block, not the number pad, so
// '*' becomes Shift+8, 0x138, rather than 0x6A.
short us_vk_scan(char16_t ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<short>(ch - 'a' + 'A');
  if (ch >= 'A' && ch <= 'Z') return static_cast<short>(0x100 | ch);
  if (ch >= '0' && ch <= '9') return static_cast<short>(ch);
  for (int d = 0; d < 10; ++d)
    if (ch == static_cast<char16_t>(kShiftedDigits[d])) return static_cast<short>(0x100 | ('0' + d));
  for (const auto& p : kPunctuation) {
    if (ch == static_cast<char16_t>(p.plain)) return static_cast<short>(p.vk);
    // The shifted half of the same key: ':' gives 0x1BA, where ';' gives 0xBA.
    if (ch == static_cast<char16_t>(p.shifted)) return static_cast<short>(0x100 | p.vk);
  }
  switch (ch) {
    case u' ':
      return 0x20;
    case u'\t':
      return 0x09;
    case u'\r':
      return 0x0D;
    case u'\n':
      return 0x20D;  // Ctrl+Enter types a line feed
    case u'\b':
      return 0x08;
    case 0x1B:
      return 0x1B;
    default:
      // No key on this layout types the character. Callers must compare the whole value with -1
      // before they split it into bytes.
      return -1;
  }
}

}  // namespace sim::detail
