#include "textimport/import_dispatch.h"

#include <system_error>

#include "config/errors.h"
#include "textimport/binary_extract.h"
#include "textimport/csv_extract.h"
#include "textimport/decoding.h"
#include "textimport/docx_extract.h"
#include "textimport/import_limits.h"
#include "textimport/import_suffix.h"
#include "textimport/office_com.h"
#include "textimport/rtf_extract.h"
#include "textimport/value_splitting.h"
#include "textimport/xlsx_extract.h"

namespace textimport {

namespace {

std::vector<std::string> legacy_word_values(const std::filesystem::path& path) {
  try {
    std::vector<std::string> values = extract_with_office_com(path);
    if (!imported_values_look_readable(values)) {
      std::vector<std::string> bytes_values = extract_binary_text_values(path);
      if (!bytes_values.empty()) values = std::move(bytes_values);
    }
    return values;
  } catch (const ValidationError&) {
    std::vector<std::string> bytes_values = extract_binary_text_values(path);
    if (bytes_values.empty()) throw;
    return bytes_values;
  }
}

std::vector<std::string> extract_values(const std::filesystem::path& path, const std::string& suffix) {
  if (suffix == ".xlsx" || suffix == ".xlsm") return extract_xlsx_values(path);
  if (suffix == ".docx") return extract_docx_values(path);
  if (suffix == ".xls") return extract_with_office_com(path);
  if (suffix == ".doc") return legacy_word_values(path);
  // The readers below hold the whole file in memory.
  check_import_file_size(path);
  if (suffix == ".rtf") return extract_rtf_values(path);
  if (suffix == ".csv" || suffix == ".tsv") return extract_csv_values(path);
  // ".txt", ".md", ".log", and every other suffix or none.
  return {decode_text_with_fallback(read_import_file_bytes(path))};
}

}  // namespace

std::vector<std::string> extract_items_from_file(const std::filesystem::path& path) {
  // A pipe or a device would hold the program until someone writes to it: refused before any
  // reader opens it. A missing file is left to the reader, which reports it.
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (std::filesystem::is_directory(status)) throw ValidationError("这是一个文件夹，不是文件");
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    throw ValidationError("这不是普通文件（可能是管道或设备），已拒绝导入");
  std::vector<std::string> items = split_imported_values(extract_values(path, import_suffix(path)));
  if (items.empty()) throw ValidationError(kNothingExtractedMessage);
  return items;
}

}  // namespace textimport
