/*
 * Writes, reads, keeps and cleans up files so that a broken-off write does not cost the old
 * contents. A save goes through write_temp_file_beside and then replace_file_durably, which
 * renames the finished file over the target. The temporary name carries the writing process's id
 * and start time, which lets a later run tell abandoned files from those still in use. Kept copies
 * are written the same way but end under a name that nothing holds yet. Failures surface as
 * OsError with a message for the user.
 */
#include "config/file_ops.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "config/errors.h"
#include "config/path_text.h"

namespace config {

namespace {

std::string shown(const std::filesystem::path& path) {
  return shown_path(path);
}

std::filesystem::path folder_of(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

[[noreturn]] void throw_failure(const win::FileResult& r, const std::filesystem::path& file) {
  throw OsError(write_failure_text(file, r.kind, r.message), r.call, r.error);
}

// A name collision: the file is someone else's, so it stays and another name is tried.
class NameTaken : public std::exception {};

// A collision gets its own exception type so that the caller can try another name; other failures
// become OsError. The message names shown_as, so the user reads the target's name and not the
// temporary one.
void write_new_or_throw(const std::filesystem::path& path, std::string_view bytes,
                        const std::filesystem::path& shown_as) {
  win::NewFileResult r = win::write_new_file_flushed(path, bytes);
  if (r.ok) return;
  if (r.already_exists) throw NameTaken();
  throw_failure(r, shown_as);
}

// Taken once, so that all temporary files of this process bear the same id and start time.
const win::ProcessStamp& own_stamp() {
  static const win::ProcessStamp stamp = win::current_process_stamp();
  return stamp;
}

bool all_digits(std::string_view s) {
  // The largest 64-bit value has 20 digits; longer runs are refused before number() converts them.
  // number() itself checks nothing and relies on this test.
  if (s.empty() || s.size() > 20) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::uint64_t number(std::string_view digits) {
  std::uint64_t n = 0;
  for (char c : digits) n = n * 10 + static_cast<std::uint64_t>(c - '0');
  return n;
}

}  // namespace

// The kind picks the sentence; system_text appears only for a kind without wording of its own. A
// bare file name has no parent, so its folder is shown as ".".
std::string write_failure_text(const std::filesystem::path& file, win::FileFailure kind,
                               std::string_view system_text) {
  const std::string head = "无法写入 " + shown(file.filename()) + "：";
  const std::string folder = "文件夹“" + shown(folder_of(file)) + "”";
  switch (kind) {
    case win::FileFailure::read_only:
      return head + folder + "是只读的。";
    case win::FileFailure::access_denied:
      return head + "没有写入" + folder + "的权限。";
    case win::FileFailure::disk_full:
      return head + folder + "所在的磁盘已满。";
    case win::FileFailure::not_found:
      return head + folder + "不存在。";
    case win::FileFailure::is_directory:
      return head + "“" + shown(file) + "”是一个文件夹，不是文件。请删除或改名这个文件夹。";
    case win::FileFailure::other:
      break;
  }
  return head + folder + "无法写入（" + std::string(system_text) + "）。";
}

// A taken name is an ordinary failure here: no other name is tried.
void write_new_file_synced(const std::filesystem::path& path, std::string_view bytes) {
  win::NewFileResult r = win::write_new_file_flushed(path, bytes);
  if (!r.ok) throw_failure(r, path);
}

// For config.json the name looks like "config.json.4120-99-0.tmp": target name, process id, start
// time, counter. temporary_file_owner reads this pattern back, so the two must change together.
// The file lies in the target's own folder, so the later rename does not cross to another disk.
std::filesystem::path write_temp_file_beside(const std::filesystem::path& target, std::string_view bytes) {
  static std::atomic<std::uint64_t> counter{0};
  const win::ProcessStamp& stamp = own_stamp();
  for (int attempt = 0;; ++attempt) {
    // Id and start time tell a stale file from a live one; the counter keeps this process's
    // own writes apart. A taken name (a file left by a dead process) only means another try.
    std::string name = path_text(target.filename()) + "." + std::to_string(stamp.id) + "-" +
                       std::to_string(stamp.start) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
    std::filesystem::path temp = target.parent_path() / path_from_text(name);
    try {
      write_new_or_throw(temp, bytes, target);
      return temp;
    } catch (const NameTaken&) {
      // Collisions on attempts 0 to 99 move on to the next counter value; one more is reported, so
      // the loop cannot run for ever.
      if (attempt >= 100) {
        write_new_file_synced(temp, bytes);  // reports the collision
        return temp;
      }
    }
  }
}

std::optional<win::ProcessStamp> temporary_file_owner(std::string_view name, std::string_view file_name) {
  constexpr std::string_view kSuffix = ".tmp";
  if (!name.ends_with(kSuffix)) return std::nullopt;
  name.remove_suffix(kSuffix.size());
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view base = name.substr(0, dot);
  // Accepts temporaries of the file itself and of copies kept beside it. For config.json the bases
  // "config.json" and "config.json.broken-x" match, while "config.json5" does not, because a dot
  // must follow the name.
  if (base != file_name &&
      !(base.starts_with(file_name) && base.size() > file_name.size() && base[file_name.size()] == '.')) {
    return std::nullopt;
  }
  std::string_view stamp = name.substr(dot + 1);
  const size_t first = stamp.find('-');
  // A missing first hyphen carries npos on, so "4120" and "4120-99" are both refused by the next
  // check. In "4120-99-0-1" the last part is "0-1", which fails the digit test.
  const size_t second = first == std::string_view::npos ? first : stamp.find('-', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::string_view id = stamp.substr(0, first);
  const std::string_view start = stamp.substr(first + 1, second - first - 1);
  if (!all_digits(id) || !all_digits(start) || !all_digits(stamp.substr(second + 1))) return std::nullopt;
  return win::ProcessStamp{number(id), number(start)};
}

int remove_orphan_temporary_files(const std::filesystem::path& file) {
  int removed = 0;
  std::error_code ec;
  const std::string file_name = path_text(file.filename());
  // A folder that cannot be listed, or an error part-way, ends the loop without a throw; the count
  // covers what was removed until then.
  for (std::filesystem::directory_iterator it(folder_of(file), ec), end; !ec && it != end; it.increment(ec)) {
    std::optional<win::ProcessStamp> owner =
        temporary_file_owner(path_text(it->path().filename()), file_name);
    // A running owner, this process included, may still be about to rename its file.
    if (!owner || win::process_is_running(*owner)) continue;
    std::error_code ignored;
    if (it->is_regular_file(ignored) && std::filesystem::remove(it->path(), ignored)) ++removed;
  }
  return removed;
}

// Passing true lets the rename replace an existing target. When it fails, temp is not removed
// here; that is left to the caller.
void replace_file_durably(const std::filesystem::path& temp, const std::filesystem::path& target) {
  win::FileResult r = win::move_file_durably(temp, target, true);
  if (!r.ok) throw_failure(r, target);
}

// A missing file passes both checks and fails at the open. An empty file gives an empty string:
// the copy then marks only `out` as failed, and that flag is not consulted.
std::string read_file_bytes(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec))
    throw OsError("“" + shown(path) + "”是一个文件夹，不是文件", "open");
  // A pipe or a device would hold the reader until someone writes to it.
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
    throw OsError("“" + shown(path) + "”不是普通文件", "open");
  // Binary mode leaves line ends as they are, which the byte comparison in keep_copy_beside relies
  // on.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw OsError("无法打开“" + shown(path) + "”", "open");
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) throw OsError("无法读取“" + shown(path) + "”", "read");
  return out.str();
}

namespace {

// "<name>.<tag>-<UTC time>" beside `file`.
std::string kept_name_base(const std::filesystem::path& file, std::string_view tag) {
  // Whole seconds, so two copies made within the same second share a base; move_to_free_name then
  // tells them apart by number.
  auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  auto day = std::chrono::floor<std::chrono::days>(now);
  std::chrono::year_month_day ymd{day};
  std::chrono::hh_mm_ss hms{now - day};
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02u%02u-%02d%02d%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return path_text(file.filename()) + "." + std::string(tag) + "-" + stamp;
}

// Renames `from` to the first free name of "<base>", "<base>-1", "<base>-2" ... beside `file`.
std::filesystem::path move_to_free_name(const std::filesystem::path& from, const std::filesystem::path& file,
                                        const std::string& base) {
  for (int n = 0;; ++n) {
    std::filesystem::path copy =
        file.parent_path() / path_from_text(n == 0 ? base : base + "-" + std::to_string(n));
    // The move without replacement is itself the test for a free name. Looking first would leave a
    // gap in which another program could take it.
    win::FileResult r = win::move_file_durably(from, copy, false);
    if (r.ok) return copy;
    // Only a taken name leads to another try, and at "<base>-1000" that is reported too.
    if (!r.already_exists || n >= 1000) throw_failure(r, copy);
  }
}

}  // namespace

// Returns nothing when `file` is no regular file. An earlier copy with the same tag and the same
// bytes is returned in place of a new one, so copies of unchanged contents do not pile up.
std::optional<std::filesystem::path> keep_copy_beside(const std::filesystem::path& file,
                                                      std::string_view tag) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  std::string bytes = read_file_bytes(file);
  const std::string prefix = path_text(file.filename()) + "." + std::string(tag) + "-";
  for (std::filesystem::directory_iterator it(folder_of(file), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = path_text(it->path().filename());
    // A temporary file may be incomplete or about to be renamed, so it does not count as a kept
    // copy.
    if (!name.starts_with(prefix) || name.ends_with(".tmp")) continue;
    std::error_code size_error;
    // Comparing sizes first spares reading files that cannot match.
    if (!it->is_regular_file(size_error) || it->file_size(size_error) != bytes.size()) continue;
    try {
      // An earlier copy that cannot be read is passed over, at the cost of perhaps keeping a
      // second one.
      if (read_file_bytes(it->path()) == bytes) return it->path();
    } catch (const OsError&) {
    }
  }

  const std::string base = kept_name_base(file, tag);
  // The kept name appears only once its contents are complete. The temporary name starts with the
  // kept name, so remove_orphan_temporary_files recognises it if the process dies before the
  // rename.
  const std::filesystem::path temp = write_temp_file_beside(file.parent_path() / path_from_text(base), bytes);
  try {
    return move_to_free_name(temp, file, base);
  } catch (...) {
    // The error-code overload does not throw, so a failed removal cannot hide the error being
    // passed on.
    std::filesystem::remove(temp, ec);
    throw;
  }
}

// Renames the file itself without reading it, so its size does not matter; on success nothing is
// left at `file`.
std::optional<std::filesystem::path> move_aside(const std::filesystem::path& file, std::string_view tag) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  return move_to_free_name(file, file, kept_name_base(file, tag));
}

}  // namespace config
