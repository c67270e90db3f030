#include "textimport/text_quality.h"

#include <unicode/uchar.h>

#include "config/text.h"

namespace textimport {

CharClass char_class(char32_t cp) {
  if (cp > 0x10FFFF) return CharClass::Other;
  switch (u_charType(static_cast<UChar32>(cp))) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
      return CharClass::Letter;
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
      return CharClass::Mark;
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
      return CharClass::Number;
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return CharClass::Separator;
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_CONNECTOR_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
      return CharClass::Punctuation;
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
      return CharClass::Symbol;
    default:
      return CharClass::Other;
  }
}

bool is_alnum_char(char32_t cp) {
  CharClass c = char_class(cp);
  return c == CharClass::Letter || c == CharClass::Number;
}

bool is_printable_char(char32_t cp) {
  if (cp == U' ') return true;
  CharClass c = char_class(cp);
  return c != CharClass::Other && c != CharClass::Separator;
}

bool is_cjk_char(char32_t cp) {
  return cp >= 0x4E00 && cp <= 0x9FFF;
}

bool is_separator_char(char32_t cp) {
  switch (cp) {
    case U'\r':
    case U'\n':
    case U'\t':
    case U',':
    case U'\uFF0C':
    case U';':
    case U'\uFF1B':
    case U'\u3001':
    case U' ':
      return true;
    default:
      return false;
  }
}

namespace {

bool is_replacement_or_private(char32_t cp) {
  return cp == 0xFFFD || (cp >= 0xE000 && cp <= 0xF8FF);
}

}  // namespace

std::u32string clean_extracted_text(std::u32string_view text) {
  // Control and separator characters become spaces; CR, LF and TAB stay.
  std::u32string blanked(text);
  for (char32_t& cp : blanked) {
    if (cp == U'\r' || cp == U'\n' || cp == U'\t') continue;
    CharClass c = char_class(cp);
    if (c == CharClass::Other || c == CharClass::Separator) cp = U' ';
  }

  // A run of two or more spaces and tabs becomes one space; a lone tab stays.
  std::u32string merged;
  merged.reserve(blanked.size());
  for (size_t i = 0; i < blanked.size();) {
    if (blanked[i] != U' ' && blanked[i] != U'\t') {
      merged += blanked[i++];
      continue;
    }
    size_t j = i;
    while (j < blanked.size() && (blanked[j] == U' ' || blanked[j] == U'\t')) ++j;
    merged += j - i >= 2 ? U' ' : blanked[i];
    i = j;
  }

  // Spaces next to a line break go.
  std::u32string tight;
  tight.reserve(merged.size());
  for (size_t i = 0; i < merged.size();) {
    if (merged[i] != U' ') {
      tight += merged[i++];
      continue;
    }
    size_t j = i;
    while (j < merged.size() && merged[j] == U' ') ++j;
    bool after_break = i > 0 && merged[i - 1] == U'\n';
    bool before_break = j < merged.size() && merged[j] == U'\n';
    if (!after_break && !before_break) tight.append(j - i, U' ');
    i = j;
  }

  // At most two line breaks in a row.
  std::u32string out;
  out.reserve(tight.size());
  size_t breaks = 0;
  for (char32_t cp : tight) {
    breaks = cp == U'\n' ? breaks + 1 : 0;
    if (breaks <= 2) out += cp;
  }
  return text::trim(out);
}

std::string clean_extracted_text(std::string_view utf8) {
  return text::to_utf8(clean_extracted_text(text::to_u32(utf8)));
}

std::int64_t text_signal_score(std::u32string_view text) {
  std::int64_t score = 0;
  for (char32_t cp : text) {
    if (is_cjk_char(cp)) {
      score += 4;
    } else if (is_alnum_char(cp)) {
      score += 2;
    } else if (is_separator_char(cp)) {
      score += 1;
    } else if (is_replacement_or_private(cp)) {
      score -= 8;
    } else {
      CharClass c = char_class(cp);
      if (c == CharClass::Symbol || c == CharClass::Punctuation) {
        score += 1;
      } else if (c == CharClass::Other) {
        score -= 4;
      }
    }
  }
  return score;
}

std::int64_t text_signal_score(std::string_view utf8) {
  return text_signal_score(text::to_u32(utf8));
}

double decoded_text_quality(std::u32string_view text) {
  std::int64_t useful = 0;
  std::int64_t bad = 0;
  for (char32_t cp : text) {
    if (is_separator_char(cp)) {
      useful += 1;
    } else if (is_replacement_or_private(cp)) {
      bad += 4;
    } else if (char_class(cp) == CharClass::Other) {
      bad += 2;
    } else if (is_printable_char(cp)) {
      useful += 1;
    } else {
      bad += 1;
    }
  }
  if (useful + bad == 0) return 0.0;
  return static_cast<double>(useful) / static_cast<double>(useful + bad);
}

double decoded_text_quality(std::string_view utf8) {
  return decoded_text_quality(text::to_u32(utf8));
}

bool is_extractable_text_char(char32_t cp) {
  static constexpr std::u32string_view kExtractable =
      U"\t\n\r ,\uFF0C;\uFF1B\u3001.\u3002:\uFF1A-_/\\()[]\uFF08\uFF09\u3010\u3011\u300A\u300B<>+&%#@!\uFF01?"
      U"\uFF1F\"'";
  static_assert(kExtractable.size() == 40);
  if (kExtractable.find(cp) != std::u32string_view::npos) return true;
  return is_alnum_char(cp) || is_cjk_char(cp);
}

bool meaningful_text_run(std::u32string_view text) {
  std::u32string cleaned = clean_extracted_text(text);
  if (cleaned.size() < 2) return false;
  if (text_signal_score(cleaned) < 4) return false;
  for (char32_t cp : cleaned) {
    if (is_alnum_char(cp)) return true;
  }
  return false;
}

bool meaningful_text_run(std::string_view utf8) {
  return meaningful_text_run(text::to_u32(utf8));
}

std::size_t common_cjk_count(std::u32string_view text) {
  std::size_t n = 0;
  for (char32_t cp : text) n += is_cjk_char(cp) ? 1 : 0;
  return n;
}

std::size_t common_cjk_count(std::string_view utf8) {
  return common_cjk_count(text::to_u32(utf8));
}

}  // namespace textimport
