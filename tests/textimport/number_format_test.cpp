#include "textimport/number_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using textimport::builtin_number_format;
using textimport::format_number;
using textimport::NumberFormat;

TEST(FormatNumber, ShowsTheValueThroughItsFormat) {
  struct Row {
    const char* name;
    const char* code;
    double value;
    const char* shown;
  };
  for (const Row& r : std::vector<Row>{
           {"general_fifteen_digits", "", 0.10299999999999999, "0.103"},
           {"general_negative", "", -4.5999999999999996, "-4.6"},
           {"general_integer", "", 39339, "39339"},
           {"general_large", "", 1e20, "1E+20"},
           {"general_keyword", "General", 2.0000000000000004, "2"},
           {"fixed_decimals", "0.00000", 0.103, "0.10300"},
           {"rounds_half_away_from_zero", "0.00", 2.675, "2.68"},
           {"rounds_negative", "0.0", -0.05, "-0.1"},
           {"negative_rounding_to_zero_has_no_sign", "0", -0.4, "0"},
           {"integer", "0", 2.5, "3"},
           {"optional_digits", "#.##", 0.5, ".5"},
           {"thousands", "#,##0", 1234567.4, "1,234,567"},
           {"thousands_with_decimals", "#,##0.00", -1234.5, "-1,234.50"},
           {"scaled_by_thousands", "#,##0,", 1234567, "1,235"},
           {"percent", "0%", 0.125, "13%"},
           {"percent_decimals", "0.00%", 0.12345, "12.35%"},
           {"exponent", "0.00E+00", 12345.678, "1.23E+04"},
           {"exponent_small", "0.00E+00", 0.00012345, "1.23E-04"},
           {"currency_literal", "\"¥\"#,##0.00", 1234.5, "¥1,234.50"},
           {"currency_bracket", "[$€-407]#,##0.00", 3.5, "€3.50"},
           {"unit_after", "0.0\" kg\"", 3.25, "3.3 kg"},
           {"escaped_character", "0\\元", 7, "7元"},
           {"room_for_a_character", "0_元", 7, "7 "},
           {"fill_with_a_character", "*元0", 7, "7"},
           {"negative_section", "#,##0.00;(#,##0.00)", -3.5, "(3.50)"},
           {"negative_section_red", "0;[Red]-0", -3, "-3"},
           {"zero_section", "0;-0;\"零\"", 0, "零"},
           {"date_iso", "yyyy-mm-dd", 39339, "2007-09-14"},
           {"date_time", "yyyy-mm-dd hh:mm:ss", 39339.640277777777, "2007-09-14 15:22:00"},
           {"date_chinese", "yyyy\"年\"m\"月\"d\"日\"", 39339, "2007年9月14日"},
           {"date_month_name", "d-mmm-yy", 39339, "14-Sep-07"},
           {"date_weekday", "dddd", 39339, "Friday"},
           {"minutes_after_hours", "h:mm", 0.75, "18:00"},
           {"twelve_hours", "h:mm AM/PM", 0.75, "6:00 PM"},
           {"chinese_half_day", "上午/下午h\"时\"mm\"分\"", 0.375, "上午9时00分"},
           {"elapsed_hours", "[h]:mm:ss", 1.5, "36:00:00"},
           {"fractional_seconds", "mm:ss.0", 0.000011574, "00:01.0"},
           {"leap_day_of_1900", "yyyy-mm-dd", 60, "1900-02-29"},
           {"day_after_it", "yyyy-mm-dd", 61, "1900-03-01"},
           {"first_day", "yyyy-mm-dd", 1, "1900-01-01"},
           {"time_rounds_into_the_next_day", "yyyy-mm-dd hh:mm:ss", 39339.999999999, "2007-09-15 00:00:00"},
           // Formats this reading does not apply show the value with at most 15 digits.
           {"fraction_not_applied", "# ?/?", 0.10299999999999999, "0.103"},
           {"condition_not_applied", "[>100]0;0.0", 0.10299999999999999, "0.103"},
           {"date_out_of_range", "yyyy-mm-dd", -1, "-1"},
           {"unclosed_quote", "0\"x", 1.5, "1.5"},
       }) {
    EXPECT_EQ(format_number(r.value, NumberFormat{r.code}, false), r.shown) << r.name;
  }
}

TEST(BuiltinNumberFormat, NamesTheCommonFormsAndLeavesTheLanguageOnesToIso) {
  struct Row {
    int id;
    double value;
    const char* shown;
  };
  for (const Row& r : std::vector<Row>{
           {0, 0.10299999999999999, "0.103"},
           {2, 3.14159, "3.14"},
           {10, 0.5, "50.00%"},
           {14, 39339, "2007-09-14"},
           {22, 39339.640277777777, "2007-09-14 15:22:00"},
           {31, 39339, "2007-09-14"},
           {49, 12.5, "12.5"},
       }) {
    EXPECT_EQ(format_number(r.value, builtin_number_format(r.id), false), r.shown) << "id " << r.id;
  }
}

}  // namespace
