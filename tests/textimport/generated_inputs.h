// Inputs for the binary road made from fixed seeds. std::mt19937's sequence is fixed by the
// standard and only its raw output is used (no distributions, which differ between libraries),
// so every platform makes the same bytes.
#pragma once

#include <unicode/ucnv.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/text.h"

namespace testsupport {

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : rng_(seed) {}
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }
  bool one_in(std::uint32_t n) { return below(n) == 0; }
  template <typename T>
  const T& pick(const std::vector<T>& choices) {
    return choices[below(static_cast<std::uint32_t>(choices.size()))];
  }

 private:
  std::mt19937 rng_;
};

inline void append_utf16(std::string& out, char32_t cp, bool little_endian) {
  auto unit = [&](std::uint32_t u) {
    const auto hi = static_cast<char>((u >> 8) & 0xFF);
    const auto lo = static_cast<char>(u & 0xFF);
    out += little_endian ? lo : hi;
    out += little_endian ? hi : lo;
  };
  if (cp >= 0x10000 && cp <= 0x10FFFF) {
    unit(0xD800 + ((cp - 0x10000) >> 10));
    unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
  } else {
    unit(static_cast<std::uint32_t>(cp));
  }
}

inline std::string utf16_of(std::u32string_view text, bool little_endian) {
  std::string out;
  for (char32_t cp : text) append_utf16(out, cp, little_endian);
  return out;
}

inline std::string gb18030_of(const std::string& utf8) {
  UErrorCode status = U_ZERO_ERROR;
  std::string out(utf8.size() * 2 + 16, '\0');
  const int32_t n = ucnv_convert("GB18030", "UTF-8", out.data(), static_cast<int32_t>(out.size()),
                                 utf8.data(), static_cast<int32_t>(utf8.size()), &status);
  if (U_FAILURE(status)) throw std::runtime_error("GB18030 encoding failed");
  out.resize(static_cast<size_t>(n));
  return out;
}

inline char32_t ideograph(Generator& g) {
  return static_cast<char32_t>(0x4E00 + g.below(0x5200));
}

inline std::u32string cjk_word(Generator& g, std::uint32_t min_length, std::uint32_t spread) {
  std::u32string word;
  for (std::uint32_t n = min_length + g.below(spread); n > 0; --n) word += ideograph(g);
  return word;
}

inline std::u32string ascii_word(Generator& g) {
  std::u32string word;
  for (std::uint32_t n = 1 + g.below(9); n > 0; --n) word += static_cast<char32_t>('a' + g.below(26));
  if (g.one_in(4)) word[0] = static_cast<char32_t>(word[0] - 'a' + 'A');
  if (g.one_in(5)) word += static_cast<char32_t>('0' + g.below(10));
  return word;
}

// A word of a document's text or of its structure: clean Chinese words, Chinese mixed with
// letters, the noise names, English words, long ideograph rows and odd characters.
inline std::u32string document_word(Generator& g) {
  static const std::vector<std::u32string> noise = {U"Root",    U"Entry",    U"WordDocument",       U"Times",
                                                    U"正文",    U"普通表格", U"SummaryInformation", U"文字",
                                                    U"Calibri", U"_Data_",   U"默认段落字体"};
  static const std::vector<std::u32string> odd = {U"café",    U"a~b",   U"（注）", U"ＡＢＣ", U"\uFFFD",
                                                  U"\uE000x", U"x.y/z", U"#1",     U"%",      U"ab\u0301"};
  switch (g.below(10)) {
    case 0:
    case 1:
    case 2:
      return cjk_word(g, 2, 3);
    case 3: {
      // One draw after the other: the order of a + b's operands is not fixed.
      std::u32string word = cjk_word(g, 2, 2);
      return word + ascii_word(g).substr(0, 1);
    }
    case 4:
      return g.pick(noise);
    case 5:
    case 6:
      return ascii_word(g);
    case 7:
      return cjk_word(g, 20, 10);
    default:
      return g.pick(odd);
  }
}

// Words between the separators, blanks and stray characters that documents hold.
inline std::u32string document_text(Generator& g, size_t words) {
  static const std::vector<std::u32string> gaps = {
      U" ",      U"，",     U"、",   U"\n",   U"\r\n",
      U"；",     U"\t",     U"  ",   U", ",   U"\u3000",
      U"\u00A0", U"\n\n\n", U"\x01", U" \n ", std::u32string(1, U'\0'),
      U"\u0085", U"\t\t "};
  std::u32string text;
  for (size_t i = 0; i < words; ++i) {
    text += document_word(g);
    text += g.pick(gaps);
  }
  return text;
}

// Code points from every class the measures tell apart, the unassigned, surrogates and values
// past U+10FFFF included.
inline std::u32string any_code_points(Generator& g, size_t n) {
  static const std::vector<char32_t> specials = {
      0,      1,      9,      10,     13,     ' ',    0x1C,   0x1F,   0x7F,   0x85,    0xA0,     0xAD,
      0x300,  0x378,  0x1680, 0x2000, 0x200B, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,  0x3001,   0x3007,
      0xD800, 0xDFFF, 0xE000, 0xF8FF, 0xFEFF, 0xFF0C, 0xFF1B, 0xFFFD, 0xFFFF, 0x20000, 0x10FFFF, 0x110000,
      ',',    ';',    '~',    '$',    '-',    '_',    '.',    '/',    '(',    ')',     0xFF08,   0xFF09};
  static const std::vector<char32_t> blanks = {' ', ' ', '\t', '\n', '\r'};
  std::u32string text;
  for (size_t i = 0; i < n; ++i) {
    switch (g.below(6)) {
      case 0:
        text += g.pick(specials);
        break;
      case 1:
        text += ideograph(g);
        break;
      case 2:
        text += static_cast<char32_t>(0x21 + g.below(0x5E));
        break;
      case 3:
        text += static_cast<char32_t>(g.below(0x10000));
        break;
      case 4:
        text += static_cast<char32_t>(g.below(0x110000));
        break;
      default:
        text += g.pick(blanks);
        break;
    }
  }
  return text;
}

}  // namespace testsupport
