// Files on the host: POSIX exclusive creation and fsync.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/winapi.h"

namespace win {

namespace {
NewFileResult failure(const char* call, int err) {
  NewFileResult result;
  result.already_exists = err == EEXIST && std::strcmp(call, "open") == 0;
  result.call = call;
  result.error = static_cast<DWORD>(err);
  result.message = std::strerror(err);
  return result;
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

}  // namespace win
