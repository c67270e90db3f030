// The settings side of choosing the fixed point: the placement radio buttons and button open the
// overlay's placement editor, whose answer comes back here (a confirmed point is saved at once, a
// cancelled one restored); and the presentation mode the form holds, which the placement button's
// caption and the preview follow.
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string>

#include "config/config_store.h"
#include "config/text.h"
#include "config/value.h"
#include "platform/geometry.h"
#include "settings/flag_guard.h"
#include "settings/settings_window.h"

namespace {

// A field's text as a screen coordinate: a decimal number, fraction allowed, truncated toward
// zero. Nothing for text, infinity, NaN or a number beyond any screen.
std::optional<int> coordinate_from_text(const std::string& text) {
  const std::optional<double> number = config::read_number_text(text);
  if (!number) return std::nullopt;
  const std::optional<std::int64_t> whole = config::truncate_to_integer(*number);
  if (!whole || *whole < std::numeric_limits<int>::min() || *whole > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(*whole);
}

}  // namespace

void SettingsWindow::on_placement_mode_changed() {
  const std::string new_mode = placement_mode_var->get();
  const std::string previous_mode = last_placement_mode;
  last_placement_mode = new_mode;
  update_placement_controls();
  if (fixed_placement_change_guard) return;
  if (new_mode == "fixed" && previous_mode != "fixed")
    interp.after_idle([this, previous_mode] { open_fixed_placement_editor(previous_mode); });
}

void SettingsWindow::open_fixed_placement_editor(const std::optional<std::string>& previous_mode) {
  if (overlay.placement_editor_active) return;
  cancel_shortcut_recording();
  fixed_placement_previous_mode = previous_mode && (*previous_mode == "cursor" || *previous_mode == "fixed")
                                      ? *previous_mode
                                      : placement_mode_var->get();
  const std::optional<int> x = coordinate_from_text(fixed_x_var->get());
  const std::optional<int> y = coordinate_from_text(fixed_y_var->get());
  if (x && y) {
    fixed_placement_original = {*x, *y};
  } else {
    const platform::ScreenPoint cursor = platform::get_cursor_pos();
    fixed_placement_original = {cursor.x, cursor.y};
    fixed_x_var->set(std::to_string(cursor.x));
    fixed_y_var->set(std::to_string(cursor.y));
  }
  host.disarm_hotkey();
  const std::string mode = selected_presentation_mode();
  try {
    overlay.show_placement_editor(mode);
    if (!overlay.placement_editor_active) {
      // Without rings the overlay opens no editor, so no confirm or cancel would ever come. A box,
      // since the re-armed hotkey's report soon replaces the status line.
      restore_fixed_placement();
      host.set_status("无法调整固定位置：没有可显示的环层");
      dialogs.message("无法调整固定位置", "没有可显示的环层，请先在词库页添加环层。", "warning", root);
      return;
    }
    host.set_status("正在调整" + selected_presentation_label() + "固定位置");
  } catch (...) {
    host.arm_hotkey(hotkey_var->get());
    throw;
  }
}

void SettingsWindow::confirm_fixed_placement(platform::ScreenPoint center) {
  const int x = center.x;
  const int y = center.y;
  overlay.close_placement_editor();
  fixed_x_var->set(std::to_string(x));
  fixed_y_var->set(std::to_string(y));
  {
    const settings::FlagGuard guard(fixed_placement_change_guard);
    placement_mode_var->set("fixed");
    last_placement_mode = "fixed";
  }
  if (!config::member(config, "placement").is_object()) config["placement"] = Json::object();
  Json& placement = config["placement"];
  placement["mode"] = "fixed";
  placement["fixed_x"] = x;
  placement["fixed_y"] = y;
  // A failed save must not leave the hotkey dead and the settings window behind.
  std::optional<std::string> save_error;
  std::string outside_change;
  try {
    outside_change = config::save_config(config);
  } catch (const std::exception& error) {
    save_error = error.what();
  }
  host.arm_hotkey(hotkey_var->get());
  host.show_settings();
  const std::string point = std::to_string(x) + ", " + std::to_string(y);
  if (save_error) {
    host.set_status("固定位置 " + point + " 未能保存");
    dialogs.message("保存失败", "固定位置未能保存到 config.json：\n" + *save_error, "error", root);
  } else {
    host.set_status("固定位置已确认：" + point + (outside_change.empty() ? "" : "。" + outside_change));
  }
  schedule_preview_redraw();
}

void SettingsWindow::cancel_fixed_placement() {
  overlay.close_placement_editor();
  restore_fixed_placement();
  host.show_settings();
  host.set_status("已取消固定位置调整");
}

void SettingsWindow::restore_fixed_placement() {
  fixed_x_var->set(std::to_string(fixed_placement_original.first));
  fixed_y_var->set(std::to_string(fixed_placement_original.second));
  const std::string restore_mode =
      fixed_placement_previous_mode == "cursor" || fixed_placement_previous_mode == "fixed"
          ? fixed_placement_previous_mode
          : "cursor";
  {
    const settings::FlagGuard guard(fixed_placement_change_guard);
    placement_mode_var->set(restore_mode);
    last_placement_mode = restore_mode;
  }
  update_placement_controls();
  host.arm_hotkey(hotkey_var->get());
}

void SettingsWindow::update_placement_controls() {
  const char* state = placement_mode_var->get() == "fixed" ? "normal" : "disabled";
  for (const std::string& widget : fixed_position_widgets)
    interp.try_call({widget, "configure", "-state", state});
}

std::string SettingsWindow::selected_presentation_mode() const {
  const std::string text =
      presentation_mode_var ? text::to_lower(text::trim(presentation_mode_var->get())) : "";
  return text == "方形输入法" || text == "square" ? "square" : "radial";
}

std::string SettingsWindow::selected_presentation_label() const {
  return selected_presentation_mode() == "square" ? "方形" : "圆环";
}

void SettingsWindow::update_placement_editor_button() {
  if (!capture_position_button) return;
  interp.call(
      {*capture_position_button, "configure", "-text", "调整" + selected_presentation_label() + "位置"});
}

void SettingsWindow::on_presentation_mode_changed() {
  update_placement_editor_button();
  schedule_preview_redraw();
}
