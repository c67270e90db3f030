// The configuration store: config.json in the installation folder, loaded with recovery from
// config.backup.json, prepared (defaults merged in, migrated, repaired, appearance normalised)
// and saved atomically together with the backup.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "config/value.h"

namespace config {

// The appearance values of four earlier built-in themes, oldest first.
const Json& OLD_DEFAULT_APPEARANCES();

// The largest configuration file the store reads (64 MiB): a larger one is refused before it is
// read, and a document whose text would be larger is never written.
inline constexpr std::uintmax_t CONFIG_FILE_SIZE_LIMIT = std::uintmax_t{64} << 20;

// What reading one configuration file found.
enum class ConfigFileProblem {
  none,           // an object was read
  missing,        // no such file
  folder,         // a folder in the file's place
  not_a_file,     // a pipe, a device or anything else that is no regular file
  unreadable,     // the file could not be opened or read
  too_large,      // larger than CONFIG_FILE_SIZE_LIMIT
  too_deep,       // nested deeper than JSON_MAX_DEPTH
  not_json,       // not UTF-8 JSON text
  not_an_object,  // JSON, but its top-level value is no object
};
struct ConfigFileRead {
  std::optional<Json> object;
  ConfigFileProblem problem = ConfigFileProblem::missing;
};
// Never throws for the problems above. A leading byte-order mark is accepted.
ConfigFileRead read_config_file(const std::filesystem::path& path);
// The JSON object stored in `path`, or nothing for any of the problems above.
std::optional<Json> read_config_dict(const std::filesystem::path& path);

// A deep copy of `defaults` with `loaded` merged over it: objects merge recursively, every
// other value replaces; names that `defaults` lacks are appended.
Json deep_merge(const Json& defaults, const Json& loaded);

// Replaces old built-in theme values by today's defaults when the file's config_version is not
// APP_VERSION, then stamps APP_VERSION. Changes `config` in place and returns it.
Json& migrate_config(Json& config, const Json& loaded);
Json& migrate_config(Json& config, const Json& loaded, const Json& defaults);

// Brings center_square_shortcut in line with center_square_shortcut_auto. Returns whether it
// reported a change (trimming a manual trigger is no reported change).
bool normalize_center_square_shortcut(Json& config);

struct PreparedConfig {
  Json config;
  bool needs_save = false;
};
// The loaded file's object prepared against DEFAULT_CONFIG (or `defaults`). `loaded` is not
// changed. Throws ValidationError when the document cannot be prepared.
PreparedConfig prepare_loaded_config(const Json& loaded);
PreparedConfig prepare_loaded_config(const Json& loaded, const Json& defaults);

// Loads config.json, falling back to the backup, then to the defaults, and writes back what
// loading migrated or repaired. First removes the temporary files that writers killed mid-save
// left behind. Before recovery replaces an existing file, that file is kept beside it
// ("config.json.broken-<time>": a copy, one per distinct content, or the file itself renamed when
// it is too large to read). Throws when a needed write fails, and when both files read as objects
// but neither can be prepared (then no file changes). A folder named config.json writes nothing:
// the backup or the defaults are used. The notice tells the user of every file that could not
// be used, why, where it was kept and what is used instead.
Json load_config();
struct LoadedConfig {
  Json config;
  std::string notice;  // what the user should be told about the files; empty for nothing
};
LoadedConfig load_config_with_notice();

// Writes config.json, then config.backup.json; a failure of the backup write is ignored.
// Throws OsError (or Json::type_error for a value that cannot be written, ValidationError for a
// text over CONFIG_FILE_SIZE_LIMIT) when config.json cannot be written; it then keeps its
// previous contents. When config.json no longer holds what this process last read or wrote
// there, another program changed it: its version is kept beside it first
// ("config.json.changed-<time>"), and the returned notice says so; otherwise the notice is empty.
std::string save_config(const Json& config);

// Writes `document` to `target` so that the target holds either its old or its new contents at
// every moment: the text goes to a temporary file of this write's own beside the target,
// created exclusively and synced, which then replaces the target in one durable rename. Only
// that temporary file is ever deleted. A symbolic link is written through to the file it names;
// a folder in the target's place is refused. Throws OsError with the user's words on any failure.
void atomic_write_json(const std::filesystem::path& target, const Json& document);
// The same for bytes already serialised.
void atomic_write_text(const std::filesystem::path& target, std::string_view bytes);

std::filesystem::path config_backup_path();

// The step that renames the temporary file over the target (a durable rename by default). Tests replace it to
// make the replace fail. Not for concurrent changes.
using ReplaceFileFn = std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;
ReplaceFileFn& replace_file_step();

}  // namespace config
