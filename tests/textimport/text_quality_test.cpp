/*
 * Holds the text clean-up, the signal score, the quality ratio and the character tests to tables
 * of input and expected result, with named rows so that a failure points at its case. The clean-up
 * is also written a second time here, as separate passes, and a walk over all short texts from a
 * small alphabet compares the two. The same walk works out what meaningful_text_run should say
 * from the cleaned text, its score and the presence of a letter, so a change to the clean-up or
 * the weights shows up there as well.
 */
#include "textimport/text_quality.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/text.h"

namespace {

using namespace textimport;

TEST(CleanExtractedText, BlanksControlsAndSqueezesSpaceAndBreaks) {
  struct Row {
    const char* name;
    std::u32string in, out;
  };
  for (const Row& r : std::vector<Row>{
           {"three_spaces", U"a   b", U"a b"},
           {"nul_between", std::u32string(U"a") + U'\0' + U"b", U"a b"},
           {"spaces_around_break", U"a \n b", U"a\nb"},
           {"four_breaks_become_two", U"a\n\n\n\nb", U"a\n\nb"},
           {"broken_by_spaces_still_counts", U"a\n \n \nb", U"a\n\nb"},
           {"two_ideographic_spaces", U"a\u3000\u3000b", U"a b"},
           {"no_break_and_zero_width_space", U"a\u00a0b\u200bc", U"a b c"},
           {"single_tab_stays", U"a\tb", U"a\tb"},
           {"tab_and_space_merge", U"a\t b", U"a b"},
           {"crlf_runs_unchanged", U"a\r\n\r\n\r\nb", U"a\r\n\r\n\r\nb"},
           {"lone_surrogate_blanked", std::u32string(U"a") + char32_t(0xD800) + U"b", U"a b"},
           {"trimmed", U"\n\t x \u3000", U"x"},
           {"empty", U"", U""},
       }) {
    EXPECT_EQ(clean_extracted_text(r.in), r.out) << r.name;
  }
  // The UTF-8 overload follows the same rules: the outer blanks and the break are trimmed, the
  // inner pair of spaces becomes one.
  EXPECT_EQ(clean_extracted_text(std::string_view("  中文  abc \n")), "中文 abc");
}

// The clean-up step by step, as the rule states it, to hold the one-pass clean-up against.
std::u32string clean_step_by_step(std::u32string text) {
  // Carriage return, line feed and tab are control characters too, so they are exempted by hand;
  // without that the later passes would find no breaks to count. An ideographic space turns into a
  // plain one here and can then merge with its neighbours.
  for (char32_t& cp : text) {
    const CharClass c = char_class(cp);
    if (cp != U'\r' && cp != U'\n' && cp != U'\t' && (c == CharClass::Other || c == CharClass::Separator)) {
      cp = U' ';
    }
  }
  auto blank = [](char32_t cp) { return cp == U' ' || cp == U'\t'; };
  std::u32string merged;
  for (size_t i = 0; i < text.size();) {
    size_t j = i;
    while (j < text.size() && blank(text[j])) ++j;
    // Only a run of two or more blanks becomes a space. A single tab is copied as it is, so "a\tb"
    // keeps its tab while "a\t b" ends as "a b".
    if (j - i >= 2) {
      merged += U' ';
      i = j;
    } else {
      merged += text[i++];
    }
  }
  std::u32string tight;
  // Runs are already merged, so one look to each side is enough to find a space that touches a
  // break. A single tab beside a break stays, as only U' ' is dropped.
  for (size_t i = 0; i < merged.size(); ++i) {
    const bool next_to_break =
        (i > 0 && merged[i - 1] == U'\n') || (i + 1 < merged.size() && merged[i + 1] == U'\n');
    if (merged[i] != U' ' || !next_to_break) tight += merged[i];
  }
  std::u32string squeezed;
  size_t breaks = 0;
  // This has to follow the removal of spaces: "a\n \n \nb" is "a\n\n\nb" by now, and its third
  // break is dropped. Any other character, \r included, sets the count back to 0.
  for (char32_t cp : tight) {
    breaks = cp == U'\n' ? breaks + 1 : 0;
    if (breaks <= 2) squeezed += cp;
  }
  const size_t begin = squeezed.find_first_not_of(U" \t\r\n");
  // A text of nothing but blanks and breaks has no first character to keep, and substr would throw
  // on npos.
  if (begin == std::u32string::npos) return U"";
  return squeezed.substr(begin, squeezed.find_last_not_of(U" \t\r\n") - begin + 1);
}

TEST(CleanExtractedText, AgreesWithTheStepByStepRule_OnEveryShortTextOfBlanksAndBreaks) {
  // Blanks, breaks, a control, an ideographic space and a letter: every way they can meet.
  const std::u32string alphabet = {U' ', U'\t', U'\n', U'\r', U'\x01', U'\u3000', U'a'};
  std::u32string text;
  size_t checked = 0;
  // A lambda cannot name itself, so it is handed to itself as self. The one shared text is the
  // current path: each push_back is undone by a pop_back before the next character is tried.
  auto all_of_length = [&](auto&& self, size_t left) -> void {
    if (left == 0) {
      const std::u32string expected = clean_step_by_step(text);
      ++checked;
      if (clean_extracted_text(text) != expected) {
        ADD_FAILURE() << "differs on " << text::to_utf8(text);
      }
      // The letter a is the only alphanumeric of the alphabet, so finding it stands for that
      // condition. Size and score are taken from the cleaned text: "a \x01a" cleans to "a a",
      // three code points scoring 2 + 1 + 2 = 5, and counts as meaningful.
      const bool meaningful = expected.size() >= 2 && text_signal_score(expected) >= 4 &&
                              expected.find(U'a') != std::u32string::npos;
      EXPECT_EQ(meaningful_text_run(text), meaningful) << text::to_utf8(text);
      return;
    }
    for (char32_t cp : alphabet) {
      text.push_back(cp);
      self(self, left - 1);
      text.pop_back();
    }
  };
  for (size_t length = 0; length <= 6; ++length) all_of_length(all_of_length, length);
  EXPECT_EQ(checked, 137257u);  // 7^0 + ... + 7^6: none was left out
}

TEST(TextSignalScore, FirstMatchingRuleCounts) {
  struct Row {
    const char* name;
    std::u32string in;
    std::int64_t score;
  };
  for (const Row& r : std::vector<Row>{
           {"cjk", U"中文", 8},
           {"letters", U"ab", 4},
           {"digits", U"12", 4},
           {"one_letter", U"a", 2},
           {"dashes", U"--", 2},
           {"bangs", U"!!!!", 4},
           {"separators", U", \uFF0C", 3},
           {"control", U"a\u0001", -2},
           {"private_use", U"\uE000", -8},
           {"replacement", U"\uFFFD", -8},
           {"letters_and_replacement", U"ab\uFFFD", -4},
           {"mark_and_no_break_space", U"\u0301\u00a0", 0},
       }) {
    EXPECT_EQ(text_signal_score(r.in), r.score) << r.name;
  }
}

// Bad characters weigh differently. With each useful one counted as 1, a control weighs 2 (2 / (2
// + 2) = 0.5), an ideographic space 1 (1 / (1 + 1) = 0.5) and a replacement character 4 (1 / (1 +
// 4) = 0.2). Empty text gives 0, not the result of 0 / 0.
TEST(DecodedTextQuality, UsefulOverUsefulPlusBad) {
  struct Row {
    const char* name;
    std::u32string in;
    double quality;
  };
  for (const Row& r : std::vector<Row>{
           {"plain", U"abc", 1.0},
           {"control", U"ab\u0001", 0.5},
           {"ideographic_space", U"a\u3000", 0.5},
           {"replacement", U"a\uFFFD", 0.2},
           {"separators_are_useful", U" ,\n", 1.0},
           {"empty", U"", 0.0},
       }) {
    EXPECT_DOUBLE_EQ(decoded_text_quality(r.in), r.quality) << r.name;
  }
}

TEST(MeaningfulTextRun, NeedsTwoCodePointsScoreFourAndAnAlphanumeric) {
  struct Row {
    const char* name;
    std::u32string in;
    bool meaningful;
  };
  // Several rows fail on one condition alone: a single ideograph scores 4 but is too short, "!!!!"
  // scores 4 without an alphanumeric, and "a-" scores only 3. The padded "a" would pass on length
  // and score if it were not cleaned first.
  for (const Row& r : std::vector<Row>{
           {"letters", U"ab", true},
           {"cjk", U"中文", true},
           {"one_letter", U"a", false},
           {"one_ideograph", U"中", false},
           {"no_alphanumeric", U"!!!!", false},
           {"score_three", U"a-", false},
           {"score_five", U"ab-", true},
           {"replacement", U"ab\uFFFD", false},
           {"cleaned_first", U"  a  ", false},
       }) {
    EXPECT_EQ(meaningful_text_run(r.in), r.meaningful) << r.name;
  }
}

TEST(ExtractableTextChar, ListedPunctuationLettersDigitsAndCjk) {
  for (char32_t cp : {U'《', U'é', U'7', U'中', U'@', U'\'', U'\t', U'？'}) {
    EXPECT_TRUE(is_extractable_text_char(cp)) << static_cast<unsigned>(cp);
  }
  // The ideographic space is refused although the tab above is accepted, so being blank does not
  // decide it.
  for (char32_t cp : {U'~', U'$', U'\u0001', U'\u3000', U'\uFFFD'}) {
    EXPECT_FALSE(is_extractable_text_char(cp)) << static_cast<unsigned>(cp);
  }
}

TEST(CommonCjkCount, CountsOnlyTheUnifiedIdeographBlock) {
  // Both ends of the block, U+4E00 and U+9FFF, count, and a repeated character counts each time.
  // U+3007, used as a Chinese zero, lies outside the block.
  EXPECT_EQ(common_cjk_count(std::string_view("中文abc")), 2u);
  EXPECT_EQ(common_cjk_count(std::string_view("〇")), 0u);
  EXPECT_EQ(common_cjk_count(U"\u4E00\u9FFF\u9FFF\uA000"), 3u);
}

}  // namespace
