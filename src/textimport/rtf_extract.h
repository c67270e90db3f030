// Plain text out of an RTF document by a fixed series of substitutions; groups are not parsed,
// so the text of the font table and the document information stays in the result.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace textimport {

std::string strip_rtf_to_text(std::string_view rtf);

// No value or one: the stripped text of the file when it is not empty.
std::vector<std::string> extract_rtf_values(const std::filesystem::path& path);

}  // namespace textimport
