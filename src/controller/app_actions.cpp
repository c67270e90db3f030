// What a chosen item, centre segment or centre action does: insert text, send a key combination,
// open a file, folder or program, or open a web address.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "config/errors.h"
#include "config/path_text.h"
#include "config/value.h"
#include "config/web_address.h"
#include "controller/radial_input_app.h"
#include "platform/winapi.h"

namespace {

constexpr int OPEN_REFOCUS_MS = 200;

std::string text_or(const Json& object, std::string_view key, std::string_view fallback) {
  const Json* value = config::find_member(object, key);
  return value == nullptr ? std::string(fallback) : config::text_form(*value);
}

// The shell's default action for a web address.
void shell_open_address(const std::string& address) {
  const std::u16string file = win::to_utf16(address);
  const auto result = static_cast<std::int64_t>(win::handle_value(
      win::ShellExecuteW(nullptr, nullptr, file.c_str(), nullptr, nullptr, win::SW_SHOWNORMAL)));
  if (result <= 32)
    throw OsError("Windows 无法打开网址（错误 " + std::to_string(result) + "）：" + address, "ShellExecuteW",
                  static_cast<std::uint32_t>(result));
}

void schedule_open_refocus(RadialInputApp& app, bool refocus_overlay) {
  if (refocus_overlay) app.interp().after(OPEN_REFOCUS_MS, [&app] { app.overlay().focus_for_keys(); });
}

// Opening never waits for or focuses the target window.
void open_target(RadialInputApp& app, const std::string& value, bool refocus_overlay) {
  try {
    app.set_status("已打开：" + config::shown_text(config::open_external_target(value)));
  } catch (const std::exception& error) {
    app.set_status(std::string("打开失败：") + error.what());
  }
  schedule_open_refocus(app, refocus_overlay);
}

void open_address(RadialInputApp& app, const std::string& value, bool refocus_overlay) {
  try {
    const std::string address = config::normalize_url_value(value);
    shell_open_address(address);
    app.set_status("已打开网址：" + address);
  } catch (const std::exception& error) {
    app.set_status(std::string("打开网址失败：") + error.what());
  }
  schedule_open_refocus(app, refocus_overlay);
}

}  // namespace

void RadialInputApp::perform_item_action(const Json& action, std::uint64_t hwnd, std::uint64_t focus_hwnd,
                                         bool apply_suffix, bool refocus_overlay) {
  const std::string type = text_or(action, "type", "text");
  const std::string value = text_or(action, "value", "");
  if (value.empty()) {
    set_status("动作内容为空");
    return;
  }
  if (type == "hotkey") {
    insertion_->send_hotkey(value, hwnd, focus_hwnd, refocus_overlay);
  } else if (type == "open") {
    open_target(*this, value, refocus_overlay);
  } else if (type == "url") {
    open_address(*this, value, refocus_overlay);
  } else {
    // "text" and every type not named above.
    const std::string suffix = apply_suffix ? text_or(config_, "insert_suffix", "") : std::string();
    insertion_->insert_text(value + suffix, hwnd, focus_hwnd, refocus_overlay);
  }
}

void RadialInputApp::perform_center_action(std::uint64_t hwnd, std::uint64_t focus_hwnd,
                                           bool refocus_overlay) {
  const Json& action = config::member(config_, "center_action");
  const std::string type = text_or(action, "type", "none");
  // Each kind answers an empty value in its own way.
  const std::string value = text_or(action, "value", "");
  if (type == "none") {
    set_status("中心区没有设置动作");
  } else if (type == "text") {
    // An empty text would only empty the clipboard and paste nothing.
    if (value.empty()) {
      set_status("动作内容为空");
    } else {
      insertion_->insert_text(value, hwnd, focus_hwnd, refocus_overlay);  // never with the suffix
    }
  } else if (type == "hotkey") {
    insertion_->send_hotkey(value, hwnd, focus_hwnd, refocus_overlay);
  } else if (type == "open") {
    open_target(*this, value, refocus_overlay);
  } else if (type == "url") {
    open_address(*this, value, refocus_overlay);
  } else {
    set_status("未知中心区动作");
  }
}

bool RadialInputApp::hide_after_select_enabled() {
  try {
    return settings_->hide_after_select_var->get_bool();
  } catch (...) {
    const Json* value = config::find_member(config_, "hide_after_select");
    return value == nullptr || config::is_truthy(*value);
  }
}
