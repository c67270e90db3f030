/*
 * Loads, repairs and saves the settings file together with its backup. On loading, the bytes are
 * classified and fingerprinted, merged over the defaults, migrated and normalised; if that fails
 * the backup is tried, and then the defaults. Recovery tries to keep a file aside before replacing
 * it, and returns a notice for the user. Loading and saving share one remembered fingerprint under
 * known_mutex, by which a save notices that another program changed the file. Writes go to a
 * temporary file that then replaces the target, the main file first and the backup after it.
 */
#include "config/config_store.h"

#include <exception>
#include <mutex>
#include <system_error>
#include <vector>

#include "config/constants.h"
#include "config/defaults.h"
#include "config/errors.h"
#include "config/file_ops.h"
#include "config/path_text.h"
#include "config/text.h"
#include "overlay/appearance.h"

namespace config {

// migrate_config compares these member by member, not as whole themes, so a file that mixes values
// from several of them is still matched.
const Json& OLD_DEFAULT_APPEARANCES() {
  static const Json themes = Json::parse(R"([
    {"line_opacity": 0.78, "ring_opacity": 0.82},
    {"line_color": "#14b8a6", "line_opacity": 0.9, "ring_opacity": 0.88, "active_fill": "#1d4ed8",
     "inactive_fill": "#111827", "hover_fill": "#f6b24b", "text_color": "#f8fafc",
     "dim_text_color": "#a9b7c8", "divider_color": "#334155", "center_color": "#0d1117"},
    {"line_color": "#00e5ff", "line_opacity": 0.85, "ring_opacity": 0.9, "inactive_fill": "#111827",
     "dim_text_color": "#d1d5db", "divider_color": "#e5e7eb", "center_color": "#0f172a"},
    {"line_color": "#22d3ee", "line_opacity": 0.82, "ring_opacity": 0.86, "active_fill": "#2563eb",
     "inactive_fill": "#182033", "hover_fill": "#f59e0b", "text_color": "#ffffff",
     "dim_text_color": "#cbd5e1", "divider_color": "#94a3b8", "center_color": "#0b1120"}
  ])");
  return themes;
}

namespace {

// What this process last read from or wrote to config.json, to tell a change by another program.
struct Fingerprint {
  // A default fingerprint stands for "no bytes read", and differs from that of an empty file,
  // which exists with size 0.
  bool exists = false;
  std::uintmax_t size = 0;
  // std::hash promises equal results only within one run of the program, so this value must not be
  // stored on disk.
  std::size_t hash = 0;
  bool operator==(const Fingerprint&) const = default;
};

Fingerprint fingerprint_of(std::string_view bytes) {
  return {true, bytes.size(), std::hash<std::string_view>{}(bytes)};
}

struct Reading {
  ConfigFileRead read;
  Fingerprint print;  // of the bytes read; "absent" when none were
};

// Checks run from the cheapest to the dearest: kind of file, size, bytes, then JSON. Each failure
// returns early with its problem set. The fingerprint is filled in as soon as there is something
// to compare, so a file with broken JSON still has one.
Reading read_with_fingerprint(const std::filesystem::path& path) {
  Reading out;
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) return out;
  if (std::filesystem::is_directory(status)) {
    out.read.problem = ConfigFileProblem::folder;
    return out;
  }
  // A pipe or a device would hold the start until someone writes to it.
  if (!std::filesystem::is_regular_file(status)) {
    out.read.problem = ConfigFileProblem::not_a_file;
    return out;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec && size > CONFIG_FILE_SIZE_LIMIT) {
    out.read.problem = ConfigFileProblem::too_large;
    // The bytes are not read, so the hash stays 0 and the size alone tells one oversized file from
    // another.
    out.print = {true, size, 0};
    return out;
  }
  std::string bytes;
  try {
    bytes = read_file_bytes(path);
  } catch (const OsError&) {
    out.read.problem = ConfigFileProblem::unreadable;
    return out;
  }
  out.print = fingerprint_of(bytes);
  if (bytes.size() > CONFIG_FILE_SIZE_LIMIT) {  // grew while it was read
    out.read.problem = ConfigFileProblem::too_large;
    return out;
  }
  JsonParse parsed = parse_json_bounded(bytes, JSON_MAX_DEPTH);
  // Depth is asked about first, so that nesting beyond the limit is reported as such and not as
  // invalid JSON.
  if (parsed.too_deep) {
    out.read.problem = ConfigFileProblem::too_deep;
  } else if (!parsed.value) {
    out.read.problem = ConfigFileProblem::not_json;
  } else if (!parsed.value->is_object()) {
    out.read.problem = ConfigFileProblem::not_an_object;
  } else {
    out.read = {std::move(parsed.value), ConfigFileProblem::none};
  }
  return out;
}

std::mutex& known_mutex() {
  static std::mutex mutex;
  return mutex;
}
// Guarded by known_mutex; keyed by the file, so that another installation folder starts afresh.
std::filesystem::path g_known_file;
Fingerprint g_known;

void remember_config_bytes(const std::filesystem::path& file, const Fingerprint& print) {
  g_known_file = file;
  g_known = print;
}

}  // namespace

// The fingerprint is dropped here, so reading through this function does not alter what
// save_config compares with.
ConfigFileRead read_config_file(const std::filesystem::path& path) {
  return read_with_fingerprint(path).read;
}

std::optional<Json> read_config_dict(const std::filesystem::path& path) {
  return read_config_file(path).object;
}

namespace {

// Objects are merged at every level, while anything else from the file replaces the default whole,
// arrays and null included. Defaults {"a": {"x": 1, "y": 2}} with {"a": {"x": 5}} give {"a": {"x":
// 5, "y": 2}}. Members unknown to the defaults are kept.
void merge_into(Json& target, const Json& loaded) {
  for (auto it = loaded.begin(); it != loaded.end(); ++it) {
    auto existing = target.find(it.key());
    if (existing != target.end() && existing->is_object() && it.value().is_object()) {
      merge_into(*existing, it.value());
    } else {
      target[it.key()] = it.value();
    }
  }
}

const std::string& version_text() {
  static const std::string version(APP_VERSION);
  return version;
}

}  // namespace

Json deep_merge(const Json& defaults, const Json& loaded) {
  Json copy = defaults;
  // If either side is not an object, the result is a plain copy of the defaults.
  if (copy.is_object() && loaded.is_object()) merge_into(copy, loaded);
  return copy;
}

Json& migrate_config(Json& config, const Json& loaded) {
  return migrate_config(config, loaded, DEFAULT_CONFIG());
}

// A file value equal to an old default is taken as not chosen by the user and gets today's
// default. For example, a line_opacity of 0.78 matches the first old theme and is replaced, while
// 0.79 matches none and stays. Files that already carry the current version are left untouched.
Json& migrate_config(Json& config, const Json& loaded, const Json& defaults) {
  if (text_form(find_member(loaded, "config_version")) == version_text()) return config;
  const Json* file_appearance = find_member(loaded, "appearance");
  const Json& default_appearance = member(defaults, "appearance");
  Json* appearance = config.is_object() && config.contains("appearance") ? &config["appearance"] : nullptr;
  if (file_appearance != nullptr && file_appearance->is_object() && appearance != nullptr &&
      appearance->is_object()) {
    for (const Json& theme : OLD_DEFAULT_APPEARANCES()) {
      for (auto it = theme.begin(); it != theme.end(); ++it) {
        const Json* today = find_member(default_appearance, it.key());
        if (today == nullptr) continue;
        // The file's own value is compared, not the merged one, so a replacement made for one
        // theme cannot be matched again by a later theme.
        if (text_form(find_member(*file_appearance, it.key())) == text_form(it.value())) {
          (*appearance)[it.key()] = *today;
        }
      }
    }
  }
  config["config_version"] = APP_VERSION;
  return config;
}

// An absent or set flag means the shortcut follows default_center_square_shortcut. A cleared flag
// keeps the user's text, unless that text is blank, in which case the automatic mode is switched
// back on. The result tells whether the document needs saving.
bool normalize_center_square_shortcut(Json& config) {
  const Json* auto_member = find_member(config, "center_square_shortcut_auto");
  bool automatic = auto_member == nullptr || is_set(*auto_member);
  std::string shortcut = text::trim(text_form(find_member(config, "center_square_shortcut")));
  if (!automatic && !shortcut.empty()) {
    config["center_square_shortcut"] = shortcut;
    // Trimming alone is not reported as a change, so it does not cause a write by itself.
    return false;
  }
  std::string expected = default_center_square_shortcut(config);
  bool changed = false;
  if (shortcut != expected) {
    config["center_square_shortcut"] = expected;
    changed = true;
  }
  if (!automatic) {
    config["center_square_shortcut_auto"] = true;
    changed = true;
  }
  return changed;
}

PreparedConfig prepare_loaded_config(const Json& loaded) {
  return prepare_loaded_config(loaded, DEFAULT_CONFIG());
}

// Questions about what the file lacks are put to loaded, because the merged document has the
// defaults filled in and would hide the gaps.
PreparedConfig prepare_loaded_config(const Json& loaded, const Json& defaults) {
  const Json* file_appearance = find_member(loaded, "appearance");
  bool lacks_center_member =
      !has_member(loaded, "center_square_shortcut") || !has_member(loaded, "center_square_shortcut_auto");

  PreparedConfig prepared{deep_merge(defaults, loaded), false};
  Json& doc = prepared.config;
  // The settings window reads these as objects: a document with anything else there would stop
  // every start, so it cannot be prepared.
  for (const char* key : {"placement", "center_action"}) {
    const Json* value = find_member(doc, key);
    if (value != nullptr && !value->is_object())
      throw ValidationError("配置中的 " + std::string(key) + " 必须是对象，现在是：" + text_form(*value));
  }
  // Migration must run before the appearance is copied out below; otherwise the replaced old
  // defaults would be lost when the normalised copy is written back.
  migrate_config(doc, loaded, defaults);
  bool center_changed = normalize_center_square_shortcut(doc);

  // A file from before first_ring_radius existed: keep its centre radius, which its own
  // inner_radius and ring_thickness defined then (58 and 54 standing in for absent values).
  bool lacks_first_ring_radius = file_appearance != nullptr && file_appearance->is_object() &&
                                 !file_appearance->contains("first_ring_radius");
  Json appearance = member(doc, "appearance");
  if (lacks_first_ring_radius && appearance.is_object() &&
      (file_appearance->contains("inner_radius") || file_appearance->contains("ring_thickness"))) {
    // Both numbers are clamped before they are added, so that huge values in the file cannot carry
    // the sum beyond twice the limit. With inner_radius 40 and no ring_thickness the result is 40
    // + 54 = 94.
    std::int64_t inner =
        std::clamp<std::int64_t>(integer_or(member(*file_appearance, "inner_radius"), 58),
                                 -overlay::APPEARANCE_INTEGER_MAX, overlay::APPEARANCE_INTEGER_MAX);
    std::int64_t thickness =
        std::clamp<std::int64_t>(integer_or(member(*file_appearance, "ring_thickness"), 54),
                                 -overlay::APPEARANCE_INTEGER_MAX, overlay::APPEARANCE_INTEGER_MAX);
    appearance["first_ring_radius"] = inner + thickness;
  }
  doc["appearance"] =
      overlay::normalize_appearance(appearance.is_null() ? Json::object() : appearance, defaults);

  prepared.needs_save = text_form(find_member(loaded, "config_version")) != version_text() ||
                        center_changed || lacks_center_member;
  if (!has_member(loaded, "hide_after_select_default_version")) {
    doc["hide_after_select_default_version"] = HIDE_AFTER_SELECT_DEFAULT_VERSION;
    prepared.needs_save = true;
  }
  // Without the version member the mode becomes right_hold_release even if the file says direct.
  // Writing the member makes this happen once: after the save, a direct chosen by the user is
  // kept, and only an unknown mode is replaced.
  if (!has_member(loaded, "selection_mode_default_version")) {
    doc["selection_mode"] = "right_hold_release";
    doc["selection_mode_default_version"] = SELECTION_MODE_DEFAULT_VERSION;
    prepared.needs_save = true;
  } else {
    std::string mode = text_form(find_member(doc, "selection_mode"));
    if (mode != "direct" && mode != "right_hold_release") {
      doc["selection_mode"] = "right_hold_release";
      prepared.needs_save = true;
    }
  }
  if (lacks_first_ring_radius) prepared.needs_save = true;
  return prepared;
}

// The tag goes between stem and extension, so config.json gives config.backup.json in the same
// folder.
std::filesystem::path config_backup_path() {
  const std::filesystem::path& file = CONFIG_FILE();
  return file.parent_path() /
         path_from_text(path_text(file.stem()) + ".backup" + path_text(file.extension()));
}

// The reference lets a caller exchange the replacing step, and the exchange holds for every later
// atomic_write_text in the process.
ReplaceFileFn& replace_file_step() {
  static ReplaceFileFn step = [](const std::filesystem::path& from, const std::filesystem::path& to) {
    replace_file_durably(from, to);
  };
  return step;
}

namespace {

// The file a path names after every symbolic link on the way: a link keeps pointing at the file
// that the writes replace, and the temporary file is made beside that file, in its folder.
std::filesystem::path resolve_links(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  // The limit ends a circle such as a pointing to b and b back to a, which would otherwise loop
  // forever.
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    // A path that does not exist is not a link either, so a file still to be created comes back as
    // its own answer.
    if (!std::filesystem::is_symlink(current, ec)) return current;
    std::filesystem::path next = std::filesystem::read_symlink(current, ec);
    if (ec) return current;  // the write then reports what is wrong with it
    // A relative target counts from the link's folder, not from the working directory:
    // /a/config.json pointing to b/c.json gives /a/b/c.json.
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  throw OsError(write_failure_text(path, win::FileFailure::other, "符号链接的层数太多"), "readlink");
}

// The same for looking only: a link that leads nowhere sensible stays as it is.
std::filesystem::path resolved_or_self(const std::filesystem::path& path) {
  try {
    return resolve_links(path);
  } catch (const OsError&) {
    return path;
  }
}

bool names_a_folder(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::is_directory(file, ec);
}

}  // namespace

void atomic_write_text(const std::filesystem::path& target, std::string_view bytes) {
  const std::filesystem::path file = resolve_links(target);
  // Checked before the temporary file is made, so that this failure leaves nothing behind.
  if (names_a_folder(file)) {
    throw OsError(write_failure_text(file, win::FileFailure::is_directory, ""), "replace");
  }
  std::error_code ec;
  std::filesystem::path folder = file.parent_path();
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      win::FileFailure kind = win::FileFailure::other;
      if (ec == std::errc::read_only_file_system) kind = win::FileFailure::read_only;
      if (ec == std::errc::permission_denied) kind = win::FileFailure::access_denied;
      if (ec == std::errc::no_space_on_device) kind = win::FileFailure::disk_full;
      throw OsError(write_failure_text(file, kind, ec.message()), "mkdir",
                    static_cast<std::uint32_t>(ec.value()));
    }
  }
  // The full content exists under another name before the target is touched, so a failure up to
  // the replacement leaves the old file as it was.
  std::filesystem::path temp = write_temp_file_beside(file, bytes);
  try {
    replace_file_step()(temp, file);
  } catch (...) {
    std::filesystem::remove(temp, ec);  // our own temporary file, and only ours
    throw;
  }
}

void atomic_write_json(const std::filesystem::path& target, const Json& document) {
  // Serialised first: a value that cannot be written fails before any file is touched.
  atomic_write_text(target, config_file_text(document));
}

namespace {

void write_both_files(const std::string& text) {
  // A failure here goes to the caller before the backup is touched, so the backup still holds the
  // earlier settings.
  atomic_write_text(CONFIG_FILE(), text);
  try {
    atomic_write_text(config_backup_path(), text);
  } catch (const OsError&) {
    // The backup is a convenience; the previous one stays in place.
  } catch (const std::filesystem::filesystem_error&) {
  }
}

std::string serialised_for_saving(const Json& config) {
  std::string text = config_file_text(config);
  // The reader refuses files above the same limit, so a larger text would be written now and
  // rejected at the next start.
  if (text.size() > CONFIG_FILE_SIZE_LIMIT)
    throw ValidationError("设置内容超过 64 MB，无法保存：这样的 config.json 下次启动时无法读取。");
  return text;
}

// Keeps the file aside before recovery or a save replaces it: renamed when it is too large to
// copy, else copied (one copy per distinct content).
std::optional<std::filesystem::path> keep_aside(const std::filesystem::path& file, std::string_view tag) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  // If the size cannot be read, the file is treated as small and a copy is tried.
  if (!ec && size > CONFIG_FILE_SIZE_LIMIT) return move_aside(file, tag);
  return keep_copy_beside(file, tag);
}

}  // namespace

std::string save_config(const Json& config) {
  const std::string text = serialised_for_saving(config);
  const std::filesystem::path file = CONFIG_FILE();
  // Held from the comparison until the new fingerprint is stored, so that two saves in this
  // process cannot take each other's write for a foreign change.
  std::lock_guard lock(known_mutex());
  std::string notice;
  // Before a load or save has recorded this path there is nothing to compare with, and the file is
  // replaced without a notice.
  if (g_known_file == file) {
    const Reading now = read_with_fingerprint(file);
    // A file that was deleted meanwhile, or replaced by a folder, has no bytes to keep and is
    // passed over here.
    if (now.print.exists && now.print != g_known) {
      if (std::optional<std::filesystem::path> kept = keep_aside(file, "changed")) {
        notice = path_text(file.filename()) + " 在本程序运行期间被其他程序改动过，那份内容已另存为 " +
                 shown_path(kept->filename()) + "。";
      }
    }
  }
  write_both_files(text);
  // Reached only after the main file was written. If the write throws, the older fingerprint stays
  // in force.
  remember_config_bytes(file, fingerprint_of(text));
  return notice;
}

namespace {

std::string problem_text(ConfigFileProblem problem) {
  switch (problem) {
    case ConfigFileProblem::folder:
      return "那里是一个文件夹，不是文件";
    case ConfigFileProblem::not_a_file:
      return "它不是普通文件";
    case ConfigFileProblem::unreadable:
      return "无法读取这个文件";
    case ConfigFileProblem::too_large:
      return "文件超过 64 MB";
    case ConfigFileProblem::too_deep:
      return "内容嵌套超过 " + std::to_string(JSON_MAX_DEPTH) + " 层";
    case ConfigFileProblem::not_json:
      return "内容不是有效的 UTF-8 JSON 文本";
    case ConfigFileProblem::not_an_object:
      return "内容不是 JSON 对象";
    case ConfigFileProblem::none:
    case ConfigFileProblem::missing:
      break;
  }
  return {};
}

// One file that could not be used: why, and where its bytes were kept.
struct Unusable {
  std::filesystem::path file;
  std::string reason;
  // Empty at first; load_config_with_notice fills it in once the file has been kept aside.
  std::optional<std::filesystem::path> kept;
};

std::string folder_in_the_way_notice(const std::filesystem::path& file, bool from_backup) {
  return "“" + shown_path(file) + "”是一个文件夹，不是文件。" +
         (from_backup ? "已从 " + path_text(config_backup_path().filename()) + " 读取设置"
                      : std::string("已使用默认设置")) +
         "；删除或改名这个文件夹之后才能保存设置。";
}

std::string recovery_notice(const std::vector<Unusable>& unusable, bool from_backup) {
  std::string notice;
  for (const Unusable& file : unusable) {
    notice += shown_path(file.file.filename()) + " 无法使用：" + file.reason + "。";
    if (file.kept) notice += "原文件已另存为 " + shown_path(file.kept->filename()) + "。";
  }
  // With nothing unusable there is no notice, even when the backup was used: a missing config.json
  // is recovered silently.
  if (notice.empty()) return notice;
  return notice + (from_backup ? "已改用 " + path_text(config_backup_path().filename()) + " 中的设置。"
                               : std::string("已改用默认设置。"));
}

std::string unpreparable(const std::exception& error) {
  return std::string("设置内容有误（") + error.what() + "）";
}

}  // namespace

Json load_config() {
  return load_config_with_notice().config;
}

LoadedConfig load_config_with_notice() {
  const std::filesystem::path config_file = CONFIG_FILE();
  const std::filesystem::path backup_file = config_backup_path();
  // Temporary files are made beside the file a link leads to, so leftovers are looked for there
  // and not beside the link.
  remove_orphan_temporary_files(resolved_or_self(config_file));
  remove_orphan_temporary_files(resolved_or_self(backup_file));

  const Reading first = read_with_fingerprint(config_file);
  std::vector<Unusable> unusable;
  // A missing file is not reported as unusable, since a first start has none.
  if (first.read.problem != ConfigFileProblem::none && first.read.problem != ConfigFileProblem::missing)
    unusable.push_back({config_file, problem_text(first.read.problem), std::nullopt});

  std::optional<PreparedConfig> prepared;
  bool from_backup = false;
  if (first.read.object) {
    try {
      prepared = prepare_loaded_config(*first.read.object);
    } catch (const std::exception& error) {
      unusable.push_back({config_file, unpreparable(error), std::nullopt});
    }
  }
  if (!prepared) {
    const ConfigFileRead backup = read_config_file(backup_file);
    if (backup.object && first.read.object) {
      // Here the main file was valid JSON but could not be prepared. If the backup fails in the
      // same way, the exception leaves before any file is changed.
      prepared = prepare_loaded_config(*backup.object);  // a failure here reaches the caller
      from_backup = true;
    } else if (backup.object) {
      try {
        prepared = prepare_loaded_config(*backup.object);
        from_backup = true;
      } catch (const std::exception& error) {
        // With config.json missing, a bad backup goes unmentioned and the defaults are used.
        if (!unusable.empty()) unusable.push_back({backup_file, unpreparable(error), std::nullopt});
      }
    } else if (backup.problem != ConfigFileProblem::missing && !unusable.empty()) {
      unusable.push_back({backup_file, problem_text(backup.problem), std::nullopt});
    }
  }

  // A folder named config.json cannot be replaced: nothing is written until it is gone.
  if (first.read.problem == ConfigFileProblem::folder) {
    Json doc = prepared ? std::move(prepared->config) : DEFAULT_CONFIG();
    return {std::move(doc), folder_in_the_way_notice(config_file, prepared.has_value())};
  }

  // The mutex is not recursive and stays locked until the return, so the writes below go to
  // write_both_files directly; calling save_config from here would lock up.
  std::lock_guard lock(known_mutex());
  // The bytes that recovery keeps and replaces are the ones just read, not another program's.
  remember_config_bytes(config_file, first.print);
  // Copies the file aside and records the new name in each entry for it, from which
  // recovery_notice later builds its text.
  const auto keep = [&](const std::filesystem::path& file) {
    std::optional<std::filesystem::path> kept = keep_aside(file, "broken");
    for (Unusable& entry : unusable) {
      if (entry.file == file) entry.kept = kept;
    }
  };
  Json doc;
  if (!prepared) {
    keep(config_file);
    keep(backup_file);
    doc = DEFAULT_CONFIG();
  } else {
    // The backup was usable in this case, so only the main file is kept before both are rewritten.
    if (from_backup) keep(config_file);
    doc = std::move(prepared->config);
  }
  // Moving the settings out leaves prepared engaged, so its flag can still be read. A current main
  // file that needed no correction is not written at all.
  if (!prepared || prepared->needs_save || from_backup) {
    const std::string text = serialised_for_saving(doc);
    write_both_files(text);
    remember_config_bytes(config_file, fingerprint_of(text));
  }
  return {std::move(doc), recovery_notice(unusable, from_backup)};
}

}  // namespace config
