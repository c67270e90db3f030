// The application object's construction, its state and the status line.
#include <chrono>
#include <filesystem>
#include <string>

#include "app/startup.h"
#include "config/config_store.h"
#include "config/constants.h"
#include "config/defaults.h"
#include "config/errors.h"
#include "config/items.h"
#include "controller/radial_input_app.h"

namespace {

double steady_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The member of config as text, or the fallback when the key is absent.
std::string text_or(const Json& object, std::string_view key, std::string_view fallback) {
  const Json* value = config::find_member(object, key);
  return value == nullptr ? std::string(fallback) : config::text_form(*value);
}

bool truth_or(const Json& object, std::string_view key, bool fallback) {
  const Json* value = config::find_member(object, key);
  return value == nullptr ? fallback : config::is_truthy(*value);
}

// A member that must be an object: an empty one when absent. A hand-edited file can hold
// anything there; the start then fails with the start-up error box.
const Json& object_member(const Json& document, std::string_view key) {
  static const Json empty = Json::object();
  const Json* value = config::find_member(document, key);
  if (value == nullptr) return empty;
  if (!value->is_object())
    throw ValidationError("配置文件中的 " + std::string(key) + " 必须是对象，现在是：" +
                          config::text_form(*value));
  return *value;
}

}  // namespace

RadialInputApp::RadialInputApp(std::unique_ptr<SingleInstanceGuard> guard) : monotonic_clock(steady_seconds) {
  app::make_dpi_aware();
  single_instance = std::move(guard);

  interp = std::make_unique<tk::Interp>();
  dialogs = std::make_unique<tk::Dialogs>(*interp);
  interp->call({"wm", "title", root, std::string(config::APP_DISPLAY_NAME)});
  interp->call({"wm", "geometry", root, "1480x840"});
  interp->call({"wm", "minsize", root, 1280, 760});
  interp->call({root, "configure", "-background", UI_BG});
  std::error_code missing;
  if (std::filesystem::exists(config::ICON_FILE(), missing)) {
    const std::u8string path = config::ICON_FILE().u8string();
    // Tk refuses files it cannot use as an icon (on X11 every .ico); Tk's own icon stays.
    interp->try_call({"wm", "iconbitmap", root, "-default", std::string(path.begin(), path.end())});
  }

  config::LoadedConfig loaded = config::load_config_with_notice();
  config = std::move(loaded.config);

  status_var =
      std::make_unique<tk::Var>(*interp, "status_var", loaded.notice.empty() ? "已就绪" : loaded.notice);
  preview_title_var = std::make_unique<tk::Var>(*interp, "preview_title_var", "圆环预览");
  seed_settings_variables();
  ring_name_var = std::make_unique<tk::Var>(*interp, "ring_name_var", "");
  ring_shortcut_var = std::make_unique<tk::Var>(*interp, "ring_shortcut_var", "");

  start_services();
}

void RadialInputApp::seed_settings_variables() {
  auto var = [this](const char* name, const std::string& value) {
    return std::make_unique<tk::Var>(*interp, name, value);
  };
  auto flag = [this](const char* name, bool value) {
    return std::make_unique<tk::Var>(*interp, name, tk::Obj::boolean(value));
  };
  hotkey_var = var("hotkey_var", text_or(config, "hotkey", "ctrl+alt+space"));
  hide_after_select_var = flag("hide_after_select_var", truth_or(config, "hide_after_select", true));
  hover_auto_var = flag("hover_auto_var", truth_or(config, "hover_auto_input", false));
  hover_delay_var = var("hover_delay_var", text_or(config, "hover_delay_ms", "700"));
  insert_suffix_var = var("insert_suffix_var", text_or(config, "insert_suffix", ""));
  run_as_admin_var = flag("run_as_admin_var", truth_or(config, "run_as_admin", false));
  presentation_mode_var =
      var("presentation_mode_var",
          text_or(config, "presentation_mode", "radial") == "square" ? "方形输入法" : "圆环");
  square_items_per_row_var = var("square_items_per_row_var", text_or(config, "square_items_per_row", "5"));

  presentation_mode_var->on_write([this] { on_presentation_mode_changed(); });
  square_items_per_row_var->on_write([this] { schedule_preview_redraw(); });

  selection_mode_var = flag("selection_mode_var",
                            text_or(config, "selection_mode", "right_hold_release") == "right_hold_release");
  const Json& placement = object_member(config, "placement");
  placement_mode_var = var("placement_mode_var", text_or(placement, "mode", "cursor"));
  last_placement_mode = placement_mode_var->get();
  fixed_x_var = var("fixed_x_var", text_or(placement, "fixed_x", "960"));
  fixed_y_var = var("fixed_y_var", text_or(placement, "fixed_y", "540"));
  const Json& center_action = object_member(config, "center_action");
  center_trigger_var = var("center_trigger_var", text_or(center_action, "trigger", "left"));
  center_action_type_var =
      var("center_action_type_var", std::string(config::action_label(text_or(center_action, "type", "none"))
                                                    .value_or(config::ACTION_LABELS[0].label)));
  center_action_value_var = var("center_action_value_var", text_or(center_action, "value", ""));
  center_square_shortcut_var =
      var("center_square_shortcut_var", config::has_member(config, "center_square_shortcut")
                                            ? text_or(config, "center_square_shortcut", "")
                                            : config::default_center_square_shortcut(config));
  center_square_shortcut_auto_var =
      flag("center_square_shortcut_auto_var", truth_or(config, "center_square_shortcut_auto", true));
}

void RadialInputApp::start_services() {
  overlay = std::make_unique<RadialOverlay>(*this);
  make_hook_listeners();
  tray = std::make_unique<TrayIcon>(*this);
  build_ui();
  load_ring_editor(0);
  refresh_ring_list();
  tray->install();
  if (single_instance) single_instance->start_listener([this] { post_app_event("tray_show_settings"); });
  start_hook_listeners();
  close_request_command = interp->create_command([this](const tk::Args&) { hide_to_tray(); });
  interp->call({"wm", "protocol", root, "WM_DELETE_WINDOW", close_request_command.name()});
  start_event_wake();
  schedule_event_pump();
}

RadialInputApp::~RadialInputApp() {
  try {
    exit_app();
  } catch (...) {
    // A destructor reports nothing; close ignores its own failures already.
  }
  hook_gate->close();
}

void RadialInputApp::run() {
  interp->main_loop();
}

void RadialInputApp::set_status(const std::string& text) {
  status_var->set(text);
}
