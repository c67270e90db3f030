// The application object: one per process, built and used on the user-interface thread. It owns
// the interpreter and the root window, the configuration document, the App event queue and its
// pump, the hook listeners, the notification-area icon, the single-instance guard and the end;
// and the three rooms it serves: the overlay, the settings window and the text insertion. Its
// members are defined across src/controller/app_*.cpp by subsystem.
//
// Threads: "UI" is the user-interface thread, which runs the Tk main loop and every handler;
// "hook" are the hotkey, mouse and overlay-keyboard hook threads and the single-instance
// listener, which only post App events and read the members marked for them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/single_instance.h"
#include "config/value.h"
#include "controller/app_event_queue.h"
#include "controller/text_insertion.h"
#include "overlay/overlay_host.h"
#include "overlay/radial_overlay.h"
#include "platform/geometry.h"
#include "platform/tray_icon.h"
#include "settings/settings_host.h"
#include "settings/settings_window.h"
#include "tk/dialogs.h"
#include "tk/interp.h"
#include "tk/wake.h"
#include "triggers/callback_gate.h"
#include "triggers/hook_state.h"
#include "triggers/hotkey_listener.h"
#include "triggers/mouse_button_listener.h"
#include "triggers/overlay_keyboard_listener.h"

// Timing of the event pump.
inline constexpr int EVENT_PUMP_MS = 30;
inline constexpr double OVERLAY_KEY_REPEAT_S = 0.05;
inline constexpr std::uint32_t OVERLAY_KEY_REPEAT_MS = 50;  // the same on the hook's clock

// Timing of the triggers.
inline constexpr int RIGHT_HOLD_DELAY_MS = 180;     // a right press held this long opens the overlay
inline constexpr int RIGHT_CLICK_REPLAY_MS = 10;    // a short hold's click goes back after this
inline constexpr int TRAY_CAPTURE_PAUSE_MS = 3500;  // capture pause for a trigger outside the overlay

class RadialInputApp : private overlay::OverlayHost, private SettingsHost {
 public:
  // single_instance: the guard main acquired, or none (then no single-instance listener runs).
  // start_notice: what main's own load of the configuration found wrong with the files (that
  // load has already put them right, so this object's load may find nothing).
  explicit RadialInputApp(std::unique_ptr<SingleInstanceGuard> single_instance = nullptr,
                          std::string start_notice = {});
  RadialInputApp(const RadialInputApp&) = delete;
  RadialInputApp& operator=(const RadialInputApp&) = delete;
  // Shuts down as exit_app does when the run did not end through it.
  ~RadialInputApp();

  // Runs the Tk main loop until close has destroyed the root window.
  void run();

  // --- The rooms and the toolkit (UI) ---
  tk::Interp& interp() override { return *interp_; }
  const std::string& root() const { return root_; }  // the settings window's path
  tk::Dialogs& dialogs() override { return *dialogs_; }
  RadialOverlay& overlay() override { return *overlay_; }
  SettingsWindow& settings() { return *settings_; }
  TextInsertion& insertion() { return *insertion_; }
  TrayIcon& tray() { return *tray_; }
  Json& config() override { return config_; }
  const Json& config() const override { return config_; }
  std::string status() const { return status_var_->get(); }
  tk::Var& status_var() { return *status_var_; }
  void set_status(const std::string& text) override;
  // A listener's report ("快捷键已启用：…"): it joins a status an action set moments before
  // (a save re-arms the hotkey right after saying so), so that confirmation stays readable.
  void show_listener_report(const std::string& report);
  static constexpr double kStatusHoldSeconds = 4.0;
  // Monotonic seconds, through the clock seam.
  double now() const override { return clock_(); }
  void set_clock(std::function<double()> clock) { clock_ = std::move(clock); }

  // --- Event queue (any thread posts) and pump (UI) ---
  AppEventQueue& app_events() { return app_events_; }
  template <typename... Args>
  void post_app_event(std::string kind, Args&&... args) {
    app_events_.push(AppEvent{std::move(kind), {Json(std::forward<Args>(args))...}});
  }
  // Hook threads: the same without a heap block (see AppEventQueue's hook lane).
  void post_hook_event(const HookEvent& event) { app_events_.push(event); }
  void schedule_event_pump();  // arms the next run EVENT_PUMP_MS from now, unless exiting
  void process_app_events();   // one run: drains the queue, then re-arms unless exiting
  bool event_pump_armed() const { return event_pump_job_ && event_pump_job_->pending(); }
  void cancel_event_pump();
  void stop_event_wake();  // the queue no longer wakes this thread

  // --- Notification-area commands and shutdown (UI) ---
  void show_settings() override;
  void hide_to_tray() override;
  void open_readme() override;
  void open_app_dir() override;
  void show_about() override;
  void exit_app();
  // Stops taking triggers and finishes what was chosen; the rest of the end follows it.
  void close();
  bool exiting() const override { return exiting_; }
  bool has_single_instance_guard() const { return single_instance_ != nullptr; }

  // --- Hook listeners and the predicates they ask (predicates: any thread) ---
  triggers::HotkeyListener& hotkey_listener() { return *hotkey_listener_; }
  const triggers::PublishedHookState& hook_state() const { return hook_state_; }
  void publish_hook_state() override;  // after every change of config or of the trigger field
  bool right_hold_selection_enabled() const;
  // The overlay holds the input and the point (none: the cursor) lies over it.
  bool overlay_captures_cursor(std::optional<platform::ScreenPoint> at = std::nullopt) const;
  bool cursor_is_in_work_area() const;
  bool should_block_mouse_trigger(std::string_view normal) const;  // a trigger in normal form
  bool should_block_mouse_event(std::string_view name) const;

  // --- Trigger handling and the right-button hold (UI; the pump and Tk timers call them) ---
  void handle_hotkey_trigger();
  // at: where the hook saw the press or release; none: the cursor now.
  void handle_mouse_trigger(const std::string& trigger,
                            std::optional<platform::ScreenPoint> at = std::nullopt);
  void handle_mouse_event(const std::string& name, std::optional<platform::ScreenPoint> at = std::nullopt);
  double hotkey_ignored_until() const { return ignore_hotkey_until_; }
  void ignore_hotkey_until(double until) override { ignore_hotkey_until_ = until; }
  bool right_hold_pending() const { return right_hold_pending_; }
  bool right_hold_active() const { return right_hold_active_; }
  bool right_hold_job_pending() const { return right_hold_job_.has_value(); }
  // Seam: the hold's two flags as the hook predicates read them.
  void set_right_hold_flags(bool pending, bool active);
  // The fixed point in fixed placement, else the override, else the cursor. Throws
  // ValidationError for a fixed coordinate that is no whole number.
  platform::ScreenPoint launch_center(
      std::optional<platform::ScreenPoint> cursor_override = std::nullopt) override;

  // --- What a choice does (UI; the overlay calls them). Handles: 0 is none ---
  void perform_item_action(const Json& action, std::uint64_t hwnd, std::uint64_t focus_hwnd = 0,
                           bool apply_suffix = false, bool refocus_overlay = false) override;
  void perform_center_action(std::uint64_t hwnd, std::uint64_t focus_hwnd = 0,
                             bool refocus_overlay = false) override;
  // The form's checkbox, before any save; the configuration when the variable cannot be read.
  bool hide_after_select_enabled() override;

  // The last key handed to the overlay and when (repeats closer than OVERLAY_KEY_REPEAT_S drop).
  const std::optional<std::array<long long, 4>>& last_overlay_key_signature() const {
    return last_overlay_key_signature_;
  }
  double last_overlay_key_time() const { return last_overlay_key_time_; }

 private:
  // The overlay's and the settings window's other needs (overlay_host.h, settings_host.h).
  std::string configured_trigger() const override;
  int selected_ring_index() const override { return settings_->selected_ring_index; }
  void set_selected_ring_index(int index) override { settings_->selected_ring_index = index; }
  void hold_typed_keys() override { insertion_->key_hold()->begin(); }
  std::pair<std::string, std::string> fixed_point_texts() const override;
  void confirm_fixed_placement(platform::ScreenPoint center) override;
  void cancel_fixed_placement() override;
  void arm_hotkey(const std::string& trigger) override { hotkey_listener_->start(trigger); }
  void disarm_hotkey() override { hotkey_listener_->stop(); }
  std::string status_variable() const override { return status_var_->name(); }

  void start_services();
  void tell_start_notice(const std::string& notice);  // a box once the main loop runs
  void run_tray_command(win::UINT command);           // a menu entry of the notification-area icon
  void make_hook_listeners();                         // built with the callbacks that post App events
  void start_hook_listeners();  // mouse, overlay keyboard, then hotkey with the form's trigger
  void stop_hook_listeners();   // hotkey, mouse, then overlay keyboard
  // The end once the insertions are done; tells the user of texts given up on.
  void finish_close(const std::vector<std::string>& given_up);
  void drain_app_events();  // unless a drain is already running
  void start_event_wake();
  void handle_app_event(const AppEvent& event);  // throws what the handler threw
  void hand_over_overlay_key(const AppEvent& event);
  void begin_right_hold_selection(std::optional<platform::ScreenPoint> at = std::nullopt);
  void activate_right_hold_selection();
  void finish_right_hold_selection(std::optional<platform::ScreenPoint> at = std::nullopt);
  void cancel_right_hold_job();
  void give_back_lone_press();

  // --- UI thread only ---
  std::function<double()> clock_;
  std::unique_ptr<tk::Interp> interp_;  // the one interpreter; its "." is the root window
  const std::string root_ = ".";
  std::unique_ptr<tk::Dialogs> dialogs_;
  tk::Command close_request_command_;  // the window manager's close button
  std::unique_ptr<SingleInstanceGuard> single_instance_;
  Json config_;
  std::unique_ptr<tk::Var> status_var_;
  std::optional<tk::Job> start_notice_job_;
  std::string last_status_;  // the last status an action set, and when
  double last_status_at_ = 0.0;
  std::optional<tk::Job> event_pump_job_;
  // Runs the drain as soon as an event is posted; the pump's timer stays as the fallback.
  std::unique_ptr<tk::Waker> event_waker_;
  bool draining_app_events_ = false;  // a handler's nested event loop must not drain again
  std::optional<std::array<long long, 4>> last_overlay_key_signature_;
  double last_overlay_key_time_ = 0.0;
  std::optional<std::uint32_t> last_overlay_key_hook_time_;  // milliseconds, when the hook gave it
  double ignore_hotkey_until_ = 0.0;
  std::pair<int, int> right_hold_origin_{0, 0};
  platform::ScreenPoint right_hold_press_;  // where the hook saw the right press of the hold
  std::optional<tk::Job> right_hold_job_;
  // A press that only a configured double trigger swallowed: given back unless its second
  // press follows.
  struct LonePress {
    std::string trigger;  // its single form, normalised
    platform::ScreenPoint press;
    std::optional<platform::ScreenPoint> release;
    bool down_given_back = false;
    std::optional<tk::Job> job;
  };
  std::optional<LonePress> lone_press_;
  // The rooms; the settings window holds the overlay and the configuration, so it goes first.
  std::unique_ptr<RadialOverlay> overlay_;
  std::unique_ptr<SettingsWindow> settings_;
  std::unique_ptr<TextInsertion> insertion_;

  // --- Any thread posts; UI drains ---
  AppEventQueue app_events_;

  // --- Written on UI, read by hook ---
  std::atomic<bool> exiting_{false};
  std::atomic<bool> right_hold_pending_{false};
  std::atomic<bool> right_hold_active_{false};
  triggers::PublishedHookState hook_state_;

  // --- Started and stopped on UI; their callbacks run on the hook threads ---
  std::unique_ptr<triggers::HotkeyListener> hotkey_listener_;
  std::unique_ptr<triggers::MouseButtonListener> mouse_listener_;
  std::unique_ptr<triggers::OverlayKeyboardListener> overlay_keyboard_listener_;
  // The listeners' callbacks reach this object only through the gate; the destructor closes it,
  // so a hook thread that outlives its stop calls into nothing.
  std::shared_ptr<triggers::CallbackGate<RadialInputApp>> hook_gate_ =
      std::make_shared<triggers::CallbackGate<RadialInputApp>>(this);
  std::unique_ptr<TrayIcon> tray_;
};
