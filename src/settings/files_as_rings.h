// Files as rings: the pieces of the words page's file import that need no window.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "config/value.h"

namespace settings {

// The most items one imported file (or one ring of a template) adds: the words page holds a
// ring's items as data and makes widgets only for the rows in view, but the overlay shows a
// ring's items all at once, and memory stays bounded.
inline constexpr size_t kImportedItemsPerFile = 100000;

// The file name without its suffix ("词库.backup.txt" gives "词库.backup"); "导入环<n>" when
// that leaves nothing.
std::string ring_name_from_file(const std::filesystem::path& path, size_t n);

struct ImportedItems {
  Json items = Json::array();  // stored items, at most kImportedItemsPerFile
  size_t left_out = 0;         // item texts past the limit
};
// The stored items of a file's item texts: without U+0000, each as it will be typed
// (literal_text_item), repeats dropped.
ImportedItems imported_ring_items(const std::vector<std::string>& texts,
                                  size_t limit = kImportedItemsPerFile);

// "词库.txt（12项）", with the items left out said when there are any.
std::string imported_file_line(const std::string& file_name, const ImportedItems& imported);

}  // namespace settings
