// The shortcut recorder: keys pressed in its window, mouse presses and the armed trigger from
// the hooks, the settling time and the double-click wait, cancelling, and the grab it gives back.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/sim/desktop.h"
#include "words_fixture.h"

namespace {

// Drives the settings window's shortcut recorder through its Tk window, the simulated desktop and
// direct calls, and checks what reaches the setter, the window's text and the status line. The
// fixture puts the recorder on a clock the tests own, so the settling time after opening passes
// only when a test moves `now`. Recordings begun with `open()` gather their values in `recorded`,
// while those begun with a record button write into that button's settings field. Rows of a loop
// share one application, so a row that leaves the recorder open closes it before the next.
class ShortcutRecorder : public settingstest::WordsTest {
 protected:
  void SetUp() override {
    WordsTest::SetUp();
    start();
    settle();
    // The lambda reads the fixture's member at each call, so a later change to `now` is seen
    // without setting the clock again.
    app->set_clock([this] { return now; });
  }
  // Opens a recording whose setter notes what it gets.
  void open(bool allow_mouse, const std::optional<std::string>& parent = std::nullopt) {
    // Values are appended, not overwritten, so a setter called twice shows as two entries and
    // fails the one-element comparisons.
    app->settings().record_shortcut([this](const std::string& value) { recorded.push_back(value); },
                                    allow_mouse, parent);
    settle();
  }
  bool open_now() const { return app->settings().shortcut_recorder_dialog.has_value(); }
  std::string dialog_text() const { return app->settings().shortcut_recorder_value_var->get(); }
  // The record button that sits on the same parent as an entry bound to `var`.
  void invoke(const std::optional<std::string>& button) {
    // A failed ASSERT returns from this helper only, not from the calling test.
    ASSERT_TRUE(button.has_value());
    tcl({*button, "invoke"});
    settle();
  }

  // Seconds. The tests only move it forward, so in the mouse table it reads 100.1 in the first row
  // and 100.6 in the second.
  double now = 100.0;
  std::vector<std::string> recorded;
};

TEST_F(ShortcutRecorder, OpensTheModalWindowWithItsTextAndCancelButton_OverTheSettingsWindow) {
  open(false);
  ASSERT_TRUE(open_now());
  const std::string dialog = *app->settings().shortcut_recorder_dialog;
  EXPECT_EQ(tcl({"wm", "title", dialog}), "录制快捷键");
  // No parent was given, so the window belongs to the root window ".".
  EXPECT_EQ(tcl({"wm", "transient", dialog}), ".");
  EXPECT_EQ(tcl({"wm", "resizable", dialog}), "0 0");
  EXPECT_EQ(tcl({"grab", "current"}), dialog);
  EXPECT_EQ(dialog_text(), "录制中");
  EXPECT_TRUE(find_by_text(dialog, "取消"));
}

TEST_F(ShortcutRecorder, KeysPressedInTheWindow_CompleteWithTheCombination_OrStayOpen) {
  struct Row {
    const char* name;
    // The state tells which modifiers were already down: Control_L itself comes with 0, the key
    // after it with 4, and with shift held too the state is 4 + 1 = 5.
    std::vector<std::pair<const char*, int>> keys;  // keysym and X11 state bits, in order
    std::optional<std::string> recorded;            // none: still open
    std::string text;                               // the window's text while open
  };
  // Escape, Tab, Return and space often cancel, move the focus or press a button in a window; here
  // they must be recorded instead. Names are also translated: Return gives "enter", and "S" typed
  // with shift gives a lower-case "s".
  const std::vector<Row> rows = {
      {"a function key", {{"F7", 0}}, "f7", ""},
      {"a letter with control", {{"Control_L", 0}, {"s", 4}}, "ctrl+s", ""},
      {"control and shift", {{"Control_L", 0}, {"Shift_L", 4}, {"S", 5}}, "ctrl+shift+s", ""},
      {"escape is a key here", {{"Escape", 0}}, "esc", ""},
      {"tab is a key here", {{"Tab", 0}}, "tab", ""},
      {"return is a key here", {{"Return", 0}}, "enter", ""},
      {"space is a key here", {{"space", 0}}, "space", ""},
      {"a modifier alone waits", {{"Shift_L", 0}}, std::nullopt, "录制中"},
      {"a key the grammar lacks shows its message",
       {{"Katakana", 0}},
       std::nullopt,
       "不认识的按键：katakana"},
  };
  for (const Row& row : rows) {
    recorded.clear();
    open(false);
    // Tk delivers key events to the widget that has the focus.
    focus_on(*app->settings().shortcut_recorder_dialog);
    // A copy, because completing the recording empties the optional that holds the path.
    const std::string dialog = *app->settings().shortcut_recorder_dialog;
    for (const auto& [keysym, state] : row.keys) press_key(dialog, keysym, state);
    if (row.recorded) {
      EXPECT_EQ(recorded, std::vector<std::string>{*row.recorded}) << row.name;
      EXPECT_FALSE(open_now()) << row.name;
      EXPECT_EQ(status(), "已录制快捷键：" + *row.recorded) << row.name;
    } else {
      EXPECT_TRUE(recorded.empty()) << row.name;
      ASSERT_TRUE(open_now()) << row.name;
      EXPECT_EQ(dialog_text(), row.text) << row.name;
      // A good key afterwards still completes the recording.
      press_key(dialog, "F9");
      EXPECT_EQ(recorded, std::vector<std::string>{"f9"}) << row.name;
      EXPECT_FALSE(open_now()) << row.name;
    }
  }
}

// Two kinds of time are at work: the settling time is measured on `now`, while the wait for a
// second click runs as a job in the event loop and needs pumping.
TEST_F(ShortcutRecorder, MouseTriggers_FollowTheSettlingTimeAndTheDoubleClickWait) {
  struct Row {
    const char* name;
    bool allow_mouse;
    double after_open;                   // seconds on the recorder's clock at the presses
    std::vector<std::string> triggers;   // "mouse" events as the mouse hook posts them
    bool taken;                          // the recorder consumed the last one
    std::optional<std::string> at_once;  // completed before any wait
    std::optional<std::string> later;    // completed by the 390 ms wait
  };
  // At 0.1 s after opening, a press is still consumed but starts nothing; at 0.5 s it counts. In
  // the double-click row the first "mouse_x1" starts the wait and "double+mouse_x1" completes the
  // recording, so the setter gets one value, not two.
  const std::vector<Row> rows = {
      {"the click that opened it is ignored", true, 0.1, {"mouse_middle"}, true, std::nullopt, std::nullopt},
      {"a single press waits, then records", true, 0.5, {"mouse_middle"}, true, std::nullopt, "mouse_middle"},
      {"a double click records at once",
       true,
       0.5,
       {"mouse_x1", "double+mouse_x1"},
       true,
       "double+mouse_x1",
       std::nullopt},
      {"another button replaces the pending one",
       true,
       0.5,
       {"mouse_left", "mouse_right"},
       true,
       std::nullopt,
       "mouse_right"},
      {"a keyboard-only recording lets presses pass",
       false,
       0.5,
       {"mouse_middle"},
       false,
       std::nullopt,
       std::nullopt},
  };
  for (const Row& row : rows) {
    recorded.clear();
    open(row.allow_mouse);
    // Moved after the window is open, so the presses come `after_open` seconds into the recording.
    now += row.after_open;
    bool taken = false;
    for (const std::string& trigger : row.triggers)
      taken = app->settings().handle_shortcut_recording_mouse(trigger);
    EXPECT_EQ(taken, row.taken) << row.name;
    if (row.at_once) {
      EXPECT_EQ(recorded, std::vector<std::string>{*row.at_once}) << row.name;
      EXPECT_FALSE(open_now()) << row.name;
      // A job left over from the first press could record again after the window has closed.
      EXPECT_FALSE(app->settings().shortcut_recorder_mouse_job.has_value())
          << row.name << ": the single press is cancelled";
      // The checks below expect `recorded` to be empty still.
      continue;
    }
    EXPECT_TRUE(recorded.empty()) << row.name;
    if (row.later) {
      ASSERT_TRUE(pump_until([&] { return !recorded.empty(); })) << row.name;
      EXPECT_EQ(recorded, std::vector<std::string>{*row.later}) << row.name;
      EXPECT_FALSE(open_now()) << row.name;
    } else {
      // Without a job, neither the ignored click nor the press that was let through can complete
      // the recording later.
      EXPECT_FALSE(app->settings().shortcut_recorder_mouse_job.has_value()) << row.name;
      EXPECT_TRUE(open_now()) << row.name;
      app->settings().cancel_shortcut_recording();
    }
  }
}

TEST_F(ShortcutRecorder, PhysicalButtonPresses_OnTheDesktop_ReachTheRecordingThroughTheEventPump) {
  invoke(app->settings()
             .center_trigger_record_button);  // 触发键 of the fallback action: mouse triggers accepted
  ASSERT_TRUE(open_now());
  // With no time passed, both clicks would fall into the settling time and be ignored.
  now += 1.0;
  desk.click(sim::Button::x2);
  desk.click(sim::Button::x2);  // within the hook's double-click time
  ASSERT_TRUE(desk.settle());
  ASSERT_TRUE(pump_until([&] { return !open_now(); }));
  // The record button began this recording, so the value lands in the field's variable and not in
  // `recorded`.
  EXPECT_EQ(app->settings().center_trigger_var->get(), "double+mouse_x2");
  EXPECT_EQ(status(), "已录制快捷键：double+mouse_x2");
}

// One case per application: after a swallowed trigger the hotkey hook keeps the keyboard for a
// moment, so a second press at once would not be a trigger again.
struct ArmedTriggerRow {
  // Becomes part of the test's name, which googletest limits to letters, digits and underscores.
  const char* name;
  bool allow_mouse;
  // Written into the hotkey field without saving, so the hook stays armed with the combination it
  // got at start.
  std::string trigger_field;
  std::optional<std::string> recorded;
  std::string text;
};

class ShortcutRecorderArmedTrigger : public ShortcutRecorder,
                                     public testing::WithParamInterface<ArmedTriggerRow> {};

// The swallowed trigger is recorded as what the field says, in normal form: "Ctrl+Alt+Space" in
// the field gives "ctrl+alt+space". With an emptied field there is nothing to record, so the
// window stays open and shows a message.
TEST_P(ShortcutRecorderArmedTrigger, SwallowedByTheHook_CompletesWithTheTriggerFieldsText) {
  const ArmedTriggerRow& row = GetParam();
  app->settings().hotkey_var->set(row.trigger_field);
  open(row.allow_mouse);
  desk.press("ctrl+alt+space");  // the hotkey hook was armed with this at start
  ASSERT_TRUE(desk.settle());
  if (row.recorded) {
    ASSERT_TRUE(pump_until([&] { return !recorded.empty(); }));
    EXPECT_EQ(recorded, std::vector<std::string>{*row.recorded});
  } else {
    ASSERT_TRUE(pump_until([&] { return dialog_text() == row.text; }));
    EXPECT_TRUE(recorded.empty());
    EXPECT_TRUE(open_now());
  }
  EXPECT_FALSE(app->overlay().visible) << "the trigger did not open the overlay";
}

// The two emptied-field rows differ only in `allow_mouse`, which decides whether the message
// speaks of 触发键 or 快捷键.
INSTANTIATE_TEST_SUITE_P(
    Rows, ShortcutRecorderArmedTrigger,
    testing::Values(ArmedTriggerRow{"the_fields_combination", false, "Ctrl+Alt+Space", "ctrl+alt+space", ""},
                    ArmedTriggerRow{"an_emptied_field_mouse_accepted", true, "", std::nullopt,
                                    "触发键不能为空"},
                    ArmedTriggerRow{"an_emptied_field_keys_only", false, "", std::nullopt, "快捷键不能为空"}),
    [](const testing::TestParamInfo<ArmedTriggerRow>& info) { return std::string(info.param.name); });

TEST_F(ShortcutRecorder, CancelCloseBoxAndANewRecording_EndWithoutCallingTheSetter) {
  const std::string before = app->settings().hotkey_var->get();
  invoke(app->settings().hotkey_record_button);
  tcl({*find_by_text(*app->settings().shortcut_recorder_dialog, "取消"), "invoke"});
  EXPECT_FALSE(open_now());

  invoke(app->settings().hotkey_record_button);
  // Without a command argument, "wm protocol" returns the script set for the close box; "eval"
  // then runs it as a click there would.
  tcl({"eval", tcl({"wm", "protocol", *app->settings().shortcut_recorder_dialog, "WM_DELETE_WINDOW"})});
  EXPECT_FALSE(open_now());

  invoke(app->settings().hotkey_record_button);
  now += 1.0;
  EXPECT_TRUE(app->settings().handle_shortcut_recording_mouse("mouse_middle"));
  ASSERT_TRUE(app->settings().shortcut_recorder_mouse_job.has_value());
  // A copy of the job handle, which can still be asked about the old job after the next recording
  // has begun.
  const tk::Job pending = *app->settings().shortcut_recorder_mouse_job;
  open(false);  // a new recording closes the running one, with its pending press
  EXPECT_FALSE(pending.pending());
  EXPECT_TRUE(recorded.empty());
  app->settings().cancel_shortcut_recording();
  app->settings().cancel_shortcut_recording();  // nothing open: nothing happens
  EXPECT_EQ(app->settings().hotkey_var->get(), before);
  EXPECT_EQ(status(), "已就绪") << "no recording reported anything";
}

TEST_F(ShortcutRecorder, ClosingGivesTheGrabBackToTheWindowThatHeldIt_WhileItExists) {
  const std::string holder = ".recorder_test_dialog";
  tcl({"toplevel", holder});
  // Tk refuses a grab on a window that is not yet viewable, so the new toplevel must be drawn
  // first.
  tcl({"update"});
  tcl({"grab", "set", holder});
  open(false, holder);
  EXPECT_EQ(tcl({"wm", "transient", *app->settings().shortcut_recorder_dialog}), holder);
  EXPECT_EQ(tcl({"grab", "current"}), *app->settings().shortcut_recorder_dialog);
  app->settings().cancel_shortcut_recording();
  EXPECT_EQ(tcl({"grab", "current"}), holder);

  open(false);
  // The window that held the grab disappears while the recorder is open, so closing has nothing to
  // give it back to and must leave no grab behind.
  tcl({"destroy", holder});
  app->settings().cancel_shortcut_recording();
  EXPECT_EQ(tcl({"grab", "current"}), "");
}

TEST_F(ShortcutRecorder, EveryRecordButton_WritesItsOwnField_WithMouseTriggersWhereTheFieldTakesThem) {
  struct Row {
    const char* name;
    // A pointer to the optional itself, so each use reads the button's current path.
    std::optional<std::string>* button;
    tk::Var* var;
    bool mouse;
  };
  const std::vector<Row> rows = {
      {"唤起快捷键", &app->settings().hotkey_record_button, app->settings().hotkey_var.get(), true},
      {"方形模式层快捷键", &app->settings().center_square_record_button,
       app->settings().center_square_shortcut_var.get(), true},
      {"触发键", &app->settings().center_trigger_record_button, app->settings().center_trigger_var.get(),
       true},
      {"内容", &app->settings().center_action_record_button, app->settings().center_action_value_var.get(),
       false},
      {"切换键", &app->settings().ring_shortcut_record_button, app->settings().ring_shortcut_var.get(), true},
  };
  for (const Row& row : rows) {
    // The centre square field and its button are off while the shortcut follows the rings, and
    // the fallback action's content records only for a key-combination action.
    app->settings().center_square_shortcut_auto_var->set_bool(false);
    app->settings().update_center_square_shortcut_controls();
    app->settings().center_action_type_var->set("发送快捷键");
    invoke(*row.button);
    ASSERT_TRUE(open_now()) << row.name;
    now += 1.0;
    EXPECT_EQ(app->settings().handle_shortcut_recording_mouse("mouse_middle"), row.mouse) << row.name;
    // Where the press was accepted it is still waiting for a second click; cancelling drops it
    // before it can reach the field.
    app->settings().cancel_shortcut_recording();
    invoke(*row.button);
    focus_on(*app->settings().shortcut_recorder_dialog);
    // State 4 is control, so the combination comes from the state bits alone, with no Control_L
    // press before it.
    press_key(*app->settings().shortcut_recorder_dialog, "F8", 4);
    EXPECT_EQ(row.var->get(), "ctrl+f8") << row.name;
  }
}

}  // namespace
