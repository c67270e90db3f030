/*
 * Checks the text helpers that count, trim and case-map UTF-8 by code point; trimming strips the
 * same Unicode space set that is_space accepts.
 */
#include "config/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, SpaceSetIsTheSystemsOwn) {
  for (char32_t cp : {U'\t', U'\n', U'\v', U'\f', U'\r', U'\x1c', U'\x1f', U' ', U'\x85', U'\xa0', U'\u1680',
                      U'\u2000', U'\u200a', U'\u2028', U'\u2029', U'\u202f', U'\u205f', U'\u3000'}) {
    EXPECT_TRUE(text::is_space(cp)) << static_cast<unsigned>(cp);
  }
  for (char32_t cp : {U'a', U'\x08', U'\x0e', U'\u200b', U'\ufeff', U'\u180e', U'\u00ad'}) {
    EXPECT_FALSE(text::is_space(cp)) << static_cast<unsigned>(cp);
  }
}

TEST(Text, TrimRemovesUnicodeSpaceAtBothEnds) {
  struct Row {
    const char* name;
    std::string in, out;
  };
  for (const Row& r : std::vector<Row>{{"ascii", "  a b \n", "a b"},
                                       {"ideographic", "\u3000词条\u00a0", "词条"},
                                       {"only_space", " \u3000 ", ""},
                                       {"empty", "", ""},
                                       {"zero_width_kept", "\u200bx", "\u200bx"}}) {
    EXPECT_EQ(text::trim(r.in), r.out) << r.name;
  }
  EXPECT_EQ(text::trim_left("  a "), "a ");
  EXPECT_EQ(text::trim_right("  a "), "  a");
  EXPECT_TRUE(text::is_blank("\u2003\t"));
  EXPECT_TRUE(text::contains_space("a\u3000b"));
}

TEST(Text, CodePointsAndCaseMapping) {
  EXPECT_EQ(text::length("a中😀"), 3u);
  EXPECT_EQ(text::to_utf8(text::to_u32("a中😀")), "a中😀");
  // A byte that is not valid UTF-8 decodes to one U+FFFD; nothing throws.
  EXPECT_EQ(text::to_u32("\xff"), U"\ufffd");
  EXPECT_EQ(text::to_lower("CTRL+Ä"), "ctrl+ä");
  // Case mapping can lengthen text: one code point becomes two here, and ß becomes SS.
  EXPECT_EQ(text::to_lower("\u0130"), "i\u0307");
  EXPECT_EQ(text::to_upper("straße"), "STRASSE");
}

}  // namespace
