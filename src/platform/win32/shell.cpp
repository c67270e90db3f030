// Shell requests and elevation: forwarded to shell32.
#include "platform/win32/native.h"

namespace win {

// Passes shell requests on with handles and strings reinterpreted rather than converted, so text
// must already be UTF-16. The application id function alone is looked up at run time, which lets
// the program start without it.
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        int show) {
  return reinterpret_cast<HINSTANCE>(::ShellExecuteW(native::hwnd(owner), native::wide(verb),
                                                     native::wide(file), native::wide(parameters),
                                                     native::wide(directory), show));
}

BOOL IsUserAnAdmin() {
  return ::IsUserAnAdmin();
}

// Missing before Windows 7.
HRESULT SetCurrentProcessExplicitAppUserModelID(LPCWSTR id) {
  using Function = ::HRESULT(WINAPI*)(const wchar_t*);
  // Looked up on the first call only; a null answer is kept too.
  static const auto function =
      native::optional_function<Function>(L"shell32.dll", "SetCurrentProcessExplicitAppUserModelID");
  if (function == nullptr) return E_NOTIMPL;
  return function(native::wide(id));
}

// The strings share the array's block, so one LocalFree releases everything.
WCHAR** CommandLineToArgvW(LPCWSTR command_line, int* count) {
  return reinterpret_cast<WCHAR**>(::CommandLineToArgvW(native::wide(command_line), count));
}

}  // namespace win
