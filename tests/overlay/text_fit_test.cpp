/*
 * Fixes the results of the text fitting functions for wrapped labels, arc labels and previews:
 * which size is chosen, where lines break and how a cut is marked. The functions receive their
 * font metrics as an argument, so no toolkit or window is needed. With the fixed metrics a
 * character is as wide as the font size, which lets each expected width be worked out by hand.
 */
#include "overlay/text_fit.h"

#include <gtest/gtest.h>

#include <vector>

#include "overlay/fixed_metrics.h"

namespace {

using overlay::FittedLabel;
using overlay::OverlayFont;
using Lines = std::vector<std::string>;

// Shared by the tests and constant; a test that needs other widths changes a copy.
const overlay::TextMetrics kMetrics = overlaytest::fixed_metrics();
const OverlayFont k10{10, false};

TEST(TextFit, ArcTextWidthCountsEachCharacterAtLeastOnePixel) {
  EXPECT_EQ(overlay::measure_arc_text(kMetrics, k10, "", 1), 0);
  // Spacing counts only between characters: 3 * 10 + 2 * 1 = 32. The next line shows that
  // characters are counted, not bytes, since two Chinese ones give 20 + 1.5.
  EXPECT_EQ(overlay::measure_arc_text(kMetrics, k10, "abc", 1), 32);
  EXPECT_EQ(overlay::measure_arc_text(kMetrics, k10, "词条", 1.5), 21.5);
  overlay::TextMetrics zero = kMetrics;
  // "z" reports no width but is counted as 1 px, so characters laid out along an arc still
  // advance.
  zero.width = [](const OverlayFont&, std::string_view t) { return t == "z" ? 0 : 10; };
  EXPECT_EQ(overlay::measure_arc_text(zero, k10, "azb", 1), 10 + 1 + 10 + 2);
}

TEST(TextFit, WrapBreaksBetweenAnyCharactersAfterTrimming) {
  struct Row {
    const char* name;
    std::string text;
    double width;
    Lines lines;
  };
  // A line may fill the width exactly, as three characters do at 30. A character wider than the
  // limit still gets its own line, and blank text gives one empty line rather than none.
  const std::vector<Row> rows = {
      {"outer_spaces_removed", "  abcdef  ", 25, {"ab", "cd", "ef"}},
      {"inner_space_kept_at_line_end", "a b", 20, {"a ", "b"}},
      {"empty", "", 20, {""}},
      {"blank", " \u3000\t", 20, {""}},
      {"each_char_alone_when_too_wide", "abc", 5, {"a", "b", "c"}},
      {"chinese_characters_whole", "当前环没有", 30, {"当前环", "没有"}},
  };
  for (const Row& r : rows)
    EXPECT_EQ(overlay::wrap_text_to_width(kMetrics, k10, r.text, r.width), r.lines) << r.name;
}

TEST(TextFit, TrimCutsWithThreeDotsAndKeepsThemWhenNothingFits) {
  // The dots take 30 of the 45 px, which leaves room for one character.
  EXPECT_EQ(overlay::trim_to_width(kMetrics, k10, "abcdef", 45), "a...");
  EXPECT_EQ(overlay::trim_to_width(kMetrics, k10, "ab", 45), "ab");
  // The dots are returned even though their 30 px exceed the limit, so the result can be wider
  // than asked.
  EXPECT_EQ(overlay::trim_to_width(kMetrics, k10, "abc", 25), "...");
  EXPECT_EQ(overlay::trim_to_width(kMetrics, k10, " ab ", 40), " ab ");  // no white space removed
}

TEST(TextFit, FitLabelFindsTheLargestSizeThatFitsTheBox) {
  struct Row {
    const char* name;
    std::string text;
    double width, height;
    int base;
    bool bold;
    FittedLabel expected;
  };
  // Sizes are tried from the base downward. At 32 px wide, sizes 10 and 9 put three characters on
  // a line and need three lines; size 8 puts four and needs two, which fit. If no size works, the
  // text is set at 7 and surplus lines are dropped without a mark.
  const std::vector<Row> rows = {
      {"two_lines_at_base", "abcdefgh", 40, 40, 10, false, {"abcd\nefgh", 10}},
      {"fallback_drops_lines_without_mark", "abcdefghijklmnop", 20, 20, 8, true, {"ab", 7}},
      {"base_below_7_goes_to_fallback", "abc", 100, 100, 5, false, {"abc", 7}},
      {"empty_text_keeps_base_size", "", 40, 40, 12, true, {"", 12}},
      {"height_below_one_line_still_allows_one", "ab", 100, 1, 9, false, {"ab", 9}},
      {"smaller_size_when_base_needs_too_many_lines", "abcdefgh", 32, 40, 10, false, {"abcd\nefgh", 8}},
      {"wide_single_character_trimmed_in_fallback", "W", 5, 100, 7, false, {"W", 7}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(overlay::fit_label_text(kMetrics, r.text, r.width, r.height, r.base, r.bold), r.expected)
        << r.name;
  }
}

TEST(TextFit, FitLabelFallbackTrimsALoneCharacterWiderThanTheBox) {
  // At size 7 with one allowed line, "中" (7 px) is wider than 5 px and becomes "...".
  FittedLabel fitted = overlay::fit_label_text(kMetrics, "中文", 5, 10, 7);
  EXPECT_EQ(fitted, (FittedLabel{"...", 7}));
}

TEST(ArcFit, AvailableArcIsSeventyTwoPercentOfTheSpanWithAFloor) {
  // A quarter circle of radius 100 is 157.08 px long, and 72 percent of that is 113.097. The sign
  // of the span does not matter, and the result does not fall below 8.
  EXPECT_NEAR(overlay::available_arc_length(100, 90), 113.097, 1e-3);
  EXPECT_DOUBLE_EQ(overlay::available_arc_length(100, -90), overlay::available_arc_length(100, 90));
  EXPECT_DOUBLE_EQ(overlay::available_arc_length(0, 90), 8);
}

TEST(ArcFit, SizeSpacingAndCutFollowTheArcAndLineHeight) {
  struct Row {
    const char* name;
    std::string text;
    double radius, span;
    int base;
    double max_height;
    std::string text_out;
    int size;
    double spacing;
  };
  // Arc length and line height must both be met. "ab" at 18 needs less than 40 px of arc, so in
  // the third row it is the height limit of 20 alone that brings the size down to 10.
  const std::vector<Row> rows = {
      // 113.1 px available: "abc" at 18 is 54 + 2 * 1.44.
      {"fits_at_base", "abc", 100, 90, 18, 100, "abc", 18, 1.44},
      {"spacing_one_up_to_12", "ab", 100, 90, 12, 100, "ab", 12, 1},
      {"line_height_skips_sizes", "ab", 100, 90, 18, 20, "ab", 10, 1},
      // Every size is too tall: size 7 all the same, uncut since it fits.
      {"too_tall_everywhere_fits_at_7", "ab", 100, 90, 18, 5, "ab", 7, 1},
      {"base_below_7_uncut", "ab", 100, 90, 5, 100, "ab", 7, 1},
      // 8 px floor: not even "a..." (4 * 7 + 3 = 31) fits.
      {"nothing_fits", "abc", 0, 90, 10, 100, "", 7, 1},
      // 20 chars never fit 113 px; size 7 keeps n with 7n + 21 + n + 2 <= 113.1 -> n = 11.
      {"cut_with_dots", "abcdefghijklmnopqrst", 100, 90, 10, 100, "abcdefghijk...", 7, 1},
  };
  for (const Row& r : rows) {
    overlay::ArcFit fit =
        overlay::fit_arc_text(kMetrics, r.text, r.radius, r.span, r.base, r.max_height, true);
    EXPECT_EQ(fit.text, r.text_out) << r.name;
    EXPECT_EQ(fit.size, r.size) << r.name;
    // The returned font must carry the chosen size together with the bold flag passed in, so the
    // caller draws with what was measured.
    EXPECT_EQ(fit.font, (OverlayFont{r.size, true})) << r.name;
    EXPECT_NEAR(fit.spacing, r.spacing, 1e-12) << r.name;
  }
}

TEST(Elide, ShortensWithOneEllipsisCharacter) {
  struct Row {
    const char* name;
    std::string text;
    double width;
    std::string out;
  };
  // The ellipsis is one character of 10 px. At 9 px nothing is returned, unlike trim_to_width,
  // which keeps its dots; at 40 px three characters fit before it.
  const std::vector<Row> rows = {
      {"zero_width", "abc", 0, ""},
      {"negative_width_empty_text", "", -1, ""},
      {"fits", "abc", 30, "abc"},
      {"empty_text", "", 30, ""},
      {"too_small_for_ellipsis", "abc", 9, ""},
      {"ellipsis_only", "abc", 15, "\u2026"},
      {"prefix_kept", "abcdef", 40, "abc\u2026"},
      {"chinese", "当前环没有词条", 40, "当前环\u2026"},
      {"digits", "12345", 30, "12\u2026"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(overlay::elide_preview_text(kMetrics, k10, r.text, r.width), r.out) << r.name;
}

}  // namespace

namespace {

// The count is in pieces, not bytes: a Chinese character passed as the piece takes several bytes,
// which the reserved size allows for.
std::string repeated(std::string_view piece, size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

}  // namespace

TEST(TextFit, ALongTextFitsAsItsShownPartDoes) {
  // One item of 100,000 characters: what is shown is the same as for a text just too long.
  const std::string long_text = repeated("长", 100000);
  const std::string short_text = repeated("长", 40);
  const std::string cut = repeated("长", 11);
  EXPECT_EQ(overlay::fit_arc_text(kMetrics, long_text, 100, 90, 10, 100, true).text, cut + "...");
  // At size 7 four characters take 28 of the 30 px, and two such lines fit the height. The
  // remaining characters are dropped, so 40 and 100,000 characters give the same label.
  const FittedLabel label = overlay::fit_label_text(kMetrics, long_text, 30, 40, 10);
  EXPECT_EQ(label, (FittedLabel{"长长长长\n长长长长", 7}));
  EXPECT_EQ(label, overlay::fit_label_text(kMetrics, short_text, 30, 40, 10));
  EXPECT_EQ(overlay::trim_to_width(kMetrics, k10, long_text, 60), "长长长...");
  EXPECT_EQ(overlay::elide_preview_text(kMetrics, k10, long_text, 40), "长长长\u2026");
  // Once the limit is passed the result is the limit plus one, not the true width: 96 says only
  // that the text is wider than 95. A text within the limit gets its exact width, as the next line
  // shows.
  EXPECT_EQ(overlay::width_within(kMetrics, k10, long_text, 95), 96);
  EXPECT_EQ(overlay::width_within(kMetrics, k10, "长长", 95), 20);
  const std::vector<std::string> lines = overlay::wrap_text_to_width(kMetrics, k10, repeated("长", 1000), 30);
  // Three characters fill a line, so 1000 make 333 full lines and one line with the character left
  // over.
  EXPECT_EQ(lines.size(), 334u);
  EXPECT_EQ(lines.back(), "长");
}
