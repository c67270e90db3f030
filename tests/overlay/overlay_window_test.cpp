// The overlay window's life cycle and its input capture: opening over the launch point's work
// area, closing, the presentation queries, and pausing and resuming the capture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overlay/interaction_fixture.h"

namespace {

using overlaytest::test_ring;

// Joins a simulated desktop, which supplies monitors, cursor and target window, with real Tk
// windows. The tests therefore compare the overlay's own fields with what Tk reports, and must let
// Tk process events before reading anything it applies later.
class OverlayWindow : public overlaytest::InteractionTest {
 protected:
  void SetUp() override {
    InteractionTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so this one has to stop
    // by itself before it uses app.
    if (HasFatalFailure()) return;
    // X11 keeps -topmost as a hint whose state Tk does not report back without a window
    // manager: the test reads what the overlay asked for instead.
    app->interp().eval_constant(
        "rename wm revivov_test_wm\n"
        "proc wm {args} {\n"
        "  if {[lindex $args 0] eq {attributes} && [lindex $args 2] eq {-topmost} && [llength $args] == 4} "
        "{\n"
        "    set ::revivov_test_topmost [lindex $args 3]\n"
        "  }\n"
        "  revivov_test_wm {*}$args\n"
        "}");
  }
  // Dereferences the overlay's window, so it may be called only once the window has been built. It
  // still works after hide, which withdraws the window without destroying it.
  std::string wm(const char* what) { return app->interp().call({"wm", what, *overlay->win}).str(); }
  // Returns the value last passed to "wm attributes window -topmost value", as recorded by the
  // wrapper from SetUp. The Tcl variable does not exist before the first such call, and reading it
  // then raises an error.
  bool topmost() { return app->interp().call({"set", "::revivov_test_topmost"}).to_bool(); }
  std::string focus() { return app->interp().call({"focus"}).str(); }
  // Tk on X11 never hands the X focus to an override-redirect window: the test gives it to the
  // application (its settings window) first, and Tk passes it on within the application.
  bool application_has_the_focus() {
    app->interp().call({"focus", "-force", app->root()});
    // Focus changes arrive as events, so the answer has to be awaited. False means the wait ran
    // out, which callers turn into a failed assertion.
    return pump_until([&] { return focus() == app->root(); }, 2000);
  }
  bool canvas_gets_focus() {
    return pump_until([&] { return focus() == *overlay->canvas; });
  }
  // An unset job and one that is set but no longer waiting both count as not pending.
  bool resume_pending() const {
    return overlay->capture_resume_job && overlay->capture_resume_job->pending();
  }
};

TEST_F(OverlayWindow, Show_WithoutRings_ReportsAndChangesNothing_OpenStaysOpen) {
  // Covers both ways of having no rings: an empty list, and a null that stands for the key being
  // absent.
  for (const Json& rings : {Json::array(), Json()}) {
    if (rings.is_null()) {
      app->config().erase("rings");
    } else {
      app->config()["rings"] = rings;
    }
    overlay->show();
    EXPECT_EQ(status(), "至少需要一个环") << rings.dump();
    EXPECT_FALSE(overlay->visible) << rings.dump();
    EXPECT_FALSE(overlay->win.has_value()) << "no window is built on a first call";
  }
  app->config()["rings"] = Json::array({test_ring("a", 3)});
  open_at();
  app->config()["rings"] = Json::array();
  // The missing rings must be noticed before the new launch point is stored; otherwise the centre
  // would move to 100, 100.
  overlay->show(overlay::ScreenPoint{100, 100});
  EXPECT_TRUE(overlay->visible);
  EXPECT_EQ(overlay->center, (overlay::ScreenPoint{960, 520})) << "an open overlay stays where it was";
}

TEST_F(OverlayWindow, Show_CoversTheNearestMonitorsWorkArea_AndLeavesTheLaunchPointUnmoved) {
  // Each monitor gives its full rectangle, then its work area, as left, top, right, bottom. The
  // expected area is x, y, width, height instead, so the second work area becomes 1280 wide and
  // 900 - (-100) = 1000 high.
  desk.set_monitors({sim::Monitor{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
                     sim::Monitor{{-1280, -100, 0, 924}, {-1280, -100, 0, 900}}});
  struct Row {
    const char* name;
    overlay::ScreenPoint launch;
    overlay::ScreenRect area;
    std::string geometry;
  };
  // In a Tk geometry "+-1280" means 1280 px left of the origin, whereas "-1280" would measure from
  // the right edge of the screen.
  const std::vector<Row> rows = {
      {"primary monitor", {960, 520}, {0, 0, 1920, 1040}, "1920x1040+0+0"},
      {"left of and above the primary", {-640, 400}, {-1280, -100, 1280, 1000}, "1280x1000+-1280+-100"},
      {"outside every monitor, nearest the primary", {2500, 520}, {0, 0, 1920, 1040}, "1920x1040+0+0"},
  };
  for (const Row& r : rows) {
    desk.set_cursor(r.launch.x, r.launch.y);
    // The overlay stays open between rows, so the later rows also show that an open overlay moves
    // to another monitor.
    overlay->show(r.launch);
    ASSERT_TRUE(overlay->visible) << r.name;
    EXPECT_EQ(overlay->screen.get(), r.area) << r.name;
    // The launch point is kept even when it lies outside the chosen area, as 2500 does on a 1920
    // px wide monitor.
    EXPECT_EQ(overlay->center, r.launch) << r.name;
    // Tk applies geometry requests when idle, so the pending ones are carried out before the
    // query.
    app->interp().update_idletasks();
    EXPECT_EQ(wm("geometry"), r.geometry) << r.name;
  }
}

TEST_F(OverlayWindow, Show_OpensBorderlessTopmostAndFocused_AndRemembersTheTarget) {
  ASSERT_TRUE(application_has_the_focus());
  open_at();
  EXPECT_EQ(wm("state"), "normal");
  EXPECT_EQ(wm("overrideredirect"), "1");
  EXPECT_TRUE(topmost());
  EXPECT_TRUE(canvas_gets_focus());
  // Both the target window and its focused child are remembered. The check for nonzero below is
  // needed because two missing handles would compare equal.
  EXPECT_EQ(overlay->previous_hwnd, win::handle_value(target));
  EXPECT_EQ(overlay->previous_focus_hwnd, win::handle_value(desk.focused_child(target)));
  EXPECT_NE(overlay->previous_focus_hwnd, 0u);
  EXPECT_TRUE(overlay->poll_job && overlay->poll_job->pending()) << "the cursor poll runs";
  EXPECT_FALSE(app->interp().call({*overlay->canvas, "find", "all"}).elements().empty()) << "painted at once";
}

TEST_F(OverlayWindow, Show_DrawsThePictureBeforeTheWindowMaps_SoItPaintsOnce) {
  // Building the window first gives the trace an existing canvas path to search; the later show
  // then uses this window.
  overlay->create();
  // The trace runs as "wm deiconify" is entered and stores the number of canvas items at that
  // moment. The starting value -1 would remain if the window were never mapped that way.
  app->interp().eval_constant(
      "set ::items_at_map -1; trace add execution wm enter {apply {{command op} {"
      "if {[lindex $command 1] eq {deiconify}} {set ::items_at_map [llength [.radial_overlay.canvas find "
      "all]]}"
      "}}}");
  open_at({960, 520});
  const long long drawn =
      static_cast<long long>(app->interp().call({*overlay->canvas, "find", "all"}).elements().size());
  EXPECT_GT(drawn, 0);
  // Equal counts mean that the picture was complete before mapping and that nothing was added
  // afterwards.
  EXPECT_EQ(app->interp().eval_constant("set ::items_at_map").to_int(), drawn);
}

TEST_F(OverlayWindow, Show_OnAnOpenOverlay_ResetsTheInteractionState) {
  app->config()["rings"] = Json::array({test_ring("a", 4), test_ring("b", 4)});
  open_at();
  // These fields are moved off the values show has to leave behind. Two rings are configured so
  // that active ring 1 is a valid state to start from.
  overlay->active_ring = 1;
  overlay->center_mode_active = true;
  overlay->hover_started = 42;
  overlay->left_selection_pending = true;
  overlay->square_selected_index = 3;
  overlay->square_row_offset = 2;
  overlay->square_stage = "items";
  overlay->square_item_rects.push_back({});
  desk.set_cursor(960, 420);  // straight above, in ring 0
  overlay->show(overlay::ScreenPoint{960, 520});
  EXPECT_EQ(overlay->active_ring, 0);
  EXPECT_FALSE(overlay->center_mode_active);
  EXPECT_FALSE(overlay->left_selection_pending);
  EXPECT_EQ(overlay->square_selected_index, 0);
  EXPECT_EQ(overlay->square_row_offset, 0);
  EXPECT_EQ(overlay->square_stage, "ring");
  EXPECT_TRUE(overlay->square_item_rects.empty());
  EXPECT_EQ(overlay->hover_ring, 0) << "the hover state is taken for the new cursor";
  EXPECT_EQ(overlay->hover_segment, 0);
  EXPECT_TRUE(overlay->hover_key.has_value());
}

TEST_F(OverlayWindow, Show_OnAnOpenOverlay_KeepsTheEarlierTarget_AndOnePollChain) {
  open_at();
  // Counts the timers Tk has waiting. A second show that armed another poll without ending the
  // first would raise this number.
  const std::size_t timers = app->interp().call({"after", "info"}).elements().size();
  // Open, the overlay is in front: a second show must not take it for the target.
  desk.activate(desk.create_window("other"));
  overlay->show(overlay::ScreenPoint{700, 400});
  EXPECT_EQ(overlay->center, (overlay::ScreenPoint{700, 400})) << "the launch point is taken afresh";
  EXPECT_EQ(overlay->previous_hwnd, win::handle_value(target));
  EXPECT_EQ(app->interp().call({"after", "info"}).elements().size(), timers) << "no second poll chain";
  EXPECT_TRUE(overlay->poll_job && overlay->poll_job->pending());
}

TEST_F(OverlayWindow, ToolkitErrorInShow_LeavesTheOverlayClosedAndNothingCaptured) {
  open_at();
  overlay->hide();
  // The window survives and the overlay still holds the canvas path, so the failure comes from
  // inside show, after the checks that could have refused it early.
  app->interp().call({"destroy", *overlay->canvas});  // every later canvas call fails
  EXPECT_THROW(overlay->show(overlay::ScreenPoint{960, 520}), tk::TclError);
  // The error reaches the caller, but what show had begun is undone first: no visible flag, no
  // capture, no poll timer, and the window is withdrawn.
  EXPECT_FALSE(overlay->visible);
  EXPECT_FALSE(overlay->is_input_capture_active());
  EXPECT_FALSE(overlay->poll_job.has_value());
  EXPECT_EQ(wm("state"), "withdrawn");
}

TEST_F(OverlayWindow, FailingPoll_KeepsPolling_WhileTheCaptureStays) {
  open_at();
  app->interp().call({"destroy", *overlay->canvas});  // the poll's repaint fails from now on
  cursor_at(960, 420);
  // The waiting poll is cancelled and run by hand, so the test does not depend on timing and only
  // one chain exists.
  overlay->poll_job->cancel();
  // The repaint error must not leave poll_cursor: it would end this test, and it must not prevent
  // the next poll from being armed either.
  overlay->poll_cursor();
  EXPECT_TRUE(overlay->is_input_capture_active());
  EXPECT_TRUE(overlay->poll_job && overlay->poll_job->pending()) << "the next poll is armed all the same";
  overlay->hide();
  EXPECT_FALSE(overlay->poll_job.has_value());
}

TEST_F(OverlayWindow, Show_OpeningLayer_SquareFollowsTheRingEditorWithinTheLayers_RadialIsInnermost) {
  app->config()["rings"] = Json::array({test_ring("a", 2), test_ring("b", 2), test_ring("c", 2)});
  struct Row {
    const char* name;
    const char* mode;
    int selected;
    bool centre_segments;
    int active;
  };
  // Three rings have indexes 0 to 2, so an editor selection of 7 becomes 2 and -3 becomes 0.
  // Centre segments add a layer at index 3, which then is the upper limit.
  const std::vector<Row> rows = {
      {"square, in range", "square", 1, false, 1},
      {"square, past the last layer", "square", 7, false, 2},
      {"square, negative", "square", -3, false, 0},
      {"square, the centre layer is the last", "square", 7, true, 3},
      {"radial ignores the editor", "radial", 2, false, 0},
  };
  for (const Row& r : rows) {
    app->config()["presentation_mode"] = r.mode;
    // The empty list matters as much as the filled one: without it the centre layer of one row
    // would remain for the next.
    app->config()["center_segments"] = r.centre_segments ? Json::array({"x", "y"}) : Json::array();
    app->settings().selected_ring_index = r.selected;
    overlay->show(overlay::ScreenPoint{960, 520});
    EXPECT_EQ(overlay->active_ring, r.active) << r.name;
  }
}

TEST_F(OverlayWindow, HideAndToggle_EndClosedWithNothingPending) {
  overlay->hide();
  EXPECT_FALSE(overlay->visible) << "hide before any show";
  EXPECT_FALSE(overlay->win.has_value());

  // toggle takes no launch point, so the cursor is placed where the overlay should open.
  desk.set_cursor(960, 520);
  overlay->toggle();
  EXPECT_TRUE(overlay->visible);
  overlay->toggle();
  EXPECT_FALSE(overlay->visible);
  EXPECT_EQ(wm("state"), "withdrawn");
  EXPECT_FALSE(overlay->poll_job.has_value());
  EXPECT_FALSE(overlay->capture_resume_job.has_value());
  EXPECT_FALSE(overlay->pointer_line_id.has_value());
  EXPECT_TRUE(topmost()) << "a closed overlay opens topmost next time";
}

TEST_F(OverlayWindow, Show_WhileThePlacementEditorIsOpen_LeavesTheEditorAlone) {
  // The editor borrows the overlay's window but leaves visible false, so a closed overlay and an
  // open editor can be told apart only by placement_editor_active.
  overlay->show_placement_editor("radial");
  ASSERT_TRUE(overlay->placement_editor_active);
  overlay->show(overlay::ScreenPoint{960, 520});
  EXPECT_FALSE(overlay->visible);
  EXPECT_TRUE(overlay->placement_editor_active);
  overlay->hide();
  EXPECT_FALSE(overlay->placement_editor_active) << "hide closes only the editor";
  EXPECT_FALSE(overlay->visible);
  EXPECT_EQ(wm("state"), "withdrawn");
}

TEST_F(OverlayWindow, PresentationQueries_ReadTheConfigurationAsItStands) {
  struct Row {
    const char* name;
    Json presentation;
    Json selection;
    bool square;
    bool right_hold;
  };
  const std::vector<Row> rows = {
      {"both missing", Json(), Json(), false, false},
      {"square, right hold", "square", "right_hold_release", true, true},
      {"capitals differ", "Square", "Right_Hold_Release", false, false},
      {"direct", "radial", "direct", false, false},
  };
  for (const Row& r : rows) {
    for (const auto& [key, value] :
         {std::pair{"presentation_mode", r.presentation}, {"selection_mode", r.selection}}) {
      // A null in the table means that the key is removed, not that null is stored.
      if (value.is_null()) {
        app->config().erase(key);
      } else {
        app->config()[key] = value;
      }
    }
    EXPECT_EQ(overlay->is_square_mode(), r.square) << r.name;
    EXPECT_EQ(overlay->uses_right_hold_selection(), r.right_hold) << r.name;
  }
}

TEST_F(OverlayWindow, KeyReleases_AreConsumedByTheirOwnBindings) {
  open_at();
  // "break" stops Tk from passing the event to the remaining binding tags. The canvas also carries
  // its window's tag, so a release handled there would otherwise be seen again by the window.
  for (const std::string& path : {*overlay->win, *overlay->canvas})
    EXPECT_EQ(app->interp().call({"bind", path, "<KeyRelease>"}).str(), "break") << path;
}

TEST_F(OverlayWindow, HidingTheSettingsWindow_ClosesTheOverlay) {
  open_at();
  app->hide_to_tray();
  EXPECT_FALSE(overlay->visible);
  EXPECT_EQ(wm("state"), "withdrawn");
}

TEST(CaptureResumeDelay, IsTheTruncatedDuration_AtLeast250Ms) {
  struct Row {
    double duration;
    int delay;
  };
  // The fraction is dropped and short, zero or negative durations are raised to 250, so 3500.9
  // gives 3500 and -5 gives 250.
  for (const Row r : {Row{100, 250}, Row{0, 250}, Row{-5, 250}, Row{3500, 3500}, Row{3500.9, 3500}})
    EXPECT_EQ(overlay::capture_resume_delay_ms(r.duration), r.delay) << r.duration;
}

TEST_F(OverlayWindow, Pause_OnAClosedOverlay_ChangesNothing_AndResumeOnlyClearsTheFlag) {
  overlay->pause_input_capture(100);
  EXPECT_FALSE(overlay->capture_paused);
  EXPECT_FALSE(overlay->capture_resume_job.has_value());
  // The flag is set by hand because pausing a closed overlay, as just shown, does not set it.
  overlay->capture_paused = true;
  overlay->resume_input_capture();
  EXPECT_FALSE(overlay->capture_paused);
  EXPECT_FALSE(overlay->win.has_value()) << "no window is built or raised";
}

TEST_F(OverlayWindow, TimedPause_LowersTheWindow_AndItsResumptionRaisesAndFocusesIt) {
  ASSERT_TRUE(application_has_the_focus());
  open_at();
  // The requested 100 is below the minimum, so the resumption is due after 250 ms.
  overlay->pause_input_capture(100);
  EXPECT_TRUE(overlay->capture_paused);
  EXPECT_FALSE(overlay->is_input_capture_active());
  EXPECT_FALSE(topmost());
  EXPECT_EQ(wm("state"), "normal") << "the overlay stays on screen";
  EXPECT_TRUE(resume_pending());

  ASSERT_TRUE(pump_until([&] { return !overlay->capture_paused; }));
  EXPECT_TRUE(overlay->is_input_capture_active());
  EXPECT_TRUE(topmost());
  EXPECT_TRUE(canvas_gets_focus());
  // The job clears its own slot when it runs, so a set slot means that a resumption is still to
  // come.
  EXPECT_FALSE(overlay->capture_resume_job.has_value());
}

TEST_F(OverlayWindow, UntimedPause_ReplacesATimedOne_AndLastsUntilAnEndOfThePause) {
  open_at();
  overlay->pause_input_capture(250);
  overlay->pause_input_capture();
  EXPECT_FALSE(overlay->capture_resume_job.has_value()) << "the pending resumption is gone";
  EXPECT_TRUE(overlay->capture_paused);

  // The focus is moved away first; if the canvas still had it, the check after focus_for_keys
  // would prove nothing.
  ASSERT_TRUE(application_has_the_focus());
  overlay->focus_for_keys();
  EXPECT_TRUE(canvas_gets_focus());
  EXPECT_TRUE(overlay->capture_paused) << "focusing does not end the pause";
  EXPECT_FALSE(topmost());

  overlay->show(overlay::ScreenPoint{960, 520});
  EXPECT_FALSE(overlay->capture_paused) << "show ends the pause";
  EXPECT_TRUE(topmost());
}

TEST_F(OverlayWindow, Hide_DuringATimedPause_CancelsTheResumption_AndTheNextShowIsTopmost) {
  open_at();
  overlay->pause_input_capture(250);
  ASSERT_TRUE(resume_pending());
  // hide empties the overlay's slot, so a copy of the job is kept to show that the timer itself
  // was cancelled and not merely forgotten.
  const tk::Job resumption = *overlay->capture_resume_job;
  overlay->hide();
  EXPECT_FALSE(overlay->capture_paused);
  EXPECT_FALSE(overlay->capture_resume_job.has_value());
  EXPECT_FALSE(resumption.pending());
  overlay->resume_input_capture();  // the menu's resumption after a hide from the menu
  EXPECT_FALSE(overlay->visible);
  EXPECT_EQ(wm("state"), "withdrawn");
  open_at();
  EXPECT_TRUE(topmost());
}

TEST_F(OverlayWindow, FocusForKeys_OnAClosedOverlay_DoesNothing) {
  open_at();
  overlay->hide();
  ASSERT_TRUE(application_has_the_focus());
  overlay->focus_for_keys();
  // A wrongly requested focus change would arrive only as an event, so waiting messages are
  // handled before the focus is read.
  drain_window_messages();
  EXPECT_EQ(focus(), app->root());
}

TEST_F(OverlayWindow, ContainsScreenPoint_LeftAndTopEdgesInside_RightAndBottomOutside) {
  EXPECT_FALSE(overlay->contains_screen_point(overlay::ScreenPoint{0, 0})) << "before the first show";
  open_at();
  // The work area is 1920 by 1040 from the origin, so the last points inside are x = 1919 and y =
  // 1039.
  for (const auto& [point, inside] : std::vector<std::pair<overlay::ScreenPoint, bool>>{
           {{0, 0}, true}, {{1919, 1039}, true}, {{1920, 0}, false}, {{0, 1040}, false}})
    EXPECT_EQ(overlay->contains_screen_point(point), inside) << point.x << "," << point.y;
}

}  // namespace
