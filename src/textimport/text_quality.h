// Shared measures that tell readable extracted text from noise: clean-up, signal score, quality
// ratio, per-character tests and a CJK count. Lengths and counts are in code points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace textimport {

// The first letter of a code point's Unicode general category. Unassigned, private-use and
// surrogate code points, and values beyond U+10FFFF, are Other.
enum class CharClass { Letter, Mark, Number, Punctuation, Symbol, Separator, Other };
CharClass char_class(char32_t cp);

bool is_alnum_char(char32_t cp);      // class L or N
bool is_printable_char(char32_t cp);  // neither C nor Z, or the space
// U+4E00..U+9FFF; inline, as the token filter asks it of each code point.
inline bool is_cjk_char(char32_t cp) {
  return cp >= 0x4E00 && cp <= 0x9FFF;
}
// CR, LF, TAB, the space and the commas, semicolons and enumeration comma, ASCII and full-width.
bool is_separator_char(char32_t cp);

// Blanks out control and separator characters (CR, LF and TAB stay), merges runs of spaces and
// tabs, drops spaces around line breaks, keeps at most two line breaks in a row, and trims.
std::u32string clean_extracted_text(std::u32string_view text);
std::string clean_extracted_text(std::string_view utf8);

std::int64_t text_signal_score(std::u32string_view text);
std::int64_t text_signal_score(std::string_view utf8);

// Useful points over useful plus bad points, 0.0 for an empty text.
double decoded_text_quality(std::u32string_view text);
double decoded_text_quality(std::string_view utf8);

bool is_extractable_text_char(char32_t cp);

bool meaningful_text_run(std::u32string_view text);
bool meaningful_text_run(std::string_view utf8);

std::size_t common_cjk_count(std::u32string_view text);
std::size_t common_cjk_count(std::string_view utf8);

}  // namespace textimport
