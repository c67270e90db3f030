// The two key roads into the overlay: the trigger combination and Escape close it before any key
// map, the placement editor takes the window road first, everything else is consumed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overlay/interaction_fixture.h"

namespace {

using overlaytest::test_ring;
using overlaytest::tk_key;

// Modifier bits as handle_global_key takes them. They are not Tk's: 4 means Shift here but Control
// in the Tk state below, so the two sets must not be mixed.
constexpr int kAlt = 1, kCtrl = 2, kShift = 4;
// Bits of the Tk event state, for events built with tk_key.
constexpr int kTkCtrl = 4, kTkAlt = 131072;

class OverlayKeys : public overlaytest::InteractionTest {
 protected:
  void SetUp() override {
    InteractionTest::SetUp();
    if (HasFatalFailure()) return;
    app->config()["hotkey"] = "ctrl+alt+space";
    app->config()["rings"] = Json::array({test_ring("a", 4), test_ring("b", 4)});
    // The lambda reads the member when it is called, so assigning to now moves the application's
    // clock at once.
    app->set_clock([this] { return now; });
  }
  double now = 100.0;
};

// With the clock at 100.0 the guard ends at 100.35. The clock then stands still, yet open_at
// succeeds, so the guard does not block this way of opening. The combination has to match exactly:
// with Shift added the key is still consumed, but the overlay stays open.
TEST_F(OverlayKeys, HookRoad_Trigger_Closes_AndGuardsTheNext035sAgainstReopening) {
  open_at();
  EXPECT_TRUE(overlay->handle_global_key(32, kCtrl | kAlt, 57, 0));
  EXPECT_FALSE(overlay->visible);
  EXPECT_DOUBLE_EQ(app->hotkey_ignored_until(), 100.35);
  open_at();
  EXPECT_TRUE(overlay->handle_global_key(32, kCtrl | kAlt | kShift, 57, 0)) << "an extra Shift is no trigger";
  EXPECT_TRUE(overlay->visible);
}

// The result "break" is Tk's word for stopping the remaining bindings of the event. The guard time
// keeps its initial 0.0, which separates this road from the hook road, where the same combination
// sets it.
TEST_F(OverlayKeys, WindowRoad_Trigger_Closes_AndLeavesTheReopenGuardAlone) {
  open_at();
  EXPECT_EQ(overlay->on_key(tk_key("space", " ", kTkCtrl | kTkAlt)), "break");
  EXPECT_FALSE(overlay->visible);
  EXPECT_EQ(app->hotkey_ignored_until(), 0.0);
}

// The overlay is opened anew for each modifier because the previous Escape closed it. The guard is
// checked once after the loop, since a single wrong start in any round would leave it above 0.0.
TEST_F(OverlayKeys, Escape_ClosesOnBothRoads_WhateverModifiersTheHookSaw) {
  for (const int modifiers : {0, kCtrl, kShift, kAlt}) {
    open_at();
    EXPECT_TRUE(overlay->handle_global_key(27, modifiers, 1, 0)) << modifiers;
    EXPECT_FALSE(overlay->visible) << modifiers;
  }
  EXPECT_EQ(app->hotkey_ignored_until(), 0.0) << "Escape is not the trigger";
  open_at();
  EXPECT_EQ(overlay->on_key(tk_key("Escape", "\x1b")), "break");
  EXPECT_FALSE(overlay->visible);
}

// Escape would close the overlay in either role, so visibility alone proves nothing here. The
// guard time tells them apart: 100.35 shows that the trigger was compared before the plain Escape
// rule.
TEST_F(OverlayKeys, TriggerEsc_IsTheTriggerOnTheHookRoad) {
  app->config()["hotkey"] = "esc";
  open_at();
  overlay->handle_global_key(27, 0);
  EXPECT_FALSE(overlay->visible);
  EXPECT_DOUBLE_EQ(app->hotkey_ignored_until(), 100.35);
}

TEST_F(OverlayKeys, WithoutAKeyboardTrigger_NoCombinationCloses_EscapeStillDoes) {
  for (const Json& hotkey : {Json("mouse_middle"), Json("")}) {
    app->config()["hotkey"] = hotkey;
    open_at();
    // Key 65 is the letter A. It is consumed on both roads although it closes nothing, and the
    // Escape that follows closes the overlay so that the next round can open it again.
    EXPECT_TRUE(overlay->handle_global_key(65, kCtrl | kAlt));
    EXPECT_EQ(overlay->on_key(tk_key("a", "a", kTkCtrl | kTkAlt)), "break");
    EXPECT_TRUE(overlay->visible) << hotkey.dump();
    overlay->handle_global_key(27, 0);
    EXPECT_FALSE(overlay->visible) << hotkey.dump();
  }
}

// The key is erased rather than set to another value, because the form field steps in when the
// entry is absent. Key 81 is Q, so Ctrl with it matches "ctrl+q".
TEST_F(OverlayKeys, TriggerFallsBackToTheFormField_WhenTheConfigurationHasNone) {
  app->config().erase("hotkey");
  app->settings().hotkey_var->set("ctrl+q");
  open_at();
  overlay->handle_global_key(81, kCtrl);
  EXPECT_FALSE(overlay->visible);
}

// Neither Escape nor the trigger may have an effect before the overlay opens. A guard started here
// would make the application ignore the very press that is meant to open it.
TEST_F(OverlayKeys, HookRoad_OnAHiddenOverlay_AnswersFalseAndDoesNothing) {
  EXPECT_FALSE(overlay->handle_global_key(27, 0));
  EXPECT_FALSE(overlay->handle_global_key(32, kCtrl | kAlt));
  EXPECT_EQ(app->hotkey_ignored_until(), 0.0);
}

TEST_F(OverlayKeys, SquarePresentation_AKeyTheMapIgnores_IsStillConsumed) {
  app->config()["presentation_mode"] = "square";
  open_at();
  EXPECT_TRUE(overlay->handle_global_key(116, 0, 63, 0));  // F5
  EXPECT_EQ(overlay->on_key(tk_key("F5", "", 0, 116)), "break");
  EXPECT_TRUE(overlay->visible);
}

TEST_F(OverlayKeys, PlacementEditor_EnterConfirmsAtThePoint_EscapeCancels_OtherKeysDoNothing) {
  struct Row {
    const char* name;
    triggers::KeyEvent event;
    bool stays_open;
    std::string status;
  };
  const std::vector<Row> rows = {
      {"the trigger", tk_key("space", " ", kTkCtrl | kTkAlt), true, "已就绪"},
      {"a letter", tk_key("a", "a"), true, "已就绪"},
      {"Return", tk_key("Return", "\r"), false, "固定位置已确认：700, 400"},
      {"keypad Enter", tk_key("KP_Enter", "\r"), false, "固定位置已确认：700, 400"},
      {"Escape", tk_key("Escape", "\x1b"), false, "已取消固定位置调整"},
  };
  for (const Row& r : rows) {
    // The editor takes its starting point from these form fields, so they are refilled in each
    // round. The status is reset too, because it is what shows whether a key confirmed, cancelled
    // or did nothing.
    app->settings().fixed_x_var->set("700");
    app->settings().fixed_y_var->set("400");
    app->set_status("已就绪");
    overlay->show_placement_editor("radial");
    ASSERT_TRUE(overlay->placement_editor_active) << r.name;
    // Enter is tried on the hook road first. Had it acted there, it would have confirmed the
    // position and closed the editor before on_key could be tested.
    EXPECT_FALSE(overlay->handle_global_key(13, 0)) << r.name << ": the hook road is closed";
    EXPECT_EQ(overlay->on_key(r.event), "break") << r.name;
    EXPECT_EQ(overlay->placement_editor_active, r.stays_open) << r.name;
    EXPECT_EQ(status(), r.status) << r.name;
    EXPECT_EQ(app->hotkey_ignored_until(), 0.0) << r.name;
    // Rows whose key does nothing leave the editor open; closing it gives the next row a fresh
    // start.
    if (overlay->placement_editor_active) overlay->close_placement_editor();
  }
}

// The event pump hands the hooks' keys and the icon's menu to the overlay.
TEST_F(OverlayKeys, EventPump_AnOverlayKeyEvent_ReachesTheHookRoad) {
  open_at();
  // The numbers after the name are the arguments of handle_global_key in the same order: key 27,
  // no modifiers, scan code 1, and 0.
  app->post_app_event("overlay_key", 27, 0, 1, 0);
  app->process_app_events();
  EXPECT_FALSE(overlay->visible);
}

TEST_F(OverlayKeys, EventPump_TheIconsMenu_LeavesTheOpenOverlayCapturing_AndHidingFromItLeavesNoPause) {
  open_at();
  // The answer is prepared before the event is processed, because the menu is shown and answered
  // inside process_app_events.
  desk.choose_menu_entry("打开设置");
  app->post_app_event("tray_menu");
  app->process_app_events();
  // Without this check the expectations below would also hold if no menu had been shown at all.
  ASSERT_EQ(desk.menus_shown().size(), 1u);
  EXPECT_TRUE(overlay->visible);
  EXPECT_FALSE(overlay->capture_paused);
  EXPECT_TRUE(overlay->is_input_capture_active());

  // This entry hides the overlay while the menu is still being handled, so the step that resumes
  // capture afterwards meets a closed overlay and must leave capture_paused false.
  desk.choose_menu_entry("隐藏圆环");
  app->post_app_event("tray_menu");
  app->process_app_events();
  EXPECT_FALSE(overlay->visible);
  EXPECT_FALSE(overlay->capture_paused)
      << "the resumption after the menu changes nothing on the closed overlay";
}

// Key presses generated in the overlay window run through its bindings.
class OverlayKeyBindings : public OverlayKeys {
 protected:
  // Tk on X11 never hands the X focus to an override-redirect window: the key events reach the
  // application through its settings window, and Tk passes them on to its focus, the canvas.
  bool application_has_the_focus() {
    // Taking the focus is asynchronous under X11. Tk reports it once the focus event has arrived,
    // hence the wait after the request.
    app->interp().call({"focus", "-force", app->root()});
    return pump_until([&] { return app->interp().call({"focus"}).str() == app->root(); }, 2000);
  }
  // With "-when now" the bindings run inside the call, before the release is generated. The drain
  // afterwards handles whatever those bindings left in the queue.
  void press(const char* keysym) {
    app->interp().call(
        {"event", "generate", *overlay->canvas, "<KeyPress>", "-keysym", keysym, "-when", "now"});
    app->interp().call(
        {"event", "generate", *overlay->canvas, "<KeyRelease>", "-keysym", keysym, "-when", "now"});
    drain_window_messages();
  }
};

TEST_F(OverlayKeyBindings, APressThatReachesTheCanvas_IsHandledOnce) {
  ASSERT_TRUE(application_has_the_focus());
  open_at();
  // Tk sends generated key events to the focus window of the application, so pressing before the
  // canvas has the focus would test some other window's bindings.
  ASSERT_TRUE(pump_until([&] { return app->interp().call({"focus"}).str() == *overlay->canvas; }));
  press("Tab");
  EXPECT_TRUE(overlay->center_mode_active) << "a second handling would have switched it back";
  // These keys type characters with a meaning in Tcl, such as an opening brace, a dollar sign and
  // a quote. If a binding pasted them into a script unquoted, the parse error would turn up in
  // background_errors.
  for (const char* keysym : {"braceleft", "bracketright", "dollar", "backslash", "quotedbl", "semicolon"})
    press(keysym);
  EXPECT_TRUE(overlay->visible);
  EXPECT_TRUE(overlay->center_mode_active);
  EXPECT_TRUE(background_errors.empty()) << "typed characters never become script";
  press("Escape");
  EXPECT_FALSE(overlay->visible);
}

}  // namespace
