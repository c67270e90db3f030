// Choosing ring items, centre segments and the centre action, and mouse-button shortcuts on the
// open overlay. What a choice types arrives in the target window of the simulated desktop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overlay/interaction_fixture.h"

namespace {

using overlaytest::test_ring;

// Gives each test ring "a" with four items and ring "b" with three, neither with a shortcut, and a
// clock that stands still at `now`. Tests set the hover state directly instead of moving a
// pointer.
class OverlayActivate : public overlaytest::InteractionTest {
 protected:
  void SetUp() override {
    InteractionTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so this one has to stop by
    // itself before it uses an application that may not have started.
    if (HasFatalFailure()) return;
    app->config()["rings"] = Json::array({test_ring("a", 4), test_ring("b", 3)});
    app->set_clock([this] { return now; });
  }
  void keep_open() { app->settings().hide_after_select_var->set_bool(false); }
  // Opens at (960, 520) with the cursor poll stopped, so that the hover state stays as set.
  void open() {
    open_at();
    if (overlay->poll_job) overlay->poll_job->cancel();
  }
  // Nothing was handed to the application: no status and nothing typed, once the sending delay
  // of a choice would have passed.
  bool nothing_ran() {
    // The condition is never met, so events are pumped for the full wait and a late send would
    // still show.
    pump_until([] { return false; }, 300);
    // Holds only while the test has not changed the status by other means, since it compares with
    // the text shown after start-up.
    return typed().empty() && status() == "已就绪";
  }
  double now = 100.0;
};

// Closing is forced in every row, yet the overlay stays visible, so a bad index or blank item must
// be refused before anything is hidden.
TEST_F(OverlayActivate, InsertWordFrom_IndexOutOfRangeOrBlankItem_DoesNothing) {
  app->config()["rings"][1]["items"][1] = "   ";
  struct Row {
    const char* name;
    int ring, segment;
  };
  const std::vector<Row> rows = {
      {"ring -1", -1, 0},     {"ring past the last", 2, 0},
      {"segment -1", 0, -1},  {"segment past the end", 1, 3},
      {"a blank item", 1, 1},
  };
  open();
  for (const Row& r : rows) {
    overlay->insert_word_from(r.ring, r.segment, true);
    EXPECT_TRUE(overlay->visible) << r.name;
  }
  EXPECT_TRUE(nothing_ran());
}

// The checkbox decides whether the overlay hides, and a forced close outranks it. The text arrives
// in all three cases.
TEST_F(OverlayActivate, InsertWordFrom_HidesFirst_UnlessTheCheckboxIsClearedAndNoCloseIsForced) {
  struct Row {
    const char* name;
    bool keep_setting;
    bool force_hide;
    bool stays_open;
  };
  const std::vector<Row> rows = {
      {"checkbox set", false, false, false},
      {"checkbox cleared", true, false, true},
      {"checkbox cleared, close forced", true, true, false},
  };
  std::string expected;
  for (const Row& r : rows) {
    app->settings().hide_after_select_var->set_bool(!r.keep_setting);
    open();
    overlay->insert_word_from(0, 2, r.force_hide);
    EXPECT_EQ(overlay->visible, r.stays_open) << r.name;
    // The target window is not emptied between rows, so the expected text grows: a-2, then a-2a-2,
    // and so on.
    expected += "a-2";
    EXPECT_TRUE(wait_typed(expected)) << r.name;
  }
}

// Staying open means different things: the radial form keeps its ring and hovered segment for the
// next choice, while the square form goes back from the items to the tabs.
TEST_F(OverlayActivate, InsertWordFrom_KeptOpen_SquareReturnsToTheTabs_RadialKeepsItsState) {
  keep_open();
  open();
  overlay->active_ring = 1;
  overlay->hover_ring = 1;
  overlay->hover_segment = 2;
  overlay->insert_word_from(1, 2);
  EXPECT_EQ(overlay->active_ring, 1);
  EXPECT_EQ(overlay->hover_segment, 2);
  ASSERT_TRUE(wait_typed("b-2"));

  app->config()["presentation_mode"] = "square";
  // The overlay is shown again after the mode change, before the square stages are used.
  open();
  overlay->enter_square_items();
  ASSERT_EQ(overlay->square_stage, "items");
  overlay->insert_word_from(0, 1);
  EXPECT_EQ(overlay->square_stage, "ring");
  EXPECT_TRUE(overlay->visible);
  EXPECT_TRUE(wait_typed("b-2a-1"));
}

// The suffix belongs to inserted text. A hotkey item must send its combination alone and leave the
// typed text as it was.
TEST_F(OverlayActivate, InsertWordFrom_AppendsTheSuffixToText_NotToAKeyCombination) {
  app->config()["insert_suffix"] = "。";
  app->config()["rings"][0]["items"][3] = Json{{"type", "hotkey"}, {"value", "ctrl+b"}, {"label", "粗体"}};
  open();
  overlay->insert_word_from(0, 1);
  ASSERT_TRUE(wait_typed("a-1。"));
  std::vector<std::string> combos = desk.received_combos(target);  // the paste's
  combos.push_back("ctrl+b");
  open();
  overlay->insert_word_from(0, 3);
  // Comparing the whole list shows that exactly one combination was added; a suffix sent by
  // pasting would add another.
  EXPECT_TRUE(pump_until([&] { return desk.received_combos(target) == combos; }));
  EXPECT_EQ(typed(), "a-1。");
}

// A missing hovered ring is replaced by the active one, but a missing segment has no substitute,
// so the first call leaves the overlay open and the second types item 0 of ring "b".
TEST_F(OverlayActivate, InsertCurrent_TakesTheActiveRingWithoutAHoveredRing_AndNothingWithoutASegment) {
  open();
  overlay->active_ring = 1;
  overlay->hover_ring.reset();
  overlay->hover_segment.reset();
  overlay->insert_current();
  EXPECT_TRUE(overlay->visible);
  overlay->hover_segment = 0;
  overlay->insert_current();
  EXPECT_TRUE(wait_typed("b-0"));
}

TEST_F(OverlayActivate, ToggleCenterMode_ReportsTheModeAndRepaints) {
  open();
  // Tk does not reuse the ids of deleted canvas items, so a changed id list reveals a repaint even
  // if the new picture has as many items.
  const auto picture = app->interp().call({*overlay->canvas, "find", "all"}).strings();
  overlay->toggle_center_mode();
  EXPECT_TRUE(overlay->center_mode_active);
  EXPECT_EQ(status(), "中心分区已激活");
  EXPECT_NE(app->interp().call({*overlay->canvas, "find", "all"}).strings(), picture);
  overlay->toggle_center_mode();
  EXPECT_FALSE(overlay->center_mode_active);
  EXPECT_EQ(status(), "外环选择已激活");
}

// Each refusal has its own status and comes before hiding. With segments, centre mode must be on
// and the pointer at least 8 px from (960, 520); (965, 520) is only 5 px away. (960, 620) points
// down, 180 degrees, which is segment 1 of two, and that one is blank.
TEST_F(OverlayActivate, CenterSelection_RefusalsLeaveTheOverlayOpen) {
  struct Row {
    const char* name;
    Json segments;
    Json action;
    bool centre_mode;
    overlay::ScreenPoint pointer;
    std::string status;
  };
  const std::vector<Row> rows = {
      {"segments, centre mode off",
       Json::array({"x", "y"}),
       Json::object(),
       false,
       {960, 420},
       "中心分区未选中"},
      {"segments, pointer within 8 px",
       Json::array({"x", "y"}),
       Json::object(),
       true,
       {965, 520},
       "中心分区未选中"},
      {"segment without content",
       Json::array({"x", " "}),
       Json::object(),
       true,
       {960, 620},
       "中心分区没有内容"},
      {"no segments, action none",
       Json::array(),
       Json{{"type", "none"}, {"value", "v"}},
       false,
       {960, 420},
       "中心区没有设置动作"},
      {"no segments, no action", Json::array(), Json(), false, {960, 420}, "中心区没有设置动作"},
  };
  for (const Row& r : rows) {
    app->config()["center_segments"] = r.segments;
    // A null action stands for a configuration without the key, a different case from the empty
    // object in other rows.
    if (r.action.is_null()) {
      app->config().erase("center_action");
    } else {
      app->config()["center_action"] = r.action;
    }
    // Showing the overlay again also starts with centre mode off, so the single toggle below turns
    // it on in every row that needs it.
    open();
    if (r.centre_mode) overlay->toggle_center_mode();
    overlay->mouse = r.pointer;
    overlay->update_hover_selection();
    // Toggling centre mode reports a status of its own, which is cleared so that the check sees
    // only what the selection reports.
    app->set_status("");
    overlay->perform_center_selection(true);
    EXPECT_EQ(status(), r.status) << r.name;
    EXPECT_TRUE(overlay->visible) << r.name;
  }
}

TEST_F(OverlayActivate, CenterSelection_RunsTheHoveredSegmentWithSuffix_OrTheActionWithout) {
  app->config()["insert_suffix"] = "！";
  app->config()["center_segments"] = Json::array({"上", "下"});
  open();
  overlay->toggle_center_mode();
  // The pointer is 180 px below the centre, so with two segments of 180 degrees it selects the
  // second, and the suffix follows its text.
  overlay->mouse = {960, 700};
  overlay->update_hover_selection();
  overlay->perform_center_selection();
  EXPECT_FALSE(overlay->visible);
  ASSERT_TRUE(wait_typed("下！"));

  app->config()["center_segments"] = Json::array();
  app->config()["center_action"] = Json{{"trigger", "left"}, {"type", "text"}, {"value", "中"}};
  keep_open();
  open();
  // Centre mode is off again after reopening; with no segments configured the centre action runs
  // regardless, and without the suffix.
  overlay->perform_center_selection();
  EXPECT_TRUE(overlay->visible) << "the checkbox is cleared";
  EXPECT_TRUE(wait_typed("下！中"));
}

// Rings are tried in order, so "b" wins over "c" for the same button. Names are normalised before
// comparison, which lets mouse_middle find "middle". Single and double presses do not stand in for
// each other, and an empty trigger does not match the empty shortcut of ring "f".
TEST_F(OverlayActivate, MouseTrigger_RingShortcuts_FirstMatchWins_AliasesMatch_DoublesOnlyDoubles) {
  app->config()["rings"] =
      Json::array({test_ring("a", 2, "1"), test_ring("b", 2, "mouse_x1"), test_ring("c", 2, "mouse_x1"),
                   test_ring("d", 2, "middle"), test_ring("e", 2, "double+mouse_x2"), test_ring("f", 2, "")});
  struct Row {
    const char* trigger;
    bool used;
    int active;  // from ring 0
  };
  const std::vector<Row> rows = {
      {"mouse_x1", true, 1},  {"mouse_middle", true, 3},     {"double+mouse_x2", true, 4},
      {"mouse_x2", false, 0}, {"double+mouse_x1", false, 0}, {"", false, 0},
  };
  open();
  for (const Row& r : rows) {
    overlay->active_ring = 0;
    overlay->hover_started = 0;
    EXPECT_EQ(overlay->handle_mouse_trigger(r.trigger), r.used) << r.trigger;
    EXPECT_EQ(overlay->active_ring, r.active) << r.trigger;
    // A match restarts the hover time at the clock's 100; without one it stays at the 0 set above.
    EXPECT_EQ(overlay->hover_started, r.used ? now : 0.0) << r.trigger;
    EXPECT_TRUE(overlay->visible) << r.trigger;
  }
}

// The rings have no shortcuts here, so only the centre trigger can respond. It is ignored outside
// centre mode, leaving the button unused and the status unchanged.
TEST_F(OverlayActivate, MouseTrigger_CentreTrigger_RunsTheCentreSelectionOnlyInCentreMode) {
  app->config()["center_segments"] = Json::array({"x", "y"});
  app->config()["center_action"] = Json{{"trigger", "mouse_middle"}, {"type", "none"}};
  open();
  EXPECT_FALSE(overlay->handle_mouse_trigger("mouse_middle")) << "centre mode off";
  EXPECT_EQ(status(), "已就绪");
  overlay->toggle_center_mode();
  // With the pointer on the centre no segment is hovered, so the selection refuses with a status
  // that proves it was reached.
  overlay->mouse = overlay->center;
  overlay->update_hover_selection();
  EXPECT_TRUE(overlay->handle_mouse_trigger("middle"));
  EXPECT_EQ(status(), "中心分区未选中");
}

// In the square form the centre segments make up one more layer after the rings, at index 2. The
// shortcut only points at that tab; the stage stays "ring" and the items are not entered.
TEST_F(OverlayActivate, MouseTrigger_SquarePresentation_PointsTheMatchingLayerTab) {
  app->config()["presentation_mode"] = "square";
  app->config()["center_segments"] = Json::array({"x"});
  app->config()["center_square_shortcut"] = "mouse_x2";
  open();
  EXPECT_TRUE(overlay->handle_mouse_trigger("x2"));
  EXPECT_EQ(overlay->active_ring, 2) << "the centre layer comes after the two rings";
  EXPECT_EQ(overlay->square_stage, "ring");
}

}  // namespace
