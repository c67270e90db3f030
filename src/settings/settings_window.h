// The settings window: the root window's form, its pages, the preview, the ring list and
// editor, the item table, the shortcut recorder and the template and file import. One object on
// the user-interface thread, owned by the application; it reaches the rest of the program only
// through SettingsHost. Members are defined across src/settings/*.cpp by page and concern.
//
// Its Tk variables and widget paths are public: they are the form as a user sees it, and the
// tests read and fill them as a user's eye and hand would.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/value.h"
#include "overlay/radial_overlay.h"
#include "platform/geometry.h"
#include "settings/settings_host.h"
#include "settings/settings_theme.h"
#include "tk/dialogs.h"
#include "tk/interp.h"

// The item table holds its items as data; only the rows in view (and a few around them) have
// widgets, and those are rebound to other items as the table scrolls.
inline constexpr int ITEM_TABLE_VIEWPORT_HEIGHT = 300;  // visible height of the item table, px
struct ItemEntry {
  // The stored item as loaded, written back as it stands until the user changes the row;
  // null for rows made in the table.
  Json stored;
  bool parsed = false;  // title, kind and value below hold the row (made on first show)
  std::string title;
  std::string kind = "text";  // an action type the type box offers
  std::string value;
};
// The widgets of one row in view (its frame holds them all).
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
  std::string shown_kind;  // the kind whose controls the row shows
  int serial = 0;          // names the row's widgets; the shared row handlers find the row by it
  long long item = -1;     // the entry it shows, -1 while unused
};

class SettingsWindow {
 public:
  // Seeds the form's variables from host.config(); build_ui makes the widgets.
  explicit SettingsWindow(SettingsHost& host);
  SettingsWindow(const SettingsWindow&) = delete;
  SettingsWindow& operator=(const SettingsWindow&) = delete;

  // --- The program around the window (UI) ---
  SettingsHost& host;
  tk::Interp& interp;
  tk::Dialogs& dialogs;
  RadialOverlay& overlay;
  // The application's configuration document, which the form reads and the save, the test and
  // the restore replace.
  Json& config;
  const std::string root = ".";  // the settings window is the root window

  // The trigger the form holds, the configured trigger's fallback.
  std::string hotkey_text() const { return hotkey_var->get(); }
  // True while the recorder waits for a trigger (the hotkey hook's press then completes it).
  bool recording_shortcut() const { return static_cast<bool>(shortcut_recorder_callback); }
  // At the program's end: the recorder closed and the pending redraw cancelled.
  void close();

  // --- Ring editor state (UI) ---
  int selected_ring_index = 0;
  int editor_ring_index = 0;
  bool loading_ring = false;
  bool ring_list_refreshing = false;
  bool ring_switching = false;

  // --- Settings window shell (UI); widgets are Tk paths, none until build_ui makes them ---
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
  // The item table's viewport; each shown row is a window item of its own on it.
  std::optional<std::string> item_table_canvas;
  std::optional<std::string> item_table_header;
  std::optional<std::string> ring_list;
  std::optional<std::string> ring_shortcut_entry;
  std::vector<ItemEntry> item_entries;              // the table's rows, in order
  std::vector<std::unique_ptr<ItemRow>> item_rows;  // the rows that have widgets
  std::map<std::string, std::unique_ptr<tk::Var>> appearance_vars;
  std::map<std::string, std::unique_ptr<tk::Var>> appearance_scale_vars;
  std::optional<std::string> action_collection_tree;

  // --- Shortcut recording (UI) ---
  std::function<void(const std::string&)> shortcut_recorder_callback;
  bool shortcut_recorder_allow_mouse = false;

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
  // The same for a text field or list box, before its own scrolling: "break" when it is at its
  // end in the turn's direction and the page took the turn instead.
  std::string on_box_mousewheel(const std::string& widget, const std::string& delta);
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

  // The appearance page's texts by key; unreadable variables are left out.
  std::map<std::string, std::string> preview_appearance_texts() const;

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
  void delete_item_editor_row(size_t item);
  void delete_empty_item_rows();
  void clear_item_editor_rows();
  void set_item_editor_rows(const Json& items);
  Json get_item_editor_items() const;
  // Fits the rows to the canvas's width, the scroll region to the rows, and shows the rows in view.
  void sync_item_rows_scrollregion();
  void resize_item_table_canvas();
  // The row with widgets that shows entry `item`, none while it is out of view.
  ItemRow* item_row_shown(size_t item);
  void set_item_value(size_t item, const std::string& value);
  std::string item_row_value(const ItemRow& row) const;

 private:
  void lay_out_item_rows();
  void configure_item_columns(const std::string& frame);
  void bind_item_row(ItemRow& row, size_t item);
  void store_item_row(ItemRow& row);
  void unbind_item_rows();
  void show_item_row_controls(ItemRow& row, const std::string& kind);
  void on_item_row_type_changed(ItemRow& row);
  long long item_row_pitch();
  ItemRow& make_item_row();
  ItemRow* find_item_row(int serial);
  int item_row_serial = 0;            // names the rows' widgets and variables
  bool item_rows_laying_out = false;  // rebinding rows fires their traces
  // Every row stands at one pitch, the tallest row's height and a gap, so any row's place is
  // known without reading the items before it. Measured once, on the first row shown.
  long long item_row_pitch_px = 0;
  std::vector<long long> item_column_sizes;  // least widths of the four columns, measured with it
  // Made once and shared by every row (a row's serial is their argument): a command that
  // deletes its own row would otherwise free itself while it runs.
  std::vector<tk::Command> item_row_commands;

 public:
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

  // "测试圆环": collect, make the document the configuration unsaved, show the overlay.
  void test_overlay();

 private:
  void seed_settings_variables();
  // The fixed-placement flow's way back: the remembered point and mode, the hotkey re-armed.
  void restore_fixed_placement();
};
