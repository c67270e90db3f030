// A second process for the Win32 tests. Prints one word and exits 0:
//   win32_helper mutex <name>   "exists" when another process holds the named mutex, else "new"
//   win32_helper instance       "running" when another instance holds the program's single-
//                               instance mutex (and signals it, as a second start does), else
//                               "first"
//   win32_helper arguments ... its own arguments after the mode, read as the program reads
//                               them, one per line ("refused" instead of "running" above when
//                               the signal could not be given)
//   win32_helper clipboard      the clipboard's text ("(unreadable)", "(empty)" or "(other)"
//                               when it holds none)
//   win32_helper idle           touches the desktop (so that Wine starts its desktop process)
//                               prints "ready" and waits until its standard input ends
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/single_instance.h"
#include "platform/winapi.h"

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "mutex" && argc > 2) {
    const std::u16string name = win::to_utf16(argv[2]);
    win::HANDLE mutex = win::CreateMutexW(nullptr, 0, name.c_str());
    const bool exists = win::GetLastError() == win::ERROR_ALREADY_EXISTS;
    std::puts(mutex == nullptr ? "failed" : exists ? "exists" : "new");
    if (mutex != nullptr) win::CloseHandle(mutex);
    return 0;
  }
  if (mode == "instance") {
    SingleInstanceGuard guard;
    if (guard.acquire()) {
      std::puts("first");
    } else {
      std::puts(guard.signal_existing() ? "running" : "refused");
    }
    guard.close();
    return 0;
  }
  if (mode == "arguments") {
    const auto arguments = app::program_arguments();
    if (!arguments) return 1;
    for (std::size_t n = 1; n < arguments->size(); ++n) std::printf("%s\n", (*arguments)[n].c_str());
    return 0;
  }
  if (mode == "clipboard") {
    const win::ClipboardReading reading = win::read_clipboard();
    switch (reading.kind) {
      case win::ClipboardKind::text:
        std::fputs(reading.text.c_str(), stdout);
        break;
      case win::ClipboardKind::empty:
        std::fputs("(empty)", stdout);
        break;
      case win::ClipboardKind::other:
        std::fputs("(other)", stdout);
        break;
      case win::ClipboardKind::unreadable:
        std::fputs("(unreadable)", stdout);
        break;
    }
    return 0;
  }
  if (mode == "idle") {
    win::NOTIFYICONDATA none{};
    none.cbSize = sizeof none;
    (void)win::Shell_NotifyIconW(win::NIM_DELETE, &none);  // looks for the notification area
    std::puts("ready");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
  }
  std::fputs("usage: win32_helper mutex <name> | instance | arguments ... | clipboard | idle\n", stderr);
  return 2;
}
