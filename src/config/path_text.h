// Paths as the program's text (UTF-8) and back. path.string() is the ANSI code page on Windows,
// which cannot hold every name (a folder named "测试 文件夹" on a Western system), so paths
// cross into text only through these.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace config {

inline std::string path_text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

inline std::filesystem::path path_from_text(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace config
