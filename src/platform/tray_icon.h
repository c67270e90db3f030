// The notification-area icon: a hidden Tk host window whose window procedure receives the
// icon's callback message, the icon itself, and its popup menu. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/winapi_types.h"
#include "tk/interp.h"

namespace platform {

inline constexpr std::string_view TRAY_HOST_TITLE = "WendrixTrayHost";
inline constexpr std::string_view TRAY_TIP = "圆环快捷输入";
inline constexpr std::string_view TRAY_MENU_FAILED = "托盘菜单创建失败";
// The shell broadcasts this registered message when it has started (again).
inline constexpr std::u16string_view TASKBAR_CREATED_MESSAGE = u"TaskbarCreated";

inline constexpr win::UINT MENU_SHOW_SETTINGS = 1001;
inline constexpr win::UINT MENU_TEST_OVERLAY = 1002;
inline constexpr win::UINT MENU_HIDE_OVERLAY = 1003;
inline constexpr win::UINT MENU_OPEN_README = 1004;
inline constexpr win::UINT MENU_OPEN_APP_DIR = 1005;
inline constexpr win::UINT MENU_ABOUT = 1007;
inline constexpr win::UINT MENU_EXIT = 1008;

}  // namespace platform

class TrayIcon {
 public:
  // What the icon asks of its owner: post an App event of a kind ("tray_menu",
  // "tray_show_settings") from the window procedure, run a chosen menu entry (MENU_*), report a
  // failure on the status line.
  struct Owner {
    std::function<void(const char* kind)> post;
    std::function<void(win::UINT command)> choose;
    std::function<void(const std::string& text)> report;
  };
  TrayIcon(tk::Interp& interp, Owner owner);
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;
  // Puts the host's procedure back if remove has not run.
  ~TrayIcon();

  // Makes the host window, replaces its procedure and adds the icon; once.
  void install();
  // Deletes the icon, restores the procedure and destroys the host; each step's failure ignored.
  void remove();
  // Shows the menu at the cursor and runs the chosen entry's command.
  void show_menu();
  // The nine entries, or null when the menu cannot be built.
  win::HMENU create_popup_menu();
  // The host window's procedure: turns the icon's notifications into App events.
  win::LPARAM handle_message(win::HWND hwnd, win::UINT message, win::WPARAM w_param, win::LPARAM l_param);

  tk::Interp& interp;
  Owner owner;
  std::uint64_t hwnd = 0;
  std::optional<std::string> host;  // Tk path of the host window
  std::optional<win::NOTIFYICONDATA> nid;
  win::LONG_PTR old_wndproc = 0;
  win::WNDPROC wndproc = nullptr;
  bool installed = false;
  // Whether the shell accepted version-4 behaviour (it then sends WM_CONTEXTMENU for a right
  // click besides the button messages).
  bool version_4 = false;
  win::UINT taskbar_created_message = 0;

 private:
  bool add_icon();
};
