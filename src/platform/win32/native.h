// The one place that sees both our declarations and the real Windows headers. Our header comes
// first: <windows.h> defines many of the same names as macros, so code after it spells the
// native names and values, never win::WM_... and the like.
#pragma once

#include "platform/winapi.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// (after windows.h)
#include <shellapi.h>
#include <shlobj.h>

namespace win::native {

inline ::HWND hwnd(win::HWND h) {
  return reinterpret_cast<::HWND>(h);
}
inline win::HWND ours(::HWND h) {
  return reinterpret_cast<win::HWND>(h);
}
inline ::HMENU menu(win::HMENU h) {
  return reinterpret_cast<::HMENU>(h);
}
inline ::HINSTANCE instance(win::HINSTANCE h) {
  return reinterpret_cast<::HINSTANCE>(h);
}
inline const wchar_t* wide(win::LPCWSTR text) {
  return reinterpret_cast<const wchar_t*>(text);
}
inline wchar_t* wide(win::WCHAR* text) {
  return reinterpret_cast<wchar_t*>(text);
}

// A function that an older Windows may lack, looked up by name in a loaded system library.
template <typename Function>
Function optional_function(const wchar_t* library, const char* name) {
  ::HMODULE module = ::GetModuleHandleW(library);
  if (module == nullptr) return nullptr;
  // Through void(*)(): the one function type every other converts to without a warning.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

}  // namespace win::native
