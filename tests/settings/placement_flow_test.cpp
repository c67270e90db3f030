// Choosing the fixed point from the launch page: the radio buttons and the placement button open
// the overlay's placement editor with the hotkey off; confirming saves the point and re-arms the
// hotkey, cancelling restores mode and point; and the presentation mode the form holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "config/constants.h"
#include "config/errors.h"
#include "platform/sim/desktop.h"
#include "platform/winapi.h"
#include "settings/form_hand.h"
#include "support/temp_dir.h"

namespace {

// On the work area (0, 0, 1920, 1040): the editor's two drawn buttons.
constexpr platform::ScreenPoint kConfirmButton{900, 1000};
// The two points lie 60 px to either side of x = 960, the middle of the 1920 px wide work area,
// and at the same height.
constexpr platform::ScreenPoint kCancelButton{1020, 1000};
// With the default appearance the editor's pointer rests 97 px above the centre, on the ring.
constexpr int kRingAboveCentre = 97;

// Drives the whole path from the launch page through the overlay's editor and back, with the
// simulated desktop supplying mouse, keys and keyboard hooks. Each test calls begin first; editor
// actions need editor_opens to have succeeded, because they are sent to the overlay's canvas.
class PlacementFlow : public settingstest::FormHand {
 protected:
  void begin(const Json& placement, const Json& extra = Json::object()) {
    Json config = extra;
    // The placement is written after the extra settings are copied, so it wins if both contain
    // one.
    config["placement"] = placement;
    start(config);
    target = desk.create_window("editor", "笔记");
    // Another window gets the focus, so a trigger that the hotkey does not swallow has somewhere
    // to arrive. The tests read what this window received to tell an armed hotkey from a stopped
    // one.
    desk.activate(target);
    settle();
  }

  std::string launch_widget(const char* text) {
    return *find_by_text(app->settings().pages.at("launch"), text);
  }
  void choose_placement(const char* radio_text) { click(launch_widget(radio_text)); }
  void press_placement_button() { click(*app->settings().capture_position_button); }
  // The editor opens once Tk is idle, and takes presses once its window is on the screen.
  bool editor_opens() {
    return pump_until(
        [&] {
          // Both conditions are needed: the flag says that the editor has started, and the canvas
          // being viewable says that its window is really mapped.
          return app->overlay().placement_editor_active &&
                 tcl({"winfo", "viewable", *app->overlay().canvas}) == "1";
        },
        5000);
  }

  // The X entry, the Y entry and the placement button: enabled?
  std::vector<bool> fixed_widgets_enabled() {
    std::vector<bool> enabled;
    // The list keeps its order, so the result reads as X, Y, button. The state query answers "1"
    // when the disabled flag is not set.
    for (const std::string& widget : app->settings().fixed_position_widgets)
      enabled.push_back(tcl({widget, "instate", "!disabled"}) == "1");
    return enabled;
  }
  // The overlay keyboard listener always hooks the keyboard; the hotkey listener only while armed.
  bool hotkey_armed() {
    // Two hooks mean that the overlay's listener and the hotkey's listener are both installed. The
    // count is polled, since it need not have changed yet when the action that causes it returns.
    return wait_for([&] { return desk.hook_count(win::WH_KEYBOARD_LL) == 2; });
  }
  bool hotkey_stopped() {
    return wait_for([&] { return desk.hook_count(win::WH_KEYBOARD_LL) == 1; });
  }

  // The user's left button on the editor: the mouse moves there, and the press, motion or release
  // reaches the overlay's canvas, whose handlers read the cursor.
  void mouse_to(platform::ScreenPoint at) {
    desk.move_mouse(at.x, at.y);
    // The simulated desktop must have taken in the move before the event is sent, because the
    // handlers ask for the cursor's position and would otherwise read the old one.
    ASSERT_TRUE(desk.settle());
  }
  void overlay_event(const char* event, int state = 0) {
    // No coordinates are given with the event. The position comes from the cursor alone, so
    // mouse_to has to run before each event that depends on it.
    tcl({"event", "generate", *app->overlay().canvas, event, "-state", state});
  }
  void press_at(platform::ScreenPoint at) {
    mouse_to(at);
    overlay_event("<ButtonPress-1>");
  }
  void drag_to(platform::ScreenPoint at) {
    mouse_to(at);
    overlay_event("<Motion>", 256);  // with the left button held
  }
  void release_at(platform::ScreenPoint at) {
    mouse_to(at);
    // X reports the button state as it was just before the event, so a release still carries the
    // left button's bit, while the press before it carries none.
    overlay_event("<ButtonRelease-1>", 256);
  }
  void click_on_editor(platform::ScreenPoint at) {
    press_at(at);
    release_at(at);
  }
  // A key typed on the editor, as X events that its window's bindings handle.
  void key_on_editor(const char* keysym) {
    // With "-when now" the bindings run before the command returns, so the key's effect on the
    // editor can be checked straight afterwards. The drain then handles messages that the key may
    // have left waiting.
    tcl({"event", "generate", *app->overlay().canvas, "<KeyPress>", "-keysym", keysym, "-when", "now"});
    tcl({"event", "generate", *app->overlay().canvas, "<KeyRelease>", "-keysym", keysym, "-when", "now"});
    drain_window_messages();
  }

  std::string config_file_text() {
    std::error_code missing;
    // A missing file reads as empty text, so a comparison of before and after also covers a file
    // that must not be created.
    if (!std::filesystem::exists(config::CONFIG_FILE(), missing)) return "";
    return testsupport::read_file(config::CONFIG_FILE());
  }
  Json saved_placement() { return Json::parse(config_file_text()).at("placement"); }

  // A physical press of the trigger; true when the overlay then opens.
  bool trigger_opens_overlay(const std::string& combo) {
    desk.press(combo);
    // The desktop must have handled the key press first; only then is there an opening to wait
    // for. The result is false as well when the overlay stays hidden until the time runs out.
    return desk.settle() && pump_until([&] { return app->overlay().visible.load(); }, 5000);
  }

  win::HWND target = nullptr;
};

TEST_F(PlacementFlow, SwitchingToFixed_OpensTheEditorAtTheFieldsPoint_WithTheHotkeyOff) {
  begin({{"mode", "cursor"}, {"fixed_x", 700}, {"fixed_y", 400}});
  EXPECT_EQ(fixed_widgets_enabled(), (std::vector<bool>{false, false, false}));

  choose_placement("固定位置");
  EXPECT_EQ(app->settings().placement_mode_var->get(), "fixed");
  EXPECT_EQ(fixed_widgets_enabled(), (std::vector<bool>{true, true, true}));
  // The click changes the mode and enables the fields at once, but only schedules the editor. The
  // flag must therefore still be off here, and the wait below is what lets it open.
  EXPECT_FALSE(app->overlay().placement_editor_active) << "not before Tk is idle";
  ASSERT_TRUE(editor_opens());
  EXPECT_EQ(app->overlay().center, (platform::ScreenPoint{700, 400}));
  EXPECT_EQ(tcl({"wm", "state", *app->overlay().win}), "normal");
  EXPECT_EQ(status(), "正在调整圆环固定位置");
  EXPECT_EQ(window_state(), "normal") << "the settings window stays";

  ASSERT_TRUE(hotkey_stopped());
  desk.press("ctrl+alt+space");
  ASSERT_TRUE(desk.settle());
  drain_window_messages();
  // This is the counterpart of the armed state: the stopped hotkey lets the combination through to
  // the window with the focus, and no overlay opens.
  EXPECT_EQ(desk.received_combos(target), std::vector<std::string>{"ctrl+alt+space"})
      << "while the point is placed the trigger is an ordinary key";
  EXPECT_FALSE(app->overlay().visible);
  EXPECT_TRUE(app->overlay().placement_editor_active);
}

TEST_F(PlacementFlow, Confirm_SavesTheDraggedPoint_AndTheRearmedHotkeyOpensTheOverlayThere) {
  begin({{"mode", "cursor"}, {"fixed_x", 700}, {"fixed_y", 400}}, {{"hotkey", "ctrl+alt+space"}});
  choose_placement("固定位置");
  ASSERT_TRUE(editor_opens());
  // The user drags the overlay by its ring 100 px right and 50 px down.
  press_at({700, 400 - kRingAboveCentre});
  // The grab keeps its distance from the centre. The press at (700, 303) is 97 px above (700,
  // 400), so the release at (800, 353) puts the centre at (800, 450); the stop on the way must not
  // add to the movement.
  drag_to({760, 420 - kRingAboveCentre});
  release_at({800, 450 - kRingAboveCentre});
  EXPECT_EQ(app->overlay().center, (platform::ScreenPoint{800, 450}));
  // The trigger field's text re-arms the hotkey, even before it is saved.
  app->settings().hotkey_var->set("ctrl+alt+k");

  click_on_editor(kConfirmButton);
  EXPECT_FALSE(app->overlay().placement_editor_active);
  // This status is there as soon as the click returns. The hotkey's report arrives later, which is
  // why the longer text is awaited.
  EXPECT_EQ(status(), "固定位置已确认：800, 450");
  // The re-armed hotkey's report joins the confirmation rather than replacing it.
  EXPECT_TRUE(pump_until([&] { return status() == "固定位置已确认：800, 450；快捷键已启用：ctrl+alt+k"; }))
      << status();
  EXPECT_EQ(app->settings().fixed_x_var->get(), "800");
  EXPECT_EQ(app->settings().fixed_y_var->get(), "450");
  EXPECT_EQ(app->settings().placement_mode_var->get(), "fixed");
  EXPECT_EQ(fixed_widgets_enabled(), (std::vector<bool>{true, true, true}));
  // Confirming writes the mode and the point together. The trigger typed into the form is in use
  // from now on but is not written, as the next check shows.
  EXPECT_EQ(saved_placement(), (Json{{"mode", "fixed"}, {"fixed_x", 800}, {"fixed_y", 450}}));
  EXPECT_EQ(Json::parse(config_file_text()).at("hotkey"), "ctrl+alt+space") << "the form is not collected";
  EXPECT_EQ(window_state(), "normal");
  EXPECT_TRUE(app->settings().preview_redraw_job && app->settings().preview_redraw_job->pending());

  ASSERT_TRUE(hotkey_armed());
  // The cursor is put well away from (800, 450), so an overlay opening at the pointer could not
  // pass for one opening at the fixed point.
  desk.set_cursor(300, 300);
  ASSERT_TRUE(trigger_opens_overlay("ctrl+alt+k"));
  EXPECT_EQ(app->overlay().center, (platform::ScreenPoint{800, 450})) << "at the fixed point, not the cursor";
  EXPECT_TRUE(desk.received_combos(target).empty()) << "the trigger was swallowed";
}

TEST_F(PlacementFlow, EnterOnTheEditor_ConfirmsTheDraggedPoint_EscapeRestoresTheEarlierOne) {
  struct Row {
    const char* name;
    const char* keysym;
    const char* status;
    bool saves;
  };
  const std::vector<Row> rows = {
      {"Enter", "Return", "固定位置已确认：800, 450", true},
      {"Escape", "Escape", "已取消固定位置调整", false},
  };
  for (const Row& row : rows) {
    begin({{"mode", "cursor"}, {"fixed_x", 700}, {"fixed_y", 400}});
    // The file is read after the start, so whatever starting writes does not count as a change
    // made by the editor.
    const std::string file_before = config_file_text();
    choose_placement("固定位置");
    ASSERT_TRUE(editor_opens()) << row.name;
    press_at({700, 400 - kRingAboveCentre});
    // No motion event is sent here, so the release alone must carry the centre to its last
    // position: (800, 353) again means (800, 450).
    release_at({800, 450 - kRingAboveCentre});
    key_on_editor("a");  // no answer of the editor's
    ASSERT_TRUE(app->overlay().placement_editor_active) << row.name;
    key_on_editor(row.keysym);
    EXPECT_FALSE(app->overlay().placement_editor_active) << row.name;
    // Only the beginning is compared, because the hotkey's report may already have been added
    // behind it.
    EXPECT_TRUE(status().starts_with(row.status)) << row.name << ": " << status();
    if (row.saves) {
      EXPECT_EQ(saved_placement(), (Json{{"mode", "fixed"}, {"fixed_x", 800}, {"fixed_y", 450}})) << row.name;
    } else {
      EXPECT_EQ(config_file_text(), file_before) << row.name;
      EXPECT_EQ(app->settings().placement_mode_var->get(), "cursor") << row.name;
    }
    EXPECT_TRUE(wait_for([&] { return desk.hook_count(win::WH_KEYBOARD_LL) == 2; }))
        << row.name << ": the hotkey is armed again";
  }
}

TEST_F(PlacementFlow, Cancel_RestoresModeAndPoint_AndLeavesTheFileAlone) {
  struct Row {
    const char* name;
    const char* mode;
    bool by_button;  // else by the radio button 固定位置
    std::vector<bool> enabled_after;
  };
  // In fixed mode the radio button would change nothing, so the editor is opened there with the
  // placement button. The fields end up enabled or disabled according to the mode that was
  // restored.
  const std::vector<Row> rows = {
      {"switched from the cursor", "cursor", false, {false, false, false}},
      {"the placement button in fixed mode", "fixed", true, {true, true, true}},
  };
  for (const Row& row : rows) {
    begin({{"mode", row.mode}, {"fixed_x", 640}, {"fixed_y", 360}});
    const std::string file_before = config_file_text();
    if (row.by_button) {
      press_placement_button();
    } else {
      choose_placement("固定位置");
    }
    ASSERT_TRUE(editor_opens()) << row.name;
    press_at({640, 360 - kRingAboveCentre});
    release_at({900, 500 - kRingAboveCentre});
    // Shows that the drag did move the overlay. Without it, a field still holding 640 after
    // cancelling would prove nothing.
    ASSERT_EQ(app->overlay().center, (platform::ScreenPoint{900, 500})) << row.name;
    ASSERT_TRUE(hotkey_stopped()) << row.name;

    click_on_editor(kCancelButton);
    EXPECT_FALSE(app->overlay().placement_editor_active) << row.name;
    EXPECT_EQ(status(), "已取消固定位置调整") << row.name;
    EXPECT_TRUE(pump_until([&] { return status().starts_with("已取消固定位置调整；快捷键已启用："); }))
        << row.name << ": " << status();
    EXPECT_EQ(app->settings().placement_mode_var->get(), row.mode) << row.name;
    EXPECT_EQ(app->settings().fixed_x_var->get(), "640") << row.name;
    EXPECT_EQ(app->settings().fixed_y_var->get(), "360") << row.name;
    EXPECT_EQ(fixed_widgets_enabled(), row.enabled_after) << row.name;
    EXPECT_EQ(config_file_text(), file_before) << row.name << ": nothing saved";
    // The configuration in memory must be unchanged too, or a later save would write the abandoned
    // mode.
    EXPECT_EQ(config::member(app->config(), "placement").at("mode"), row.mode) << row.name;
    EXPECT_EQ(window_state(), "normal") << row.name;
    EXPECT_TRUE(hotkey_armed()) << row.name;
    // Restoring the mode writes the form's variable, which is also what opens the editor on a
    // switch to fixed. Handling the waiting work here shows that the way back schedules nothing.
    drain_window_messages();
    EXPECT_FALSE(app->overlay().placement_editor_active) << row.name << ": the switch back opened nothing";
    app.reset();
  }
}

TEST_F(PlacementFlow, EveryOtherWayOutOfTheEditor_EndsAsItsCancelDoes_SoTheTriggerWorksAgain) {
  struct Row {
    const char* name;
    // Each row leaves the editor in its own way, but the checks after it are the same, since every
    // exit has to restore the form, leave the file alone and arm the hotkey.
    std::function<void()> leave;
    const char* window_after;
  };
  const std::vector<Row> rows = {
      {"the sidebar's 后台隐藏", [&] { click(*find_by_text(".shell.body.sidebar", "后台隐藏")); },
       "withdrawn"},
      // No window manager runs under Xvfb to draw the frame: its close button sends this.
      {"the window's close button",
       [&] {
         // Asks Tk for the script registered for closing the window and runs it at global level,
         // as Tk would when the window manager's request arrives.
         tcl({"uplevel", "#0", tcl({"wm", "protocol", ".", "WM_DELETE_WINDOW"})});
       },
       "withdrawn"},
      {"the footer's 隐藏圆环", [&] { click(button("隐藏圆环")); }, "normal"},
      {"the tray menu's 隐藏圆环",
       [&] {
         // The choice is prepared before the click, since the click is what brings up the menu
         // that it answers.
         desk.choose_menu_entry("隐藏圆环");
         desk.tray_click(sim::TrayClick::right);
         drain_window_messages();
       },
       "normal"},
  };
  for (const Row& row : rows) {
    begin({{"mode", "cursor"}, {"fixed_x", 640}, {"fixed_y", 360}});
    const std::string file_before = config_file_text();
    choose_placement("固定位置");
    ASSERT_TRUE(editor_opens()) << row.name;
    press_at({640, 360 - kRingAboveCentre});
    release_at({900, 500 - kRingAboveCentre});
    ASSERT_TRUE(hotkey_stopped()) << row.name;

    row.leave();
    ASSERT_TRUE(pump_until([&] { return !app->overlay().placement_editor_active; })) << row.name;
    EXPECT_EQ(app->settings().placement_mode_var->get(), "cursor") << row.name;
    EXPECT_EQ(app->settings().fixed_x_var->get(), "640") << row.name;
    EXPECT_EQ(app->settings().fixed_y_var->get(), "360") << row.name;
    EXPECT_EQ(fixed_widgets_enabled(), (std::vector<bool>{false, false, false})) << row.name;
    EXPECT_EQ(config_file_text(), file_before) << row.name << ": nothing saved";
    EXPECT_EQ(window_state(), row.window_after) << row.name;
    ASSERT_TRUE(hotkey_armed()) << row.name;
    // The trigger opens the overlay at the pointer again, as config.json says.
    mouse_to({300, 400});
    ASSERT_TRUE(trigger_opens_overlay("ctrl+alt+space")) << row.name;
    // The pointer was moved to (300, 400), away from the old point (640, 360) and from the dragged
    // one (900, 500), so only the restored cursor mode can give this centre.
    EXPECT_EQ(app->overlay().center, (platform::ScreenPoint{300, 400})) << row.name;
    app.reset();
  }
}

TEST_F(PlacementFlow, AFieldThatIsNoCoordinate_IsReplacedByTheCursorPosition_AFractionIsTruncated) {
  struct Row {
    const char* name;
    const char* x;
    const char* y;
    platform::ScreenPoint point;  // where the editor opens and what cancelling writes back
  };
  const platform::ScreenPoint cursor{500, 300};
  // One bad field is enough to replace both: "abc" with "200" opens at (500, 300), not at (500,
  // 200). Valid fractions are cut towards zero, so "100.9" gives 100 and " 200.5 " gives 200 in
  // spite of its blanks.
  const std::vector<Row> rows = {
      {"fractions toward zero", "100.9", " 200.5 ", {100, 200}},
      {"letters", "abc", "200", cursor},
      {"empty", "", "", cursor},
      {"infinity", "inf", "200", cursor},
      {"not a number", "100", "nan", cursor},
      {"too large for a double", "1e999", "200", cursor},
      {"beyond any screen", "99999999999", "200", cursor},
  };
  begin({{"mode", "fixed"}, {"fixed_x", 1}, {"fixed_y", 1}});
  for (const Row& row : rows) {
    app->settings().fixed_x_var->set(row.x);
    app->settings().fixed_y_var->set(row.y);
    // The cursor has to be in place before the button is pressed, because its position is what
    // stands in for an unusable field.
    mouse_to(cursor);
    press_placement_button();
    ASSERT_TRUE(editor_opens()) << row.name;
    EXPECT_EQ(app->overlay().center, row.point) << row.name;
    // Replaced fields are rewritten as soon as the editor opens, while valid text stays as it was
    // typed. Only cancelling writes the whole numbers back, so "100.9" remains during the editing
    // and becomes "100" afterwards.
    const bool replaced = row.point == cursor;
    EXPECT_EQ(app->settings().fixed_x_var->get(), replaced ? "500" : row.x) << row.name;
    EXPECT_EQ(app->settings().fixed_y_var->get(), replaced ? "300" : row.y) << row.name;
    click_on_editor(kCancelButton);
    EXPECT_EQ(app->settings().fixed_x_var->get(), std::to_string(row.point.x)) << row.name;
    EXPECT_EQ(app->settings().fixed_y_var->get(), std::to_string(row.point.y)) << row.name;
  }
}

TEST_F(PlacementFlow, WithoutRings_NoEditorOpens_SoTheModeAndPointComeBack_TheHotkeyWorks_AndTheUserIsTold) {
  begin({{"mode", "cursor"}, {"fixed_x", 640}, {"fixed_y", 360}});
  // The rings are removed from the running configuration after the start, so the application is
  // fully up and only the editor finds nothing to show.
  app->config()["rings"] = Json::array();
  app->dialogs().script({std::nullopt});
  choose_placement("固定位置");
  ASSERT_TRUE(pump_until([&] { return app->dialogs().record().size() == 1; }, 5000));
  EXPECT_FALSE(app->overlay().placement_editor_active);
  EXPECT_EQ(app->settings().placement_mode_var->get(), "cursor");
  EXPECT_EQ(fixed_widgets_enabled(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(app->settings().fixed_x_var->get(), "640");
  const tk::DialogRequest& box = app->dialogs().record().back();
  EXPECT_EQ(box.title, "无法调整固定位置");
  EXPECT_EQ(box.text, "没有可显示的环层，请先在词库页添加环层。");
  EXPECT_EQ(box.options.at("parent"), ".");

  ASSERT_TRUE(hotkey_armed());
  desk.press("ctrl+alt+space");
  ASSERT_TRUE(desk.settle());
  // There is no ring to open, so the overlay cannot serve as proof. That the other window received
  // nothing shows the hotkey to be armed.
  EXPECT_TRUE(desk.received_combos(target).empty()) << "the hotkey swallows its trigger again";
}

TEST_F(PlacementFlow, AFailedSave_IsShownInABox_AndStillRearmsTheHotkeyAndBringsTheWindowBack) {
  begin({{"mode", "cursor"}, {"fixed_x", 640}, {"fixed_y", 360}});
  const std::string file_before = config_file_text();
  // The step that puts the new file in place is a global that can be swapped. It is kept here and
  // put back right after the confirming click, so that later saves work again.
  const config::ReplaceFileFn saved_step = config::replace_file_step();
  config::replace_file_step() = [](const std::filesystem::path&, const std::filesystem::path&) {
    throw OsError("Read-only file system", "rename", 30);
  };
  choose_placement("固定位置");
  ASSERT_TRUE(editor_opens());
  // The window is minimised so that its normal state further down can only come from the code that
  // brings it back.
  tcl({"wm", "iconify", app->root()});
  app->dialogs().script({std::nullopt});
  click_on_editor(kConfirmButton);
  config::replace_file_step() = saved_step;

  ASSERT_EQ(app->dialogs().record().size(), 1u);
  const tk::DialogRequest& box = app->dialogs().record().back();
  EXPECT_EQ(box.title, "保存失败");
  EXPECT_EQ(box.text, "固定位置未能保存到 config.json：\nRead-only file system");
  EXPECT_EQ(box.options.at("icon"), "error");
  EXPECT_EQ(status(), "固定位置 640, 360 未能保存");
  EXPECT_EQ(config_file_text(), file_before);
  // The failed save does not undo the choice: form and memory keep the fixed mode while the file
  // still has the old text, and the trigger below opens at the chosen point.
  EXPECT_EQ(config::member(app->config(), "placement").at("mode"), "fixed") << "kept for 保存设置";
  EXPECT_EQ(app->settings().placement_mode_var->get(), "fixed");
  EXPECT_EQ(window_state(), "normal");
  ASSERT_TRUE(hotkey_armed());
  ASSERT_TRUE(trigger_opens_overlay("ctrl+alt+space"));
  EXPECT_EQ(app->overlay().center, (platform::ScreenPoint{640, 360}));
}

TEST_F(PlacementFlow, OnlyASwitchIntoFixedOpensTheEditor_AndAnOpenEditorIsNotOpenedAgain) {
  begin({{"mode", "fixed"}, {"fixed_x", 640}, {"fixed_y", 360}});
  // Writing the value it already has still counts as a write to the variable, but it is no switch
  // into fixed mode.
  app->settings().placement_mode_var->set("fixed");
  drain_window_messages();
  EXPECT_FALSE(app->overlay().placement_editor_active) << "fixed again opens nothing";

  choose_placement("鼠标指针位置");
  drain_window_messages();
  EXPECT_FALSE(app->overlay().placement_editor_active);
  EXPECT_EQ(fixed_widgets_enabled(), (std::vector<bool>{false, false, false}));

  choose_placement("固定位置");
  ASSERT_TRUE(editor_opens());
  // The field is changed while the editor is open. Had the second press started the editing
  // afresh, it would have remembered 10, and cancelling would give "10" instead of "640".
  app->settings().fixed_x_var->set("10");
  press_placement_button();
  drain_window_messages();
  click_on_editor(kCancelButton);
  EXPECT_EQ(app->settings().fixed_x_var->get(), "640") << "the second press remembered nothing new";
  EXPECT_EQ(app->settings().placement_mode_var->get(), "cursor");
}

TEST_F(PlacementFlow, OpeningTheEditor_EndsARunningRecordingWithoutAResult) {
  begin({{"mode", "fixed"}, {"fixed_x", 640}, {"fixed_y", 360}});
  click(*app->settings().hotkey_record_button);
  ASSERT_TRUE(app->settings().shortcut_recorder_dialog.has_value());
  // Called directly, the editor is open when the call returns, so no waiting is needed here,
  // unlike after a click on the radio button.
  app->settings().open_fixed_placement_editor();
  EXPECT_FALSE(app->settings().shortcut_recorder_dialog.has_value());
  EXPECT_EQ(app->settings().hotkey_var->get(), "ctrl+alt+space");
  EXPECT_TRUE(app->overlay().placement_editor_active);
}

TEST_F(PlacementFlow, AModeSeenBeforeThatIsNeitherCursorNorFixed_CancelKeepsFixed) {
  // The unknown mode is not a state to return to: cancelling after the switch leaves "fixed" and
  // does not bring "elsewhere" back.
  begin({{"mode", "elsewhere"}, {"fixed_x", 640}, {"fixed_y", 360}});
  choose_placement("固定位置");
  ASSERT_TRUE(editor_opens());
  click_on_editor(kCancelButton);
  EXPECT_EQ(app->settings().placement_mode_var->get(), "fixed");
}

TEST_F(PlacementFlow, ThePresentationBox_RelabelsThePlacementButton_RedrawsThePreview_AndPicksTheEditor) {
  begin({{"mode", "fixed"}, {"fixed_x", 640}, {"fixed_y", 360}});
  const std::string box =
      tcl({"grid", "slaves", tcl({"winfo", "parent", launch_widget("呈现方式")}), "-row", 6, "-column", 1});
  // The box is found by its place in the grid, row 6 and column 1. This check stops the test if
  // another control has come to stand there.
  ASSERT_EQ(option(box, "-textvariable"), app->settings().presentation_mode_var->name());
  EXPECT_EQ(option(*app->settings().capture_position_button, "-text"), "调整圆环位置");
  // A redraw may still be waiting from the start. It is cancelled so that the one found pending
  // below must come from the choice in the box.
  if (app->settings().preview_redraw_job) app->settings().preview_redraw_job->cancel();
  tcl({box, "set", "方形输入法"});
  // Setting the box by command sends no event, so the event a user's choice would cause is
  // generated by hand.
  tcl({"event", "generate", box, "<<ComboboxSelected>>"});
  EXPECT_EQ(option(*app->settings().capture_position_button, "-text"), "调整方形位置");
  EXPECT_TRUE(app->settings().preview_redraw_job && app->settings().preview_redraw_job->pending());

  press_placement_button();
  ASSERT_TRUE(editor_opens());
  EXPECT_EQ(status(), "正在调整方形固定位置");
  EXPECT_TRUE(app->overlay().is_square_mode());
  click_on_editor(kCancelButton);

  struct Row {
    const char* text;
    const char* mode;
    const char* label;
  };
  // Square is recognised by its full label or by the word "square" with blanks and case ignored.
  // Everything else means radial, even "方形", which is only the short name used on the button and
  // in the status.
  const std::vector<Row> rows = {{"方形输入法", "square", "方形"},
                                 {"  SqUaRe ", "square", "方形"},
                                 {"圆环", "radial", "圆环"},
                                 {"方形", "radial", "圆环"},
                                 {"", "radial", "圆环"}};
  for (const Row& row : rows) {
    app->settings().presentation_mode_var->set(row.text);
    EXPECT_EQ(app->settings().selected_presentation_mode(), row.mode) << '"' << row.text << '"';
    EXPECT_EQ(app->settings().selected_presentation_label(), row.label) << '"' << row.text << '"';
    // Here only the variable is written, with no event from the box, so the button must follow the
    // variable itself.
    EXPECT_EQ(option(*app->settings().capture_position_button, "-text"),
              std::string("调整") + row.label + "位置");
  }
}

}  // namespace
