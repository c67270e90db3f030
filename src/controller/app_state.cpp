// The application object's construction, its rooms and the status line.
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

// From the start of the main loop to the overlay's warm-up: the settings window is mapped and
// painted by then.
constexpr int kOverlayWarmUpDelayMs = 150;

double steady_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

RadialInputApp::RadialInputApp(std::unique_ptr<SingleInstanceGuard> guard, std::string start_notice)
    : clock_(steady_seconds) {
  app::make_dpi_aware();
  single_instance_ = std::move(guard);

  interp_ = std::make_unique<tk::Interp>();
  dialogs_ = std::make_unique<tk::Dialogs>(*interp_);
  interp_->call({"wm", "title", root_, std::string(config::APP_DISPLAY_NAME)});
  interp_->call({"wm", "geometry", root_, "1480x840"});
  interp_->call({"wm", "minsize", root_, 1280, 760});
  interp_->call({root_, "configure", "-background", UI_BG});
  std::error_code missing;
  if (std::filesystem::exists(config::ICON_FILE(), missing)) {
    const std::u8string path = config::ICON_FILE().u8string();
    // Tk refuses files it cannot use as an icon (on X11 every .ico); Tk's own icon stays.
    interp_->try_call({"wm", "iconbitmap", root_, "-default", std::string(path.begin(), path.end())});
  }

  config::LoadedConfig loaded = config::load_config_with_notice();
  config_ = std::move(loaded.config);
  // A folder in the way is found by both loads; a repaired file only by the first.
  if (!loaded.notice.empty() && loaded.notice != start_notice)
    start_notice += (start_notice.empty() ? "" : "\n") + loaded.notice;

  status_var_ =
      std::make_unique<tk::Var>(*interp_, "status_var", start_notice.empty() ? "已就绪" : start_notice);
  overlay_ = std::make_unique<RadialOverlay>(*interp_, static_cast<overlay::OverlayHost&>(*this));
  settings_ = std::make_unique<SettingsWindow>(static_cast<SettingsHost&>(*this));
  insertion_ = std::make_unique<TextInsertion>(
      *interp_, root_, [this](const std::string& text) { set_status(text); },
      [this] { overlay_->focus_for_keys(); });

  start_services();
  if (!start_notice.empty()) tell_start_notice(start_notice);
}

void RadialInputApp::tell_start_notice(const std::string& notice) {
  // The status line alone is not enough: the trigger's report replaces it at once, and a window
  // hidden in the notification area shows nothing.
  start_notice_job_ =
      interp_->after(0, [this, notice] { dialogs_->message("设置文件无法使用", notice, "warning", root_); });
}

void RadialInputApp::start_services() {
  make_hook_listeners();
  tray_ = std::make_unique<TrayIcon>(*interp_,
                                     TrayIcon::Owner{[this](const char* kind) { post_app_event(kind); },
                                                     [this](win::UINT command) { run_tray_command(command); },
                                                     [this](const std::string& text) { set_status(text); }});
  settings_->build_ui();
  settings_->load_ring_editor(0);
  settings_->refresh_ring_list();
  tray_->install();
  if (single_instance_) single_instance_->start_listener([this] { post_app_event("tray_show_settings"); });
  start_hook_listeners();
  close_request_command_ = interp_->create_command([this](const tk::Args&) { hide_to_tray(); });
  interp_->call({"wm", "protocol", root_, "WM_DELETE_WINDOW", close_request_command_.name()});
  start_event_wake();
  schedule_event_pump();
  // The settings window shows first; the overlay's fonts are made while the user looks at it.
  overlay_->schedule_warm_up(kOverlayWarmUpDelayMs);
}

RadialInputApp::~RadialInputApp() {
  try {
    exit_app();
    // No loop runs any more to finish what was on its way: the end goes on without it.
    if (interp_->root_exists()) finish_close({});
  } catch (...) {
    // A destructor reports nothing; close ignores its own failures already.
  }
  hook_gate_->close();
}

void RadialInputApp::run() {
  interp_->main_loop();
}

void RadialInputApp::set_status(const std::string& text) {
  last_status_at_ = now();
  last_status_ = text;
  status_var_->set(text);
}

void RadialInputApp::show_listener_report(const std::string& report) {
  const bool fresh = !last_status_.empty() && now() - last_status_at_ < kStatusHoldSeconds;
  if (!fresh) {
    status_var_->set(report);
    return;
  }
  // "…已另存为 x。" joins as "…已另存为 x；快捷键已启用：…".
  std::string shown = last_status_;
  if (shown.ends_with("。")) shown.resize(shown.size() - std::string_view("。").size());
  status_var_->set(shown + "；" + report);
}
