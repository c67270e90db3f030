// The cursor poll: hover state, repaints only when the picture changes, the pointer line, and
// the hover dwell that chooses by itself. Polls are driven by hand with a clock of the test's.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "config/defaults.h"
#include "overlay/interaction_fixture.h"

namespace {

using overlaytest::test_ring;

// Two rings of four items around (960, 520): ring 0 is 68..126 px out, ring 1 134..192 px.
class OverlayPoll : public overlaytest::InteractionTest {
 protected:
  void SetUp() override {
    InteractionTest::SetUp();
    if (HasFatalFailure()) return;
    app->config()["rings"] = Json::array({test_ring("a", 4), test_ring("b", 4)});
    app->set_clock([this] { return now; });
  }
  // Cancelling the scheduled poll right after opening keeps the overlay's own timer from polling
  // between the steps of a test.
  void open() {
    open_at({960, 520});
    stop_polling();
  }
  void stop_polling() {
    if (overlay->poll_job) overlay->poll_job->cancel();
  }
  // One poll with the cursor at (x, y), the clock at now; the poll it schedules is dropped.
  void poll_at(int x, int y) {
    cursor_at(x, y);
    overlay->poll_cursor();
    stop_polling();
  }
  // The ids serve as a fingerprint of the picture. Moving or recolouring items keeps them, while a
  // repaint that deletes and creates items yields new ones, because Tk does not reuse ids within a
  // canvas.
  std::vector<std::string> item_ids() {
    return app->interp().call({*overlay->canvas, "find", "all"}).strings();
  }
  // The line has to exist, since the optional id is read without a check here; tests assert it
  // first.
  std::vector<double> pointer_line() {
    std::vector<double> coords;
    for (const tk::Obj& v :
         app->interp().call({*overlay->canvas, "coords", *overlay->pointer_line_id}).elements())
      coords.push_back(v.to_double());
    return coords;
  }
  // The delay is Json so that tests can pass whole numbers, fractions and text, as a configuration
  // might hold them.
  void hover_auto(const Json& delay) {
    app->config()["hover_auto_input"] = true;
    app->config()["hover_delay_ms"] = delay;
  }
  double now = 100.0;
};

TEST_F(OverlayPoll, WithinOneSegment_OnlyThePointerLineMoves_AndTheDwellGoesOn) {
  open();
  poll_at(960, 420);  // ring 0, segment 0
  const std::vector<std::string> picture = item_ids();
  const double started = overlay->hover_started;
  now += 0.2;
  // (975, 430) is about 91 px out at 9 degrees, so it is still ring 0, segment 0. The line follows
  // the cursor, while the start of the dwell stays put although the clock moved on by 0.2 s.
  poll_at(975, 430);
  EXPECT_EQ(item_ids(), picture) << "no repaint";
  ASSERT_TRUE(overlay->pointer_line_id.has_value());
  EXPECT_EQ(pointer_line(), (std::vector<double>{960, 520, 975, 430}));
  EXPECT_EQ(overlay->hover_started, started);
}

TEST_F(OverlayPoll, ToAnotherSegment_RecoloursTheTwoSegmentsInPlaceAndRestartsTheDwell) {
  open();
  poll_at(960, 420);
  const std::vector<std::string> picture = item_ids();
  // Rings are drawn from the outside in, so ring 0 is the last entry. The reference stays usable
  // because the move below recolours items without rebuilding the picture.
  const overlay::RingPicture& ring0 = overlay->radial_picture.rings_drawn.back();
  auto fill_of = [&](int segment) {
    return app->interp()
        .call({*overlay->canvas, "itemcget", ring0.segments[static_cast<size_t>(segment)].shape, "-fill"})
        .str();
  };
  EXPECT_EQ(fill_of(0), "#ffffff");
  now += 0.3;
  poll_at(1060, 520);  // straight right: segment 1
  // Segment 0 returns to the ring's normal fill and segment 1 takes the hover fill on the same
  // items. The new pair also restarts the dwell at the current clock.
  EXPECT_EQ(item_ids(), picture) << "no repaint";
  EXPECT_EQ(fill_of(0), "#f7f7f8");
  EXPECT_EQ(fill_of(1), "#ffffff");
  EXPECT_EQ(overlay->hover_started, now);
  EXPECT_EQ(overlay->hover_key, (overlay::RingHit{0, 1}));
}

TEST_F(OverlayPoll, OutOfTheActiveRingIntoTheSpaceBeyond_AtTheSameAngle_KeepsThePair) {
  open();
  // Beyond the outermost ring the active ring is the one hovered. Making ring 1 active therefore
  // keeps the pair (1, 2) when the cursor goes from 160 to 380 px at 180 degrees; with ring 0
  // active the pair would change and the dwell would restart.
  overlay->active_ring = 1;
  poll_at(960, 680);  // 160 px straight down: ring 1, segment 2
  ASSERT_EQ(overlay->hover_key, (overlay::RingHit{1, 2}));
  const std::vector<std::string> picture = item_ids();
  const double started = overlay->hover_started;
  now += 0.3;
  poll_at(960, 900);  // beyond the outermost ring
  EXPECT_EQ(overlay->hover_ring, 1);
  EXPECT_EQ(overlay->hover_segment, 2);
  EXPECT_EQ(item_ids(), picture);
  EXPECT_EQ(overlay->hover_started, started);
}

TEST_F(OverlayPoll, HoverDwell_ChoosesAtTheFirstPollAtOrPastTheDelay) {
  struct Row {
    const char* name;
    Json delay;
    double early;  // seconds after opening: still open
    double due;    // chosen here
  };
  // A delay of 700.9 counts as 700 ms, so it is due at 0.7 s like the first row. The text "250" is
  // read as a number and is due at 0.25 s.
  const std::vector<Row> rows = {
      {"700 ms", 700, 0.699, 0.7},
      {"a fraction is cut off", 700.9, 0.699, 0.7},
      {"a text of a number", "250", 0.2, 0.25},
  };
  for (const Row& r : rows) {
    hover_auto(r.delay);
    now = 100.0;
    const double opened = now;
    // The cursor is placed before show() because opening runs a first poll, which starts the dwell
    // at the opening time. The later polls move within the same segment, so the dwell runs on.
    desk.set_cursor(960, 420);
    overlay->show(overlay::ScreenPoint{960, 520});
    stop_polling();
    now = opened + r.early;
    poll_at(962, 421);
    EXPECT_TRUE(overlay->visible) << r.name;
    now = opened + r.due;
    poll_at(962, 421);
    EXPECT_FALSE(overlay->visible) << r.name << ": hide after select is on";
    EXPECT_FALSE(overlay->poll_job && overlay->poll_job->pending()) << r.name << ": the polling ended";
  }
  // Each of the three rows chose a-0 once, and the typed text was never reset in between.
  EXPECT_TRUE(wait_typed("a-0a-0a-0"));
}

// No poll is made by hand: the one inside show() starts the dwell and finds a delay of 0 already
// over. 100 px to the right is 90 degrees, which is segment 1 of four.
TEST_F(OverlayPoll, HoverDwell_WithNoDelay_ChoosesAtTheFirstPollOfTheOpening) {
  hover_auto(0);
  desk.set_cursor(1060, 520);
  overlay->show(overlay::ScreenPoint{960, 520});
  EXPECT_FALSE(overlay->visible);
  EXPECT_TRUE(wait_typed("a-1"));
}

TEST_F(OverlayPoll, HoverDwell_ChoosesNothing_OverTheCentreDisc_OrInCentreMode) {
  // With no delay, any dwell that started would choose at once, so an overlay that stays open
  // shows that none did.
  hover_auto(0);
  app->config()["center_segments"] = Json::array({"c0", "c1"});
  desk.set_cursor(965, 520);
  overlay->show(overlay::ScreenPoint{960, 520});
  stop_polling();
  now += 10;
  poll_at(970, 515);
  EXPECT_TRUE(overlay->visible) << "the centre disc designates no segment";

  overlay->toggle_center_mode();
  // Two centre segments cover 180 degrees each, so straight up is 0 and straight down is 1. In
  // centre mode the angle alone decides; both points are 100 px out, over ring 0, yet no ring
  // segment is hovered.
  poll_at(960, 420);
  EXPECT_EQ(overlay->hover_center_segment, 0);
  EXPECT_FALSE(overlay->hover_segment.has_value());
  const std::vector<std::string> picture = item_ids();
  const double started = overlay->hover_started;
  now += 1;
  poll_at(960, 620);
  EXPECT_EQ(overlay->hover_center_segment, 1);
  EXPECT_NE(item_ids(), picture) << "another centre segment repaints";
  EXPECT_EQ(overlay->hover_started, started) << "but starts no dwell";
  EXPECT_TRUE(overlay->visible);
  EXPECT_EQ(typed(), "");
}

TEST_F(OverlayPoll, HoverDwell_OnAnOverlayThatStaysOpen_ChoosesOncePerDwell) {
  hover_auto(250);
  app->settings().hide_after_select_var->set_bool(false);
  open();
  poll_at(960, 420);
  // The steps of 0.25 and 0.125 s are exact in binary, so the comparison with the 250 ms delay
  // falls exactly on the limit without rounding noise.
  now += 0.25;
  poll_at(960, 421);
  EXPECT_TRUE(overlay->visible);
  ASSERT_TRUE(wait_typed("a-0"));
  // The overlay is still open and waiting for the typed text runs the event loop, so a poll
  // scheduled meanwhile has to be cancelled again.
  stop_polling();
  now += 5;
  poll_at(961, 421);
  poll_at(962, 421);
  now += 0.125;
  // Moving to segment 1 starts a new dwell at 105.375, which is over at 105.625. The 5 s spent on
  // segment 0 after its choice do not count towards it.
  poll_at(1060, 520);  // segment 1
  now += 0.25;
  poll_at(1061, 520);
  EXPECT_TRUE(wait_typed("a-0a-1")) << "resting on the same segment chose nothing more";
}

TEST_F(OverlayPoll, SquarePresentation_FollowsOnlyTheHoveredCell_WithoutLineOrDwell) {
  hover_auto(0);
  app->config()["presentation_mode"] = "square";
  open();
  ASSERT_FALSE(overlay->square_item_rects.empty());
  // Copied by value, because hovering repaints the grid and may rebuild the list this cell comes
  // from.
  const overlay::HitRect cell = overlay->square_item_rects.front();
  const std::vector<std::string> picture = item_ids();
  const overlay::ScreenRect origin = overlay->screen.get();
  poll_at(origin.left + static_cast<int>((cell.x1 + cell.x2) / 2),
          origin.top + static_cast<int>((cell.y1 + cell.y2) / 2));
  EXPECT_EQ(overlay->square_hover_index, cell.index);
  EXPECT_NE(item_ids(), picture) << "a new hovered cell repaints";
  EXPECT_FALSE(overlay->pointer_line_id.has_value());
  now += 10;
  // One pixel further is still the same cell. Ten seconds with a delay of 0 would have chosen it
  // if square presentation had a dwell.
  poll_at(origin.left + static_cast<int>((cell.x1 + cell.x2) / 2) + 1,
          origin.top + static_cast<int>((cell.y1 + cell.y2) / 2));
  EXPECT_TRUE(overlay->visible) << "no automatic choice in square presentation";
}

TEST_F(OverlayPoll, Hide_BetweenTwoPolls_EndsThePolling) {
  open_at({960, 520});
  ASSERT_TRUE(overlay->poll_job && overlay->poll_job->pending());
  // The copy still refers to the scheduled timer after hide() has emptied poll_job, so it can show
  // that the timer was really cancelled. open_at is used instead of open() because the poll has to
  // be pending.
  const tk::Job next = *overlay->poll_job;
  overlay->hide();
  EXPECT_FALSE(next.pending());
  overlay->poll_cursor();  // a poll that still runs finds the overlay closed
  EXPECT_FALSE(overlay->poll_job.has_value());
}

}  // namespace

namespace {

using overlaytest::test_ring;

// Two rings of four items around (960, 520) in the default look (ring 0 is 68..126 px out, ring 1
// 134..192 px), the cursor moved by the desktop and the overlay's own 30 ms poll following it.
class HoverMark : public overlaytest::InteractionTest {
 protected:
  void SetUp() override {
    InteractionTest::SetUp();
    if (HasFatalFailure()) return;
    app->config()["rings"] = Json::array({test_ring("a", 4), test_ring("b", 4)});
  }
  // The item id is read from the picture on each call, since reopening the overlay draws a new
  // mark.
  std::string mark(const char* option) {
    return app->interp()
        .call({*overlay->canvas, "itemcget", overlay->radial_picture.hover_mark, option})
        .str();
  }
  std::vector<double> mark_points() {
    std::vector<double> points;
    for (const tk::Obj& v :
         app->interp().call({*overlay->canvas, "coords", overlay->radial_picture.hover_mark}).elements())
      points.push_back(v.to_double());
    return points;
  }
};

TEST_F(HoverMark, AHoverFillTooCloseToTheFillItReplaces_IsOutlinedInTheReadableColour_ByRing) {
  struct Row {
    const char* name;
    Json appearance;  // laid over the defaults
    overlay::ScreenPoint cursor;
    std::string mark;  // "" when none shows
    double inner;      // the hovered band, for a mark
    double outer;
  };
  const std::vector<Row> rows = {
      // 97 px out at compass 45 degrees: ring 0, segment 0; 163 px: ring 1, segment 0.
      {"default look, active ring: white on near-white, a dark mark",
       Json::object(),
       {1029, 451},
       "#111111",
       68,
       126},
      {"default look, an outer ring: white on dark stands out", Json::object(), {1075, 405}, "", 0, 0},
      {"over the centre disc: nothing hovered", Json::object(), {980, 520}, "", 0, 0},
      {"colours that differ look as before", {{"hover_fill", "#3b82f6"}}, {1029, 451}, "", 0, 0},
      {"dark hover on a dark active ring: a light mark",
       {{"active_fill", "#26272b"}, {"hover_fill", "#303136"}},
       {1029, 451},
       "#f4f4f5",
       68,
       126},
  };
  for (const Row& r : rows) {
    Json& appearance = app->config()["appearance"];
    // The defaults are restored first, so the colours laid over them by one row do not leak into
    // the next.
    appearance = config::builtin_default_config()["appearance"];
    for (const auto& [key, value] : r.appearance.items()) appearance[key] = value;
    // Closing and opening again has the rings painted with the colours just stored.
    overlay->hide();
    open_at({960, 520});
    cursor_at(r.cursor.x, r.cursor.y);
    // The overlay's timer runs on its own in this test, so the wait ends once a poll has taken
    // over the new cursor position.
    ASSERT_TRUE(pump_until([&] { return overlay->mouse.x == r.cursor.x; })) << r.name;
    if (r.mark.empty()) {
      EXPECT_EQ(mark("-state"), "hidden") << r.name;
      continue;
    }
    EXPECT_EQ(mark("-state"), "normal") << r.name;
    EXPECT_EQ(mark("-outline"), r.mark) << r.name;
    EXPECT_EQ(app->config()["appearance"]["hover_fill"], r.appearance.value("hover_fill", "#ffffff"))
        << r.name << ": the stored colour stays";
    // Inside the hovered segment (ring 0 of four: compass 0 to 90), clear of its edges.
    const std::vector<double> points = mark_points();
    ASSERT_GE(points.size(), 8u) << r.name;
    // Tk returns coordinates as one flat list of x, y, x, y, hence the step of two. Points have to
    // lie more than 1 px inside the band, so between 69 and 125 px for ring 0. Canvas y grows
    // downwards, so a positive dx with a negative dy is the upper right quarter, the segment from
    // 0 to 90 degrees.
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
      const double dx = points[i] - 960;
      const double dy = points[i + 1] - 520;
      const double distance = std::hypot(dx, dy);
      EXPECT_GT(distance, r.inner + 1) << r.name;
      EXPECT_LT(distance, r.outer - 1) << r.name;
      EXPECT_GT(dx, 0) << r.name;
      EXPECT_LT(dy, 0) << r.name;
    }
  }
}

}  // namespace
