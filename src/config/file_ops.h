// The few file operations the configuration store needs beyond std::filesystem: exclusive
// creation with a forced flush to disk, unique temporary names, and keeping a file's bytes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace config {

// Creates `path`, which must not exist yet (exclusive creation), writes `bytes`, forces them to
// the disk and closes it. Throws OsError (FileExistsError semantics when the name is taken).
void write_new_file_synced(const std::filesystem::path& path, std::string_view bytes);

// Creates a temporary file of its own beside `target` ("<name>.<pid>-<n>.tmp", never an
// existing name), holding `bytes`, synced. Returns its path. Throws OsError.
std::filesystem::path write_temp_file_beside(const std::filesystem::path& target, std::string_view bytes);

// Reads a whole file as bytes. Throws OsError.
std::string read_file_bytes(const std::filesystem::path& path);

// Copies the bytes of `file` beside it under "<name>.broken-<UTC time>" (with "-1", "-2" ... when
// that name is taken), created exclusively. Returns the new path. Throws OsError.
std::filesystem::path keep_copy_beside(const std::filesystem::path& file);

}  // namespace config
