#include "config/config_store.h"

#include <exception>
#include <system_error>

#include "config/constants.h"
#include "config/defaults.h"
#include "config/errors.h"
#include "config/file_ops.h"
#include "config/path_text.h"
#include "config/text.h"
#include "overlay/appearance.h"

namespace config {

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

std::optional<Json> read_config_dict(const std::filesystem::path& path) {
  std::string bytes;
  try {
    bytes = read_file_bytes(path);
  } catch (const OsError&) {
    return std::nullopt;
  }
  std::optional<Json> parsed = parse_json_text(bytes);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return parsed;
}

namespace {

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
  if (copy.is_object() && loaded.is_object()) merge_into(copy, loaded);
  return copy;
}

Json& migrate_config(Json& config, const Json& loaded) {
  return migrate_config(config, loaded, DEFAULT_CONFIG());
}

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
        if (text_form(find_member(*file_appearance, it.key())) == text_form(it.value())) {
          (*appearance)[it.key()] = *today;
        }
      }
    }
  }
  config["config_version"] = APP_VERSION;
  return config;
}

bool normalize_center_square_shortcut(Json& config) {
  const Json* auto_member = find_member(config, "center_square_shortcut_auto");
  bool automatic = auto_member == nullptr || is_set(*auto_member);
  std::string shortcut = text::trim(text_form(find_member(config, "center_square_shortcut")));
  if (!automatic && !shortcut.empty()) {
    config["center_square_shortcut"] = shortcut;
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

PreparedConfig prepare_loaded_config(const Json& loaded, const Json& defaults) {
  const Json* file_appearance = find_member(loaded, "appearance");
  bool lacks_center_member =
      !has_member(loaded, "center_square_shortcut") || !has_member(loaded, "center_square_shortcut_auto");

  PreparedConfig prepared{deep_merge(defaults, loaded), false};
  Json& doc = prepared.config;
  migrate_config(doc, loaded, defaults);
  bool center_changed = normalize_center_square_shortcut(doc);

  // A file from before first_ring_radius existed: keep its centre radius, which its own
  // inner_radius and ring_thickness defined then (58 and 54 standing in for absent values).
  bool lacks_first_ring_radius = file_appearance != nullptr && file_appearance->is_object() &&
                                 !file_appearance->contains("first_ring_radius");
  Json appearance = member(doc, "appearance");
  if (lacks_first_ring_radius && appearance.is_object() &&
      (file_appearance->contains("inner_radius") || file_appearance->contains("ring_thickness"))) {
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

std::filesystem::path config_backup_path() {
  const std::filesystem::path& file = CONFIG_FILE();
  return file.parent_path() /
         path_from_text(path_text(file.stem()) + ".backup" + path_text(file.extension()));
}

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
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(current, ec)) return current;
    std::filesystem::path next = std::filesystem::read_symlink(current, ec);
    if (ec) return current;  // the write then reports what is wrong with it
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

void save_config(const Json& config) {
  std::string text = config_file_text(config);
  atomic_write_text(CONFIG_FILE(), text);
  try {
    atomic_write_text(config_backup_path(), text);
  } catch (const OsError&) {
    // The backup is a convenience; the previous one stays in place.
  } catch (const std::filesystem::filesystem_error&) {
  }
}

namespace {

// Recovery is about to replace these files: keep the bytes of each regular one (a folder in the
// way has no bytes to keep).
void keep_before_recovery(std::initializer_list<std::filesystem::path> files) {
  for (const auto& file : files) keep_copy_beside(file);
}

std::string folder_in_the_way_notice(const std::filesystem::path& file, bool from_backup) {
  const std::u8string name = file.u8string();
  return "“" + std::string(name.begin(), name.end()) + "”是一个文件夹，不是文件。" +
         (from_backup ? "已从 " + path_text(config_backup_path().filename()) + " 读取设置"
                      : std::string("已使用默认设置")) +
         "；删除或改名这个文件夹之后才能保存设置。";
}

}  // namespace

Json load_config() {
  return load_config_with_notice().config;
}

LoadedConfig load_config_with_notice() {
  const std::filesystem::path config_file = CONFIG_FILE();
  const std::filesystem::path backup_file = config_backup_path();
  remove_orphan_temporary_files(resolved_or_self(config_file));
  remove_orphan_temporary_files(resolved_or_self(backup_file));
  // A folder named config.json reads as nothing and cannot be replaced: the document comes from
  // the backup or the defaults, and nothing is written until the folder is gone.
  const bool folder_in_the_way = names_a_folder(resolved_or_self(config_file));

  std::optional<Json> loaded = read_config_dict(config_file);
  bool from_backup = false;
  if (!loaded) {
    loaded = read_config_dict(backup_file);
    from_backup = loaded.has_value();
  }
  bool use_defaults = !loaded;
  PreparedConfig prepared;
  if (loaded) {
    try {
      prepared = prepare_loaded_config(*loaded);
    } catch (const std::exception&) {
      std::optional<Json> backup = read_config_dict(backup_file);
      if (!backup || from_backup) {
        use_defaults = true;
      } else {
        prepared = prepare_loaded_config(*backup);  // a failure here reaches the caller
        from_backup = true;
      }
    }
  }
  if (folder_in_the_way) {
    Json doc = use_defaults ? DEFAULT_CONFIG() : std::move(prepared.config);
    return {std::move(doc), folder_in_the_way_notice(config_file, !use_defaults)};
  }
  if (use_defaults) {
    keep_before_recovery({config_file, backup_file});
    Json doc = DEFAULT_CONFIG();
    save_config(doc);
    return {std::move(doc), {}};
  }
  if (from_backup) keep_before_recovery({config_file});
  if (prepared.needs_save || from_backup) save_config(prepared.config);
  return {std::move(prepared.config), {}};
}

}  // namespace config
