// The road from a trigger to the overlay: the keyboard trigger with its reopen guard, mouse
// triggers, the right-button hold and its replayed short click, and the launch point.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "config/errors.h"
#include "platform/winapi.h"

namespace {

// Calls the application's trigger handlers directly and watches the overlay, the state of the
// right-button hold and the input sent to the simulated desktop. launch() starts the application,
// ties its clock to `now` and puts the cursor at (500, 400), so positions and the reopen guard can
// be worked out by hand. Plain triggers go through handle_mouse_trigger, while the right button's
// press and release go through handle_mouse_event, because a hold needs both ends. The hold's
// timer does not follow `now`: tests pump messages until its job is gone.
class Triggers : public apptest::AppTest {
 protected:
  void launch(const std::optional<Json>& config = std::nullopt) {
    start(config);
    // The clock reads the member at each call, so a test moves time just by changing `now`.
    app->set_clock([this] { return now; });
    desk.set_cursor(500, 400);
  }

  // Right clicks the program sent: batches of a right press and a right release.
  int replayed_clicks() const {
    int clicks = 0;
    for (const auto& batch : desk.send_input_calls()) {
      // The size is tested first so that both entries exist when they are read. The type comes
      // before the flags because INPUT is a union, and its mouse part has meaning for mouse input
      // alone.
      if (batch.size() == 2 && batch[0].type == win::INPUT_MOUSE &&
          (batch[0].mi.dwFlags & win::MOUSEEVENTF_RIGHTDOWN) != 0 &&
          (batch[1].mi.dwFlags & win::MOUSEEVENTF_RIGHTUP) != 0)
        ++clicks;
    }
    return clicks;
  }
  bool visible() const { return app->overlay().visible; }
  platform::ScreenPoint overlay_center() const { return app->overlay().center; }
  // Pumps until the hold timer has run.
  bool hold_timer_ran() {
    // A hold that was never armed also counts as run, so callers check afterwards what the timer
    // did.
    return pump_until([&] { return !app->right_hold_job_pending(); });
  }

  // Seconds on the application's clock; it stands still unless a test moves it.
  double now = 100.0;
};

TEST_F(Triggers, Hotkey_TogglesTheOverlayAtTheCursor_AndIsDroppedWithinTheReopenGuard) {
  launch();
  app->handle_hotkey_trigger();
  ASSERT_TRUE(visible());
  EXPECT_EQ(overlay_center(), (platform::ScreenPoint{500, 400}));
  app->handle_hotkey_trigger();
  EXPECT_FALSE(visible());

  // The overlay closed itself on the combination: the hook's own event right behind is dropped.
  app->ignore_hotkey_until(now + 0.35);
  // The guard set at 100 lasts until 100.35. The trigger at 100.3 is inside it and is dropped; the
  // one at 100.4 is past it and opens the overlay.
  now += 0.3;
  app->handle_hotkey_trigger();
  EXPECT_FALSE(visible());
  now += 0.1;
  app->handle_hotkey_trigger();
  EXPECT_TRUE(visible());
}

TEST_F(Triggers, FixedPointThatIsNoNumber_OpensNothing_AndTellsTheUser) {
  launch();
  // Changed after the start, so the trigger has to read the placement when it fires. The refusal
  // names fixed_x with its value; fixed_y is a valid number.
  app->config()["placement"] = Json{{"mode", "fixed"}, {"fixed_x", "left"}, {"fixed_y", 10}};
  app->handle_hotkey_trigger();
  EXPECT_FALSE(visible());
  EXPECT_EQ(status(), "固定位置的坐标 fixed_x 必须是整数，现在是：left");
}

// One case for launch_center. A null placement means that the document has no such key.
struct CenterRow {
  const char* name;
  Json placement;
  std::optional<platform::ScreenPoint> override_point;
  std::optional<platform::ScreenPoint> expected;  // none: refused
};

TEST_F(Triggers, LaunchCenter_FixedPointWins_ThenTheOverride_ThenTheCursor) {
  launch();
  using P = platform::ScreenPoint;
  // Numbers and texts follow different rules. The number 960.7 is cut to 960 and -3.9 to -3, but a
  // text must be a whole number: " 42 " is read as 42 and "12.5" is refused. A missing coordinate
  // is 0, while a stored null is refused.
  const std::vector<CenterRow> rows = {
      {"cursor mode, no override", {{"mode", "cursor"}}, std::nullopt, P{500, 400}},
      {"cursor mode, override", {{"mode", "cursor"}}, P{7, 8}, P{7, 8}},
      {"no placement object", Json(), std::nullopt, P{500, 400}},
      {"mode is compared exactly",
       {{"mode", "Fixed"}, {"fixed_x", 1}, {"fixed_y", 2}},
       std::nullopt,
       P{500, 400}},
      {"fixed ignores the override",
       {{"mode", "fixed"}, {"fixed_x", 960}, {"fixed_y", 540}},
       P{7, 8},
       P{960, 540}},
      {"fraction truncated, missing is 0", {{"mode", "fixed"}, {"fixed_x", 960.7}}, std::nullopt, P{960, 0}},
      {"negative fraction toward zero",
       {{"mode", "fixed"}, {"fixed_x", -3.9}, {"fixed_y", 1}},
       std::nullopt,
       P{-3, 1}},
      {"whole-number texts",
       {{"mode", "fixed"}, {"fixed_x", " 42 "}, {"fixed_y", "-7"}},
       std::nullopt,
       P{42, -7}},
      {"fractional text refused", {{"mode", "fixed"}, {"fixed_x", "12.5"}}, std::nullopt, std::nullopt},
      {"null refused", {{"mode", "fixed"}, {"fixed_x", nullptr}}, std::nullopt, std::nullopt},
      {"beyond the screen's range refused",
       {{"mode", "fixed"}, {"fixed_x", 1e12}},
       std::nullopt,
       std::nullopt},
  };
  for (const CenterRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Assigning null would leave the key in place with a null value, so the key is erased to test
    // its absence.
    if (row.placement.is_null()) {
      app->config().erase("placement");
    } else {
      app->config()["placement"] = row.placement;
    }
    if (row.expected) {
      EXPECT_EQ(app->launch_center(row.override_point), *row.expected);
    } else {
      // A bad fixed point is an error and does not fall back to the override or the cursor.
      EXPECT_THROW(app->launch_center(row.override_point), ValidationError);
    }
  }
}

// The press is held back while the program waits to see whether it becomes a hold. A release
// before the timer ends the wait and sends a right click in its place, so the user's click is not
// lost.
TEST_F(Triggers, ShortRightHold_OpensNothing_AndGivesTheClickBack) {
  launch();
  app->handle_mouse_event("mouse_right_down");
  EXPECT_TRUE(app->right_hold_pending());
  ASSERT_TRUE(app->right_hold_job_pending());
  app->handle_mouse_event("mouse_right_up");
  EXPECT_FALSE(app->right_hold_pending());
  EXPECT_FALSE(app->right_hold_job_pending());
  // The click need not be out when the release handler returns, so the test pumps for it.
  ASSERT_TRUE(pump_until([&] { return replayed_clicks() == 1; }));
  EXPECT_FALSE(visible());
}

TEST_F(Triggers, LongRightHold_OpensAtThePress_AndTheReleaseChoosesOrCancels) {
  launch();
  app->handle_mouse_event("mouse_right_down");
  desk.set_cursor(900, 700);  // where the cursor is at the timer does not matter
  ASSERT_TRUE(hold_timer_ran());
  ASSERT_TRUE(visible());
  // The centre is the point of the press, (500, 400), although the cursor was at (900, 700) when
  // the timer ran.
  EXPECT_EQ(overlay_center(), (platform::ScreenPoint{500, 400}));
  EXPECT_TRUE(app->right_hold_active());
  EXPECT_FALSE(app->right_hold_pending());
  app->handle_mouse_event("mouse_right_down");  // a second press changes nothing
  EXPECT_TRUE(app->right_hold_active());

  desk.set_cursor(500, 400);
  app->handle_mouse_event("mouse_right_up");
  EXPECT_FALSE(visible());
  EXPECT_FALSE(app->right_hold_active());
  EXPECT_EQ(status(), "未选中词条") << "released over the centre disc";

  // A second hold in the same run shows that the first left nothing behind. Its release far below
  // the overlay cancels, where the release over the centre reported that no entry was chosen.
  app->handle_mouse_event("mouse_right_down");
  ASSERT_TRUE(hold_timer_ran());
  desk.set_cursor(500, 1060);  // the task bar
  app->handle_mouse_event("mouse_right_up");
  EXPECT_FALSE(visible());
  EXPECT_EQ(status(), "已取消选择");
  // Both presses became holds, so neither is given back as a click.
  EXPECT_EQ(replayed_clicks(), 0);
}

TEST_F(Triggers, RightPressWithTheOverlayOpen_HoldsAtOnce_AndTheOverlayStays) {
  launch();
  app->handle_hotkey_trigger();
  ASSERT_TRUE(visible());
  desk.set_cursor(700, 300);
  // With the overlay already open there is nothing to wait for: the hold is active without a
  // timer, and the centre does not move to the cursor at (700, 300).
  app->handle_mouse_event("mouse_right_down");
  EXPECT_TRUE(app->right_hold_active());
  EXPECT_FALSE(app->right_hold_job_pending());
  EXPECT_EQ(overlay_center(), (platform::ScreenPoint{500, 400}));

  // Closed by a key meanwhile: the release still ends the hold.
  app->overlay().hide();
  app->handle_mouse_event("mouse_right_up");
  EXPECT_FALSE(app->right_hold_active());
  EXPECT_EQ(replayed_clicks(), 0);
}

TEST_F(Triggers, HoldWithoutRings_EndsIdle_AndItsReleaseIsDropped) {
  launch();
  // With no rings the opening fails inside the timer. The hold must still be cleared, or the
  // coming release would act on an overlay that never opened.
  app->config()["rings"] = Json::array();
  app->handle_mouse_event("mouse_right_down");
  ASSERT_TRUE(hold_timer_ran());
  EXPECT_EQ(status(), "至少需要一个环");
  EXPECT_FALSE(app->right_hold_active());
  EXPECT_FALSE(app->right_hold_pending());
  app->handle_mouse_event("mouse_right_up");
  // Lets a wrongly sent click arrive before the count is read.
  drain_window_messages();
  EXPECT_EQ(replayed_clicks(), 0);
}

TEST_F(Triggers, DirectSelection_RightPressStartsNoHold_AlsoWithoutTheKey) {
  launch();
  app->config()["selection_mode"] = "direct";
  app->handle_mouse_event("mouse_right_down");
  EXPECT_FALSE(app->right_hold_pending());
  // An absent mode counts as direct for the handler, so a hold needs a stored value that asks for
  // it.
  app->config().erase("selection_mode");
  app->handle_mouse_event("mouse_right_down");
  EXPECT_FALSE(app->right_hold_pending());
  EXPECT_FALSE(app->right_hold_job_pending());
}

TEST_F(Triggers, ConfiguredDoubleTrigger_OnlyTheDoubleTogglesTheOverlay) {
  // The single and the double press arrive under different names, and the configured name has to
  // match in full.
  launch(Json{{"hotkey", "double+mouse_middle"}});
  app->handle_mouse_trigger("mouse_middle");
  EXPECT_FALSE(visible());
  app->handle_mouse_trigger("double+mouse_middle");
  EXPECT_TRUE(visible());
  app->handle_mouse_trigger("mouse_middle");
  EXPECT_TRUE(visible()) << "a single press over the open overlay goes to the overlay";
  app->handle_mouse_trigger("double+mouse_middle");
  EXPECT_FALSE(visible());
}

TEST_F(Triggers, MouseTriggerOutsideTheOpenOverlay_PausesItsCapture_InsteadOfClosing) {
  launch(Json{{"hotkey", "mouse_middle"}});
  app->handle_mouse_trigger("mouse_middle");
  ASSERT_TRUE(visible());
  app->handle_mouse_trigger("mouse_left");
  EXPECT_FALSE(app->overlay().capture_paused) << "a left press over the overlay is its own";
  EXPECT_TRUE(visible());

  // The cursor is now outside the overlay. The configured trigger would toggle it, but here it
  // pauses the capture and leaves the overlay open.
  desk.set_cursor(500, 1060);
  app->handle_mouse_trigger("mouse_middle");
  EXPECT_TRUE(visible());
  EXPECT_TRUE(app->overlay().capture_paused);
  // Stops before the job is dereferenced. A pending job means that the pause will end by itself.
  ASSERT_TRUE(app->overlay().capture_resume_job.has_value());
  EXPECT_TRUE(app->overlay().capture_resume_job->pending());
}

// The hold needs the right button's press and release, so its plain trigger must not toggle the
// overlay even when it is the configured hotkey.
TEST_F(Triggers, RightTriggerInRightHoldMode_TravelsAsAButtonState) {
  launch(Json{{"hotkey", "mouse_right"}});
  app->handle_mouse_trigger("mouse_right");
  EXPECT_FALSE(visible());
  app->handle_mouse_trigger("double+mouse_right");
  EXPECT_FALSE(visible()) << "the double form goes on, but is not the configured trigger";
}

TEST_F(Triggers, PlacementEditorOpen_TakesNoMouseTrigger) {
  launch(Json{{"hotkey", "mouse_middle"}});
  app->overlay().placement_editor_active = true;
  app->handle_mouse_trigger("mouse_middle");
  EXPECT_FALSE(visible());
  // The flag was set without a real editor behind it, so it is put back before the fixture takes
  // the application down.
  app->overlay().placement_editor_active = false;
}

}  // namespace
