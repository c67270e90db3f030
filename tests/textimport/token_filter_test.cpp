/*
 * Checks how tokens found in binary data are scored and which of them are kept for import. The
 * first tests pin the score and the test for clean CJK tokens, including the names that count as
 * noise. The last one runs whole texts through filter_binary_import_tokens, where splitting, those
 * names and the order of preference between groups of tokens act together.
 */
#include "textimport/token_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace textimport;
using Texts = std::vector<std::string>;

// The string constructor that takes a count repeats a single char, while an ideograph is three
// bytes in UTF-8.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(BinaryTokenScore, RewardsCjkAsciiAndTokenPunctuation) {
  struct Row {
    const char* name;
    std::string token;
    std::int64_t score;
  };
  // The scores fit 5 per ideograph, 2 per ASCII letter or digit, 1 for token punctuation and -7
  // for anything else: "a~b" is 2 - 7 + 2 = -3. Length begins to cost at 29 characters: 29 letters
  // give 58 - 1 = 57, 30 give 60 - 2 = 58. Names such as "root1" or "x-entry" are near misses of
  // noise names and score normally.
  for (const Row& r : std::vector<Row>{
           {"cjk", "中文", 10},
           {"letters", "abc", 6},
           {"two_letters", "ab", 4},
           {"hyphen", "a-b", 5},
           {"tilde_costs_seven", "a~b", -3},
           {"full_width_parentheses", "（注）", 7},
           {"full_width_letters", "ＡＢＣ", -21},
           {"entry_with_digit", "Entry2", 12},
           {"table_with_digit", "1Table", 12},
           {"29_letters", std::string(29, 'a'), 57},
           {"30_letters", std::string(30, 'a'), 58},
           {"25_ideographs", repeat("字", 25), 125},
           {"control_cleaned_to_space",
            "ab\x01"
            "cd",
            1},
           {"root_with_digit", "root1", 10},
           {"normal_dotx", "normal.dotx", 21},
           {"entry_after_letter", "x-entry", 13},
       }) {
    EXPECT_EQ(binary_token_score(r.token), r.score) << r.name;
  }
}

TEST(BinaryTokenScore, NoiseNamesAndEmptyTokensScoreMinus100) {
  // The names match in any case and with punctuation around them. The last two tokens are empty
  // once cleaned.
  for (const char* token : {"TIMES", "Times.", "-entry-", "__Root__", "SummaryInformation", "XYZInformation",
                            "Normal.dotm", "\x01\x02", "\u3000"}) {
    EXPECT_EQ(binary_token_score(token), -100) << token;
  }
}

TEST(CleanCjkToken, NeedsMostlyIdeographsShortLengthAndNoNoiseName) {
  struct Row {
    const char* name;
    std::string token;
    bool clean;
  };
  // Three ideographs in four characters pass and two in three do not, so the limit lies between 67
  // and 75 percent. Length is counted in characters, not bytes: the 24 ideographs that pass take
  // 72 bytes.
  for (const Row& r : std::vector<Row>{
           {"three_of_four", "苹果香a", true},
           {"two_of_three", "苹果a", false},
           {"one_ideograph", "苹", false},
           {"24_ideographs", repeat("字", 24), true},
           {"25_ideographs", repeat("字", 25), false},
           {"noise_name", "正文", false},
           {"noise_name_style", "默认段落字体", false},
       }) {
    EXPECT_EQ(clean_cjk_token(r.token), r.clean) << r.name;
  }
}

TEST(FilterBinaryImportTokens, PrefersCjkClustersThenCjkTokensThenReadableTokens) {
  struct Row {
    const char* name;
    std::string text;
    Texts tokens;
  };
  // The longest run of neighbouring clean CJK tokens wins, the earlier one on a tie, and "x" ends
  // a run. Without a run of two, scattered CJK tokens are taken if there are at least two. With
  // just one, the readable tokens come back in text order, and there "正文" is kept although the CJK
  // test rejects it as noise.
  for (const Row& r : std::vector<Row>{
           {"one_cluster", "苹果 香蕉 橙子", {"苹果", "香蕉", "橙子"}},
           {"longer_cluster_wins", "苹果 香蕉 x 橙子 梨子 葡萄", {"橙子", "梨子", "葡萄"}},
           {"first_of_equal_clusters", "苹果 香蕉 x 橙子 梨子", {"苹果", "香蕉"}},
           {"scattered_cjk_tokens", "苹果 abc 香蕉", {"苹果", "香蕉"}},
           {"readable_when_one_cjk_token", "苹果 hello 正文", {"苹果", "hello", "正文"}},
           {"noise_only", "Root Entry WordDocument", {}},
           {"non_ascii_letters_unreadable", "café naïve", {}},
           {"noise_dropped_from_readable", "Data1 Normal.dotm", {"Data1"}},
           {"only_first_is_clean_cjk", "苹果香a 苹果a", {"苹果香a", "苹果a"}},
           {"long_ideograph_run_readable", repeat("字", 25) + " x", {repeat("字", 25)}},
           {"repeats_once", "苹果 苹果 香蕉", {"苹果", "香蕉"}},
           {"separators_only", " ,；\n\t", {}},
           {"empty", "", {}},
       }) {
    EXPECT_EQ(filter_binary_import_tokens(r.text), r.tokens) << r.name;
  }
}

}  // namespace
