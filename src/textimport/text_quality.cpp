/*
 * Rates text one code point at a time: ICU's general category is reduced to a few classes, and
 * from these and some fixed lists come the flags and points in CharFacts. The cleaning, score and
 * quality functions work from those facts. The meaningful-run test cleans first and measures the
 * cleaned text; the signal score, quality ratio and CJK count take the text as it stands.
 */
#include "textimport/text_quality.h"

#include <unicode/uchar.h>

#include <vector>

#include "config/text.h"
#include "textimport/char_table.h"
#include "textimport/text_cleaner.h"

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

// The signal score's rules, the first that matches deciding.
std::int8_t signal_of(char32_t cp) {
  // The order matters. CJK ideographs are letters too and would get 2 below; TAB, CR and LF are
  // control characters and would get -4; U+FFFD is a symbol and would get 1. The measuring sinks'
  // trim_end takes off 1 for each blank it drops, so space, TAB, CR and LF must keep scoring 1.
  if (is_cjk_char(cp)) return 4;
  if (is_alnum_char(cp)) return 2;
  if (is_separator_char(cp)) return 1;
  if (is_replacement_or_private(cp)) return -8;
  const CharClass c = char_class(cp);
  if (c == CharClass::Symbol || c == CharClass::Punctuation) return 1;
  if (c == CharClass::Other) return -4;
  return 0;
}

// The quality ratio's bad points, the first rule that matches deciding; 0 means useful.
std::uint8_t quality_bad_of(char32_t cp) {
  // Line ends and TAB pass here before the Other rule could count them as bad. The last return is
  // reached by separators off the list, such as the no-break space, which cost 1.
  if (is_separator_char(cp)) return 0;
  if (is_replacement_or_private(cp)) return 4;
  if (char_class(cp) == CharClass::Other) return 2;
  if (is_printable_char(cp)) return 0;
  return 1;
}

}  // namespace

CharFacts compute_char_facts(char32_t cp) {
  CharFacts facts;
  const CharClass c = char_class(cp);
  const bool kept = cp == U'\r' || cp == U'\n' || cp == U'\t';
  if (!kept && (c == CharClass::Other || c == CharClass::Separator)) facts.flags |= CharFacts::kBlanked;
  if (is_alnum_char(cp)) facts.flags |= CharFacts::kAlnum;
  if (is_extractable_text_char(cp)) facts.flags |= CharFacts::kExtractable;
  // TextCleaner passes such a character straight through when no blank waits, so the flag must not
  // go to anything that is replaced, merged or counted as a break.
  if ((facts.flags & CharFacts::kBlanked) == 0 && !kept && cp != U' ') facts.flags |= CharFacts::kUntouched;
  // In the root locale only characters whose simple lower case differs change when lower-cased.
  if (cp > 0x10FFFF || u_tolower(static_cast<UChar32>(cp)) == static_cast<UChar32>(cp))
    facts.flags |= CharFacts::kLowerSame;
  facts.signal = signal_of(cp);
  facts.quality_bad = quality_bad_of(cp);
  return facts;
}

const CharFacts* basic_plane_facts() {
  // Initialised once even when threads race for the first call. compute_char_facts must not call
  // back into this function, as re-entering a static's initialisation is undefined.
  static const std::vector<CharFacts> table = [] {
    std::vector<CharFacts> facts(0x10000);
    for (char32_t cp = 0; cp < 0x10000; ++cp) facts[cp] = compute_char_facts(cp);
    return facts;
  }();
  return table.data();
}

std::u32string clean_extracted_text(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  U32CleanSink sink(out);
  TextCleaner cleaner(sink);
  for (char32_t cp : text) cleaner.push(cp);
  cleaner.finish();
  return out;
}

std::string clean_extracted_text(std::string_view utf8) {
  return text::to_utf8(clean_extracted_text(text::to_u32(utf8)));
}

std::int64_t text_signal_score(std::u32string_view text) {
  std::int64_t score = 0;
  // The letter a, a comma, a space and one ideograph give 2 + 1 + 1 + 4 = 8.
  for (char32_t cp : text) score += char_facts(cp).signal;
  return score;
}

std::int64_t text_signal_score(std::string_view utf8) {
  std::int64_t score = 0;
  for_each_code_point(utf8, [&](char32_t cp) { score += char_facts(cp).signal; });
  return score;
}

double decoded_text_quality(std::u32string_view text) {
  QualityCount count;
  for (char32_t cp : text) count.add(char_facts(cp));
  return count.ratio();
}

double decoded_text_quality(std::string_view utf8) {
  QualityCount count;
  for_each_code_point(utf8, [&](char32_t cp) { count.add(char_facts(cp)); });
  return count.ratio();
}

bool is_extractable_text_char(char32_t cp) {
  static constexpr std::u32string_view kExtractable =
      U"\t\n\r ,\uFF0C;\uFF1B\u3001.\u3002:\uFF1A-_/\\()[]\uFF08\uFF09\u3010\u3011\u300A\u300B<>+&%#@!\uFF01?"
      U"\uFF1F\"'";
  // Guards the length of the list against a character lost or doubled in editing. Symbols off the
  // list, such as * and =, are refused.
  static_assert(kExtractable.size() == 40);
  if (kExtractable.find(cp) != std::u32string_view::npos) return true;
  return is_alnum_char(cp) || is_cjk_char(cp);
}

bool meaningful_text_run(std::u32string_view text) {
  MeasureCleanSink sink;
  TextCleaner cleaner(sink);
  for (char32_t cp : text) cleaner.push(cp);
  cleaner.finish();
  // Two letters pass with length 2 and score 4; a lone ideograph fails on length, a letter with a
  // comma on its score of 3, and four hyphens for lack of a letter or digit. Blanks at the ends or
  // in runs cannot help, since they are gone or merged by now.
  return sink.length() >= 2 && sink.score() >= 4 && sink.has_alnum();
}

bool meaningful_text_run(std::string_view utf8) {
  MeasureCleanSink sink;
  TextCleaner cleaner(sink);
  for_each_code_point(utf8, [&](char32_t cp) { cleaner.push(cp); });
  cleaner.finish();
  // The same limits as in the overload above; change both together.
  return sink.length() >= 2 && sink.score() >= 4 && sink.has_alnum();
}

std::size_t common_cjk_count(std::u32string_view text) {
  std::size_t n = 0;
  for (char32_t cp : text) n += is_cjk_char(cp) ? 1 : 0;
  return n;
}

std::size_t common_cjk_count(std::string_view utf8) {
  std::size_t n = 0;
  for_each_code_point(utf8, [&](char32_t cp) { n += is_cjk_char(cp) ? 1 : 0; });
  return n;
}

}  // namespace textimport
