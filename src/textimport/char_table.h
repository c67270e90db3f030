// What the measures ask of a code point, answered from one table for the basic plane: the binary
// road asks it for every code unit of four scans and every code point of five decodings, and a
// lookup is much cheaper than a category query.
#pragma once

#include <unicode/utf8.h>

#include <cstdint>
#include <string_view>

namespace textimport {

struct CharFacts {
  enum : std::uint8_t {
    kBlanked = 1,      // class C or Z other than CR, LF and TAB: the clean-up makes it a space
    kAlnum = 2,        // class L or N
    kExtractable = 4,  // is_extractable_text_char
    kUntouched = 8,    // the clean-up leaves it as it is wherever it stands: no blank, no line break
    kLowerSame = 16,   // lower-casing leaves it as it is
  };
  std::uint8_t flags = 0;
  std::int8_t signal = 0;        // the code point's part of text_signal_score
  std::uint8_t quality_bad = 0;  // its bad points in decoded_text_quality; 0 counts it as useful

  bool blanked() const { return (flags & kBlanked) != 0; }
  bool alnum() const { return (flags & kAlnum) != 0; }
  bool extractable() const { return (flags & kExtractable) != 0; }
  bool untouched() const { return (flags & kUntouched) != 0; }
  bool lower_same() const { return (flags & kLowerSame) != 0; }
};

// Derived from the rules in text_quality.cpp, so both give the same answers.
CharFacts compute_char_facts(char32_t cp);

const CharFacts* basic_plane_facts();  // 0x10000 entries, built on first use

inline CharFacts char_facts(char32_t cp) {
  static const CharFacts* const table = basic_plane_facts();
  return cp < 0x10000 ? table[cp] : compute_char_facts(cp);
}

// Calls fn with each code point of a UTF-8 text, an invalid sequence giving U+FFFD, as
// text::to_u32 decodes it, without making the copy.
template <typename Fn>
void for_each_code_point(std::string_view utf8, Fn&& fn) {
  auto bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
  auto size = static_cast<std::int32_t>(utf8.size());
  for (std::int32_t i = 0; i < size;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, size, c);
    fn(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
}

// The points of decoded_text_quality, counted as code points arrive.
struct QualityCount {
  std::int64_t useful = 0;
  std::int64_t bad = 0;

  void add(CharFacts facts) {
    useful += facts.quality_bad == 0 ? 1 : 0;
    bad += facts.quality_bad;
  }
  double ratio() const {
    if (useful + bad == 0) return 0.0;
    return static_cast<double>(useful) / static_cast<double>(useful + bad);
  }
};

}  // namespace textimport
