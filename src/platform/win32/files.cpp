// Files and processes: exclusive creation with CREATE_NEW and FlushFileBuffers, renames with
// write-through, and a process told by its id and creation time.
#include "platform/win32/native.h"

namespace win {

namespace {
// The error code comes in as an argument because the calls made here can change the thread's last
// error. An unlisted code leaves the kind at its default.
NewFileResult failure(const char* call, ::DWORD err) {
  NewFileResult result;
  result.already_exists =
      (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) && std::string_view(call) == "CreateFileW";
  result.call = call;
  result.error = err;
  switch (err) {
    case ERROR_WRITE_PROTECT:
      result.kind = FileFailure::read_only;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      result.kind = FileFailure::access_denied;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      result.kind = FileFailure::disk_full;
      break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      result.kind = FileFailure::not_found;
      break;
    default:
      break;
  }
  wchar_t* text = nullptr;
  ::DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (n > 0 && text != nullptr) {
    std::u16string wide(reinterpret_cast<const char16_t*>(text), n);
    // System messages end in a line break: "Access is denied.\r\n" becomes "Access is denied."
    while (!wide.empty() && (wide.back() == u'\n' || wide.back() == u'\r' || wide.back() == u' ')) {
      wide.pop_back();
    }
    result.message = from_utf16(wide);
  } else {
    result.message = "error " + std::to_string(err);
  }
  // FormatMessageW allocated this buffer itself, so it is released with LocalFree.
  if (text != nullptr) ::LocalFree(text);
  return result;
}
}  // namespace

NewFileResult write_new_file_flushed(const std::filesystem::path& path, std::string_view bytes) {
  const wchar_t* name = path.c_str();
  ::HANDLE file = ::CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failure("CreateFileW", ::GetLastError());
  // From here on the file is ours: a failure removes it again.
  auto fail = [&](const char* call) {
    ::DWORD err = ::GetLastError();
    ::CloseHandle(file);
    ::DeleteFileW(name);
    // The code was read before the cleanup, which can overwrite it. The handle is closed before
    // the delete because it was opened without sharing.
    return failure(call, err);
  };
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  // WriteFile takes a 32-bit count, so large data goes in pieces of at most 1 GiB: 2.5 GiB needs
  // at least three writes. Empty input skips the loop and leaves an empty file.
  while (left > 0) {
    ::DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<::DWORD>(left);
    ::DWORD written = 0;
    if (!::WriteFile(file, data, chunk, &written, nullptr)) return fail("WriteFile");
    data += written;
    left -= written;
  }
  if (!::FlushFileBuffers(file)) return fail("FlushFileBuffers");
  // The fail helper is not used here, since it would close the same handle a second time.
  if (!::CloseHandle(file)) {
    ::DWORD err = ::GetLastError();
    ::DeleteFileW(name);
    return failure("CloseHandle", err);
  }
  NewFileResult ok;
  ok.ok = true;
  return ok;
}

FileResult move_file_durably(const std::filesystem::path& from, const std::filesystem::path& to,
                             bool replace) {
  ::DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  // Copying is not allowed by the flags, so a move to another volume fails instead of turning into
  // a copy and a delete.
  if (::MoveFileExW(from.c_str(), to.c_str(), flags)) {
    FileResult ok;
    ok.ok = true;
    return ok;
  }
  ::DWORD err = ::GetLastError();
  FileResult r = failure("MoveFileExW", err);
  // failure sets this just for CreateFileW, so a move works it out here; with replace it stays
  // false.
  r.already_exists = !replace && (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS);
  // A folder in the way refuses the replace with "access denied".
  const ::DWORD attributes = ::GetFileAttributesW(to.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    r.kind = FileFailure::is_directory;
  }
  return r;
}

namespace {
// Joins the two halves of the time: high 1 and low 2 give 4294967298. Zero means the time could
// not be read.
std::uint64_t creation_time(::HANDLE process) {
  ::FILETIME created{}, exited{}, kernel{}, user{};
  if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}
}  // namespace

// The start time goes with the id because Windows reuses ids after a process ends.
ProcessStamp current_process_stamp() {
  ProcessStamp stamp;
  stamp.id = ::GetCurrentProcessId();
  stamp.start = creation_time(::GetCurrentProcess());
  return stamp;
}

bool process_is_running(const ProcessStamp& process) {
  // The cast below would cut a larger id to another one: 0x100000004 would become 4.
  if (process.id > 0xFFFFFFFFu) return false;
  ::HANDLE handle = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<::DWORD>(process.id));
  // Other errors, such as denied access, count as running, because the process may well exist.
  if (handle == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;  // no such process
  ::DWORD code = 0;
  // An ended process can still be opened while someone holds a handle to it, so opening it proves
  // nothing yet.
  const bool ended = ::GetExitCodeProcess(handle, &code) && code != STILL_ACTIVE;
  const std::uint64_t created = creation_time(handle);
  ::CloseHandle(handle);
  if (ended) return false;
  // An unreadable creation time counts as a match, so doubt again means running.
  return created == 0 || created == process.start;  // another process that got the same id
}

}  // namespace win
