// The clipboard: opened, used and closed again within each call, as Windows asks.
#include <cstring>
#include <string>

#include "platform/win32/native.h"

namespace {

bool is_plain_text_format(::UINT format) {
  // What a copy of plain text leaves: the text and the forms Windows makes of it.
  return format == CF_UNICODETEXT || format == CF_TEXT || format == CF_OEMTEXT || format == CF_LOCALE;
}

// Windows text keeps CR LF between lines: a lone LF becomes CR LF, nothing else changes, so a
// text read from the clipboard goes back unchanged.
std::wstring windows_lines(std::string_view utf8) {
  std::wstring wide;
  if (!utf8.empty()) {
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    wide.resize(static_cast<std::size_t>(size > 0 ? size : 0));
    if (size > 0)
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  }
  std::wstring out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    if (wide[i] == L'\n' && (i == 0 || wide[i - 1] != L'\r')) out.push_back(L'\r');
    out.push_back(wide[i]);
  }
  return out;
}

std::string utf8_of(const wchar_t* wide, std::size_t length) {
  if (length == 0) return {};
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), out.data(), size, nullptr, nullptr);
  return out;
}

// The text with its terminating zero in movable memory, as the clipboard takes it; null on failure.
::HGLOBAL global_text(const std::wstring& wide) {
  const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  ::HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) return nullptr;
  void* target = ::GlobalLock(memory);
  if (target == nullptr) {
    ::GlobalFree(memory);
    return nullptr;
  }
  std::memcpy(target, wide.c_str(), bytes);
  ::GlobalUnlock(memory);
  return memory;
}

// A text offered for a paste is handed over only when an application reads it: Windows then
// sends WM_RENDERFORMAT to the clipboard's owner, this window. Its messages, and so every use of
// this record, are on the thread that made it (the user-interface thread).
struct Offer {
  ::HWND window = nullptr;
  std::wstring text;
  bool pending = false;  // on the clipboard, not yet rendered
  win::ClipboardOffer state;
};

Offer& offer() {
  static Offer current;
  return current;
}

// Inside WM_RENDERFORMAT or with the clipboard open: the offered text becomes real data.
bool render_offer(Offer& current) {
  ::HGLOBAL memory = global_text(current.text);
  if (memory == nullptr) return false;
  if (::SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
    ::GlobalFree(memory);
    return false;
  }
  current.pending = false;
  current.state.sequence = ::GetClipboardSequenceNumber();  // in case rendering counts as a change
  return true;
}

::LRESULT CALLBACK offer_window_proc(::HWND hwnd, ::UINT message, ::WPARAM w_param, ::LPARAM l_param) {
  Offer& current = offer();
  switch (message) {
    case WM_RENDERFORMAT:
      if (w_param == CF_UNICODETEXT && current.pending && render_offer(current)) current.state.read = true;
      return 0;
    case WM_RENDERALLFORMATS:
      // The window goes while the text waits: it stays on the clipboard in full.
      if (current.pending && ::OpenClipboard(hwnd)) {
        if (::GetClipboardOwner() == hwnd) render_offer(current);
        ::CloseClipboard();
      }
      return 0;
    case WM_DESTROYCLIPBOARD:
      current.pending = false;  // the content was replaced
      return 0;
    default:
      return ::DefWindowProcW(hwnd, message, w_param, l_param);
  }
}

::HWND offer_window() {
  Offer& current = offer();
  if (current.window != nullptr) return current.window;
  const wchar_t* class_name = L"RevivovClipboardOffer";
  ::WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = offer_window_proc;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.lpszClassName = class_name;
  ::RegisterClassExW(&window_class);  // fails harmlessly when a window of it was made before
  current.window = ::CreateWindowExW(0, class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     window_class.hInstance, nullptr);
  return current.window;
}

// The clipboard's Unicode text, up to its terminating zero; false when it cannot be read.
bool read_unicode_text(std::string& text) {
  ::HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
  if (data == nullptr) return false;
  const auto* wide = static_cast<const wchar_t*>(::GlobalLock(data));
  if (wide == nullptr) return false;
  const std::size_t capacity = ::GlobalSize(data) / sizeof(wchar_t);
  std::size_t length = 0;
  while (length < capacity && wide[length] != L'\0') ++length;
  text = utf8_of(wide, length);
  ::GlobalUnlock(data);
  return true;
}

}  // namespace

namespace win {

DWORD GetClipboardSequenceNumber() {
  return ::GetClipboardSequenceNumber();
}

ClipboardReading read_clipboard() {
  ClipboardReading reading;
  if (!::OpenClipboard(nullptr)) return reading;
  bool any = false;
  bool only_text = true;
  ::SetLastError(ERROR_SUCCESS);
  for (::UINT format = ::EnumClipboardFormats(0); format != 0; format = ::EnumClipboardFormats(format)) {
    any = true;
    if (!is_plain_text_format(format)) only_text = false;
  }
  // Zero ends the enumeration; with an error code it stopped early and the content is unknown.
  if (::GetLastError() == ERROR_SUCCESS) {
    if (!any) {
      reading.kind = ClipboardKind::empty;
    } else if (!only_text) {
      reading.kind = ClipboardKind::other;
    } else if (read_unicode_text(reading.text)) {
      reading.kind = ClipboardKind::text;
    }
  }
  ::CloseClipboard();
  return reading;
}

bool set_clipboard_text(HWND owner, std::string_view text) {
  // Made before the clipboard is opened, so that a failure here leaves the clipboard as it was.
  ::HGLOBAL memory = global_text(windows_lines(text));
  if (memory == nullptr) return false;
  if (!::OpenClipboard(native::hwnd(owner))) {
    ::GlobalFree(memory);
    return false;
  }
  bool ok = ::EmptyClipboard() != 0 && ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  // Once set, the memory belongs to the clipboard.
  if (!ok) ::GlobalFree(memory);
  ::CloseClipboard();
  return ok;
}

bool offer_clipboard_text(std::string_view text) {
  ::HWND window = offer_window();
  if (window == nullptr || !::OpenClipboard(window)) return false;
  Offer& current = offer();
  bool ok = ::EmptyClipboard() != 0;  // tells the previous owner, this window too, that it is gone
  if (ok) {
    current.text = windows_lines(text);
    // No data: Windows asks the owner for it at the first read.
    ::SetClipboardData(CF_UNICODETEXT, nullptr);
    ok = ::IsClipboardFormatAvailable(CF_UNICODETEXT) != 0;
  }
  if (ok) current.pending = true;
  ::CloseClipboard();
  // Read once the clipboard is closed: closing counts as a change too (Wine's does, for the
  // formats it synthesizes).
  if (ok) current.state = {false, ::GetClipboardSequenceNumber()};
  return ok;
}

ClipboardOffer clipboard_offer() {
  return offer().state;
}

void complete_clipboard_offer() {
  Offer& current = offer();
  if (current.window == nullptr) return;
  ::DestroyWindow(current.window);  // WM_RENDERALLFORMATS hands a waiting text over first
  current.window = nullptr;
  current.pending = false;
}

}  // namespace win
