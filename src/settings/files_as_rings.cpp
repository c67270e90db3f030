// Files as rings: each chosen file becomes a new ring of the item texts the file text import
// finds in it; one file's failure is reported and never stops the others. Nothing is saved.
#include "settings/files_as_rings.h"

#include <exception>
#include <string>
#include <unordered_set>
#include <vector>

#include "config/defaults.h"
#include "config/errors.h"
#include "config/path_text.h"
#include "settings/imported_items.h"
#include "settings/settings_window.h"
#include "textimport/import_dispatch.h"
#include "textimport/import_suffix.h"

namespace settings {
namespace {

std::string file_name_text(const std::filesystem::path& path) {
  // u8string gives char8_t units, which do not convert to std::string, so the UTF-8 bytes are
  // copied over one by one.
  const std::u8string text = path.filename().u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::string ring_name_from_file(const std::filesystem::path& path, size_t n) {
  std::string name = file_name_text(path);
  // Only a suffix that import_suffix reports is cut, from the last dot on; any other name keeps
  // its dots.
  if (!textimport::import_suffix(path).empty()) name.erase(name.rfind('.'));
  return name.empty() ? "导入环" + std::to_string(n) : name;
}

ImportedItems imported_ring_items(const std::vector<std::string>& texts, size_t limit) {
  ImportedItems imported;
  std::unordered_set<std::string> seen;
  for (const std::string& raw : texts) {
    std::string text = without_nul(raw);
    // The set sees the text after without_nul, so texts that differ only in U+0000 count as one.
    // The check stands before the limit, so repeats never add to left_out: with a limit of 2, the
    // texts a, b, a, c give the items a and b and a left_out of 1.
    if (text.empty() || !seen.insert(text).second) continue;
    if (imported.items.size() >= limit) {
      ++imported.left_out;
      continue;
    }
    imported.items.push_back(literal_text_item(text));
  }
  return imported;
}

std::string imported_file_line(const std::string& file_name, const ImportedItems& imported) {
  std::string line = file_name + "（" + std::to_string(imported.items.size()) + "项";
  if (imported.left_out > 0) {
    line += "，超出每个文件 " + std::to_string(kImportedItemsPerFile) + " 项的上限，另有 " +
            std::to_string(imported.left_out) + " 项未导入";
  }
  return line + "）";
}

}  // namespace settings

namespace {

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += "\n";
    text += line;
  }
  return text;
}

}  // namespace

void SettingsWindow::import_files_as_rings() {
  const std::vector<std::string> paths = dialogs.open_files(
      "导入文件成环",
      {{"常见文本/表格/文档", "*.txt *.csv *.tsv *.xlsx *.xlsm *.xls *.docx *.doc *.md *.log *.rtf"},
       {"文本文件", "*.txt *.md *.log *.rtf"},
       {"表格文件", "*.xlsx *.xlsm *.xls *.csv *.tsv"},
       {"Word 文档", "*.docx *.doc"},
       {"所有文件", "*.*"}},
      root);
  if (paths.empty()) return;
  save_ring_editor();
  // The push_back below needs an array, so a missing rings value or one of another type is
  // replaced by an empty array.
  if (!config.contains("rings") || !config["rings"].is_array()) config["rings"] = Json::array();
  Json& rings = config["rings"];

  std::vector<std::string> imported;
  std::vector<std::string> failed;
  for (const std::string& chosen : paths) {
    const std::filesystem::path path(std::u8string(chosen.begin(), chosen.end()));
    const std::string file_name = config::shown_text(settings::file_name_text(path));
    try {
      const settings::ImportedItems items =
          settings::imported_ring_items(textimport::extract_items_from_file(path));
      // Lands in the catch below just as a failed extraction does, so a file without items gets a
      // failure line and adds no ring.
      if (items.items.empty()) throw ValidationError(textimport::kNothingExtractedMessage);
      // Counts the rings already there, those of earlier files in this run included, and a failed
      // file leaves no gap: with three rings present the next one gets n = 4 and the default
      // shortcut for index 3.
      const size_t n = rings.size() + 1;
      rings.push_back(Json{{"name", settings::ring_name_from_file(path, n)},
                           {"shortcut", config::default_ring_shortcut(n - 1)},
                           {"items", items.items}});
      imported.push_back(settings::imported_file_line(file_name, items));
    } catch (const std::exception& e) {
      failed.push_back(file_name + ": " + e.what());
    }
  }

  if (!imported.empty()) {
    // The last ring added becomes the selected one; when every file failed, the selection stays as
    // it was.
    selected_ring_index = static_cast<int>(rings.size()) - 1;
    refresh_ring_list();
    load_ring_editor(selected_ring_index);
    host.set_status("已导入 " + std::to_string(imported.size()) + " 个环，点保存设置写入配置");
  }
  // One failure is enough for the warning, which lists both outcomes. Without failures the
  // imported list cannot be empty, since each chosen file ends in one of the two lists.
  if (!failed.empty()) {
    dialogs.message("部分文件未导入",
                    "已导入：\n" + (imported.empty() ? std::string("无") : joined(imported)) +
                        "\n\n未导入：\n" + joined(failed),
                    "warning", root);
  } else {
    dialogs.message("导入完成", "已导入：\n" + joined(imported) + "\n\n确认无误后点“保存设置”。", "info",
                    root);
  }
}
