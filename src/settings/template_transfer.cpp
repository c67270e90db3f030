// Template export and import: the words page's two template buttons. The export writes the
// settings as the window shows them, unsaved edits included; the import checks the whole file
// before anything changes, asks before taking in actions, and fills the form. Neither saves.
#include "settings/template_transfer.h"

#include <unicode/ustring.h>

#include <charconv>
#include <fstream>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "config/errors.h"
#include "config/items.h"
#include "config/path_text.h"
#include "overlay/appearance.h"
#include "settings/files_as_rings.h"
#include "settings/imported_items.h"
#include "settings/settings_window.h"

namespace settings {
namespace {

std::filesystem::path path_of(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

const char* const kTooLarge = "模板文件超过 10 MB，已拒绝导入";

// At most one byte past the limit, so a file that grew after its size was read is refused too.
std::string read_limited(const std::filesystem::path& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    throw OsError("无法读取模板文件：" + config::shown_path(path) + "（" + ec.message() + "）", "stat",
                  static_cast<std::uint32_t>(ec.value()));
  }
  if (size > kTemplateFileSizeLimit) throw ValidationError(kTooLarge);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw OsError("无法读取模板文件：" + config::shown_path(path), "open");
  std::string bytes;
  std::vector<char> chunk(1 << 16);
  while (in && bytes.size() <= kTemplateFileSizeLimit) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    bytes.append(chunk.data(), static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) throw OsError("无法读取模板文件：" + config::shown_path(path), "read");
  if (bytes.size() > kTemplateFileSizeLimit) throw ValidationError(kTooLarge);
  return bytes;
}

bool is_utf8(std::string_view bytes) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  return status == U_ZERO_ERROR || status == U_BUFFER_OVERFLOW_ERROR ||
         status == U_STRING_NOT_TERMINATED_WARNING;
}

Json parse_limited(std::string_view text) {
  config::JsonParse parsed = config::parse_json_bounded(text, kTemplateMaxDepth);
  if (parsed.too_deep) throw ValidationError("模板文件的层次过深，不是词库模板");
  if (!parsed.value) {
    throw ValidationError("模板文件不是有效的 JSON（第 " + std::to_string(parsed.error_byte) +
                          " 个字节附近有错）");
  }
  return std::move(*parsed.value);
}

// Cuts each ring's items to the most a ring takes, before the template rules read them;
// returns how many were cut.
size_t cap_ring_items(Json& payload) {
  size_t cut = 0;
  if (!payload.is_object() || !payload.contains("rings") || !payload["rings"].is_array()) return 0;
  for (Json& ring : payload["rings"]) {
    if (!ring.is_object() || !ring.contains("items")) continue;
    Json& items = ring["items"];
    if (!items.is_array() || items.size() <= kImportedItemsPerFile) continue;
    cut += items.size() - kImportedItemsPerFile;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(kImportedItemsPerFile), items.end());
  }
  return cut;
}

void remove_nul(Json& node) {
  if (node.is_string()) {
    std::string& text = node.get_ref<std::string&>();
    if (text.find('\0') != std::string::npos) text = without_nul(text);
  } else if (node.is_structured()) {
    for (Json& child : node) remove_nul(child);
  }
}

}  // namespace

std::string template_file_bytes(const Json& document) {
  std::string text = config::template_file_text(document);
  // Written as a text file: the system's own line ends.
  if constexpr (std::filesystem::path::preferred_separator == '\\') {
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (char c : text) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    text = std::move(crlf);
  }
  return text;
}

config::TemplateImport read_template_file(const std::filesystem::path& path, size_t* left_out) {
  std::string bytes = read_limited(path);
  std::string_view text = bytes;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (!is_utf8(text)) throw ValidationError("模板文件不是 UTF-8 编码的文本");
  Json payload = parse_limited(text);
  bytes.clear();
  bytes.shrink_to_fit();
  const size_t cut = cap_ring_items(payload);
  if (left_out != nullptr) *left_out = cut;
  remove_nul(payload);
  return config::normalize_library_appearance_template(payload);
}

std::string centre_segment_lines(const Json& segments) {
  std::string lines;
  for (const Json& segment : segments) {
    if (!lines.empty()) lines += "\n";
    lines += config::item_to_line_editor_text(segment);
  }
  return lines;
}

Json action_counts_once_imported(const Json& imported) {
  Json counts{{"hotkey", 0}, {"open", 0}, {"url", 0}};
  const auto count = [&](const Json& item) {
    const Json action = config::parse_item_action(item);
    const std::string& kind = action["type"].get_ref<const std::string&>();
    if (counts.contains(kind)) counts[kind] = counts[kind].get<int>() + 1;
  };
  for (const Json& ring : config::member(imported, "rings")) {
    for (const Json& item : config::member(ring, "items")) count(item);
  }
  for (const std::string& line :
       config::parse_items(centre_segment_lines(config::member(imported, "center_segments"))))
    count(Json(line));
  return counts;
}

std::string template_action_question(const Json& counts) {
  const auto count = [&](const char* kind) { return std::to_string(counts.value(kind, 0)); };
  return "这个模板包含可执行动作：\n发送快捷键 " + count("hotkey") + " 项，打开文件/软件 " + count("open") +
         " 项，打开网址 " + count("url") + " 项。\n\n只导入你信任的模板。是否继续？";
}

std::string appearance_field_text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  if (value.is_number_float()) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value.get<double>());
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
  }
  return value.dump();
}

}  // namespace settings

namespace {

const std::vector<tk::FileType>& template_file_types() {
  static const std::vector<tk::FileType> types{
      {"Revivov 模板", "*.revivov.json"}, {"JSON 文件", "*.json"}, {"所有文件", "*.*"}};
  return types;
}

}  // namespace

void SettingsWindow::export_library_appearance_template() {
  save_ring_editor();
  if (center_segments_text) {
    config["center_segments"] =
        config::parse_items(interp.call({*center_segments_text, "get", "1.0", "end"}).str());
  }
  const Json* appearance = config::find_member(config, "appearance");
  config["appearance"] = overlay::appearance_with_overrides(
      appearance == nullptr ? Json::object() : *appearance, preview_appearance_texts());

  const std::optional<std::string> path = dialogs.save_file(
      "导出词库和外观", template_file_types(), "revivov_词库模板.revivov.json", ".revivov.json", root);
  if (!path) return;
  try {
    // Through a temporary file beside the target: a failed write leaves an earlier template whole.
    config::atomic_write_text(
        settings::path_of(*path),
        settings::template_file_bytes(config::build_library_appearance_template(config)));
  } catch (const std::runtime_error& e) {
    dialogs.message("导出失败", e.what(), "error", root);
    return;
  } catch (const Json::exception& e) {
    dialogs.message("导出失败", e.what(), "error", root);
    return;
  }
  host.set_status("词库模板已导出：" + config::shown_text(*path));
  dialogs.message("导出完成", "词库、中心分区和外观已导出。", "info", root);
}

void SettingsWindow::import_library_appearance_template() {
  const std::optional<std::string> path =
      dialogs.open_file("导入词库和外观", template_file_types(), "", root);
  if (!path) return;
  config::TemplateImport checked;
  size_t left_out = 0;
  try {
    checked = settings::read_template_file(settings::path_of(*path), &left_out);
  } catch (const std::runtime_error& e) {
    dialogs.message("导入失败", e.what(), "error", root);
    return;
  } catch (const Json::exception& e) {
    dialogs.message("导入失败", e.what(), "error", root);
    return;
  }
  const Json counts = settings::action_counts_once_imported(checked.imported);
  if (counts.value("hotkey", 0) + counts.value("open", 0) + counts.value("url", 0) > 0 &&
      !dialogs.ask_yes_no("确认导入动作模板", settings::template_action_question(counts), root)) {
    return;
  }

  save_ring_editor();
  config["rings"] = std::move(checked.imported["rings"]);
  config["center_segments"] = std::move(checked.imported["center_segments"]);
  config["appearance"] = std::move(checked.imported["appearance"]);
  config["center_square_shortcut_auto"] = true;
  config::normalize_center_square_shortcut(config);

  if (center_segments_text) {
    interp.call({*center_segments_text, "delete", "1.0", "end"});
    interp.call(
        {*center_segments_text, "insert", "1.0", settings::centre_segment_lines(config["center_segments"])});
  }
  center_square_shortcut_auto_var->set_bool(true);
  center_square_shortcut_var->set(config::text_form(config["center_square_shortcut"]));
  // A copy: the fields' write traces may touch the document's appearance.
  const Json appearance = config["appearance"];
  for (const auto& [key, value] : appearance.items()) {
    const auto variable = appearance_vars.find(key);
    if (variable != appearance_vars.end() && variable->second)
      variable->second->set(settings::appearance_field_text(value));
  }

  selected_ring_index = 0;
  editor_ring_index = 0;
  refresh_ring_list();
  load_ring_editor(0);
  schedule_preview_redraw();
  host.set_status("已导入模板：" + config::shown_text(*path));
  std::string done = "词库、中心分区和外观已载入设置界面。确认无误后请点“保存设置”。";
  if (left_out > 0) {
    done += "\n\n超出每个环 " + std::to_string(settings::kImportedItemsPerFile) + " 项的上限，另有 " +
            std::to_string(left_out) + " 项未导入。";
  }
  dialogs.message("导入完成", done, "info", root);
}
