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
#include "textimport/word_document.h"
#include "textimport/xlsx_extract.h"

#include <optional>

namespace textimport {

namespace {

// Without Office, or when its export fails or is unreadable, the document's text is read from
// the file itself; only a file that is no Word document goes on to the scan of its bytes.
std::optional<std::vector<std::string>> word_file_values(const std::filesystem::path& path) {
  if (std::optional<std::string> text = read_word_document_text(read_import_file_bytes(path))) {
    return std::vector<std::string>{std::move(*text)};
  }
  return std::nullopt;
}

std::vector<std::string> legacy_word_values(const std::filesystem::path& path) {
  try {
    std::vector<std::string> values = extract_with_office_com(path);
    if (!imported_values_look_readable(values)) {
      if (auto from_file = word_file_values(path)) return std::move(*from_file);
      std::vector<std::string> bytes_values = extract_binary_text_values(path);
      if (!bytes_values.empty()) values = std::move(bytes_values);
    }
    return values;
  } catch (const ValidationError&) {
    if (auto from_file = word_file_values(path)) return std::move(*from_file);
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
  std::string text = decode_text_with_fallback(read_import_file_bytes(path));
  refuse_unless_text(text, path);
  return {std::move(text)};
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
  std::vector<std::string> values = extract_values(path, import_suffix(path));
  for (std::string& value : values) value = without_terminal_escapes(value);
  std::vector<std::string> items = without_control_characters(split_imported_values(values));
  if (items.empty()) throw ValidationError(kNothingExtractedMessage);
  return items;
}

}  // namespace textimport
