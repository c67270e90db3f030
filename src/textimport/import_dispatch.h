// The one entry into the file text import: a file's item texts, its reader chosen by suffix.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace textimport {

inline constexpr const char* kNothingExtractedMessage = "没有提取到可用内容";

// The file's unique item texts in the order of first appearance; never empty. ValidationError
// carries a message for the user (nothing extracted, an extractor's own message); file-system
// and other failures pass through unchanged. A ".doc" file falls back to its bytes when the
// Office export fails with a message or does not look readable.
std::vector<std::string> extract_items_from_file(const std::filesystem::path& path);

}  // namespace textimport
