/*
 * Takes the suffix from the path's UTF-8 file name, so "Report.XLSX" gives ".xlsx" and "a.tar.gz"
 * gives ".gz".
 */
#include "textimport/import_suffix.h"

#include "config/text.h"

namespace textimport {

std::string import_suffix(const std::filesystem::path& path) {
  std::u8string u8 = path.filename().u8string();
  std::string name(reinterpret_cast<const char*>(u8.data()), u8.size());
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
  return text::to_lower(name.substr(dot));
}

}  // namespace textimport
