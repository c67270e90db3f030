/*
 * Checks how bytes of unknown encoding become UTF-8 text, given as a string to
 * decode_text_with_fallback or as a file to read_text_with_fallback. The cases cover byte-order
 * marks, UTF-8, UTF-16 and UTF-32 without a mark, the East Asian encodings, and Latin-1 when
 * nothing else fits. In each result the leading mark is gone and line ends are "\n". Content that
 * is not text and files that cannot be read fail with different exception types.
 */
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

// The U+20000 in gb18030.txt exists only as a four-byte sequence, so a decoder limited to two-byte
// GBK would not pass.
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
    // Rows with NUL bytes give an explicit length, since a std::string built from a plain literal
    // would end at the first NUL.
    std::string bytes, text;
  };
  // The UTF-32LE mark FF FE 00 00 begins with the UTF-16LE mark, so the longer one has to be
  // recognised first; read as UTF-16, that row would yield NULs around the a. Without NULs or a
  // mark, 2D 4E 87 65 is taken as GB18030: "-", "N" and one two-byte character.
  for (const Row& r : std::vector<Row>{
           {"utf8_plain", "a中", "a中"},
           {"utf8_only_leading_mark_dropped", "\xEF\xBB\xBF\xEF\xBB\xBFx", "\uFEFFx"},
           {"utf16le_told_by_its_nuls", std::string("a\0b\0", 4), "ab"},
           {"utf16be_told_by_its_nuls", std::string("\0a\0b\x4E\x2D", 6), "ab中"},
           {"utf32le_told_by_its_nuls", std::string("a\0\0\0\x2D\x4E\0\0", 8), "a中"},
           {"utf32be_told_by_its_nuls", std::string("\0\0\0a\0\x01\0\0", 8), "a\U00010000"},
           {"utf32le_mark", std::string("\xFF\xFE\0\0a\0\0\0", 8), "a"},
           {"utf16le_without_mark_is_gb18030", "\x2D\x4E\x87\x65", "-N\u5640"},
           {"utf16le_without_mark", std::string("\x00\xD8\x00\xDC\xFF\x00", 6), "\U00010000\u00ff"},
           // After a byte-order mark the file is UTF-16 whatever follows.
           {"utf16_mark_lone_surrogate_replaced",
            std::string("\xFF\xFE"
                        "f\0\x00\xD8s\0",
                        8),
            "f\uFFFDs"},
           {"utf16be_mark_lone_trail_replaced", std::string("\xFE\xFF\0f\xDC\x00\0s", 8), "f\uFFFDs"},
           {"utf16_mark_odd_byte_replaced", "\xFF\xFE\x41", "\uFFFD"},
           {"utf16_only_first_mark_dropped", std::string("\xFE\xFF\xFE\xFF\x00\x41", 6), "\uFEFFA"},
           {"ff_is_latin1", "\xFF", "\u00ff"},
           {"utf8_surrogate_rejected", "\xED\xA0\x80", "\u00ed\u00a0\u0080"},
           {"truncated_gb18030_falls_through", "\x81", "\u0081"},
           // Private-use characters are no text: the next decoding is taken.
           {"gb18030_private_use_passed_over", "\xAA\xA1\xAA\xA1\xAA\xA1\xAA\xA1",
            "\uA1AA\uA1AA\uA1AA\uA1AA"},
           {"line_ends_normalised", "a\r\nb\rc\n\r\n", "a\nb\nc\n\n"},
           {"utf16_line_ends_normalised", std::string("\xFF\xFE\r\0\n\0\r\0", 8), "\n\n"},
           {"empty", "", ""},
       }) {
    // Line ends are normalised after decoding: the UTF-16 units \r \n \r give two line ends, the
    // pair counting once.
    EXPECT_EQ(decode_text_with_fallback(r.bytes), r.text) << r.name;
  }
}

// The byte ranges of these encodings overlap, so the same bytes can be valid in more than one of
// them; a wrong choice shows in the opening characters.
TEST(ReadTextWithFallback, TellsTheEastAsianEncodingsApart) {
  struct Row {
    const char* file;
    const char* starts_with;
  };
  for (const Row& r : std::vector<Row>{
           {"gbk.txt", "床前明月光，疑是地上霜。举头望明月"},
           {"big5.txt", "床前明月光，疑是地上霜。舉頭望明月"},
           {"shift_jis.txt", "吾輩は猫である。名前はまだ無い。"},
           {"euc_kr.txt", "대한민국은 동아시아의 한반도"},
       }) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(read_text_with_fallback(fixture(r.file)).rfind(r.starts_with, 0), 0u) << r.file;
  }
}

TEST(DecodeTextWithFallback, AGb18030TextWithAStrayBadByteStaysChinese) {
  const std::string gbk = testsupport::read_file(fixture("gbk.txt"));
  const std::string text = read_text_with_fallback(fixture("gbk.txt"));
  struct Row {
    const char* name;
    std::string bytes, text;
  };
  // Over a thousand bytes, one bad sequence is replaced; more go to Latin-1.
  const std::string long_gbk = gbk + gbk + gbk;
  const std::string long_text = text + text + text;
  // D6 is a lead byte whose second byte is missing, and FF cannot start a character. Each costs
  // one U+FFFD and leaves the rest of the text unchanged.
  for (const Row& r : std::vector<Row>{
           {"cut_short_at_the_end", long_gbk + "\xD6", long_text + "\uFFFD"},
           {"one_damaged_character", "\xFF" + long_gbk, "\uFFFD" + long_text},
       }) {
    EXPECT_EQ(decode_text_with_fallback(r.bytes), r.text) << r.name;
  }
  const std::string damaged = gbk + "\xFF\xFF";
  // It is enough that the opening characters are absent: the bytes were then not read as GB18030.
  EXPECT_EQ(decode_text_with_fallback(damaged).find("床前"), std::string::npos) << "too many bad bytes";
}

TEST(ReadTextWithFallback, RefusesBytesThatAreNoText_NamingTheFile) {
  testsupport::TempDir dir;
  std::string picture = "\x89PNG\r\n\x1A\n";
  // 7919 is odd, so each run of 256 steps produces every byte value once; the 4096 bytes hold each
  // value 16 times, NULs and controls included.
  for (int i = 0; i < 4096; ++i) picture += static_cast<char>((i * 7919) % 256);
  testsupport::write_file(dir / "photo.png", picture);
  // Caught by hand because the message is compared as well as the type.
  try {
    read_text_with_fallback(dir / "photo.png");
    ADD_FAILURE() << "no error";
  } catch (const ValidationError& e) {
    EXPECT_EQ(std::string(e.what()), "文件内容不是文本，无法导入：" + (dir / "photo.png").string());
  }
  // A few controls in a text (colour codes) leave it a text.
  testsupport::write_file(dir / "poem.txt", "\x1B[31m床前明月光\x1B[0m\n\x1B[32m疑是地上霜\x1B[0m\n");
  EXPECT_NO_THROW(read_text_with_fallback(dir / "poem.txt"));
}

TEST(ReadTextWithFallback, MissingFileFailsWithOsError) {
  testsupport::TempDir dir;
  EXPECT_THROW(read_text_with_fallback(dir / "absent.txt"), OsError);
}

}  // namespace
