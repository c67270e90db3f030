#include "textimport/rtf_extract.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "textimport/value_splitting.h"

namespace {

using textimport::extract_rtf_values;
using textimport::strip_rtf_to_text;

TEST(StripRtfToText, SubstitutesEscapesControlsAndBraces) {
  struct Row {
    const char* name;
    std::string rtf, text;
  };
  for (const Row& r : std::vector<Row>{
           {"document",
            R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}}\f0\fs20 Hello\par World\'e4 \u20320?\u22909?})",
            "Arial; Hello\nWorld 你好"},
           {"escaped_symbols_survive", R"(C:\\Users\\me and \{x\})", "C:\\Users\\me and {x}"},
           {"negative_escape", R"(\u-3?)", "\uFFFD"},
           {"ascii_escape", R"(\u65?)", "A"},
           {"eleven_digits", R"(x\u12345678901?y)", "x y"},
           {"above_last_code_point", R"(x\u1114112?y)", "x y"},
           {"beyond_basic_plane", R"(x\u65536?y)", "x\U00010000y"},
           {"below_negative_range", R"(x\u-70000?y)", "x y"},
           {"negative_65536_is_nul", R"(x\u-65536?y)", "x y"},
           {"surrogate_pair_not_joined", R"(x\u-10179?\u-8704?y)", "x y"},
           {"lone_surrogate_blanked", R"(x\u-10179?y)", "x y"},
           {"space_after_number_consumed", R"(\u20320 x)", "你x"},
           {"fallback_letter_kept", R"(\u20320x)", "你x"},
           {"escape_without_digits_is_control_word", R"(\u-x)", "x"},
           {"code_page_bytes_blanked", R"(a\'c4\'e3b)", "a b"},
           {"pard_is_no_break", R"(a\pard b)", "a b"},
           {"par_and_line_break", "a\\par b\\line c\\par\nd", "a\nb\nc\nd"},
           {"par_followed_by_digit_is_control_word", R"(a\par1 b)", "a b"},
           {"tab", R"(a\tab b)", "a\tb"},
           {"control_symbols", R"(a\~b\-c\_d)", "a b c d"},
           {"control_word_with_negative_number", R"(a\li-360 b)", "a b"},
           {"many_paragraphs_leave_two_breaks", R"(a\par\par\par\par b)", "a\n\nb"},
           {"backslash_before_line_end_stays", "a\\\nb", "a\\\nb"},
           {"escaped_backslash_before_brace", R"(a\\{b)", "a\\{b"},
           {"empty", "", ""},
       }) {
    EXPECT_EQ(strip_rtf_to_text(r.rtf), r.text) << r.name;
  }
}

TEST(StripRtfToText, DocumentSplitsIntoItsWords) {
  std::string text = strip_rtf_to_text(
      R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}}\f0\fs20 Hello\par World\'e4 \u20320?\u22909?})");
  EXPECT_EQ(textimport::split_imported_values({text}),
            (std::vector<std::string>{"Arial", "Hello", "World", "你好"}));
}

TEST(ExtractRtfValues, ReadsFontTableInfoAndEscapesFromFile) {
  auto path = std::filesystem::path(REVIVOV_FIXTURES_DIR) / "textimport" / "sample.rtf";
  EXPECT_EQ(extract_rtf_values(path),
            (std::vector<std::string>{"Arial; SimSun;\nFruit list\n苹果 {green}\n香蕉\tBanana\nC:\\fruit"}));
}

TEST(ExtractRtfValues, GivesNoValue_WhenNothingRemains) {
  testsupport::TempDir dir;
  testsupport::write_file(dir / "empty.rtf", R"({\rtf1\ansi{\fonttbl}\par})");
  EXPECT_TRUE(extract_rtf_values(dir / "empty.rtf").empty());
}

}  // namespace
