// The fixed-placement editor: opening clamped inside the work area, the simulated pointer, the
// drawn buttons, dragging, and the results it hands to the placement flow.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "overlay/interaction_fixture.h"

namespace {

using overlay::CanvasRect;

class Placement : public overlaytest::InteractionTest {
 protected:
  // The editor reads its point from the form, so the coordinates are passed as text and may be
  // malformed. The ASSERT leaves just this helper; the calling test goes on after a failure.
  void open_editor(const std::string& x, const std::string& y, const std::string& mode = "radial") {
    app->settings().fixed_x_var->set(x);
    app->settings().fixed_y_var->set(y);
    overlay->show_placement_editor(mode);
    ASSERT_TRUE(overlay->placement_editor_active);
  }
  void press(int x, int y) {
    cursor_at(x, y);
    overlay->on_left_press();
  }
  void drag_to(int x, int y) {
    cursor_at(x, y);
    overlay->on_left_drag();
  }
  // No drag call is needed before it: the release applies the cursor's final displacement itself,
  // as the drag test shows by jumping straight to the end point.
  void release(int x, int y) {
    cursor_at(x, y);
    overlay->on_left_release();
  }
};

TEST_F(Placement, Opening_ClampsThePoint40PxInside_AndFallsBackToTheCursorForText) {
  struct Row {
    const char* name;
    const char* x;
    const char* y;
    overlay::ScreenPoint center;
  };
  // The work area is 1920 by 1040, so with a margin of 40 the centre stays within 40 to 1880
  // across and 40 to 1000 down. One unusable field discards both: "abc" with "300" gives y 1000
  // from the cursor at (1919, 1030), not 300, and "inf" with "5" does not give 40.
  const std::vector<Row> rows = {
      {"far beyond the corner", "5000", "5000", {1880, 1000}},
      {"near the origin", "10", "10", {40, 40}},
      {"a fraction is truncated", " 100.9 ", "200", {100, 200}},
      {"letters: the cursor, clamped", "abc", "300", {1880, 1000}},
      {"empty fields: the cursor", "", "", {1880, 1000}},
      {"infinity is no point: the cursor", "inf", "5", {1880, 1000}},
  };
  // The editor is not closed between rows, so this also covers opening it again while it is
  // already open.
  for (const Row& r : rows) {
    cursor_at(1919, 1030);
    open_editor(r.x, r.y);
    EXPECT_EQ(overlay->center, r.center) << r.name;
    EXPECT_EQ(overlay->screen.get(), (overlay::ScreenRect{0, 0, 1920, 1040})) << r.name;
    EXPECT_FALSE(overlay->visible) << r.name;
    EXPECT_EQ(app->settings().fixed_x_var->get(), r.x) << r.name << ": the form is left alone";
  }
}

TEST_F(Placement, Opening_DrawsBothButtonsAtTheBottomCentre) {
  open_editor("960", "520");
  // Both buttons are 112 px wide with a gap of 12 px, and the pair is centred on x 960. Their
  // lower edge at 1016 is 24 px above the end of the work area.
  EXPECT_EQ(overlay->placement_confirm_rect, (CanvasRect{842, 978, 954, 1016}));
  EXPECT_EQ(overlay->placement_cancel_rect, (CanvasRect{966, 978, 1078, 1016}));
  std::vector<std::string> texts;
  for (const tk::Obj& id : app->interp().call({*overlay->canvas, "find", "all"}).elements()) {
    if (app->interp().call({*overlay->canvas, "type", id}).str() == "text")
      texts.push_back(app->interp().call({*overlay->canvas, "itemcget", id, "-text"}).str());
  }
  ASSERT_GE(texts.size(), 2u);
  // Items are listed from bottom to top, so the last two texts belong to the buttons, which are
  // drawn after the rings.
  EXPECT_EQ(texts[texts.size() - 2], "确认位置");
  EXPECT_EQ(texts.back(), "取消");
}

TEST_F(Placement, SimulatedPointer_RestsHalfwayAcrossTheInnermostBand_OrOnTheCentreInSquare) {
  open_editor("960", "520");
  // The default innermost band runs from 68 to 126 px, and its middle is 97. The pointer sits
  // straight above the centre, which makes it hover segment 0 of ring 0.
  EXPECT_EQ(overlay->mouse, (overlay::ScreenPoint{960, 520 - 97}));
  EXPECT_EQ(overlay->hover_ring, 0);
  EXPECT_EQ(overlay->hover_segment, 0);

  // first_ring_radius is the outer edge of the band, so the middle is 112 - 54 / 2 = 85. The
  // editor is reopened so that the pointer is placed with the new values.
  app->config()["appearance"]["first_ring_radius"] = 112;
  app->config()["appearance"]["ring_thickness"] = 54;
  overlay->close_placement_editor();
  open_editor("960", "520");
  EXPECT_EQ(overlay->mouse, (overlay::ScreenPoint{960, 520 - 85}));

  overlay->close_placement_editor();
  app->settings().selected_ring_index = 9;
  open_editor("960", "520", "square");
  EXPECT_TRUE(overlay->is_square_mode());
  EXPECT_EQ(overlay->active_ring, 2) << "the last layer for an index too large";
  EXPECT_EQ(overlay->mouse, overlay->center);
  EXPECT_EQ(overlay->square_hover_index, std::nullopt);
}

// The cursor poll has to stop because it writes the real cursor position into overlay->mouse,
// where the editor keeps its simulated pointer.
TEST_F(Placement, Opening_ClosesAnOpenOverlayFirst_AndNeedsRings) {
  open_at();
  open_editor("960", "520");
  EXPECT_FALSE(overlay->visible);
  EXPECT_FALSE(overlay->poll_job.has_value() && overlay->poll_job->pending()) << "the cursor poll stopped";

  overlay->close_placement_editor();
  app->config()["rings"] = Json::array();
  // Called directly, since open_editor asserts that the editor opened, and without rings it must
  // not.
  overlay->show_placement_editor("radial");
  EXPECT_FALSE(overlay->placement_editor_active);
}

TEST_F(Placement, Closing_WithdrawsTheWindowAndForgetsTheButtons) {
  open_editor("960", "520");
  overlay->close_placement_editor();
  EXPECT_FALSE(overlay->placement_editor_active);
  EXPECT_EQ(overlay->placement_confirm_rect, std::nullopt) << "a later press can hit no button";
  EXPECT_EQ(overlay->placement_cancel_rect, std::nullopt);
  EXPECT_EQ(app->interp().call({"wm", "state", *overlay->win}).str(), "withdrawn");
  // Tk gives new canvas items new ids, so comparing the id list catches a redraw even if the
  // picture would look the same.
  const std::string items = app->interp().call({*overlay->canvas, "find", "all"}).str();
  overlay->draw_placement_editor();
  EXPECT_EQ(app->interp().call({*overlay->canvas, "find", "all"}).str(), items) << "closed: draws nothing";
}

// visible is false while the editor is open, so hide() must not stop at that flag; it has to look
// for the editor as well.
TEST_F(Placement, Hide_WhileTheEditorIsOpen_EndsItAsItsCancelDoes) {
  open_editor("960", "520");
  app->set_status("before");
  overlay->hide();
  EXPECT_FALSE(overlay->placement_editor_active);
  EXPECT_EQ(app->interp().call({"wm", "state", *overlay->win}).str(), "withdrawn");
  EXPECT_EQ(app->status(), "已取消固定位置调整") << "the placement flow is told, as by its cancel";
}

// The rectangle is left, top, right, bottom, with all four edges inside. A missing rectangle is
// what the button fields hold after closing, so a test against it has to answer false.
TEST_F(Placement, PointInCanvasRect_CountsEveryEdge_AndNoRectangleHoldsNothing) {
  const CanvasRect r{10, 20, 30, 40};
  EXPECT_TRUE(RadialOverlay::point_in_canvas_rect({10, 20}, r));
  EXPECT_TRUE(RadialOverlay::point_in_canvas_rect({30, 40}, r));
  EXPECT_FALSE(RadialOverlay::point_in_canvas_rect({30.5, 40}, r));
  EXPECT_FALSE(RadialOverlay::point_in_canvas_rect({10, 20}, std::nullopt));
}

TEST_F(Placement, Drag_MovesTheCentreByTheCursorsDisplacement_HeldInsideTheMargins) {
  open_editor("960", "520");
  // The displacement is counted from the press, not from the last drag. (950, 640) is 50 and 40
  // away, so (960, 520) becomes (1010, 560). The release at (2000, 600) is 1100 and 0 away, so x
  // 2060 is held at 1880 and y returns to 520.
  press(900, 600);
  drag_to(950, 640);
  EXPECT_EQ(overlay->center, (overlay::ScreenPoint{1010, 560}));
  EXPECT_EQ(overlay->mouse, (overlay::ScreenPoint{1010, 560 - 97})) << "the pointer follows";
  release(2000, 600);
  EXPECT_EQ(overlay->center, (overlay::ScreenPoint{1880, 520}));
  EXPECT_TRUE(overlay->placement_editor_active) << "ending a drag confirms nothing";

  overlay->close_placement_editor();
  open_editor("960", "520");
  press(900, 600);
  // The displacement of -1400 and -1100 would put the centre at (-440, -580), so both coordinates
  // stop at the margin of 40.
  release(-500, -500);
  EXPECT_EQ(overlay->center, (overlay::ScreenPoint{40, 40}));

  // A press and release at one point move nothing, even though the press is far from the centre:
  // dragging shifts the centre and never jumps it to the cursor.
  press(900, 600);
  release(900, 600);
  EXPECT_EQ(overlay->center, (overlay::ScreenPoint{40, 40}));
  EXPECT_FALSE(overlay->placement_drag_active);
}

TEST_F(Placement, Buttons_ActOnlyWhenPressedAndReleasedOnTheSameButton) {
  open_editor("960", "520");
  press(900, 1000);  // confirm
  drag_to(700, 700);
  release(700, 700);
  EXPECT_TRUE(overlay->placement_editor_active) << "released outside: disarmed";
  EXPECT_EQ(overlay->center, (overlay::ScreenPoint{960, 520})) << "an armed button drags nothing";

  // Crossing over is tried in both directions, since a check of the release point alone would
  // confirm or cancel here.
  press(900, 1000);
  release(1000, 1000);  // on cancel
  press(1000, 1000);
  release(900, 1000);  // on confirm
  EXPECT_TRUE(overlay->placement_editor_active);

  // This press hits no button, so it starts a drag of 300 and 700 px. The centre goes from (960,
  // 520) to (1260, 1000), with y 1220 held at the margin, and the release over the button does not
  // confirm.
  press(600, 300);  // a drag that ends on the confirm button
  release(900, 1000);
  EXPECT_TRUE(overlay->placement_editor_active);
  const overlay::ScreenPoint placed = overlay->center;

  // Opposite corners of the confirm button, which count because edges belong to the rectangle.
  // Confirming writes the dragged centre into the form, not the values typed before.
  press(954, 1016);  // both on the button's corner
  release(842, 978);
  EXPECT_FALSE(overlay->placement_editor_active);
  EXPECT_EQ(app->settings().fixed_x_var->get(), std::to_string(placed.x));
  EXPECT_EQ(app->settings().fixed_y_var->get(), std::to_string(placed.y));
  EXPECT_EQ(overlay->placement_confirm_rect, std::nullopt) << "a later press can hit no button";
}

TEST_F(Placement, CancelButton_EndsTheEditorThroughThePlacementFlow) {
  open_editor("960", "520");
  press(1000, 1000);
  release(1000, 1000);
  EXPECT_FALSE(overlay->placement_editor_active);
  EXPECT_EQ(app->status(), "已取消固定位置调整");
}

TEST_F(Placement, MonitorLeftOfThePrimary_ButtonsAreCanvasRectangles) {
  desk.set_monitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}, {{-1920, 0, 0, 1080}, {-1920, 0, 0, 1040}}});
  open_editor("-960", "500");
  // The screen area spans both work areas and starts at x -1920, so a canvas x is the screen x
  // plus 1920. The press at -1000 is canvas x 920, on the confirm button of the left monitor;
  // compared without that shift it would hit nothing.
  EXPECT_EQ(overlay->screen.get(), (overlay::ScreenRect{-1920, 0, 1920, 1040}));
  press(-1000, 1000);
  release(-1000, 1000);
  EXPECT_FALSE(overlay->placement_editor_active);
  EXPECT_EQ(app->settings().fixed_x_var->get(), "-960");
}

}  // namespace
