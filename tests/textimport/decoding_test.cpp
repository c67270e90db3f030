#include "textimport/decoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/errors.h"
#include "support/temp_dir.h"

namespace {

using textimport::decode_text_with_fallback;
using textimport::read_text_with_fallback;

std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(REVIVOV_FIXTURES_DIR) / "textimport" / name;
}

TEST(ReadTextWithFallback, DecodesEachFixtureInTheFirstEncodingThatFits) {
  struct Row {
    const char* file;
    std::string text;
  };
  for (const Row& r : std::vector<Row>{
           {"utf8_bom_crlf.txt", "苹果\n香蕉\n橙子\n"},
           {"gb18030.txt", "苹果，香蕉\n€ \U00020000\n"},
           {"utf16le_bom.txt", "你好 world\n"},
           {"utf16be_bom.txt", "你好 world\n"},
           {"latin1.txt", "café naïve\u00ff!\n"},
       }) {
    EXPECT_EQ(read_text_with_fallback(fixture(r.file)), r.text) << r.file;
  }
}

TEST(DecodeTextWithFallback, FallsThroughOnlyOnInvalidBytes) {
  struct Row {
    const char* name;
    std::string bytes, text;
  };
  for (const Row& r : std::vector<Row>{
           {"utf8_plain", "a中", "a中"},
           {"utf8_only_leading_mark_dropped", "\xEF\xBB\xBF\xEF\xBB\xBFx", "\uFEFFx"},
           {"utf16le_ascii_is_utf8_with_nuls", std::string("a\0b\0", 4), std::string("a\0b\0", 4)},
           {"utf16le_without_mark_is_gb18030", "\x2D\x4E\x87\x65", "-N\u5640"},
           {"utf16le_without_mark", std::string("\x00\xD8\x00\xDC\xFF\x00", 6), "\U00010000\u00ff"},
           {"utf16_lone_surrogate_is_latin1", std::string("\xFF\xFE\x00\xD8", 4),
            std::string("\u00ff\u00fe\0\u00d8", 7)},
           {"utf16_odd_length_is_latin1", "\xFF\xFE\x41", "\u00ff\u00feA"},
           {"utf16_only_first_mark_dropped", std::string("\xFE\xFF\xFE\xFF\x00\x41", 6), "\uFEFFA"},
           {"ff_is_latin1", "\xFF", "\u00ff"},
           {"utf8_surrogate_rejected", "\xED\xA0\x80", "\u00ed\u00a0\u0080"},
           {"truncated_gb18030_falls_through", "\x81", "\u0081"},
           {"line_ends_normalised", "a\r\nb\rc\n\r\n", "a\nb\nc\n\n"},
           {"utf16_line_ends_normalised", std::string("\xFF\xFE\r\0\n\0\r\0", 8), "\n\n"},
           {"empty", "", ""},
       }) {
    EXPECT_EQ(decode_text_with_fallback(r.bytes), r.text) << r.name;
  }
}

TEST(ReadTextWithFallback, MissingFileFailsWithOsError) {
  testsupport::TempDir dir;
  EXPECT_THROW(read_text_with_fallback(dir / "absent.txt"), OsError);
}

}  // namespace
