// The largest input the import holds in memory: a file read whole, or one inflated ZIP entry.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace textimport {

// An untrusted file must not exhaust memory.
inline constexpr std::uint64_t kImportSizeLimit = std::uint64_t{256} << 20;

// "256 MiB", or the count of bytes when the limit is not a whole number of MiB.
std::string size_limit_text(std::uint64_t limit);

// ValidationError when the file is larger than the limit; a size that cannot be read is left to
// the reader that follows, which reports it.
void check_import_file_size(const std::filesystem::path& path, std::uint64_t limit = kImportSizeLimit);

// The whole file as bytes, refused with ValidationError past the limit (checked before reading
// and counted while reading). OsError when it cannot be opened or read.
std::string read_import_file_bytes(const std::filesystem::path& path, std::uint64_t limit = kImportSizeLimit);

}  // namespace textimport
