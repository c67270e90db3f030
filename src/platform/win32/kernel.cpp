// Kernel objects, errors and the process's own facts: forwarded to kernel32.
#include <malloc.h>

#include <algorithm>
#include <string>

#include "platform/win32/native.h"

namespace win {

// When the name exists already, this still returns a handle and the last error is
// ERROR_ALREADY_EXISTS, so read that before another call changes it.
HANDLE CreateMutexW(void* security, BOOL initial_owner, LPCWSTR name) {
  return ::CreateMutexW(static_cast<::SECURITY_ATTRIBUTES*>(security), initial_owner, native::wide(name));
}

HANDLE CreateEventW(void* security, BOOL manual_reset, BOOL initial_state, LPCWSTR name) {
  return ::CreateEventW(static_cast<::SECURITY_ATTRIBUTES*>(security), manual_reset, initial_state,
                        native::wide(name));
}

BOOL SetEvent(HANDLE event) {
  return ::SetEvent(event);
}
// WAIT_ABANDONED on a mutex also makes the caller its owner, so ReleaseMutex is due then too.
DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms) {
  return ::WaitForSingleObject(handle, timeout_ms);
}
BOOL ReleaseMutex(HANDLE mutex) {
  return ::ReleaseMutex(mutex);
}
BOOL CloseHandle(HANDLE handle) {
  return ::CloseHandle(handle);
}
// Gives unused memory back, first from the C runtime's heap, then from the process heap; blocks in
// use stay valid.
void release_free_heap() {
  _heapmin();
  ::HeapCompact(::GetProcessHeap(), 0);
}

DWORD GetLastError() {
  return ::GetLastError();
}
BOOL SetDllDirectoryW(LPCWSTR path) {
  return ::SetDllDirectoryW(native::wide(path));
}

// A result equal to size means that the path was cut off.
DWORD GetModuleFileNameW(HINSTANCE module, WCHAR* buffer, DWORD size) {
  return ::GetModuleFileNameW(native::instance(module), native::wide(buffer), size);
}

// Unlike GetModuleFileNameW, a buffer that is too small gives the size needed, terminator
// included.
UINT GetSystemDirectoryW(WCHAR* buffer, UINT size) {
  return ::GetSystemDirectoryW(native::wide(buffer), size);
}

// The function is looked up but not called, so a placeholder signature will do. A library other
// than the two named falls to shell32.
bool library_exports(Library library, const char* function) {
  const wchar_t* name = library == Library::user32     ? L"user32.dll"
                        : library == Library::kernel32 ? L"kernel32.dll"
                                                       : L"shell32.dll";
  return native::optional_function<void (*)()>(name, function) != nullptr;
}

DWORD GetConsoleProcessList(DWORD* process_ids, DWORD count) {
  return ::GetConsoleProcessList(reinterpret_cast<::DWORD*>(process_ids), count);
}

bool write_console_text(std::string_view utf8) {
  // One unit per UTF-8 byte is always enough: a two-byte character needs one unit and a four-byte
  // one needs two. A single conversion therefore suffices, and the resize cuts the rest.
  std::wstring text(utf8.size(), L'\0');
  text.resize(static_cast<size_t>(
      std::max(0, ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                                        static_cast<int>(text.size())))));
  ::DWORD written = 0;
  ::DWORD mode = 0;
  const ::HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  if (error != nullptr && error != INVALID_HANDLE_VALUE && ::GetFileType(error) != FILE_TYPE_UNKNOWN) {
    // GetConsoleMode succeeds just for a console, which gets wide text; a redirected file or pipe
    // gets the UTF-8 bytes unchanged.
    if (::GetConsoleMode(error, &mode))
      return ::WriteConsoleW(error, text.data(), static_cast<::DWORD>(text.size()), &written, nullptr) != 0;
    return ::WriteFile(error, utf8.data(), static_cast<::DWORD>(utf8.size()), &written, nullptr) != 0;
  }
  // A program of the GUI subsystem has no console of its own: the prompt's, when it has one.
  static const bool attached = ::AttachConsole(ATTACH_PARENT_PROCESS) != 0;
  // The static keeps the first attempt's result, so attaching is tried once per process.
  if (!attached) return false;
  // Opened by name, because the error handle was found unusable above.
  const ::HANDLE console =
      ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return false;
  const bool ok =
      ::WriteConsoleW(console, text.data(), static_cast<::DWORD>(text.size()), &written, nullptr) != 0;
  ::CloseHandle(console);
  return ok;
}

LPCWSTR GetCommandLineW() {
  return reinterpret_cast<LPCWSTR>(::GetCommandLineW());
}

// Returns null on success and the same handle on failure.
HANDLE LocalFree(HANDLE memory) {
  return ::LocalFree(memory);
}

}  // namespace win
