#include "textimport/rtf_extract.h"

#include <unicode/uchar.h>

#include "config/text.h"
#include "textimport/decoding.h"
#include "textimport/text_quality.h"

namespace textimport {

namespace {

// Characters that the escaped-symbol step produces are held beyond U+10FFFF, so that the later
// steps can neither match nor change them.
constexpr char32_t kProtected = 0x110000;

bool is_decimal_digit(char32_t cp) {
  return cp <= 0x10FFFF && u_charType(static_cast<UChar32>(cp)) == U_DECIMAL_DIGIT_NUMBER;
}

bool is_word_char(char32_t cp) {
  return cp == U'_' || is_alnum_char(cp);
}

bool is_ascii_letter(char32_t cp) {
  return (cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z');
}

bool is_hex_digit(char32_t cp) {
  return (cp >= U'0' && cp <= U'9') || (cp >= U'a' && cp <= U'f') || (cp >= U'A' && cp <= U'F');
}

// One "\u" escape: the signed 16-bit form of a code point; a value that is no code point gives a
// space. Lone surrogates stay as they are until the clean-up blanks them.
char32_t unicode_repl(bool negative, bool too_large, std::int64_t number) {
  if (too_large) return U' ';
  std::int64_t value = negative ? 65536 - number : number;
  if (value < 0 || value > 0x10FFFF) return U' ';
  return static_cast<char32_t>(value);
}

std::u32string replace_unicode_escapes(const std::u32string& s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (s[i] != U'\\' || i + 1 >= s.size() || s[i + 1] != U'u') {
      out += s[i++];
      continue;
    }
    size_t j = i + 2;
    bool negative = j < s.size() && s[j] == U'-';
    if (negative) ++j;
    size_t digits = j;
    std::int64_t number = 0;
    bool too_large = false;
    for (; j < s.size() && is_decimal_digit(s[j]); ++j) {
      number = number * 10 + u_charDigitValue(static_cast<UChar32>(s[j]));
      if (number > 0x200000) {
        too_large = true;
        number = 0;
      }
    }
    if (j == digits) {
      out += s[i++];
      continue;
    }
    if (j < s.size() && (s[j] == U'?' || text::is_space(s[j]))) ++j;
    out += unicode_repl(negative, too_large, number);
    i = j;
  }
  return out;
}

// "\word" not followed by a letter, digit or underscore, and one white-space character after it
// when there is one, becomes the replacement.
std::u32string replace_control_word(const std::u32string& s, std::u32string_view word, char32_t replacement) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t end = i + 1 + word.size();
    if (s[i] == U'\\' && std::u32string_view(s).substr(i + 1, word.size()) == word &&
        (end >= s.size() || !is_word_char(s[end]))) {
      if (end < s.size() && text::is_space(s[end])) ++end;
      out += replacement;
      i = end;
    } else {
      out += s[i++];
    }
  }
  return out;
}

std::u32string replace_paragraph_breaks(const std::u32string& s) {
  return replace_control_word(replace_control_word(s, U"par", U'\n'), U"line", U'\n');
}

// "\" followed by the symbol becomes the protected symbol.
std::u32string unescape_symbol(const std::u32string& s, char32_t symbol) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (s[i] == U'\\' && i + 1 < s.size() && s[i + 1] == symbol) {
      out += kProtected + symbol;
      i += 2;
    } else {
      out += s[i++];
    }
  }
  return out;
}

// Code-page bytes (\'hh), control words and the remaining control symbols become spaces.
std::u32string blank_controls(const std::u32string& s) {
  std::u32string hex_blanked;
  hex_blanked.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (s[i] == U'\\' && i + 3 < s.size() && s[i + 1] == U'\'' && is_hex_digit(s[i + 2]) &&
        is_hex_digit(s[i + 3])) {
      hex_blanked += U' ';
      i += 4;
    } else {
      hex_blanked += s[i++];
    }
  }

  std::u32string out;
  out.reserve(hex_blanked.size());
  const std::u32string& t = hex_blanked;
  for (size_t i = 0; i < t.size();) {
    if (t[i] != U'\\' || i + 1 >= t.size()) {
      out += t[i++];
      continue;
    }
    size_t j = i + 1;
    if (is_ascii_letter(t[j])) {
      while (j < t.size() && is_ascii_letter(t[j])) ++j;
      if (j < t.size() && t[j] == U'-') ++j;
      while (j < t.size() && is_decimal_digit(t[j])) ++j;
      if (j < t.size() && t[j] == U' ') ++j;
    } else if (t[j] != U'\n' && t[j] < kProtected) {
      ++j;
    } else {
      out += t[i++];
      continue;
    }
    out += U' ';
    i = j;
  }
  return out;
}

}  // namespace

std::string strip_rtf_to_text(std::string_view rtf) {
  std::u32string s = text::to_u32(rtf);
  s = replace_unicode_escapes(s);
  s = replace_paragraph_breaks(s);
  s = replace_control_word(s, U"tab", U'\t');
  s = unescape_symbol(s, U'{');
  s = unescape_symbol(s, U'}');
  s = unescape_symbol(s, U'\\');
  s = blank_controls(s);
  for (char32_t& cp : s) {
    if (cp == U'{' || cp == U'}') {
      cp = U' ';
    } else if (cp >= kProtected) {
      cp -= kProtected;
    }
  }
  return text::to_utf8(clean_extracted_text(s));
}

std::vector<std::string> extract_rtf_values(const std::filesystem::path& path) {
  std::string stripped = strip_rtf_to_text(read_text_with_fallback(path));
  if (stripped.empty()) return {};
  return {stripped};
}

}  // namespace textimport
