// The paragraph texts of a DOCX document: its main part, headers and footers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "textimport/import_limits.h"

namespace textimport {

// For "word/document.xml" and every "word/header<digits>.xml" and "word/footer<digits>.xml", in
// the archive's own order: each paragraph's t texts joined, stripped, when not empty. A paragraph
// inside another counts in both. Errors of the ZIP reader and the XML parser pass through;
// entry_limit caps each inflated part.
std::vector<std::string> extract_docx_values(const std::filesystem::path& path,
                                             std::uint64_t entry_limit = kImportSizeLimit);

}  // namespace textimport
