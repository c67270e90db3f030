/*
 * Puts an icon in the notification area through a one-pixel Tk toplevel kept off screen, whose
 * window procedure is replaced so that the shell's messages reach the object. The one static
 * procedure finds its object in a mutex-guarded map keyed by window handle. handle_message then
 * posts an event to the owner; the menu opens in a separate call to show_menu, which passes the
 * chosen id back to the owner. install fills the map before it swaps the procedure, and remove
 * swaps it back before it erases the entry, so messages arriving in between still find their
 * object.
 */
#include "platform/tray_icon.h"

#include <algorithm>
#include <exception>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/focus.h"
#include "platform/winapi.h"

namespace {

const char* const kHostPath = ".tray_host";

// The host windows' owners, for the one window procedure they share.
std::mutex g_icons_mutex;
std::map<std::uint64_t, TrayIcon*> g_icons;

// The lock covers just the lookup: a message sent while another is being handled can look up again
// without blocking on the non-recursive mutex.
TrayIcon* icon_of(win::HWND hwnd) {
  std::lock_guard lock(g_icons_mutex);
  auto it = g_icons.find(win::handle_value(hwnd));
  return it == g_icons.end() ? nullptr : it->second;
}

// Nothing may leave a window procedure into the system.
win::LPARAM tray_window_proc(win::HWND hwnd, win::UINT message, win::WPARAM w_param, win::LPARAM l_param) {
  try {
    if (TrayIcon* icon = icon_of(hwnd)) return icon->handle_message(hwnd, message, w_param, l_param);
  } catch (...) {
  }
  // Also reached for a window with no entry: the message then gets 0 and no default processing.
  return 0;
}

struct MenuItem {
  win::UINT flags;
  win::UINT id;
  const char16_t* text;  // null for a separator
};

// The ids come back from TrackPopupMenu as the chosen command, so a selectable entry must not use
// 0, which means no choice.
constexpr MenuItem kMenu[] = {
    {win::MF_STRING, platform::MENU_SHOW_SETTINGS, u"打开设置"},
    {win::MF_STRING, platform::MENU_TEST_OVERLAY, u"测试圆环"},
    {win::MF_STRING, platform::MENU_HIDE_OVERLAY, u"隐藏圆环"},
    {win::MF_SEPARATOR, 0, nullptr},
    {win::MF_STRING, platform::MENU_OPEN_README, u"使用说明"},
    {win::MF_STRING, platform::MENU_OPEN_APP_DIR, u"打开安装目录"},
    {win::MF_STRING, platform::MENU_ABOUT, u"关于"},
    {win::MF_SEPARATOR, 0, nullptr},
    {win::MF_STRING, platform::MENU_EXIT, u"退出"},
};

}  // namespace

TrayIcon::TrayIcon(tk::Interp& interp_in, Owner owner_in) : interp(interp_in), owner(std::move(owner_in)) {}

TrayIcon::~TrayIcon() {
  if (hwnd != 0 || host) remove();
}

bool TrayIcon::add_icon() {
  // Needs nid to be filled. The version is set after each add, since a re-added icon starts with
  // the old behaviour again.
  if (win::Shell_NotifyIconW(win::NIM_ADD, &*nid) == 0) return false;
  nid->uVersion = win::NOTIFYICON_VERSION_4;
  version_4 = win::Shell_NotifyIconW(win::NIM_SETVERSION, &*nid) != 0;
  return true;
}

void TrayIcon::install() {
  // A host that is already there keeps its procedure: replacing it twice would chain the
  // procedure to itself.
  if (installed || host) return;
  interp.call({"toplevel", kHostPath});
  // Recorded as soon as the toplevel exists, so that after a throw further down remove still
  // destroys it.
  host = kHostPath;
  interp.call({"wm", "title", kHostPath, std::string(platform::TRAY_HOST_TITLE)});
  interp.call({"wm", "overrideredirect", kHostPath, 1});
  interp.call({"wm", "geometry", kHostPath, "1x1+-32000+-32000"});
  interp.update_idletasks();
  // Base 0 makes stoull accept the 0x prefix Tk writes: "0x1a2b" gives 6699.
  hwnd = std::stoull(interp.call({"winfo", "id", kHostPath}).str(), nullptr, 0);

  try {
    const win::LONG_PTR style = platform::get_window_long_ptr(hwnd, win::GWL_EXSTYLE);
    platform::set_window_long_ptr(hwnd, win::GWL_EXSTYLE, style | win::WS_EX_TOOLWINDOW);
  } catch (...) {
  }

  // Zero on failure. handle_message tests for that, because WM_NULL, which show_menu posts, is 0
  // too and would pass for a shell restart.
  taskbar_created_message = win::RegisterWindowMessageW(platform::TASKBAR_CREATED_MESSAGE.data());
  {
    std::lock_guard lock(g_icons_mutex);
    g_icons[hwnd] = this;
  }
  wndproc = &tray_window_proc;
  old_wndproc =
      platform::set_window_long_ptr(hwnd, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(wndproc));

  win::NOTIFYICONDATA record{};
  record.cbSize = sizeof(win::NOTIFYICONDATA);
  record.hWnd = win::to_hwnd(hwnd);
  record.uID = 1;
  record.uFlags = win::NIF_MESSAGE | win::NIF_ICON | win::NIF_TIP;
  record.uCallbackMessage = win::WM_TRAYICON;
  record.hIcon = platform::load_app_icon_handle(32);
  const std::u16string tip = win::to_utf16(platform::TRAY_TIP);
  // The record starts zeroed, so stopping one unit short of the array leaves a terminator however
  // long the tip is.
  std::copy_n(tip.begin(), std::min<std::size_t>(tip.size(), std::size(record.szTip) - 1), record.szTip);
  nid = record;

  // On failure the host and nid stay, so the shell's next start message can add the icon.
  installed = add_icon();
}

win::LPARAM TrayIcon::handle_message(win::HWND window, win::UINT message, win::WPARAM w_param,
                                     win::LPARAM l_param) {
  if (message == win::WM_TRAYICON) {
    // With version 4 the low word is the event and the high word the icon's id: 0x0001007B gives
    // 0x7B, WM_CONTEXTMENU.
    const auto event = static_cast<win::UINT>(static_cast<std::uint64_t>(l_param) & 0xFFFF);
    if (event == win::WM_CONTEXTMENU || (event == win::WM_RBUTTONUP && !version_4)) {
      owner.post("tray_menu");
      return 0;
    }
    if (event == win::WM_RBUTTONUP) return 0;  // the context-menu notification that follows opens it
    if (event == win::WM_LBUTTONDBLCLK) {
      owner.post("tray_show_settings");
      return 0;
    }
  } else if (taskbar_created_message != 0 && message == taskbar_created_message && nid) {
    // The shell restarted and lost the icon: without it the program could not be exited.
    if (add_icon()) installed = true;
  }
  return win::CallWindowProcW(old_wndproc, window, message, w_param, l_param);
}

win::HMENU TrayIcon::create_popup_menu() {
  win::HMENU menu = win::CreatePopupMenu();
  if (menu == nullptr) return nullptr;
  try {
    for (const MenuItem& item : kMenu) win::AppendMenuW(menu, item.flags, item.id, item.text);
  } catch (...) {
    win::DestroyMenu(menu);
    return nullptr;
  }
  return menu;
}

void TrayIcon::show_menu() {
  if (hwnd == 0) return;
  win::POINT point{};
  win::GetCursorPos(&point);
  win::HMENU menu = create_popup_menu();
  if (menu == nullptr) {
    owner.report(std::string(platform::TRAY_MENU_FAILED));
    return;
  }
  const win::HWND menu_owner = win::to_hwnd(hwnd);
  win::UINT command = 0;
  try {
    // Without the foreground, the menu would stay open when the user clicks elsewhere.
    win::SetForegroundWindow(menu_owner);
    // TPM_RETURNCMD returns the id here instead of sending WM_COMMAND; 0 means dismissed or
    // failed.
    command = win::TrackPopupMenu(menu, win::TPM_RIGHTBUTTON | win::TPM_RETURNCMD, point.x, point.y, 0,
                                  menu_owner, nullptr);
  } catch (...) {
    win::PostMessageW(menu_owner, win::WM_NULL, 0, 0);
    win::DestroyMenu(menu);
    throw;
  }
  win::PostMessageW(menu_owner, win::WM_NULL, 0, 0);
  win::DestroyMenu(menu);
  if (command != 0) owner.choose(command);
}

void TrayIcon::remove() {
  if (nid && installed) {
    try {
      win::Shell_NotifyIconW(win::NIM_DELETE, &*nid);
    } catch (...) {
    }
  }
  installed = false;
  if (hwnd != 0 && old_wndproc != 0) {
    try {
      // Done before the host is destroyed, so that its last messages go straight to Tk's own
      // procedure.
      platform::set_window_long_ptr(hwnd, win::GWLP_WNDPROC, old_wndproc);
    } catch (...) {
    }
  }
  {
    std::lock_guard lock(g_icons_mutex);
    g_icons.erase(hwnd);
  }
  old_wndproc = 0;
  wndproc = nullptr;
  if (host) {
    interp.try_call({"destroy", *host});
    host.reset();
  }
  hwnd = 0;
}
