// Left-button selection in the "direct" mode through the overlay window's handlers: the
// release point decides; the "right_hold_release" mode ignores the button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overlay/interaction_fixture.h"

namespace {

using overlaytest::test_ring;

// Rings a, b, c of six items each; default appearance: bands 68-126, 134-192, 200-258 px.
class LeftSelect : public overlaytest::InteractionTest {
 protected:
  void SetUp() override {
    InteractionTest::SetUp();
    if (HasFatalFailure()) return;
    app->config()["rings"] =
        Json::array({test_ring("a", 6, "1"), test_ring("b", 6, "2"), test_ring("c", 6, "3")});
    app->config()["selection_mode"] = "direct";
  }
  // The handlers take no coordinates, so the cursor has to be in place before each call. Press and
  // release may differ, which lets a test show which of the two points counts.
  void click(overlay::ScreenPoint press, overlay::ScreenPoint release) {
    cursor_at(press.x, press.y);
    overlay->on_left_press();
    cursor_at(release.x, release.y);
    overlay->on_left_release();
  }
  // The screen point at the middle of a drawn cell or tab.
  overlay::ScreenPoint middle_of(const overlay::HitRect& r) const {
    // Hit rectangles are in canvas coordinates, whose origin is the top left corner of the
    // overlay's screen area. Adding that corner turns the middle into a screen point; the cast
    // drops a half pixel, so 10 to 21 gives 15.
    const overlay::ScreenRect area = overlay->screen.get();
    return {area.left + static_cast<int>((r.x1 + r.x2) / 2), area.top + static_cast<int>((r.y1 + r.y2) / 2)};
  }
};

// The press is 97 px above the centre (960, 520), inside ring a's band of 68 to 126 px. The
// release lies on the centre itself, so a choice made from the press would have typed something
// and closed the overlay.
TEST_F(LeftSelect, Radial_ReleaseOnTheCentreDisc_ChoosesNothingAndClearsTheMark) {
  open_at();
  app->set_status("before");
  click({960, 423}, {960, 520});
  EXPECT_TRUE(overlay->visible);
  EXPECT_FALSE(overlay->left_selection_pending);
  EXPECT_EQ(app->status(), "before");
}

TEST_F(LeftSelect, Radial_TheReleasePointDecides_AndAGapTakesTheActiveRingsSegment) {
  struct Row {
    const char* name;
    int active;
    overlay::ScreenPoint press, release;
    std::string typed;
    int active_after;
  };
  // Six items make segments of 60 degrees. 163 px to the right is ring b at 90 degrees, and 90 /
  // 60 gives segment 1. 130 px up falls between 126 and 134, so the active ring c supplies segment
  // 0. 400 px straight down is past 258 px, and 180 / 60 gives segment 3 of the active ring b.
  const std::vector<Row> rows = {
      {"press on a-0, release on b-1", 0, {960, 423}, {960 + 163, 520}, "b-1", 1},
      {"gap between a and b at 0 degrees, c active", 2, {960, 390}, {960, 390}, "c-0", 2},
      {"beyond the outermost ring at 180 degrees", 1, {960, 520 + 400}, {960, 520 + 400}, "b-3", 1},
  };
  std::string all;
  for (const Row& r : rows) {
    open_at();
    overlay->active_ring = r.active;
    click(r.press, r.release);
    EXPECT_FALSE(overlay->visible) << r.name;
    EXPECT_EQ(overlay->active_ring, r.active_after) << r.name;
    // Typed text piles up over the rows, so the expectation grows with it: "b-1", then "b-1c-0",
    // then "b-1c-0b-3".
    all += r.typed;
    EXPECT_TRUE(wait_typed(all)) << r.name << ": " << typed();
  }
}

// The click lands where a-0 would be chosen in normal mode. Here it goes to the centre, which has
// no action set, so the status says so, nothing is typed and the overlay stays open.
TEST_F(LeftSelect, Radial_CentreMode_MakesAnyClickActOnTheCentre) {
  open_at();
  overlay->toggle_center_mode();
  click({960, 423}, {960, 423});
  EXPECT_EQ(app->status(), "中心区没有设置动作");
  EXPECT_TRUE(overlay->visible);
  EXPECT_EQ(typed(), "");
}

TEST_F(LeftSelect, RightHoldMode_MarksNothing_AndTheReleaseChoosesNothing) {
  app->config()["selection_mode"] = "right_hold_release";
  open_at();
  cursor_at(960, 423);
  overlay->on_left_press();
  EXPECT_FALSE(overlay->left_selection_pending);
  // The mark is set by hand because a press does not set it in this mode. The release must clear
  // it without choosing the segment under the cursor.
  overlay->left_selection_pending = true;
  overlay->on_left_release();
  EXPECT_FALSE(overlay->left_selection_pending);
  EXPECT_TRUE(overlay->visible);
}

TEST_F(LeftSelect, ReleaseWithoutAnAcceptedPress_ChoosesNothing) {
  open_at();
  cursor_at(960, 423);
  overlay->on_left_release();
  EXPECT_TRUE(overlay->visible);
  overlay->hide();
  // The mark survives here, unlike on an open overlay, because the handler returns for a hidden
  // one before it touches any state.
  overlay->left_selection_pending = true;
  overlay->on_left_release();
  EXPECT_TRUE(overlay->left_selection_pending) << "a release after hiding is ignored";
}

TEST_F(LeftSelect, Square_FirstClickOnACellEntersTheGrid_TheSecondChoosesIt) {
  app->config()["presentation_mode"] = "square";
  open_at();
  ASSERT_GE(overlay->square_item_rects.size(), 3u);
  // The point is worked out once, before the first click changes the stage. The second click
  // reuses it, so the test also relies on the cell staying in place when the grid is entered.
  const overlay::ScreenPoint cell = middle_of(overlay->square_item_rects[2]);
  click(cell, cell);
  EXPECT_EQ(overlay->square_stage, "items");
  EXPECT_TRUE(overlay->visible);
  click(cell, cell);
  EXPECT_FALSE(overlay->visible);
  EXPECT_TRUE(wait_typed("a-2")) << typed();
}

TEST_F(LeftSelect, Square_ATabLocksItsLayer_AndEmptySpacePerformsTheSelection) {
  app->config()["presentation_mode"] = "square";
  open_at();
  ASSERT_EQ(overlay->square_ring_rects.size(), 3u);
  const overlay::ScreenPoint tab = middle_of(overlay->square_ring_rects[1]);
  click(tab, tab);
  EXPECT_EQ(overlay->active_ring, 1);
  EXPECT_EQ(overlay->square_stage, "items");
  EXPECT_EQ(app->status(), "已锁定层：b，请选择词条");
  // The index is set directly to tell the two sources of a choice apart: the point (5, 5) lies on
  // no tab or cell, so "b-4" can come only from the stored selection in the locked layer.
  overlay->square_selected_index = 4;
  click({5, 5}, {5, 5});
  EXPECT_FALSE(overlay->visible);
  EXPECT_TRUE(wait_typed("b-4")) << typed();
}

}  // namespace
