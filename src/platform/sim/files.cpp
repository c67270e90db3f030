// Files and processes on the host: POSIX exclusive creation, fsync of the file and of its folder,
// and /proc for a process's start time.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/winapi.h"

namespace win {

namespace {
FileFailure kind_of(int err) {
  switch (err) {
    case EROFS:
      return FileFailure::read_only;
    case EACCES:
    case EPERM:
      return FileFailure::access_denied;
    case ENOSPC:
    case EDQUOT:
      return FileFailure::disk_full;
    case ENOENT:
    case ENOTDIR:
      return FileFailure::not_found;
    case EISDIR:
    case ENOTEMPTY:
      return FileFailure::is_directory;
    default:
      return FileFailure::other;
  }
}

NewFileResult failure(const char* call, int err) {
  NewFileResult result;
  result.already_exists = err == EEXIST && std::strcmp(call, "open") == 0;
  result.call = call;
  result.error = static_cast<DWORD>(err);
  result.kind = result.already_exists ? FileFailure::other : kind_of(err);
  result.message = std::strerror(err);
  return result;
}

// Makes a rename in the folder durable: the folder's own entry list reaches the disk.
int sync_folder(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  // Some file systems cannot sync a folder; the rename stands all the same.
  return err == EINVAL || err == EBADF ? 0 : err;
}
}  // namespace

NewFileResult write_new_file_flushed(const std::filesystem::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return failure("open", errno);
  // From here on the file is ours: a failure removes it again.
  auto fail = [&](const char* call, int err) {
    ::close(fd);
    ::unlink(path.c_str());
    return failure(call, err);
  };
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("write", errno);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("fsync", errno);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(path.c_str());
    return failure("close", err);
  }
  NewFileResult ok;
  ok.ok = true;
  return ok;
}

FileResult move_file_durably(const std::filesystem::path& from, const std::filesystem::path& to,
                             bool replace) {
  if (replace) {
    if (::rename(from.c_str(), to.c_str()) != 0) return failure("rename", errno);
  } else if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    int err = errno;
    if (err != EINVAL && err != ENOSYS) {
      FileResult r = failure("renameat2", err);
      r.already_exists = err == EEXIST;
      return r;
    }
    // A file system without the no-replace rename: a hard link refuses an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0) {
      FileResult r = failure("link", errno);
      r.already_exists = errno == EEXIST;
      return r;
    }
    ::unlink(from.c_str());
  }
  if (int err = sync_folder(to); err != 0) return failure("fsync", err);
  FileResult ok;
  ok.ok = true;
  return ok;
}

namespace {
// Field 22 of /proc/<pid>/stat, the start time in clock ticks after boot; 0 when unreadable. The
// second field, the command name, may hold spaces and parentheses: the fields after it follow
// its last ")".
std::uint64_t start_time_of(std::uint64_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  for (int n = 3; n <= 22 && fields >> field; ++n) {
    if (n == 22) return std::strtoull(field.c_str(), nullptr, 10);
  }
  return 0;
}
}  // namespace

ProcessStamp current_process_stamp() {
  ProcessStamp stamp;
  stamp.id = static_cast<std::uint64_t>(::getpid());
  stamp.start = start_time_of(stamp.id);
  return stamp;
}

bool process_is_running(const ProcessStamp& process) {
  std::error_code ec;
  if (!std::filesystem::exists("/proc/self/stat", ec)) return true;  // nothing can be told
  std::uint64_t start = start_time_of(process.id);
  return start != 0 && start == process.start;
}

}  // namespace win
