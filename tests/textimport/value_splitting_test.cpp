/*
 * Checks how imported values are cut into items and when those items look like readable text.
 * Small tables pin the separators, the byte handling and the two-in-five threshold. A long
 * generated word list then compares the splitter with a plain reference that uses find and a
 * std::set, to show that order and removal of repeats hold at size.
 */
#include "textimport/value_splitting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using textimport::imported_values_look_readable;
using textimport::split_imported_values;
using Texts = std::vector<std::string>;

TEST(SplitImportedValues, CutsAtSeparatorsAndWhiteSpaceKeepingFirstAppearance) {
  struct Row {
    const char* name;
    Texts values, items;
  };
  // The row on lead bytes uses characters whose UTF-8 form begins like a cutting one: U+00A1 is C2
  // A1 beside C2 A0 for the no-break space, and U+FF0D is EF BC 8D beside EF BC 8C for the
  // full-width comma. A splitter that looked at the first bytes alone would cut there. The NUL row
  // passes its length, as the string would otherwise end at the first NUL.
  for (const Row& r : std::vector<Row>{
           {"chinese_separators", {"苹果，香蕉；苹果 橙子"}, {"苹果", "香蕉", "橙子"}},
           {"phrase", {"hello world"}, {"hello", "world"}},
           {"case_sensitive", {"Apple apple"}, {"Apple", "apple"}},
           {"unicode_spaces", {"a\u00a0b\u3000c\u2028d"}, {"a", "b", "c", "d"}},
           {"equals_and_bar_join", {"a=b|c"}, {"a=b|c"}},
           {"separator_runs", {" ,a,,\t\r\n;、b ， "}, {"a", "b"}},
           {"across_values", {"x y", "", "  ", "y z"}, {"x", "y", "z"}},
           {"zero_width_space_joins", {"a\u200bb"}, {"a\u200bb"}},
           {"lead_bytes_shared_with_cutting_chars",
            {"a\u00a1b\u2010c\uff0d\u3000d\u1680e"},
            {"a\u00a1b\u2010c\uff0d", "d", "e"}},
           {"invalid_bytes_stay_in_item", {"x\xe2\x80 y\xc2"}, {"x\xe2\x80", "y\xc2"}},
           {"nul_stays_inside", {std::string("a\0b\0", 4)}, {std::string("a\0b\0", 4)}},
           {"nothing", {}, {}},
       }) {
    EXPECT_EQ(split_imported_values(r.values), r.items) << r.name;
  }
}

TEST(SplitImportedValues, KeepsTheFirstOfEachRepeat_InALongWordListWithManyRepeats) {
  // Enough words that the repeats are looked for in many partitions; a small vocabulary repeats
  // most of them, and near-twins differ in one byte only.
  std::mt19937 rng(17);
  // The seed is fixed and std::mt19937 gives the same numbers on every platform, so a failure can
  // be repeated. Using % instead of a standard distribution keeps it so, since distributions may
  // differ between libraries.
  std::vector<std::string> vocabulary;
  for (int i = 0; i < 30000; ++i) vocabulary.push_back("w" + std::to_string(rng() % 100000));
  vocabulary.push_back("w1");
  vocabulary.push_back("w1x");
  std::string text;
  for (int i = 0; i < 200000; ++i) {
    text += vocabulary[rng() % vocabulary.size()];
    text += i % 3 == 0 ? "，" : " ";
  }
  Texts expected;
  std::set<std::string> seen;
  for (size_t at = 0; at < text.size();) {
    // npos is the largest size_t, so min picks whichever separator comes first, even when the
    // other is not found.
    const size_t gap = std::min(text.find(' ', at), text.find("，", at));
    const std::string word = text.substr(at, gap - at);
    if (seen.insert(word).second) expected.push_back(word);
    // The step is in bytes: 1 for a space, 3 for the full-width comma in UTF-8.
    at = gap == std::string::npos ? text.size() : gap + (text[gap] == ' ' ? 1 : 3);
  }
  EXPECT_EQ(split_imported_values({text}), expected);
}

TEST(ImportedValuesLookReadable, NeedsTwoInFiveMeaningfulAndNoNul) {
  struct Row {
    const char* name;
    Texts values;
    bool readable;
  };
  // Two of five is exactly the limit and passes; three of eight, 0.375, is just below it and
  // fails. One NUL in any value turns the answer to false, even with good items beside it, and so
  // does having no items at all.
  for (const Row& r : std::vector<Row>{
           {"two_of_five", {"ab cd ! ? ~"}, true},
           {"one_of_four", {"ab ! ? ~"}, false},
           {"one_of_two", {"ab !"}, true},
           {"single_meaningful", {"中文"}, true},
           {"three_of_eight", {"ab cd ef ! ? ~ # %"}, false},
           {"four_of_eight", {"ab cd ef gh ! ? ~ #"}, true},
           {"nul_spoils_all", {"ab cd", std::string("e\0f", 3)}, false},
           {"no_items", {" , \n"}, false},
       }) {
    EXPECT_EQ(imported_values_look_readable(r.values), r.readable) << r.name;
  }
}

}  // namespace
