#include "textimport/binary_extract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/errors.h"
#include "config/text.h"
#include "support/temp_dir.h"

namespace {

using textimport::binary_text_values;
using textimport::extract_utf16_runs;
using Values = std::vector<std::string>;

std::string utf16(const std::string& utf8, bool little_endian) {
  std::string bytes;
  for (char32_t cp : text::to_u32(utf8)) {
    const auto hi = static_cast<char>(cp >> 8);
    const auto lo = static_cast<char>(cp & 0xFF);
    bytes += little_endian ? lo : hi;
    bytes += little_endian ? hi : lo;
  }
  return bytes;
}

std::string nuls(size_t n) {
  return std::string(n, '\0');
}

TEST(BinaryTextValues, PicksTheBestCandidateAndFiltersItsTokens) {
  struct Row {
    const char* name;
    std::string bytes;
    Values values;
  };
  for (const Row& r : std::vector<Row>{
           {"empty", "", {}},
           {"utf16le_pair_beats_the_decodings", "\x2D\x4E\x87\x65", {"中文"}},
           {"two_letters_utf8_wins_the_tie", "ab", {"ab"}},
           {"utf16le_words_between_nuls",
            nuls(8) + utf16("苹果，香蕉、橙子", true) + nuls(2),
            {"苹果", "香蕉", "橙子"}},
           {"utf16_with_mark", "\xFF\xFE" + utf16("苹果，香蕉", true), {"苹果", "香蕉"}},
           {"filter_keeps_nothing_returns_the_text", "a~b", {"a~b"}},
           {"no_readable_text", nuls(64), {}},
           {"ascii_run_amid_invalid_bytes",
            std::string(8, '\xFF') + "%+%+%" + std::string(8, '\xFF'),
            {"%+%+%"}},
       }) {
    EXPECT_EQ(binary_text_values(r.bytes), r.values) << r.name;
  }
}

TEST(BinaryTextValues, ReadsAsciiAsUtf16WhenThatScoresHigher) {
  const Values values = binary_text_values("hello world\n");
  ASSERT_EQ(values.size(), 5u);
  for (const std::string& value : values) {
    EXPECT_GE(text::length(value), 2u) << value;
    EXPECT_NE(value.find_first_of("\xE4\xE5\xE6\xE7\xE8\xE9"), std::string::npos)
        << value << " holds no ideograph";
  }
}

TEST(ExtractUtf16Runs, FindsEachByteOrdersTextAmongTheOtherOrderAndAsciiRuns) {
  const std::string bytes = nuls(4) + utf16("苹果汁", true) + nuls(2) + utf16("橙子酱", true) + nuls(4) +
                            utf16("香蕉皮", false) + nuls(4) + "Root#+#+" + nuls(4) + utf16("葡萄", false) +
                            nuls(4);
  auto holds = [](const Values& runs, const std::string& run) {
    return std::find(runs.begin(), runs.end(), run) != runs.end();
  };
  const Values little = extract_utf16_runs(bytes, "little");
  ASSERT_GE(little.size(), 2u);
  EXPECT_EQ(little[0], "苹果汁");
  EXPECT_EQ(little[1], "橙子酱");
  EXPECT_FALSE(holds(little, "香蕉皮") || holds(little, "葡萄"));
  const Values big = extract_utf16_runs(bytes, "big");
  EXPECT_TRUE(holds(big, "香蕉皮") && holds(big, "葡萄"));
  EXPECT_FALSE(holds(big, "苹果汁") || holds(big, "橙子酱"));
  // "Ro" and "ot" read as ideographs, "#+" as symbols: the ASCII run gives a run of its own.
  EXPECT_TRUE(holds(big, "\u526F\u6F74"));
}

TEST(ExtractUtf16Runs, ScansBothAlignmentsOfOneByteOrder) {
  struct Row {
    const char* name;
    std::string bytes;
    const char* order;
    Values runs;
  };
  for (const Row& r : std::vector<Row>{
           {"le_alignment_0", "\x2D\x4E\x87\x65", "little", {"中文"}},
           {"be_reads_other_units", "\x2D\x4E\x87\x65", "big", {"\u2D4E\u8765"}},
           {"any_other_text_is_big_endian", "\x4E\x2D\x65\x87", "BIG", {"中文"}},
           {"alignment_1_after_0", nuls(1) + utf16("ab", true) + nuls(1), "little", {"\u6100\u6200", "ab"}},
           // At alignment 0 neither ideograph stands in a run; alignment 1 reads other units.
           {"surrogates_end_runs_and_pair_with_nothing",
            std::string("\x2D\x4E\x40\xD8\x00\xDC\x87\x65", 8),
            "little",
            {"\u404E\u00D8\u87DC"}},
           {"odd_length_last_byte_only_in_alignment_1",
            std::string("\x00"
                        "a\x00"
                        "b\x00"
                        "c\x00",
                        7),
            "little",
            {"\u6100\u6200\u6300", "abc"}},
           {"nul_unit_ends_a_run",
            utf16("ab", true) + nuls(2) + utf16("cd", true),
            "little",
            {"ab", "cd", "\u6300\u6400"}},
           {"single_character_is_no_run", utf16("a", true) + nuls(2), "little", {}},
       }) {
    EXPECT_EQ(extract_utf16_runs(r.bytes, r.order), r.runs) << r.name;
  }
}

TEST(ExtractBinaryTextValues, ReadsTheFileAndRefusesOnePastTheLimit) {
  testsupport::TempDir dir;
  testsupport::write_file(dir / "a.bin", "\x2D\x4E\x87\x65");
  EXPECT_EQ(textimport::extract_binary_text_values(dir / "a.bin"), (Values{"中文"}));
  EXPECT_THROW(textimport::extract_binary_text_values(dir / "a.bin", 3), ValidationError);
  EXPECT_THROW(textimport::extract_binary_text_values(dir / "missing.bin"), OsError);
}

}  // namespace
