/*
 * Checks how loosely typed JSON values are judged, read and written. A value can be tested for
 * being missing, turned into display text, or read as a number or integer with an empty optional
 * for what does not fit. The same values are then written as indented JSON file text and parsed
 * back. Display text and file text follow different rules: display text has a form for NaN and for
 * infinity, while the file writer throws on both.
 */
#include "config/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using config::FinalNewline;

// Zero, false, empty text and empty containers count as missing just as null does. NaN and a
// single space are set, so the test is neither numeric nor trimmed.
TEST(Value, MissingIsAbsentNullFalseZeroOrEmpty) {
  struct Row {
    const char* name;
    Json value;
    // What is_missing must answer; is_truthy must answer the opposite, so one column serves both
    // checks.
    bool missing;
  };
  for (const Row& r : std::vector<Row>{{"null", nullptr, true},
                                       {"false", false, true},
                                       {"true", true, false},
                                       {"zero", 0, true},
                                       {"unsigned_zero", 0u, true},
                                       {"real_zero", 0.0, true},
                                       {"minus_zero", -0.0, true},
                                       {"nan_is_set", std::nan(""), false},
                                       {"one", 1, false},
                                       {"empty_text", "", true},
                                       {"space_text_is_set", " ", false},
                                       {"empty_array", Json::array(), true},
                                       {"array", Json::array({0}), false},
                                       {"empty_object", Json::object(), true},
                                       {"object", Json::object({{"a", 0}}), false}}) {
    EXPECT_EQ(config::is_missing(r.value), r.missing) << r.name;
    EXPECT_EQ(config::is_truthy(r.value), !r.missing) << r.name;
  }
  // A null pointer is what find_member returns for an absent key, and it counts as missing, so a
  // lookup result can be passed on without a check of its own.
  EXPECT_TRUE(config::is_missing(static_cast<const Json*>(nullptr)));
  Json doc = {{"a", 1}, {"b", nullptr}};
  EXPECT_TRUE(config::is_set(config::find_member(doc, "a")));
  EXPECT_EQ(config::find_member(doc, "c"), nullptr);
  // Presence and content are separate questions: "b" holds null, so is_missing would accept it,
  // yet has_member still reports the key.
  EXPECT_TRUE(config::has_member(doc, "b"));
  // member hides the difference between an absent key and a stored null; use find_member or
  // has_member where it matters.
  EXPECT_TRUE(config::member(doc, "zzz").is_null());
  // Looking up a key in something that is no object gives a null pointer and does not throw.
  EXPECT_EQ(config::find_member(Json::array(), "a"), nullptr);
}

TEST(Value, TextFormIsShortestRoundTrip_WithFixedLayout) {
  struct Row {
    const char* name;
    Json value;
    const char* text;
  };
  for (const Row& r : std::vector<Row>{{"string", "ctrl+alt", "ctrl+alt"},
                                       {"int", 42, "42"},
                                       {"negative_int", -7, "-7"},
                                       {"big_unsigned", 18446744073709551615u, "18446744073709551615"},
                                       {"one_real", 1.0, "1.0"},
                                       {"tenth", 0.1, "0.1"},
                                       {"point_nine", 0.9, "0.9"},
                                       {"third", 1.0 / 3.0, "0.3333333333333333"},
                                       {"small_fixed", 0.0001, "0.0001"},
                                       {"small_exp", 0.00001, "1e-05"},
                                       {"small_exp_digits", 1.5e-7, "1.5e-07"},
                                       {"large_fixed", 1e15, "1000000000000000.0"},
                                       {"large_exp", 1e16, "1e+16"},
                                       {"large_exp_digits", 1.25e300, "1.25e+300"},
                                       {"negative_real", -2.5, "-2.5"},
                                       {"minus_zero", -0.0, "-0.0"},
                                       {"max", std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
                                       {"denormal", 5e-324, "5e-324"},
                                       {"inf", HUGE_VAL, "inf"},
                                       {"minus_inf", -HUGE_VAL, "-inf"},
                                       {"nan", std::nan(""), "nan"},
                                       {"true", true, "True"},
                                       {"false", false, "False"},
                                       {"null", nullptr, "None"},
                                       {"array", Json::array({1}), "[...]"},
                                       {"object", Json::object(), "{...}"}}) {
    EXPECT_EQ(config::text_form(r.value), r.text) << r.name;
  }
  // An absent value gives empty text, whereas a stored null gives "None".
  EXPECT_EQ(config::text_form(static_cast<const Json*>(nullptr)), "");
}

// Texts are trimmed of Unicode space, and decimal digits of other scripts count as digits, so
// "－１．５" reads as -1.5. The whole text must be a number: "1 2", "1e" and "0x10" are refused. Size
// is no reason for refusal, as "1e999" becomes infinity and "1e-999" becomes 0.
TEST(Value, ReadsNumbersFromNumbersBooleansAndNumericTexts) {
  struct Row {
    const char* name;
    Json value;
    // Empty means not a number at all, which keeps "abc" apart from a text that really says 0.
    std::optional<double> number;
  };
  const double inf = HUGE_VAL;
  for (const Row& r : std::vector<Row>{{"int", 12, 12.0},
                                       {"real", 0.9, 0.9},
                                       {"true", true, 1.0},
                                       {"false", false, 0.0},
                                       {"text_int", "12", 12.0},
                                       {"text_spaces", " 7.9 ", 7.9},
                                       {"text_ideographic_space", "\u30005\u00a0", 5.0},
                                       {"text_negative", "-3", -3.0},
                                       {"text_plus", "+3", 3.0},
                                       {"text_exponent", "1e2", 100.0},
                                       {"text_leading_dot", ".5", 0.5},
                                       {"text_trailing_dot", "5.", 5.0},
                                       {"text_inf", "inf", inf},
                                       {"text_minus_infinity", "-Infinity", -inf},
                                       {"text_huge", "1e999", inf},
                                       {"text_minus_huge", "-1e999", -inf},
                                       {"text_tiny", "1e-999", 0.0},
                                       {"text_huge_mantissa", "0.000e999", 0.0},
                                       {"text_full_width_digits", "０９", 9.0},
                                       {"text_full_width_sign_and_point", "－１．５", -1.5},
                                       {"text_full_width_exponent_digits", "１e２", 100.0},
                                       {"text_arabic_indic_digit", "\u0663", 3.0},
                                       {"text_full_width_letter", "１ｘ", std::nullopt},
                                       {"null", nullptr, std::nullopt},
                                       {"array", Json::array({1}), std::nullopt},
                                       {"object", Json::object(), std::nullopt},
                                       {"text_word", "abc", std::nullopt},
                                       {"text_empty", "", std::nullopt},
                                       {"text_dot", ".", std::nullopt},
                                       {"text_hex", "0x10", std::nullopt},
                                       {"text_bad_exponent", "1e", std::nullopt},
                                       {"text_two_signs", "+-1", std::nullopt},
                                       {"text_inner_space", "1 2", std::nullopt},
                                       {"text_nan_payload", "nan(1)", std::nullopt}}) {
    EXPECT_EQ(config::read_number(r.value), r.number) << r.name;
  }
  // NaN is unequal to itself, so it cannot stand in the table above, which compares with
  // EXPECT_EQ.
  EXPECT_TRUE(std::isnan(*config::read_number(Json("NaN"))));
  EXPECT_TRUE(std::isnan(*config::read_number(Json("-nan"))));
}

// Fractions are cut towards zero, so -5.7 gives -5, and whatever does not fit 64 signed bits gives
// an empty optional. The limits are uneven for reals: -2^63 is the smallest integer and fits,
// while +2^63 is one past the largest and does not. INT64_MAX has to come back exactly, which
// rules out a detour through double, where it would round up to 2^63.
TEST(Value, IntegerConversionNeverOverflows) {
  struct Row {
    const char* name;
    Json value;
    std::optional<std::int64_t> integer;
  };
  for (const Row& r : std::vector<Row>{{"int", 5, 5},
                                       {"real_truncates", 0.9, 0},
                                       {"negative_truncates", -5.7, -5},
                                       {"text_truncates", "7.9", 7},
                                       {"true", true, 1},
                                       {"int64_max_exact", INT64_MAX, INT64_MAX},
                                       {"int64_min_exact", INT64_MIN, INT64_MIN},
                                       {"unsigned_above_range", 18446744073709551615u, std::nullopt},
                                       {"real_above_range", 9.3e18, std::nullopt},
                                       {"real_two_pow_63", 9223372036854775808.0, std::nullopt},
                                       {"real_minus_two_pow_63", -9223372036854775808.0, INT64_MIN},
                                       {"text_inf", "inf", std::nullopt},
                                       {"text_nan", "nan", std::nullopt},
                                       {"real_inf", HUGE_VAL, std::nullopt},
                                       {"text_huge", "1e999", std::nullopt},
                                       {"null", nullptr, std::nullopt}}) {
    EXPECT_EQ(config::read_integer(r.value), r.integer) << r.name;
  }
  // The fallback is returned when the value cannot be read; nothing is thrown.
  EXPECT_EQ(config::integer_or(Json("abc"), 8), 8);
  EXPECT_EQ(config::number_or(Json("abc"), 0.5), 0.5);
}

// Keys stay in the order of the source, "b" before "a", which a map sorted by key would lose.
TEST(Value, FileTextIsIndentedKeepsOrderAndNonAscii) {
  Json doc =
      Json::parse(R"({"b": 1, "a": [1.0, 0.9, {}, []], "名": "中文\"\\\n", "e": {"x": null, "y": true}})");
  // Two spaces per level, with empty containers closed on the same line. Non-ASCII text is written
  // as it is; quotes, backslashes and control characters are escaped. The text ends in one
  // newline.
  EXPECT_EQ(config::config_file_text(doc),
            "{\n"
            "  \"b\": 1,\n"
            "  \"a\": [\n"
            "    1.0,\n"
            "    0.9,\n"
            "    {},\n"
            "    []\n"
            "  ],\n"
            "  \"名\": \"中文\\\"\\\\\\n\",\n"
            "  \"e\": {\n"
            "    \"x\": null,\n"
            "    \"y\": true\n"
            "  }\n"
            "}\n");
  // The template form has the same layout but no final newline. The number 1e16 is written as in
  // text_form, without a ".0".
  EXPECT_EQ(config::template_file_text(Json::object({{"a", 1e16}})), "{\n  \"a\": 1e+16\n}");
  EXPECT_EQ(config::json_file_text(Json::array(), FinalNewline::kNo), "[]");
  EXPECT_EQ(config::config_file_text(Json("\x01")), "\"\\u0001\"\n");
}

// Saving and loading must not change a number, even at the edges: the smallest denormal, the
// lowest signed and the highest unsigned 64-bit integer.
TEST(Value, FileTextRoundTripsNumbers) {
  Json doc = Json::array({0.1, 1e-05, 1e+16, 123456789.125, -0.0, 5e-324, INT64_MIN, 18446744073709551615u});
  auto back = config::parse_json_text(config::config_file_text(doc));
  // The assertion ends the test here if parsing failed, before the empty optional is dereferenced.
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, doc);
  // The reader refuses numbers beyond a double, so such a file is unreadable, not infinite.
  EXPECT_FALSE(config::parse_json_text("[1e999]").has_value());
}

// JSON has no spelling for NaN or infinity, and a string holding a stray byte is not UTF-8. The
// writer throws on these, also when they sit inside a container, so a value is not silently
// replaced by null or by another character.
TEST(Value, FileTextRefusesWhatCannotBeWritten) {
  EXPECT_THROW(config::config_file_text(Json::object({{"a", "\xff"}})), Json::type_error);
  EXPECT_THROW(config::config_file_text(Json::array({std::nan("")})), Json::type_error);
  EXPECT_THROW(config::config_file_text(Json::array({-HUGE_VAL})), Json::type_error);
}

// The three bytes EF BB BF at the start are skipped. Malformed JSON, empty text and invalid UTF-8
// inside a string come back as an empty optional, so callers test the result and need no handler.
TEST(Value, ParsesWithOrWithoutByteOrderMark) {
  EXPECT_EQ(config::parse_json_text("\xEF\xBB\xBF{\"a\": 1}"), Json({{"a", 1}}));
  EXPECT_FALSE(config::parse_json_text("{\"a\": }").has_value());
  EXPECT_FALSE(config::parse_json_text("").has_value());
  EXPECT_FALSE(config::parse_json_text("\"\xff\"").has_value());
}

}  // namespace
