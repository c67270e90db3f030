// Reading an Office Open XML package: the ZIP archive through libzip, a part's XML through expat
// in namespace mode. Both extractors find their parts by name and walk them as events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "textimport/import_limits.h"

struct zip;

namespace textimport {

// Whether a libzip failure comes from the file system (a missing file, one that cannot be opened,
// a read that the system refused) rather than from the archive's content.
bool zip_failure_is_file_system(int zip_code, int system_type, int system_code, bool file_exists);

class ZipPackage {
 public:
  // OsError when the file is missing or the system refuses to open or read it; ValidationError
  // with libzip's text for every other failure: not a ZIP archive, or a damaged one.
  ZipPackage(const std::filesystem::path& path, std::uint64_t entry_limit);
  ~ZipPackage();
  ZipPackage(const ZipPackage&) = delete;
  ZipPackage& operator=(const ZipPackage&) = delete;

  // The entry names in the order of the central directory.
  const std::vector<std::string>& entry_names() const { return names_; }
  // One entry, inflated whole. ValidationError when its size in the directory, or the bytes
  // counted while inflating, pass the entry limit, or when it cannot be inflated; OsError when
  // the system refuses the read.
  std::string read(std::size_t index) const;

 private:
  struct zip* archive_ = nullptr;
  std::filesystem::path path_;
  std::uint64_t entry_limit_;
  std::vector<std::string> names_;
};

// Element names are "namespace-name local-name", or the bare local name without a namespace;
// so are attribute names. Attributes come as expat gives them: name, value, ..., null.
struct XmlPartEvents {
  std::function<void(std::string_view name, const char** attributes)> start;
  std::function<void(std::string_view name)> end;
  // Character data of the innermost open element before its first child, references resolved
  // (an element's text in the tree model); may come in several pieces.
  std::function<void(std::string_view data)> text;
};

inline constexpr char kXmlNamespaceSeparator = ' ';

// ValidationError naming the part and the line when it is not well-formed. No external entity
// is ever loaded.
void parse_xml_part(std::string_view xml, const std::string& part_name, const XmlPartEvents& events);

// The transitional namespaces only; the strict ones match nothing.
inline constexpr std::string_view kSpreadsheetNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view kWordNamespace =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

inline std::string qualified_name(std::string_view ns, std::string_view local) {
  std::string name(ns);
  name += kXmlNamespaceSeparator;
  name += local;
  return name;
}

// Whether name is prefix, one or more ASCII digits, then suffix, and nothing else.
inline bool is_numbered_part(std::string_view name, std::string_view prefix, std::string_view suffix) {
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix)) {
    return false;
  }
  for (char c : name.substr(prefix.size(), name.size() - prefix.size() - suffix.size())) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace textimport
