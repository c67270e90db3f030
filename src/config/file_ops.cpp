#include "config/file_ops.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "config/errors.h"
#include "platform/winapi.h"

namespace config {

namespace {

[[noreturn]] void throw_failure(const win::NewFileResult& r, const std::filesystem::path& path) {
  throw OsError(r.message + ": '" + path.string() + "'", r.call, r.error);
}

// A name collision: the file is someone else's, so it stays and another name is tried.
class NameTaken : public std::exception {};

void write_new_or_throw(const std::filesystem::path& path, std::string_view bytes) {
  win::NewFileResult r = win::write_new_file_flushed(path, bytes);
  if (r.ok) return;
  if (r.already_exists) throw NameTaken();
  throw_failure(r, path);
}

}  // namespace

void write_new_file_synced(const std::filesystem::path& path, std::string_view bytes) {
  win::NewFileResult r = win::write_new_file_flushed(path, bytes);
  if (!r.ok) throw_failure(r, path);
}

std::filesystem::path write_temp_file_beside(const std::filesystem::path& target, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  for (int attempt = 0;; ++attempt) {
    // Random enough that two processes saving at once never pick the same name in practice;
    // a collision only means another try.
    std::string name = target.filename().string() + "." + std::to_string(rd()) + "-" +
                       std::to_string(counter.fetch_add(1)) + "-" + std::to_string(rd() % 100000) + ".tmp";
    std::filesystem::path temp = target.parent_path() / name;
    try {
      write_new_or_throw(temp, bytes);
      return temp;
    } catch (const NameTaken&) {
      if (attempt >= 100) {
        write_new_file_synced(temp, bytes);  // reports the collision
        return temp;
      }
    }
  }
}

std::string read_file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw OsError("cannot open '" + path.string() + "'", "open");
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) throw OsError("cannot read '" + path.string() + "'", "read");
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
      write_new_or_throw(copy, bytes);
      return copy;
    } catch (const NameTaken&) {
      if (n >= 1000) {
        write_new_file_synced(copy, bytes);  // reports the collision
        return copy;
      }
    }
  }
}

}  // namespace config
