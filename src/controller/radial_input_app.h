// The application object: one per process, built and used on the user-interface thread. It owns
// the Tk root window (the settings window), the configuration, the application state, the
// settings form's Tk variables, the App event queue and the long-lived services. Its members
// are defined across src/controller/app_*.cpp (and, for the settings window, src/settings/) by
// subsystem; this header declares the whole class.
//
// Threads: "UI" is the user-interface thread, which runs the Tk main loop and every handler;
// "hook" are the hotkey, mouse and overlay-keyboard hook threads and the single-instance
// listener, which only post App events and read the atomic members marked for them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/single_instance.h"
#include "config/value.h"
#include "controller/app_event_queue.h"
#include "overlay/radial_overlay.h"
#include "platform/focus.h"
#include "platform/geometry.h"
#include "platform/tray_icon.h"
#include "settings/settings_theme.h"
#include "tk/dialogs.h"
#include "tk/interp.h"
#include "tk/wake.h"
#include "triggers/callback_gate.h"
#include "triggers/hook_state.h"
#include "triggers/hotkey_listener.h"
#include "triggers/key_hold.h"
#include "triggers/mouse_button_listener.h"
#include "triggers/overlay_keyboard_listener.h"

// Timing of the event pump.
inline constexpr int EVENT_PUMP_MS = 30;
inline constexpr double OVERLAY_KEY_REPEAT_S = 0.05;

// Timing of the triggers and of the actions.
inline constexpr int RIGHT_HOLD_DELAY_MS = 180;          // a right press held this long opens the overlay
inline constexpr int RIGHT_CLICK_REPLAY_MS = 10;         // a short hold's click goes back after this
inline constexpr int TRAY_CAPTURE_PAUSE_MS = 3500;       // capture pause for a trigger outside the overlay
inline constexpr int ACTION_SEND_DELAY_MS = 80;          // from the request to the sending step
inline constexpr int CLIPBOARD_RESTORE_DELAY_MS = 5000;  // from the paste to the restore

// One text insertion's state (defined with the text insertion).
struct ClipboardInsertion;

// Item-table row limits and one row's widgets (the row's frame holds them all).
inline constexpr int ITEM_TABLE_MIN_WIDTH = 1500;       // least width of the rows' content, px
inline constexpr int ITEM_TABLE_VIEWPORT_HEIGHT = 300;  // visible height of the item table, px
struct ItemRow {
  std::string frame;        // a child of item_table_canvas, shown by its own window item
  std::string window_item;  // that canvas item
  std::string index_label;
  std::unique_ptr<tk::Var> title_var;
  std::unique_ptr<tk::Var> type_var;  // holds a label of ACTION_LABELS
  std::string subtext;                // the value box, a Tk text widget
  std::string path_buttons;
  std::string record_button;  // the three action buttons are made when a type first shows them
  std::string file_button;
  std::string folder_button;
  int serial = 0;  // names the row's widgets; the shared row handlers find the row by it
};

class RadialInputApp {
 public:
  // single_instance: the guard main acquired, or none (then no single-instance listener runs).
  explicit RadialInputApp(std::unique_ptr<SingleInstanceGuard> single_instance = nullptr);
  RadialInputApp(const RadialInputApp&) = delete;
  RadialInputApp& operator=(const RadialInputApp&) = delete;
  // Shuts down as exit_app does when the run did not end through it.
  ~RadialInputApp();

  // Runs the Tk main loop until close has destroyed the root window.
  void run();

  // --- Seams (UI): the monotonic clock in seconds; the dialogs, scripted in tests ---
  std::function<double()> monotonic_clock;

  // --- Toolkit and configuration (UI) ---
  std::unique_ptr<tk::Interp> interp;  // the one interpreter; its "." is the root window
  const std::string root = ".";        // the settings window
  std::unique_ptr<tk::Dialogs> dialogs;
  tk::Command close_request_command;  // the window manager's close button
  std::unique_ptr<SingleInstanceGuard> single_instance;
  Json config;

  // --- Ring editor state (UI) ---
  int selected_ring_index = 0;
  int editor_ring_index = 0;
  bool loading_ring = false;
  bool ring_list_refreshing = false;
  bool ring_switching = false;

  // --- Shutdown flag (written on UI, read by hook) ---
  std::atomic<bool> exiting{false};

  // --- Settings window shell (UI); widgets are Tk paths, none until build_ui makes them ---
  std::unique_ptr<tk::Var> status_var;
  std::optional<std::string> scroll_canvas;
  std::optional<std::string> preview_canvas;
  std::unique_ptr<tk::Var> preview_title_var;
  std::optional<tk::Job> preview_redraw_job;
  std::optional<std::string> icon_image;
  std::optional<std::string> icon_image_source;
  std::map<std::string, std::string> pages;
  std::map<std::string, std::string> nav_buttons;
  std::string active_page = "launch";
  std::optional<std::string> scroll_content;
  std::unique_ptr<tk::Var> page_title_var;
  std::string ui_font_family;                   // chosen once by build_ui
  std::optional<long long> scroll_window_item;  // the canvas item that holds scroll_content
  int card_count = 0;                           // names the cards' widgets
  std::vector<tk::Command> ui_commands;         // the window's button commands and bindings

  // --- Fixed placement (UI) ---
  std::vector<std::string> fixed_position_widgets;
  std::optional<std::string> capture_position_button;
  bool fixed_placement_change_guard = false;
  std::string fixed_placement_previous_mode = "cursor";
  std::pair<int, int> fixed_placement_original{960, 540};

  // --- Settings form variables, seeded from config (UI) ---
  std::unique_ptr<tk::Var> hotkey_var;
  std::unique_ptr<tk::Var> hide_after_select_var;
  std::unique_ptr<tk::Var> hover_auto_var;
  std::unique_ptr<tk::Var> hover_delay_var;
  std::unique_ptr<tk::Var> insert_suffix_var;
  std::unique_ptr<tk::Var> run_as_admin_var;
  std::unique_ptr<tk::Var> presentation_mode_var;
  std::unique_ptr<tk::Var> square_items_per_row_var;
  std::unique_ptr<tk::Var> selection_mode_var;
  std::unique_ptr<tk::Var> placement_mode_var;
  std::string last_placement_mode;
  std::unique_ptr<tk::Var> fixed_x_var;
  std::unique_ptr<tk::Var> fixed_y_var;
  std::unique_ptr<tk::Var> center_trigger_var;
  std::unique_ptr<tk::Var> center_action_type_var;
  std::unique_ptr<tk::Var> center_action_value_var;
  std::unique_ptr<tk::Var> center_square_shortcut_var;
  std::unique_ptr<tk::Var> center_square_shortcut_auto_var;

  // --- Settings pages' widgets (UI) ---
  std::optional<std::string> center_square_shortcut_entry;
  std::optional<std::string> center_segments_text;
  std::unique_ptr<tk::Var> ring_name_var;
  std::unique_ptr<tk::Var> ring_shortcut_var;
  // The item table's viewport. Each row is a window item of its own on it, stacked by
  // sync_item_rows_scrollregion: one frame holding every row would outgrow the window
  // system's 16-bit window sizes at about a thousand rows.
  std::optional<std::string> item_table_canvas;
  std::optional<std::string> item_table_xscrollbar;
  std::optional<std::string> ring_list;
  std::optional<std::string> ring_shortcut_entry;
  std::vector<std::unique_ptr<ItemRow>> item_rows;
  std::map<std::string, std::unique_ptr<tk::Var>> appearance_vars;
  std::map<std::string, std::unique_ptr<tk::Var>> appearance_scale_vars;
  std::optional<std::string> action_collection_tree;

  // --- Shortcut recording (UI) ---
  std::function<void(const std::string&)> shortcut_recorder_callback;
  bool shortcut_recorder_allow_mouse = false;

  // --- Right-button hold (flags written on UI, read by hook) ---
  std::atomic<bool> right_hold_pending{false};
  std::atomic<bool> right_hold_active{false};
  std::pair<int, int> right_hold_origin{0, 0};
  std::optional<tk::Job> right_hold_job;

  // --- Shortcut recording window (UI) ---
  std::optional<std::string> shortcut_recorder_dialog;
  std::unique_ptr<tk::Var> shortcut_recorder_value_var;
  std::optional<tk::Job> shortcut_recorder_mouse_job;
  double shortcut_recorder_started = 0.0;
  std::optional<std::string> shortcut_recorder_previous_grab;
  std::optional<std::string> hotkey_record_button;
  std::optional<std::string> center_square_record_button;
  std::optional<std::string> center_trigger_record_button;
  std::optional<std::string> center_action_record_button;
  std::optional<std::string> ring_shortcut_record_button;

  // --- Trigger handling (UI) ---
  double ignore_hotkey_until = 0.0;

  // --- Event queue (any thread posts) and pump (UI) ---
  AppEventQueue app_events;
  std::optional<tk::Job> event_pump_job;
  // Runs the drain as soon as an event is posted; the pump's timer stays as the fallback.
  std::unique_ptr<tk::Waker> event_waker;
  bool draining_app_events = false;  // a handler's nested event loop must not drain again
  std::optional<tk::Job> clipboard_restore_job;
  std::optional<std::array<long long, 4>> last_overlay_key_signature;
  double last_overlay_key_time = 0.0;

  // --- Services (UI), made by the constructor ---
  std::unique_ptr<RadialOverlay> overlay;
  // Hook listeners (started and stopped on UI; their callbacks run on the hook threads).
  triggers::PublishedHookState hook_state;  // published on UI, read by hook
  std::unique_ptr<triggers::HotkeyListener> hotkey_listener;
  std::unique_ptr<triggers::MouseButtonListener> mouse_listener;
  std::unique_ptr<triggers::OverlayKeyboardListener> overlay_keyboard_listener;
  // The listeners' callbacks reach this object only through the gate; the destructor closes it,
  // so a hook thread that outlives its stop calls into nothing.
  std::shared_ptr<triggers::CallbackGate<RadialInputApp>> hook_gate =
      std::make_shared<triggers::CallbackGate<RadialInputApp>>(this);
  std::unique_ptr<TrayIcon> tray;

  // --- State and status (UI) ---
  void set_status(const std::string& text);

  // --- Event pump ---
  // Any thread: puts the event at the tail of app_events.
  template <typename... Args>
  void post_app_event(std::string kind, Args&&... args) {
    app_events.push(AppEvent{std::move(kind), {Json(std::forward<Args>(args))...}});
  }
  // Hook threads: the same without a heap block (see AppEventQueue's hook lane).
  void post_hook_event(const HookEvent& event) { app_events.push(event); }
  // UI: arms the next run EVENT_PUMP_MS from now, unless exiting.
  void schedule_event_pump();
  // UI: one run: drains the queue, then re-arms unless exiting.
  void process_app_events();
  // UI: handles the queued events in order, unless a drain is already running.
  void drain_app_events();
  // UI: makes event_waker and lets the queue wake this thread; the second undoes it.
  void start_event_wake();
  void stop_event_wake();
  // UI: hands one event to its handler; throws what the handler threw.
  void handle_app_event(const AppEvent& event);

  // --- Notification-area commands and shutdown (UI) ---
  void show_settings();
  void hide_to_tray();
  void open_readme();
  void open_app_dir();
  void show_about();
  void exit_app();
  void close();

  // --- Settings window shell (UI) ---
  void build_ui();
  void apply_settings_theme();
  void build_header();
  void build_body();
  void show_page(const std::string& key);
  // The outer frame (unplaced) and the body of a titled card.
  std::pair<std::string, std::string> create_card(const std::string& parent, const std::string& title,
                                                  const std::string& subtitle = "");
  void update_scroll_region();
  // widget and delta as Tk substitutes them; "break" when the page area took the turn.
  std::string on_settings_mousewheel(const std::string& widget, const std::string& delta);
  void schedule_preview_redraw();
  void run_scheduled_preview_redraw();
  void bind_tab_as_key(const std::string& entry, const tk::Var& variable);
  std::string build_settings_tab(const std::string& parent);
  // A command that the window keeps for its lifetime; returns its name.
  std::string ui_command(std::function<void()> fn);

  // --- Settings preview (UI) ---
  // Repaints preview_canvas from config, the form's unsaved texts and the selected ring.
  void draw_preview();
  // The square presentation over the cleared canvas; rings: square_layers_from_config's list.
  void draw_square_preview(const std::string& canvas, double width, double height, const Json& rings);

 private:
  // The appearance page's texts by key; unreadable variables are left out.
  std::map<std::string, std::string> preview_appearance_texts() const;

 public:
  // --- Hook listeners and the predicates they ask (predicates: any thread, read hook_state and atomics) ---
  void make_hook_listeners();   // UI: built with the callbacks that post App events
  void start_hook_listeners();  // UI: mouse, overlay keyboard, then hotkey with hotkey_var's text
  void stop_hook_listeners();   // UI: hotkey, mouse, then overlay keyboard
  // UI: after every change of config or of hotkey_var, so the predicates see it whole.
  void publish_hook_state();
  bool right_hold_selection_enabled() const;  // UI: reads config
  bool overlay_captures_cursor() const;
  bool cursor_is_in_work_area() const;
  bool should_block_mouse_trigger(std::string_view normal) const;  // a trigger in normal form
  bool should_block_mouse_event(std::string_view name) const;
  // --- Trigger handling and right-hold selection (UI; the event pump and Tk timers call them) ---
  void handle_hotkey_trigger();
  // at: where the hook saw the press or release; none: the cursor now.
  void handle_mouse_trigger(const std::string& trigger,
                            std::optional<platform::ScreenPoint> at = std::nullopt);
  void handle_mouse_event(const std::string& name, std::optional<platform::ScreenPoint> at = std::nullopt);
  void begin_right_hold_selection(std::optional<platform::ScreenPoint> at = std::nullopt);
  void activate_right_hold_selection();
  void finish_right_hold_selection(std::optional<platform::ScreenPoint> at = std::nullopt);
  void cancel_right_hold_job();
  // The fixed point in fixed placement, else the override, else the cursor. Throws
  // ValidationError for a fixed coordinate that is no whole number.
  platform::ScreenPoint get_launch_center(
      std::optional<platform::ScreenPoint> cursor_override = std::nullopt);

  // --- Input given back (UI; the hold is also read and taken by the keyboard hook threads) ---
  // Physical keys typed while the overlay closes and its choice is delivered wait here.
  std::shared_ptr<triggers::KeyHold> key_hold = std::make_shared<triggers::KeyHold>();
  int hotkey_sends_pending = 0;            // key combinations requested and not yet sent
  platform::ScreenPoint right_hold_press;  // where the hook saw the right press of the hold
  // A press that only a configured double trigger swallowed: given back unless its second
  // press follows.
  struct LonePress {
    std::string trigger;  // its single form, normalised
    platform::ScreenPoint press;
    std::optional<platform::ScreenPoint> release;
    bool down_given_back = false;
    std::optional<tk::Job> job;
  };
  std::optional<LonePress> lone_press;
  // End of every pump run: what was held goes out once nothing is on its way to the target.
  void release_held_keys_when_delivered();
  void give_back_lone_press();

  // --- Item actions and text insertion (UI; the overlay calls them). Handles: 0 is none ---
  void perform_item_action(const Json& action, std::uint64_t hwnd, std::uint64_t focus_hwnd = 0,
                           bool apply_suffix = false, bool refocus_overlay = false);
  void perform_center_action(std::uint64_t hwnd, std::uint64_t focus_hwnd = 0, bool refocus_overlay = false);
  // Both return at once; the keys go out ACTION_SEND_DELAY_MS later.
  void insert_text(const std::string& text, std::uint64_t hwnd, std::uint64_t focus_hwnd = 0,
                   bool refocus_overlay = false);
  void send_hotkey(const std::string& text, std::uint64_t hwnd, std::uint64_t focus_hwnd = 0,
                   bool refocus_overlay = false);
  // The form's checkbox, before any save; the configuration when the variable cannot be read.
  bool hide_after_select_enabled();
  void cancel_clipboard_restore();
  // Puts the user's clipboard back at once, unless someone copied since (close, the root's end).
  void finish_clipboard_restore();
  bool clipboard_restore_cancel_bound = false;  // "<Destroy>" of the root finishes the restore
  tk::Command clipboard_restore_cancel_command;
  // An insertion holds the clipboard from its request to its paste; later requests wait here.
  bool insertion_in_flight = false;
  std::deque<std::function<void()>> held_insertions;
  // Seam: the clock and sleep of the sending step's foreground wait and pause.
  platform::WaitClock send_wait_clock = platform::real_wait_clock();
  // The last insertion that put its text on the clipboard, until the user's content is back:
  // a later insertion takes over what it saved.
  std::shared_ptr<ClipboardInsertion> clipboard_insertion;
  // --- Fixed-placement flow (UI; the placement editor ends here) ---
  void confirm_fixed_placement(platform::ScreenPoint center);
  void cancel_fixed_placement();
  // --- Fixed-placement flow's settings side and the form's presentation mode (UI) ---
  void on_placement_mode_changed();  // the write trace of placement_mode_var
  // previous_mode: the mode to restore on cancel, when it is "cursor" or "fixed".
  void open_fixed_placement_editor(const std::optional<std::string>& previous_mode = std::nullopt);
  void update_placement_controls();
  std::string selected_presentation_mode() const;   // "square" or "radial"
  std::string selected_presentation_label() const;  // "方形" or "圆环"
  void update_placement_editor_button();
  void on_presentation_mode_changed();  // the write trace of presentation_mode_var
  // --- Centre segments and the fallback action's controls (UI) ---
  static constexpr const char* CENTER_SEGMENT_DIALOG = ".center_segment_dialog";
  // Returns when the modal dialog has closed, after appending the line the user confirmed.
  void add_center_segment_dialog(const std::string& action_type);
  void append_center_segment_line(const std::string& line);
  void pick_center_file();
  void pick_center_folder();
  void update_center_action_record_button();  // the write trace of center_action_type_var
  // --- Settings pages, preview, binding, ring editor: added with the settings window ---
  // --- Settings pages (UI): builders return their page frame unplaced ---
  std::string build_launch_tab(const std::string& parent);
  std::string build_words_tab(const std::string& parent);
  std::string build_appearance_tab(const std::string& parent);
  // Opens the colour chooser for an appearance colour key and writes the chosen colour.
  void pick_color(const std::string& key);

  // --- Configuration binding, test command and action-collections page (UI) ---
  // The form read, converted and checked into a new document; the running configuration is left
  // as it was, also when a check refuses (ValidationError) or a field cannot be read.
  Json collect_ui_config();
  // "保存设置": collect, write config.json, then make the document the configuration.
  void save_from_ui();
  // "测试圆环": collect, make the document the configuration unsaved, show the overlay.
  void test_overlay();
  // Makes `document` the configuration and fills the whole form from it.
  void apply_config_to_ui(Json document);
  // "恢复安装默认设置": after a yes, saves the installation's defaults and applies them.
  void restore_install_defaults();
  std::string build_action_collections_tab(const std::string& parent);
  void refresh_action_collection_list();
  void show_action_collection_placeholder(const std::string& operation);

  // --- Ring editor, recorder and placement operations the binding calls (UI) ---
  void save_ring_editor();
  void load_ring_editor(int index);
  void refresh_ring_list();
  void cancel_shortcut_recording();
  void update_center_square_shortcut_controls();

  // --- Shortcut recorder (UI) ---
  // Opens the modal recorder over parent (the root when none); the setter gets the trigger.
  void record_shortcut(std::function<void(const std::string&)> setter, bool allow_mouse = false,
                       const std::optional<std::string>& parent = std::nullopt);
  // args: the key binding's "%K" "%A" "%s" "%k"; always "break".
  std::string handle_shortcut_recording_key(const std::vector<std::string>& args);
  // True when the recording took the trigger.
  bool handle_shortcut_recording_mouse(const std::string& trigger);
  void complete_shortcut_recording(const std::string& shortcut);
  std::vector<tk::Command> shortcut_recorder_commands;  // the open dialog's handlers

  // --- Item table (UI) ---
  // action_type: none reads label and subtext as an editor line pair.
  void add_item_editor_row(const std::string& label = "", const std::string& subtext = "",
                           const std::optional<std::string>& action_type = std::nullopt);
  void delete_item_editor_row(const ItemRow* row);
  void delete_empty_item_rows();
  void clear_item_editor_rows();
  void set_item_editor_rows(const Json& items);
  Json get_item_editor_items() const;
  void renumber_item_rows();
  void sync_item_rows_scrollregion();
  void resize_item_table_canvas();
  void update_item_row_controls(const ItemRow& row);
  std::string item_row_type(const ItemRow& row) const;
  std::string item_row_value(const ItemRow& row) const;
  void set_item_row_value(const ItemRow& row, const std::string& value);
  ItemRow* find_item_row(int serial);
  int item_row_serial = 0;         // names the rows' widgets and variables
  bool item_rows_filling = false;  // set_item_editor_rows measures once, at the end
  // Made once and shared by every row (a row's serial is their argument): a command that
  // deletes its own row would otherwise free itself while it runs.
  std::vector<tk::Command> item_row_commands;

  // --- Ring list and ring editor (UI) ---
  void set_ring_list_selection(int index);
  void select_ring_editor(int index);
  // y: the press's %y; always "break".
  std::string on_ring_pointer_select(const std::string& y);
  // movement: a whole number, "home" or "end"; always "break".
  std::string on_ring_key_select(const std::string& movement);
  void add_ring();
  void delete_ring();
  void move_ring(int direction);

  // --- Centre square shortcut (UI) ---
  void refresh_center_square_shortcut();
  void on_center_square_shortcut_value_changed();

  // --- Template and file import (UI) ---
  void import_files_as_rings();
  void import_library_appearance_template();
  void export_library_appearance_template();

 private:
  void seed_settings_variables();
  void start_services();
  void hand_over_overlay_key(const AppEvent& event);
  // The fixed-placement flow's way back: the remembered point and mode, the hotkey re-armed.
  void restore_fixed_placement();
};
