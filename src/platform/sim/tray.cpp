// Simulated notification area, popup menus and icon loading.
#include <fstream>

#include "platform/sim/core.h"

namespace sim::detail {
namespace {

constexpr std::uint64_t kStockIcon = 0x80010;

TrayIcon* find_icon(Core& core, win::HWND hwnd, win::UINT id) {
  for (auto& icon : core.tray)
    if (icon.state.hwnd == hwnd && icon.state.id == id) return &icon;
  return nullptr;
}

void update(TrayIconState& state, const win::NOTIFYICONDATA& data) {
  state.cb_size = data.cbSize;
  state.flags |= data.uFlags;
  if ((data.uFlags & win::NIF_MESSAGE) != 0) state.callback_message = data.uCallbackMessage;
  if ((data.uFlags & win::NIF_ICON) != 0) state.icon = data.hIcon;
  if ((data.uFlags & win::NIF_TIP) != 0) {
    std::u16string tip(data.szTip, std::find(data.szTip, data.szTip + 128, u'\0'));
    state.tip = win::from_utf16(tip);
  }
}

}  // namespace
}  // namespace sim::detail

namespace win {

using sim::detail::current;
using sim::detail::set_last_error;

BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATA* data) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  BOOL result = 0;
  const char* action = nullptr;
  if (data != nullptr) {
    core->find_window(data->hWnd);  // a window of the program
    auto* icon = sim::detail::find_icon(*core, data->hWnd, data->uID);
    if (message == NIM_ADD && icon == nullptr && !core->tray_add_refused) {
      sim::detail::TrayIcon added;
      added.state.hwnd = data->hWnd;
      added.state.id = data->uID;
      sim::detail::update(added.state, *data);
      core->tray.push_back(added);
      action = "add";
    } else if (message == NIM_MODIFY && icon != nullptr) {
      sim::detail::update(icon->state, *data);
      action = "modify";
    } else if (message == NIM_DELETE && icon != nullptr) {
      std::erase_if(core->tray, [&](const auto& i) { return &i == icon; });
      action = "delete";
    } else if (message == NIM_SETVERSION && icon != nullptr && data->uVersion <= NOTIFYICON_VERSION_4) {
      icon->state.version = data->uVersion;
      action = "setversion";
    }
  }
  if (action != nullptr) {
    result = 1;
    std::u16string tip(data->szTip, std::find(data->szTip, data->szTip + 128, u'\0'));
    core->note({{"event", "tray"}, {"action", action}, {"tip", from_utf16(tip)}, {"size", data->cbSize}});
  } else {
    set_last_error(ERROR_INVALID_PARAMETER);
  }
  core->note_call("Shell_NotifyIconW", {message}, result);
  return result;
}

HMENU CreatePopupMenu() {
  auto core = current();
  std::lock_guard lock(core->mutex);
  core->next_menu += 4;
  core->menus[core->next_menu] = {};
  core->note_call("CreatePopupMenu", {}, static_cast<std::int64_t>(core->next_menu));
  return reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(core->next_menu));
}

BOOL AppendMenuW(HMENU menu, UINT flags, ULONG_PTR id, LPCWSTR text) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  auto it = core->menus.find(handle_value(menu));
  if (it == core->menus.end()) {
    set_last_error(ERROR_INVALID_MENU_HANDLE);
    return 0;
  }
  it->second.entries.push_back(
      sim::MenuEntry{flags, id, (flags & MF_SEPARATOR) != 0 ? "" : from_utf16(text)});
  return 1;
}

UINT TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const void*) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  auto it = core->menus.find(handle_value(menu));
  if (it == core->menus.end()) {
    set_last_error(ERROR_INVALID_MENU_HANDLE);
    return 0;
  }
  core->find_window(owner);
  sim::MenuShown shown;
  shown.entries = it->second.entries;
  shown.at = {x, y};
  std::string wanted;
  if (!core->menu_choices.empty()) {
    wanted = core->menu_choices.front();
    core->menu_choices.pop_front();
  }
  nlohmann::ordered_json texts = nlohmann::ordered_json::array();
  for (const auto& entry : shown.entries) {
    const bool separator = (entry.flags & MF_SEPARATOR) != 0;
    texts.push_back(separator ? "-" : entry.text);
    if (!separator && !wanted.empty() && shown.chosen.empty() && entry.text == wanted) {
      shown.chosen = entry.text;
      shown.result = (flags & TPM_RETURNCMD) != 0 ? static_cast<UINT>(entry.id) : 1;
    }
  }
  if (!wanted.empty() && shown.chosen.empty()) core->fault("the popup menu has no entry \"" + wanted + "\"");
  core->menus_shown.push_back(shown);
  core->note({{"event", "menu"}, {"entries", texts}, {"chosen", shown.chosen}});
  core->note_call("TrackPopupMenu", {static_cast<std::int64_t>(handle_value(menu)), flags, x, y},
                  shown.result);
  return shown.result;
}

BOOL DestroyMenu(HMENU menu) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  const BOOL result = core->menus.erase(handle_value(menu)) != 0;
  if (!result) set_last_error(ERROR_INVALID_MENU_HANDLE);
  core->note_call("DestroyMenu", {static_cast<std::int64_t>(handle_value(menu))}, result);
  return result;
}

HANDLE LoadImageW(HINSTANCE, LPCWSTR file, UINT type, int width, int height, UINT flags) {
  auto core = current();
  HANDLE result = nullptr;
  if (type == IMAGE_ICON && (flags & LR_LOADFROMFILE) != 0 && file != nullptr) {
    std::ifstream in(from_utf16(file), std::ios::binary);
    char header[6] = {};
    if (!in) {
      set_last_error(ERROR_FILE_NOT_FOUND);
    } else if (in.read(header, 6) && header[0] == 0 && header[1] == 0 && header[2] == 1 && header[3] == 0 &&
               (header[4] != 0 || header[5] != 0)) {
      result = to_handle(sim::detail::kStockIcon + 0x10 + static_cast<std::uint64_t>(width));
    } else {
      set_last_error(ERROR_INVALID_PARAMETER);  // not an icon file
    }
  } else {
    set_last_error(ERROR_INVALID_PARAMETER);
  }
  std::lock_guard lock(core->mutex);
  core->note_call("LoadImageW", {type, width, height, flags},
                  static_cast<std::int64_t>(handle_value(result)));
  return result;
}

HICON LoadIconW(HINSTANCE instance, const void* name) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  HICON result = nullptr;
  if (instance == nullptr && handle_value(name) == IDI_APPLICATION) {
    result = reinterpret_cast<HICON>(static_cast<std::uintptr_t>(sim::detail::kStockIcon));
  } else {
    set_last_error(1813);  // ERROR_RESOURCE_TYPE_NOT_FOUND
  }
  core->note_call("LoadIconW", {static_cast<std::int64_t>(handle_value(name))},
                  static_cast<std::int64_t>(handle_value(result)));
  return result;
}

}  // namespace win

namespace sim {

std::vector<TrayIconState> Desktop::tray_icons() const {
  std::lock_guard lock(core_->mutex);
  std::vector<TrayIconState> out;
  for (const auto& icon : core_->tray) out.push_back(icon.state);
  return out;
}

void Desktop::refuse_tray_add(bool refuse) {
  std::lock_guard lock(core_->mutex);
  core_->tray_add_refused = refuse;
}

void Desktop::tray_click(TrayClick click) {
  std::lock_guard lock(core_->mutex);
  if (core_->tray.empty()) {
    core_->fault("a click in the notification area, but no icon is there");
    return;
  }
  const TrayIconState& icon = core_->tray.front().state;
  const bool v4 = icon.version >= win::NOTIFYICON_VERSION_4;
  std::vector<win::UINT> events;
  switch (click) {
    case TrayClick::left:
      events = {win::WM_LBUTTONDOWN, win::WM_LBUTTONUP};
      if (v4) events.push_back(win::WM_USER);  // NIN_SELECT
      break;
    case TrayClick::right:
      events = {win::WM_RBUTTONDOWN, win::WM_RBUTTONUP};
      if (v4) events.push_back(win::WM_CONTEXTMENU);
      break;
    case TrayClick::double_left:
      events = {win::WM_LBUTTONDOWN, win::WM_LBUTTONUP, win::WM_LBUTTONDBLCLK, win::WM_LBUTTONUP};
      break;
  }
  core_->foreground_granted = true;  // the shell lets the notified program come to the front
  const win::POINT at = core_->cursor;
  for (win::UINT event : events) {
    // Version 4 puts the icon id in the high word and the anchor point in wParam.
    const win::LPARAM l_param = v4 ? static_cast<win::LPARAM>(event | (icon.id << 16)) : event;
    const win::WPARAM w_param = v4 ? static_cast<win::WPARAM>((static_cast<win::DWORD>(at.x) & 0xFFFF) |
                                                              (static_cast<win::DWORD>(at.y) << 16))
                                   : icon.id;
    core_->post(icon.hwnd, icon.callback_message, w_param, l_param);
  }
  core_->note(
      {{"event", "tray_click"},
       {"click", click == TrayClick::right ? "right" : (click == TrayClick::left ? "left" : "double")}});
}

void Desktop::choose_menu_entry(const std::string& text) {
  std::lock_guard lock(core_->mutex);
  core_->menu_choices.push_back(text);
}

std::vector<MenuShown> Desktop::menus_shown() const {
  std::lock_guard lock(core_->mutex);
  return core_->menus_shown;
}

}  // namespace sim
