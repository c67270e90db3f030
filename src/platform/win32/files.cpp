// Files: exclusive creation with CREATE_NEW and FlushFileBuffers.
#include "platform/win32/native.h"

namespace win {

namespace {
NewFileResult failure(const char* call, ::DWORD err) {
  NewFileResult result;
  result.already_exists =
      (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) && std::string_view(call) == "CreateFileW";
  result.call = call;
  result.error = err;
  wchar_t* text = nullptr;
  ::DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (n > 0 && text != nullptr) {
    std::u16string wide(reinterpret_cast<const char16_t*>(text), n);
    while (!wide.empty() && (wide.back() == u'\n' || wide.back() == u'\r' || wide.back() == u' ')) {
      wide.pop_back();
    }
    result.message = from_utf16(wide);
  } else {
    result.message = "error " + std::to_string(err);
  }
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
    return failure(call, err);
  };
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ::DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<::DWORD>(left);
    ::DWORD written = 0;
    if (!::WriteFile(file, data, chunk, &written, nullptr)) return fail("WriteFile");
    data += written;
    left -= written;
  }
  if (!::FlushFileBuffers(file)) return fail("FlushFileBuffers");
  if (!::CloseHandle(file)) {
    ::DWORD err = ::GetLastError();
    ::DeleteFileW(name);
    return failure("CloseHandle", err);
  }
  NewFileResult ok;
  ok.ok = true;
  return ok;
}

}  // namespace win
