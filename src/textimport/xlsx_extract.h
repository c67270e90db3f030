// The cell texts of an XLSX or XLSM workbook, from its shared strings and worksheet parts only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "textimport/import_limits.h"

namespace textimport {

// The stripped, non-empty cell texts of every "xl/worksheets/sheet<digits>.xml", the parts in
// plain string order, the cells in document order: shared strings looked up, inline strings
// joined, every other value as stored. Repeats stay. Errors of the ZIP reader and the XML
// parser pass through; entry_limit caps each inflated part.
std::vector<std::string> extract_xlsx_values(const std::filesystem::path& path,
                                             std::uint64_t entry_limit = kImportSizeLimit);

}  // namespace textimport
