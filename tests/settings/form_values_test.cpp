// The texts of the settings form's number fields and centre segments, as collection reads them.
#include "settings/form_values.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "config/errors.h"

namespace {

using settings::WholeNumberRule;

// Checks how the settings form's texts turn into values, as tables of input and expected result.
// Whole numbers are read under a `WholeNumberRule`, which decides for each side whether a value
// past the limit is held there or refused, and whether an empty field has a fallback. Real numbers
// are held between two limits given in the call. Refusals arrive as `ValidationError`, and for
// whole numbers the message is compared too. The last table covers the splitting of centre text
// into segments.
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// Each limit is followed by a flag: true holds a value at that limit, false refuses it. Here both
// sides refuse, so the 32-bit bounds reject numbers instead of bending them, and an empty field
// gives 700.
const WholeNumberRule kOpen{"悬停延迟 ms",
                            700,
                            std::numeric_limits<std::int32_t>::min(),
                            false,
                            std::numeric_limits<std::int32_t>::max(),
                            false};
const WholeNumberRule kClamped{"方形每行数量", 5, 1, true, 9, true};
// A mixed rule: values below 1 are raised to 1, values above the 64-bit maximum are refused, and
// without a fallback an empty field is refused as well.
const WholeNumberRule kAtLeastOne{"ring_gap", std::nullopt, 1, true, kInt64Max, false};

// One input with either a value or a refusal. `message` is compared only when `value` is empty, so
// rows that expect a number leave it out.
struct WholeRow {
  const char* name;
  const WholeNumberRule* rule;
  const char* text;
  std::optional<std::int64_t> value;  // none: refused
  const char* message = "";           // the refusal's message
};

TEST(WholeNumberField, ReadsTruncatesFallsBackClampsOrRefuses_ByItsRule) {
  // Fractions are cut toward zero, so "-5.5" gives -5 where rounding down would give -6. Only a
  // truly empty text takes the fallback; blanks alone are refused. "1e999" is treated like
  // infinity: held at 9 under `kClamped`, refused under `kOpen`. "nan" is refused even where both
  // sides hold, as it lies on neither side of a limit.
  const std::vector<WholeRow> rows = {
      {"empty takes the fallback", &kOpen, "", 700},
      {"fraction truncated toward zero", &kOpen, "12.9", 12},
      {"negative kept", &kOpen, "-5", -5},
      {"negative fraction toward zero", &kOpen, "-5.5", -5},
      {"blanks around the number", &kOpen, " 42 ", 42},
      {"exponent", &kOpen, "1e3", 1000},
      {"blanks only are no number", &kOpen, "   ", std::nullopt, "悬停延迟 ms 需要填写数字，当前内容：“   ”"},
      {"text is no number", &kOpen, "abc", std::nullopt, "悬停延迟 ms 需要填写数字，当前内容：“abc”"},
      {"nan is no number", &kOpen, "nan", std::nullopt, "悬停延迟 ms 需要填写数字，当前内容：“nan”"},
      {"infinity on an open side", &kOpen, "inf", std::nullopt, "悬停延迟 ms 超出范围，当前内容：“inf”"},
      {"1e999 on an open side", &kOpen, "1e999", std::nullopt, "悬停延迟 ms 超出范围，当前内容：“1e999”"},
      {"twenty digits on an open side", &kOpen, "12345678901234567890", std::nullopt,
       "悬停延迟 ms 超出范围，当前内容：“12345678901234567890”"},
      {"beyond 32 bits below", &kOpen, "-2147483649", std::nullopt,
       "悬停延迟 ms 超出范围，当前内容：“-2147483649”"},
      {"the largest 32-bit value", &kOpen, "2147483647", 2147483647},
      {"empty per row takes 5", &kClamped, "", 5},
      {"zero held at 1", &kClamped, "0", 1},
      {"twelve held at 9", &kClamped, "12", 9},
      {"fraction per row", &kClamped, "3.7", 3},
      {"infinity held at 9", &kClamped, "inf", 9},
      {"minus infinity held at 1", &kClamped, "-inf", 1},
      {"1e999 held at 9", &kClamped, "1e999", 9},
      {"twenty digits held at 9", &kClamped, "12345678901234567890", 9},
      {"nan per row still refused", &kClamped, "nan", std::nullopt,
       "方形每行数量 需要填写数字，当前内容：“nan”"},
      {"size without fallback refuses empty", &kAtLeastOne, "", std::nullopt,
       "ring_gap 需要填写数字，当前内容：（空）"},
      {"size 0.5 held at 1", &kAtLeastOne, "0.5", 1},
      {"size minus infinity held at 1", &kAtLeastOne, "-inf", 1},
      {"size infinity refused", &kAtLeastOne, "inf", std::nullopt, "ring_gap 超出范围，当前内容：“inf”"},
      {"size twenty digits refused", &kAtLeastOne, "99999999999999999999", std::nullopt,
       "ring_gap 超出范围，当前内容：“99999999999999999999”"},
  };
  for (const WholeRow& row : rows) {
    if (row.value) {
      // Called outside the try block, so an unexpected refusal fails the test and ends it at this
      // row.
      EXPECT_EQ(settings::whole_number_from_field(row.text, *row.rule), *row.value) << row.name;
      continue;
    }
    // Caught by hand instead of with `EXPECT_THROW`, because the message has to be compared as
    // well: it names the field and quotes the text, or says （空） for an empty one.
    try {
      const std::int64_t value = settings::whole_number_from_field(row.text, *row.rule);
      // Records the wrongly accepted value without stopping, so the remaining rows still run.
      ADD_FAILURE() << row.name << ": took " << value;
    } catch (const ValidationError& error) {
      EXPECT_EQ(std::string(error.what()), row.message) << row.name;
    }
  }
}

TEST(RealNumberField, ClampsOpacities_AndRefusesWhatIsNoNumber) {
  struct Row {
    const char* name;
    const char* text;
    std::optional<double> value;
  };
  // The limits are 0.05 and 1.0, so "0" comes out as 0.05 and not as zero. There is no fallback to
  // pass in, which is why an empty text is refused here.
  const std::vector<Row> rows = {
      {"in range", "0.85", 0.85},
      {"two held at 1", "2", 1.0},
      {"zero held at 0.05", "0", 0.05},
      {"infinity held at 1", "inf", 1.0},
      {"1e999 held at 1", "1e999", 1.0},
      {"minus infinity", "-inf", 0.05},
      {"empty refused", "", std::nullopt},
      {"nan refused", "nan", std::nullopt},
      {"text refused", "half", std::nullopt},
  };
  for (const Row& row : rows) {
    if (row.value) {
      EXPECT_DOUBLE_EQ(settings::real_number_from_field(row.text, "line_opacity", 0.05, 1.0), *row.value)
          << row.name;
    } else {
      EXPECT_THROW(settings::real_number_from_field(row.text, "line_opacity", 0.05, 1.0), ValidationError)
          << row.name;
    }
  }
}

TEST(CenterSegments, SplitsOnlyASinglePlainLine_NeverAnItemLine) {
  struct Row {
    const char* name;
    const char* text;
    std::vector<std::string> segments;
  };
  // A single plain line is split at commas, semicolons and "、", in mixed widths, and the pieces
  // are trimmed. A separator such as "=>", "->" or "|", a kind prefix or a web address keeps the
  // line whole, down to the trailing comma of "hotkey:ctrl+c，". With several lines, each line is
  // one segment, so "a,b" survives there.
  const std::vector<Row> rows = {
      {"plain list of three", "苹果，香蕉，橙子", {"苹果", "香蕉", "橙子"}},
      {"mixed dividers", " a; b、c ,d ", {"a", "b", "c", "d"}},
      {"text action with a comma", "问候 => text:你好，欢迎", {"问候 => text:你好，欢迎"}},
      {"arrow separator", "问候 -> 你好,欢迎", {"问候 -> 你好,欢迎"}},
      {"bar separator", "问候 | 你好,欢迎", {"问候 | 你好,欢迎"}},
      {"web address item", "官网 => url:https://example.com/a,b", {"官网 => url:https://example.com/a,b"}},
      {"bare web address", "https://example.com/?q=a,b", {"https://example.com/?q=a,b"}},
      {"kind prefix", "hotkey:ctrl+c，", {"hotkey:ctrl+c，"}},
      {"Chinese kind prefix", "文本：你好，世界", {"文本：你好，世界"}},
      {"several lines are never split", "a,b\nc,d", {"a,b", "c,d"}},
      {"blank lines dropped", "\n  x  \n\n", {"x"}},
      {"nothing", "   ", {}},
  };
  // Comparing whole vectors checks order and count too, so a stray empty segment would fail.
  for (const Row& row : rows) EXPECT_EQ(settings::parse_center_segments(row.text), row.segments) << row.name;
}

}  // namespace
