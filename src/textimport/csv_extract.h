// The non-blank cells of a CSV or TSV file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "textimport/csv_dialect.h"

namespace textimport {

// The first kCsvSampleLength code points of the text; when the text goes on, without the
// unfinished last line (if the sample holds a line break).
std::string_view csv_sample(std::string_view text);

// The cells of the text whose trimmed text is not empty, untrimmed, row by row.
std::vector<std::string> csv_cells(std::string_view text, const CsvDialect& dialect);

// A ".tsv" file is read with the tab dialect; any other with the sniffed dialect, or the comma
// dialect when the sniffer finds none.
std::vector<std::string> extract_csv_values(const std::filesystem::path& path);

}  // namespace textimport
