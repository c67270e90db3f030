// Readable text recovered from the raw bytes of a file whose structure is not parsed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "textimport/import_limits.h"

namespace textimport {

// The meaningful runs of extractable UTF-16 code units, cleaned, in one byte order ("little", or
// big-endian for any other text): those of alignment 0 by position, then those of alignment 1.
// Surrogates end a run and are never paired.
std::vector<std::string> extract_utf16_runs(std::string_view data, std::string_view byteorder);

// The candidates, in this order: the joined UTF-16 runs of both byte orders; the whole bytes
// decoded with replacement as UTF-8, GB18030, UTF-16, UTF-16LE and UTF-16BE when their quality
// ratio is at least 0.72; the joined ASCII runs of three bytes or more. Each is cleaned and kept
// when it scores at least 4. The first best candidate's filtered tokens, or its whole text when
// the filter keeps none; empty without a candidate.
std::vector<std::string> binary_text_values(std::string_view data);

// binary_text_values of the file's bytes; ValidationError for a file past the limit.
std::vector<std::string> extract_binary_text_values(const std::filesystem::path& path,
                                                    std::uint64_t limit = kImportSizeLimit);

}  // namespace textimport
