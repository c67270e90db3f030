/*
 * Reads import files whole while holding them to a size limit. read_import_file_bytes first has
 * check_import_file_size test the reported size, then counts the bytes as they arrive, because
 * that size can be unavailable or out of date. Both checks end in refuse.
 */
#include "textimport/import_limits.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <system_error>

#include "config/errors.h"
#include "config/path_text.h"

namespace textimport {

namespace {

// For messages only.
std::string path_text(const std::filesystem::path& path) {
  return config::shown_path(path);
}

[[noreturn]] void refuse(const std::filesystem::path& path, std::uint64_t limit) {
  throw ValidationError("文件超过 " + size_limit_text(limit) + "，无法导入：" + path_text(path));
}

}  // namespace

std::string size_limit_text(std::uint64_t limit) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  if (limit % kMiB == 0) return std::to_string(limit / kMiB) + " MiB";
  return std::to_string(limit) + " 字节";
}

void check_import_file_size(const std::filesystem::path& path, std::uint64_t limit) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec && size > limit) refuse(path, limit);
}

std::string read_import_file_bytes(const std::filesystem::path& path, std::uint64_t limit) {
  check_import_file_size(path, limit);
  // Cleared so that a stale code from an earlier call is not reported as the reason.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw OsError("无法读取文件：" + path_text(path), "open", static_cast<std::uint32_t>(errno));
  std::string bytes;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec) bytes.reserve(static_cast<size_t>(std::min<std::uintmax_t>(size, limit)));
  std::string chunk(1 << 16, '\0');
  // A short last chunk makes read fail, yet gcount() is positive and its bytes still count; the
  // next read yields 0 and ends the loop.
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    const auto got = static_cast<std::uint64_t>(in.gcount());
    // The file may have grown since its size was taken.
    if (bytes.size() + got > limit) refuse(path, limit);
    bytes.append(chunk.data(), static_cast<size_t>(got));
  }
  // Reaching the end of the file sets failbit as well, so only badbit marks a read error.
  if (in.bad()) throw OsError("无法读取文件：" + path_text(path), "read", static_cast<std::uint32_t>(errno));
  return bytes;
}

}  // namespace textimport
