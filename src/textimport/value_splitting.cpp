#include "textimport/value_splitting.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "config/text.h"
#include "textimport/text_quality.h"

namespace textimport {

namespace {

bool cuts_items(char32_t cp) {
  switch (cp) {
    case U',':
    case U'\uFF0C':
    case U';':
    case U'\uFF1B':
    case U'\u3001':
      return true;
    default:
      return text::is_space(cp);  // takes in CR, LF and TAB
  }
}

}  // namespace

std::vector<std::string> split_imported_values(const std::vector<std::string>& values) {
  std::vector<std::string> items;
  // Views into the values, which outlive the loop.
  std::unordered_set<std::string_view> seen;
  for (const std::string& value : values) {
    auto bytes = reinterpret_cast<const uint8_t*>(value.data());
    auto size = static_cast<int32_t>(value.size());
    int32_t piece = -1;
    for (int32_t i = 0; i <= size;) {
      int32_t start = i;
      bool cut = true;
      if (i < size) {
        if (bytes[i] < 0x80) {
          cut = cuts_items(bytes[i]);
          ++i;
        } else {
          UChar32 cp = 0;
          U8_NEXT(bytes, i, size, cp);
          cut = cp >= 0 && cuts_items(static_cast<char32_t>(cp));
        }
      } else {
        ++i;
      }
      if (!cut) {
        if (piece < 0) piece = start;
        continue;
      }
      if (piece >= 0) {
        std::string_view item(value.data() + piece, static_cast<size_t>(start - piece));
        if (seen.insert(item).second) items.emplace_back(item);
        piece = -1;
      }
    }
  }
  return items;
}

bool imported_values_look_readable(const std::vector<std::string>& values) {
  std::vector<std::string> items = split_imported_values(values);
  if (items.empty()) return false;
  size_t meaningful = 0;
  for (const std::string& item : items) {
    if (item.find('\0') != std::string::npos) return false;
    if (meaningful_text_run(std::string_view(item))) ++meaningful;
  }
  size_t required = std::max<size_t>(1, (2 * items.size() + 4) / 5);
  return meaningful >= required;
}

}  // namespace textimport
