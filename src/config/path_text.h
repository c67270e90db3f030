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

// A file name as a message shows it: each bidirectional control (U+061C, U+200E, U+200F,
// U+202A-U+202E, U+2066-U+2069) written as "<U+202E>", so that a name cannot turn the message
// around it, or "报告\u202Etxt.exe" pass for a text file. For display only, never for a path.
inline std::string shown_text(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(utf8[k]); };
    unsigned code = 0;
    if (byte(i) == 0xD8 && i + 1 < utf8.size() && byte(i + 1) == 0x9C) {
      code = 0x061C;
    } else if (byte(i) == 0xE2 && i + 2 < utf8.size()) {
      const unsigned cp = 0x2000u | ((byte(i + 1) & 0x3Fu) << 6) | (byte(i + 2) & 0x3Fu);
      const bool bidi =
          (byte(i + 1) == 0x80 || byte(i + 1) == 0x81) && (byte(i + 2) & 0xC0) == 0x80 &&
          (cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069));
      if (bidi) code = cp;
    }
    if (code == 0) {
      out += utf8[i];
      continue;
    }
    out += "<U+";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
    out += '>';
    i += code == 0x061C ? 1 : 2;
  }
  return out;
}

inline std::string shown_path(const std::filesystem::path& path) {
  return shown_text(path_text(path));
}

}  // namespace config
