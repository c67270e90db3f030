#include "config/file_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "config/errors.h"

namespace config {

namespace {

[[noreturn]] void throw_errno(const char* call, const std::filesystem::path& path, int err) {
  throw OsError(std::string(std::strerror(err)) + ": '" + path.string() + "'", call,
                static_cast<std::uint32_t>(err));
}

}  // namespace

void write_new_file_synced(const std::filesystem::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) throw_errno("open", path, errno);
  // From here on the file is ours (created exclusively): a failure removes it again.
  auto fail = [&](const char* call, int err) {
    ::close(fd);
    ::unlink(path.c_str());
    throw_errno(call, path, err);
  };
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("write", errno);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) fail("fsync", errno);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(path.c_str());
    throw_errno("close", path, err);
  }
}

std::filesystem::path write_temp_file_beside(const std::filesystem::path& target, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  for (int attempt = 0;; ++attempt) {
    std::string name = target.filename().string() + "." + std::to_string(::getpid()) + "-" +
                       std::to_string(counter.fetch_add(1)) + "-" + std::to_string(rd() % 100000) + ".tmp";
    std::filesystem::path temp = target.parent_path() / name;
    try {
      write_new_file_synced(temp, bytes);
      return temp;
    } catch (const OsError& e) {
      // Only a name collision is worth another try; that file is not ours, so it stays.
      if (e.code() != EEXIST || e.call() != "open" || attempt >= 100) throw;
    }
  }
}

std::string read_file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw_errno("open", path, errno != 0 ? errno : EIO);
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) throw_errno("read", path, EIO);
  return out.str();
}

std::filesystem::path keep_copy_beside(const std::filesystem::path& file) {
  std::string bytes = read_file_bytes(file);
  auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  auto day = std::chrono::floor<std::chrono::days>(now);
  std::chrono::year_month_day ymd{day};
  std::chrono::hh_mm_ss hms{now - day};
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02u%02u-%02d%02d%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  std::string base = file.filename().string() + ".broken-" + stamp;
  for (int n = 0;; ++n) {
    std::filesystem::path copy = file.parent_path() / (n == 0 ? base : base + "-" + std::to_string(n));
    try {
      write_new_file_synced(copy, bytes);
      return copy;
    } catch (const OsError& e) {
      if (e.code() != EEXIST || e.call() != "open" || n >= 1000) throw;
    }
  }
}

}  // namespace config
