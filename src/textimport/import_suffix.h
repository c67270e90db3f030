// The suffix that chooses an import file's reader.
#pragma once

#include <filesystem>
#include <string>

namespace textimport {

// The last path component from its last dot on, lower-cased; empty when the component has no
// dot or its last dot is its first or last character (".txt", "notes.").
std::string import_suffix(const std::filesystem::path& path);

}  // namespace textimport
