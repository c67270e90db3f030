// Kernel objects, errors and the process's own facts: forwarded to kernel32.
#include "platform/win32/native.h"

namespace win {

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
DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms) {
  return ::WaitForSingleObject(handle, timeout_ms);
}
BOOL ReleaseMutex(HANDLE mutex) {
  return ::ReleaseMutex(mutex);
}
BOOL CloseHandle(HANDLE handle) {
  return ::CloseHandle(handle);
}
DWORD GetLastError() {
  return ::GetLastError();
}
BOOL SetDllDirectoryW(LPCWSTR path) {
  return ::SetDllDirectoryW(native::wide(path));
}

DWORD GetModuleFileNameW(HINSTANCE module, WCHAR* buffer, DWORD size) {
  return ::GetModuleFileNameW(native::instance(module), native::wide(buffer), size);
}

UINT GetSystemDirectoryW(WCHAR* buffer, UINT size) {
  return ::GetSystemDirectoryW(native::wide(buffer), size);
}

bool library_exports(Library library, const char* function) {
  const wchar_t* name = library == Library::user32     ? L"user32.dll"
                        : library == Library::kernel32 ? L"kernel32.dll"
                                                       : L"shell32.dll";
  return native::optional_function<void (*)()>(name, function) != nullptr;
}

DWORD GetConsoleProcessList(DWORD* process_ids, DWORD count) {
  return ::GetConsoleProcessList(reinterpret_cast<::DWORD*>(process_ids), count);
}

LPCWSTR GetCommandLineW() {
  return reinterpret_cast<LPCWSTR>(::GetCommandLineW());
}

HANDLE LocalFree(HANDLE memory) {
  return ::LocalFree(memory);
}

}  // namespace win
