// Inputs the benchmarks make: files in the temporary folder and rings of generated items.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "config/value.h"

namespace bench {

// An input file in the temporary folder, removed when the program ends.
struct InputFile {
  explicit InputFile(const std::string& name) : path(std::filesystem::temp_directory_path() / name) {}
  ~InputFile() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  std::filesystem::path path;
};

// `rings` rings of `items` items each, numbered through, with the keys 1, 2, ….
inline Json rings_of(int rings, int items) {
  Json list = Json::array();
  for (int r = 0; r < rings; ++r) {
    Json ring_items = Json::array();
    for (int i = 0; i < items; ++i) ring_items.push_back("词条" + std::to_string(r * items + i));
    list.push_back(Json{
        {"name", "环" + std::to_string(r + 1)}, {"shortcut", std::to_string(r + 1)}, {"items", ring_items}});
  }
  return list;
}

}  // namespace bench
