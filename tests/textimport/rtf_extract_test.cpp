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

TEST(StripRtfToText, ReadsTheDocumentTextAsRtfDefinesIt) {
  struct Row {
    const char* name;
    std::string rtf, text;
  };
  for (
      const Row& r : std::vector<Row>{
          {"document",
           R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}}\f0\fs20 Hello\par World\'e4 \u20320?\u22909?})",
           "Hello\nWorldä 你好"},
          {"escaped_symbols_survive", R"(C:\\Users\\me and \{x\})", "C:\\Users\\me and {x}"},
          {"negative_escape", R"(\u-3?)", "\uFFFD"},
          {"ascii_escape", R"(\u65?)", "A"},
          {"eleven_digits_show_nothing", R"(x\u12345678901?y)", "xy"},
          {"above_last_code_point_shows_nothing", R"(x\u1114112?y)", "xy"},
          {"beyond_basic_plane", R"(x\u65536?y)", "x\U00010000y"},
          {"negative_65536_is_nul", R"(x\u-65536?y)", "x y"},
          {"surrogate_pair_joined", R"(x\u-10179?\u-8704?y)", "x\U0001F600y"},
          {"lone_surrogate_blanked", R"(x\u-10179?y)", "x y"},
          // \uc1 (the default): one fallback character follows each \u and is not shown.
          {"fallback_after_delimiting_space_skipped", R"(\u20320 x)", "你"},
          {"fallback_letter_skipped", R"(\u20320xy)", "你y"},
          {"fallback_byte_skipped", R"(d\u233\'e9veloppeur)", "développeur"},
          {"uc0_has_no_fallback", R"({\uc0\u20320\u22909})", "你好"},
          {"uc2_skips_two", R"({\uc2\u20320\'c4\'e3x})", "你x"},
          {"uc_ends_with_its_group", R"({\uc2 a}\u20320?b)", "a你b"},
          // \'hh bytes in the code page the document names.
          {"windows_1252_when_none_named", R"(a\'c4\'e3b)", "aÄãb"},
          {"ansicpg936", R"({\rtf1\ansi\ansicpg936 \'c4\'e3\'ba\'c3\par})", "你好"},
          {"font_charset_134",
           R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0 Arial;}{\f1\fcharset134 SimSun;}}\f1 \'c4\'e3\f0 caf\'e9})",
           "你café"},
          {"default_font_charset",
           R"({\rtf1\ansi\deff1{\fonttbl{\f1\fcharset136 MingLiU;}}\'a4\'a4\'a4\'e5})", "中文"},
          {"trail_byte_written_as_its_character", R"({\rtf1\ansi\ansicpg950 \'a6n\'aa\'ba})", "好的"},
          {"unfinished_character_replaced", R"({\rtf1\ansi\ansicpg936 a\'c4}b)", "a\uFFFDb"},
          // Groups that hold no document text.
          {"tables_and_information_skipped",
           R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red0\green0\blue0;}{\stylesheet{\s0 Normal;}})"
           R"({\info{\title T}{\author A}}{\*\generator Writer;}Text})",
           "Text"},
          {"unknown_starred_destination_skipped", R"(a{\*\unknownthing b}c)", "ac"},
          {"field_instruction_skipped", R"({\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}})", "link"},
          {"binary_data_skipped", R"(a{\pict\bin3 abc}b)", "ab"},
          // Paragraphs, lines, tabs and RTF's own characters.
          {"pard_is_no_break", R"(a\pard b)", "ab"},
          {"par_and_line_break", "a\\par b\\line c\\par\nd", "a\nb\nc\nd"},
          {"backslash_before_line_end_is_a_paragraph", "a\\\nb\\\r\nc", "a\nb\nc"},
          {"line_ends_of_the_file_are_no_text", "a\nb\r\nc", "abc"},
          {"tab", R"(a\tab b)", "a\tb"},
          {"control_symbols", R"(a\~b\-c\_d)", "a bc-d"},
          {"quotes_and_dashes", R"(l\rquote x\emdash y)", "l\u2019x\u2014y"},
          {"control_word_with_negative_number", R"(a\li-360 b)", "ab"},
          {"many_paragraphs_leave_two_breaks", R"(a\par\par\par\par b)", "a\n\nb"},
          {"escaped_backslash_before_brace", R"(a\\{b})", "a\\b"},
          {"empty", "", ""},
      }) {
    EXPECT_EQ(strip_rtf_to_text(r.rtf), r.text) << r.name;
  }
}

TEST(StripRtfToText, DocumentSplitsIntoItsWords) {
  std::string text = strip_rtf_to_text(
      R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}}\f0\fs20 d\u233\'e9veloppeur\par World\'e4 \u20320?\u22909?})");
  EXPECT_EQ(textimport::split_imported_values({text}),
            (std::vector<std::string>{"développeur", "Worldä", "你好"}));
}

TEST(ExtractRtfValues, ReadsTheDocumentTextOfTheFile) {
  auto path = std::filesystem::path(REVIVOV_FIXTURES_DIR) / "textimport" / "sample.rtf";
  EXPECT_EQ(extract_rtf_values(path), (std::vector<std::string>{"苹果 {green}\n香蕉\tBanana\nC:\\fruit"}));
}

TEST(ExtractRtfValues, GivesNoValue_WhenNothingRemains) {
  testsupport::TempDir dir;
  testsupport::write_file(dir / "empty.rtf", R"({\rtf1\ansi{\fonttbl}\par})");
  EXPECT_TRUE(extract_rtf_values(dir / "empty.rtf").empty());
}

}  // namespace
