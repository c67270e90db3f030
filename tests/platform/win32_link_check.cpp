// Links the Windows backend against every declared function, so that a declaration without its
// forwarding is a link error of the cross-compile in scripts/test.sh.
#include <tuple>

#include "platform/winapi.h"

// The check happens at link time; running the program adds nothing to it. The list is kept by
// hand, so a function newly declared in winapi.h is covered only after its address is added here.
int main() {
  // Taking an address needs a definition to link against but calls nothing, so no hook, window or
  // clipboard is touched. Each name must refer to a single function, because the address of an
  // overloaded one would be ambiguous here.
  static const auto functions = std::make_tuple(
      &win::SetWindowsHookExW, &win::CallNextHookEx, &win::UnhookWindowsHookEx, &win::GetMessageW,
      &win::PeekMessageW, &win::PostThreadMessageW, &win::PostMessageW, &win::SendInput,
      &win::GetAsyncKeyState, &win::VkKeyScanW, &win::GetCursorPos, &win::GetSystemMetrics,
      &win::MonitorFromPoint, &win::GetMonitorInfoW, &win::GetForegroundWindow, &win::SetForegroundWindow,
      &win::BringWindowToTop, &win::SetActiveWindow, &win::SetFocus, &win::GetGUIThreadInfo,
      &win::GetWindowThreadProcessId, &win::AttachThreadInput, &win::IsWindow, &win::IsIconic,
      &win::ShowWindow, &win::GetWindowLongPtrW, &win::SetWindowLongPtrW, &win::GetWindowLongW,
      &win::SetWindowLongW, &win::CallWindowProcW, &win::RegisterWindowMessageW, &win::LoadImageW,
      &win::LoadIconW, &win::CreatePopupMenu, &win::AppendMenuW, &win::TrackPopupMenu, &win::DestroyMenu,
      &win::SetProcessDpiAwarenessContext, &win::SetProcessDPIAware, &win::CreateMutexW, &win::CreateEventW,
      &win::SetEvent, &win::WaitForSingleObject, &win::ReleaseMutex, &win::CloseHandle, &win::GetLastError,
      &win::GetConsoleWindow, &win::GetCurrentThreadId, &win::SetDllDirectoryW, &win::GetModuleFileNameW,
      &win::GetSystemDirectoryW, &win::Shell_NotifyIconW, &win::IsUserAnAdmin, &win::ShellExecuteW,
      &win::SetCurrentProcessExplicitAppUserModelID, &win::library_exports, &win::run_child_process,
      &win::GetClipboardSequenceNumber, &win::read_clipboard, &win::set_clipboard_text,
      &win::offer_clipboard_text, &win::clipboard_offer, &win::complete_clipboard_offer);
  // Reads one element so that the tuple is used. The address of a function is never null, so the
  // exit code is 0.
  return std::get<0>(functions) == nullptr ? 1 : 0;
}
