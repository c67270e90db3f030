// A spreadsheet cell's number as the spreadsheet shows it: its number format (built-in or the
// workbook's own code) applied to the stored value.
#pragma once

#include <string>
#include <string_view>

namespace textimport {

struct NumberFormat {
  // The format code; empty for General.
  std::string code;
};

// The format of a built-in number format id. The ids whose look depends on the system's
// language (the short date, the Chinese date and time forms) get the forms "yyyy-mm-dd",
// "yyyy-mm-dd hh:mm:ss" and "hh:mm:ss"; ids without a format are General.
NumberFormat builtin_number_format(int id);

// The value formatted by the code: General (at most 15 significant digits), digit placeholders
// with decimals, thousands separators, scaling, percentages and exponents, literal text, and
// dates and times (serial days from 1900, or from 1904 with date1904). A code or a value the
// format cannot show gives the value with at most 15 significant digits.
std::string format_number(double value, const NumberFormat& format, bool date1904);

// The stored text of a number cell shown through its format; the text itself when it is no
// number.
std::string format_number_text(std::string_view stored, const NumberFormat& format, bool date1904);

}  // namespace textimport
