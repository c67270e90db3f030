// The end of a right-button hold, and the button states the mouse hook swallows while the
// overlay holds the input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overlay/interaction_fixture.h"

namespace {

using overlaytest::test_ring;

// Rings a, b, c of six items each around (960, 520); work area (0, 0, 1920, 1040).
class RightHold : public overlaytest::InteractionTest {
 protected:
  // Ring c gets no items, for the rows that release with it active or on its band. The overlay is
  // not opened here because each release closes it; the tests open it themselves, after changing
  // the configuration.
  void SetUp() override {
    InteractionTest::SetUp();
    if (HasFatalFailure()) return;
    app->config()["rings"] =
        Json::array({test_ring("a", 6, "1"), test_ring("b", 6, "2"), test_ring("c", 0, "3")});
  }
  // The release takes no point of its own, so the cursor has to be moved first.
  void release_at(overlay::ScreenPoint at) {
    cursor_at(at.x, at.y);
    overlay->finish_right_hold_selection();
  }
  // Tk does not reuse item ids within a canvas, so a repaint that deletes and recreates items
  // changes this list, while moving an existing item leaves it equal.
  std::vector<std::string> canvas_items() {
    std::vector<std::string> ids;
    for (const tk::Obj& id : app->interp().call({*overlay->canvas, "find", "all"}).elements())
      ids.push_back(id.str());
    return ids;
  }
};

TEST_F(RightHold, NothingUnderTheCursor_ClosesWithTheReason) {
  struct Row {
    const char* name;
    int active;
    bool centre_mode;
    Json segments;
    overlay::ScreenPoint at;
    const char* status;
  };
  // The first two points lie outside the work area, 1050 being below its bottom edge 1040 and -5
  // left of its edge 0, and cancel. The others lie inside it and report that nothing was selected.
  // In the last row the cursor is 3 pixels from the centre, too close for a segment to count.
  const std::vector<Row> rows = {
      {"below the work area, over the task bar", 0, false, Json::array(), {960, 1050}, "已取消选择"},
      {"another monitor", 0, false, Json::array(), {-5, 500}, "已取消选择"},
      {"the centre disc, even with a centre action", 0, false, Json::array(), {960, 540}, "未选中词条"},
      {"a gap while the active ring has no items", 2, false, Json::array(), {960, 390}, "未选中词条"},
      {"centre mode, segments but none under the cursor",
       0,
       true,
       Json::array({"x", "y"}),
       {963, 520},
       "中心分区未选中"},
  };
  for (const Row& r : rows) {
    app->config()["center_segments"] = r.segments;
    // Set in every row, although no row may run it: a release on the centre disc outside centre
    // mode is not a centre choice, and with segments present centre mode needs one under the
    // cursor.
    app->config()["center_action"] = {{"trigger", "left"}, {"type", "text"}, {"value", "中心"}};
    open_at();
    overlay->active_ring = r.active;
    if (r.centre_mode) overlay->toggle_center_mode();
    release_at(r.at);
    EXPECT_FALSE(overlay->visible) << r.name;
    EXPECT_EQ(app->status(), r.status) << r.name;
  }
  // One wait at the end covers all the rows, since text typed late by an earlier row would still
  // show up here.
  EXPECT_FALSE(pump_until([&] { return !typed().empty(); }, 300)) << "nothing was chosen: " << typed();
}

TEST_F(RightHold, ReleaseOffTheBands_ChoosesTheActiveRingsSegmentAtThatAngle_AndClosesWhateverTheSetting) {
  app->settings().hide_after_select_var->set_bool(false);
  struct Row {
    const char* name;
    int active;
    overlay::ScreenPoint at;
    const char* typed;
  };
  // A band with items under the cursor beats the active ring: the first row types from b while a
  // is active. Elsewhere only the angle counts, clockwise from the top at 60 degrees per item:
  // below is 180 / 60 = 3, and left is 270 / 60 = 4.5, which is segment 4.
  const std::vector<Row> rows = {
      {"on b's band", 0, {960 + 163, 520}, "b-1"},
      {"in the gap between a and b, b active", 1, {960, 390}, "b-0"},
      {"far beyond the outermost ring", 0, {960 - 600, 520}, "a-4"},
      {"on the band of c, which has no items", 1, {960, 520 + 229}, "b-3"},
  };
  std::string all;
  for (const Row& r : rows) {
    open_at();
    overlay->active_ring = r.active;
    release_at(r.at);
    EXPECT_FALSE(overlay->visible) << r.name;
    // The typed text is not cleared between rows, so the expectation grows with them: b-1, then
    // b-1b-0, and so on.
    all += r.typed;
    EXPECT_TRUE(wait_typed(all)) << r.name << ": " << typed();
  }
}

TEST_F(RightHold, CentreModeWithoutSegments_RunsTheCentreAction_OrClosesWithTheReasonWithoutOne) {
  open_at();
  overlay->toggle_center_mode();
  // The point is 120 pixels above the centre, out among the rings; without centre segments the
  // release still goes to the centre action.
  release_at({960, 400});
  EXPECT_FALSE(overlay->visible) << "the release ends the overlay, also when the centre refuses";
  EXPECT_EQ(app->status(), "中心区没有设置动作");

  open_at();
  overlay->toggle_center_mode();

  // Changed while the overlay is open: the release uses the action configured at that moment, not
  // the one at opening.
  app->config()["center_action"] = {{"trigger", "left"}, {"type", "text"}, {"value", "中心文字"}};
  release_at({960, 400});
  EXPECT_FALSE(overlay->visible);
  EXPECT_TRUE(wait_typed("中心文字")) << typed();
}

TEST_F(RightHold, ReleaseOnSomethingWithNothingToRun_ClosesAndSaysSo) {
  struct Row {
    const char* name;
    const char* presentation;
    bool centre_mode;
    const char* status;
  };
  const std::vector<Row> rows = {
      {"a ring item without text", "radial", false, "未选中词条"},
      {"a cell without text", "square", false, "未选中词条"},
      {"a centre segment without text", "radial", true, "中心分区没有内容"},
  };
  app->config()["rings"] = Json::array({Json{{"name", "空"}, {"shortcut", "1"}, {"items", {"", "  "}}}});
  app->config()["center_segments"] = Json::array({"", ""});
  for (const Row& r : rows) {
    app->config()["presentation_mode"] = r.presentation;
    open_at();
    if (r.centre_mode) overlay->toggle_center_mode();
    overlay::ScreenPoint at{960 + 91, 520};  // ring 0's band, right of the centre
    if (std::string(r.presentation) == "square") {
      // The grid has to be entered before the rectangles are read, as the cells may be laid out
      // anew for that stage.
      overlay->enter_square_items();
      // Rectangles are relative to the work area's origin. That is (0, 0) here, so they serve as
      // screen points directly; the 2 pixels added move the point off the edge.
      const overlay::HitRect cell = overlay->square_item_rects.at(0);
      at = {static_cast<int>(cell.x1) + 2, static_cast<int>(cell.y1) + 2};
    } else if (r.centre_mode) {
      at = {960 + 30, 520};
    }
    // Two rows expect the same text, so a status left over from the row before could pass for this
    // row's result.
    app->set_status("before");
    release_at(at);
    EXPECT_FALSE(overlay->visible) << r.name;
    EXPECT_FALSE(overlay->is_input_capture_active()) << r.name;
    EXPECT_EQ(app->status(), r.status) << r.name;
  }
}

TEST_F(RightHold, Square_AReleaseOnACellChoosesIt_EvenInTheTabs_AndATabChoosesNothing) {
  app->config()["presentation_mode"] = "square";
  open_at();
  ASSERT_TRUE(overlay->is_square_ring_stage());
  const overlay::HitRect tab = overlay->square_ring_rects.at(0);
  release_at({static_cast<int>(tab.x1) + 2, static_cast<int>(tab.y1) + 2});
  EXPECT_FALSE(overlay->visible);
  EXPECT_EQ(app->status(), "未选中词条");

  // The overlay opens on the tabs again and the stage is not changed, yet the cells of the active
  // ring can already be hit.
  open_at();
  const overlay::HitRect cell = overlay->square_item_rects.at(3);
  release_at({static_cast<int>(cell.x1) + 2, static_cast<int>(cell.y1) + 2});
  EXPECT_FALSE(overlay->visible);
  EXPECT_TRUE(wait_typed("a-3")) << typed();
}

TEST_F(RightHold, HiddenOverlay_IgnoresTheReleaseAndTheLockedEvents) {
  app->set_status("before");
  overlay->finish_right_hold_selection();
  EXPECT_EQ(app->status(), "before");
  // A false result leaves the event to others; true means that the overlay has claimed it.
  EXPECT_FALSE(overlay->handle_locked_mouse_event("mouse_left_down"));
}

TEST_F(RightHold, LockedEvents_WheelOnlyRefocuses_OtherButtonsOnlyRefreshTheHighlight) {
  open_at();
  cursor_at(960, 423);
  EXPECT_TRUE(overlay->handle_locked_mouse_event("mouse_middle_down"));
  EXPECT_EQ(overlay->hover_segment, 0) << "the highlight follows the cursor onto a-0";
  // Taken after the highlight has settled on a-0, so a later difference can only come from the
  // events that follow.
  const std::vector<std::string> before = canvas_items();

  EXPECT_TRUE(overlay->handle_locked_mouse_event("mouse_wheel"));
  EXPECT_EQ(canvas_items(), before) << "no repaint";

  // The overlay's stored mouse position must follow even though the highlight does not change and
  // no item is recreated.
  cursor_at(965, 423);  // still a-0: only the pointer line moves
  EXPECT_TRUE(overlay->handle_locked_mouse_event("mouse_middle_up"));
  EXPECT_EQ(canvas_items(), before);
  EXPECT_EQ(overlay->mouse, (overlay::ScreenPoint{965, 423}));

  cursor_at(960 + 163, 520);  // b-1: repainted with the new highlight, nothing chosen
  EXPECT_TRUE(overlay->handle_locked_mouse_event("mouse_x1_up"));
  EXPECT_NE(canvas_items(), before);
  EXPECT_EQ(overlay->hover_ring, 1);
  EXPECT_EQ(overlay->hover_segment, 1);
  EXPECT_TRUE(overlay->visible);

  EXPECT_FALSE(overlay->handle_locked_mouse_event("key_down"));
}

TEST_F(RightHold, LockedLeftButton_ChoosesInDirectMode_AndNothingInRightHoldMode) {
  open_at();
  cursor_at(960, 423);
  EXPECT_TRUE(overlay->handle_locked_mouse_event("mouse_left_down"));
  EXPECT_TRUE(overlay->handle_locked_mouse_event("mouse_left_up"));
  EXPECT_TRUE(overlay->visible) << "right_hold_release is the default mode";

  // The mode is read when an event arrives, so the switch works on the open overlay.
  app->config()["selection_mode"] = "direct";
  EXPECT_TRUE(overlay->handle_locked_mouse_event("mouse_left_down"));
  // The button went down over a-0 and comes up over b-1. The position at the release decides, so
  // b-1 is typed.
  cursor_at(960 + 163, 520);
  EXPECT_TRUE(overlay->handle_locked_mouse_event("mouse_left_up"));
  EXPECT_FALSE(overlay->visible);
  EXPECT_TRUE(wait_typed("b-1")) << typed();
}

}  // namespace
