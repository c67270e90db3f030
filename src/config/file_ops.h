// The few file operations the configuration store needs beyond std::filesystem: exclusive
// creation with a forced flush to disk, temporary files named after the writing process,
// durable renames, and keeping a file's bytes. Failures speak the user's words: which file,
// which folder, and why.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/winapi.h"

namespace config {

// "无法写入 <file name>：文件夹“<folder>”是只读的。" and the like, for a failure of `kind` while
// writing `file`; `system_text` is shown for a kind the user has no words for.
std::string write_failure_text(const std::filesystem::path& file, win::FileFailure kind,
                               std::string_view system_text);

// Creates `path`, which must not exist yet (exclusive creation), writes `bytes`, forces them to
// the disk and closes it. Throws OsError (FileExistsError semantics when the name is taken).
void write_new_file_synced(const std::filesystem::path& path, std::string_view bytes);

// Creates a temporary file of its own beside `target`, "<name>.<pid>-<start>-<n>.tmp" (the
// process id and start time of this process, a counter), holding `bytes`, synced. Returns its
// path. Throws OsError.
std::filesystem::path write_temp_file_beside(const std::filesystem::path& target, std::string_view bytes);

// The process that wrote the temporary file `name` for `file_name` (or for a name beginning with
// `file_name` and "."), or nothing when `name` is no such temporary file.
std::optional<win::ProcessStamp> temporary_file_owner(std::string_view name, std::string_view file_name);

// Removes the temporary files beside `file` (and beside the kept copies of it) whose process no
// longer runs: a writer killed between creating and renaming one leaves it behind. Failures are
// ignored. Returns how many were removed.
int remove_orphan_temporary_files(const std::filesystem::path& file);

// Replaces `target` by `temp` (same folder) in one durable rename. Throws OsError.
void replace_file_durably(const std::filesystem::path& temp, const std::filesystem::path& target);

// Reads a whole file as bytes. Throws OsError, also for a folder.
std::string read_file_bytes(const std::filesystem::path& path);

// Keeps the bytes of `file` beside it under "<name>.<tag>-<UTC time>" (with "-1", "-2" ... when
// that name is taken), written to a temporary file and renamed, so a kill leaves no truncated
// copy. Nothing is written when a kept copy with the same bytes exists already; that copy's path
// is returned then. Nothing for a file that is no regular file. Throws OsError.
std::optional<std::filesystem::path> keep_copy_beside(const std::filesystem::path& file,
                                                      std::string_view tag = "broken");

// Keeps `file` aside by renaming it to such a name: for a file too large to copy. Nothing for a
// file that is no regular file. Throws OsError.
std::optional<std::filesystem::path> move_aside(const std::filesystem::path& file,
                                                std::string_view tag = "broken");

}  // namespace config
