// The event pump: order, the overlay-key repeat filter, unknown kinds, failing handlers, and
// the end of the run from the notification-area menu.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

#include "app_fixture.h"

namespace {

// Drives the application's event pump on the simulated desktop and reads the outcome from the
// status line, the queue size and whether a further run is armed. One fixture turns off both the
// timer and the wake, so that a run happens when a test calls process_app_events or arms the timer
// itself. The other turns off only the timer, which leaves the wake sent by a post as the way to a
// drain. Both call start() first, which takes the hooks' start reports out, so a test begins with
// an empty queue.
class EventPump : public apptest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    start();
    // Runs are driven by hand here.
    app->cancel_event_pump();
    app->stop_event_wake();
  }
};

// The pump's timer stopped: only the wake that a post sends can drain the queue.
class EventWake : public apptest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    start();
    app->cancel_event_pump();
  }
};

TEST_F(EventWake, PostsFromOtherThreads_AreHandledAtTheNextPassOfTheLoop_InPostingOrder) {
  std::vector<std::string> shown;
  // Records the status at each write, so texts replaced within a single drain are still seen. The
  // writes happen while this thread runs the loop, so the vector needs no lock.
  app->status_var().on_write([&] { shown.push_back(app->status()); });
  std::thread poster([&] {
    for (const char* text : {"一", "二", "三"}) app->post_app_event("status", text);
  });
  // All three posts are queued before the loop runs again, so the order seen is the order of
  // posting.
  poster.join();
  ASSERT_TRUE(pump_until([&] { return shown.size() == 3; }));
  EXPECT_EQ(shown, (std::vector<std::string>{"一", "二", "三"}));
  EXPECT_FALSE(app->event_pump_armed()) << "a woken drain arms no timer of its own";
}

TEST_F(EventWake, HotkeyTypedOnTheDesktop_OpensTheOverlay_WithoutThePumpTimer) {
  desk.press("ctrl+alt+space");
  ASSERT_TRUE(pump_until([&] { return app->overlay().visible.load(); }));
}

TEST_F(EventWake, AfterTheWakeStops_APostWaitsForTheTimer) {
  app->stop_event_wake();
  app->post_app_event("status", "later");
  // Gives a wake the chance to show itself: had the post still sent one, these passes would have
  // handled the event and changed the status.
  drain_window_messages();
  EXPECT_EQ(status(), "已就绪");
  app->schedule_event_pump();
  ASSERT_TRUE(pump_until([&] { return status() == "later"; }));
}

TEST_F(EventPump, EmptyRun_ChangesNothingAndArmsTheNextRun) {
  app->process_app_events();
  EXPECT_EQ(status(), "已就绪");
  ASSERT_TRUE(app->event_pump_armed());
  EXPECT_TRUE(app->event_pump_armed());
}

TEST_F(EventPump, TimerRuns_HandleEventsInPostingOrder) {
  std::vector<std::string> shown;
  app->status_var().on_write([&] { shown.push_back(app->status()); });
  app->post_app_event("status", "第一");
  app->post_app_event("status", 2);
  app->post_app_event("status", "第三");
  app->schedule_event_pump();
  ASSERT_TRUE(pump_until([&] { return shown.size() == 3; }));
  EXPECT_EQ(shown, (std::vector<std::string>{"第一", "2", "第三"})) << "a number shows as its text";
  ASSERT_TRUE(pump_until([&] { return app->event_pump_armed(); }));
}

TEST_F(EventPump, UnknownKind_IsIgnored_AndTheEventsBehindItRunInTheSameRun) {
  // An unknown kind is taken out and the drain goes on, unlike a failing handler, which ends it.
  app->post_app_event("no_such_kind", 1, "x");
  app->post_app_event("status", "behind");
  app->process_app_events();
  EXPECT_EQ(status(), "behind");
  EXPECT_EQ(app->app_events().size(), 0u);
}

TEST_F(EventPump, FailingHandler_EndsTheDrain_AndTheRestRunsAtTheNextRun) {
  // Text stands where the handler needs a number, which makes it fail.
  app->post_app_event("overlay_key", "not a key", 0);
  app->post_app_event("status", "behind");
  app->process_app_events();
  EXPECT_EQ(status(), "已就绪");
  // The failing event has already left the queue, so the next run starts with the one behind it
  // and does not fail on the same event again.
  EXPECT_EQ(app->app_events().size(), 1u);
  ASSERT_TRUE(app->event_pump_armed()) << "the pump never stops for a failing handler";
  EXPECT_TRUE(app->event_pump_armed());
  ASSERT_TRUE(pump_until([&] { return status() == "behind"; }));
}

TEST_F(EventPump, OverlayKeyRepeats_AreDroppedWithin50ms_OfTheLastKeyHandedOn) {
  app->overlay().show();
  ASSERT_TRUE(app->overlay().visible);
  // The clock counts in seconds, while the fifth argument of a key event is the hook's own time in
  // milliseconds.
  double now = 0;
  app->set_clock([&] { return now; });
  using Signature = std::array<long long, 4>;
  struct Row {
    const char* name;
    double time;
    std::vector<Json> args;
    bool handed_on;
  };
  // The rows build on one another, so their order matters. The third passes because it is 60 ms
  // after the key handed on at 10.000; the dropped repeat at 10.030 does not restart the interval.
  // With hook times the clock no longer counts: 1030 - 1000 is 30 ms and is dropped although a
  // second has passed. At the wrap, 16 - (-16) gives 32 ms, again a repeat.
  const std::vector<Row> rows = {
      {"first key", 10.000, {65, 2, 30, 0}, true},
      {"repeat 30 ms later", 10.030, {65, 2, 30, 0}, false},
      {"repeat 60 ms after the first, measured from it", 10.060, {65, 2, 30, 0}, true},
      {"other key", 10.070, {66, 2, 48, 0}, true},
      {"first key again right after another", 10.080, {65, 2, 30, 0}, true},
      {"other flags are another key", 10.090, {65, 2, 30, 1}, true},
      {"vk and modifiers only", 20.000, {65, 2}, true},
      {"same with zeros written out", 20.010, {65, 2, 0, 0}, false},
      // With the hook's own time (ms) and whether the key was down already.
      {"first key, hook-timed", 30.000, {65, 2, 30, 0, 1000, 0}, true},
      {"its repeat 30 ms later by the hook, handed over a second late",
       31.000,
       {65, 2, 30, 0, 1030, 1},
       false},
      {"a repeat 60 ms after it by the hook, handed over at once", 31.001, {65, 2, 30, 0, 1060, 1}, true},
      {"a press of its own 20 ms later: a key-up came between", 31.002, {65, 2, 30, 0, 1080, 0}, true},
      {"a key just before the hook's clock wraps", 40.000, {66, 0, 48, 0, -16, 0}, true},
      {"its repeat just after", 40.001, {66, 0, 48, 0, 16, 1}, false},
  };
  for (const Row& row : rows) {
    now = row.time;
    // A key handed on is recognised by a changed time, which works because no two rows share a
    // clock value.
    const double before = app->last_overlay_key_time();
    app->app_events().push(AppEvent{"overlay_key", row.args});
    app->process_app_events();
    EXPECT_EQ(app->last_overlay_key_time() != before, row.handed_on) << row.name;
    if (row.handed_on) {
      // The signature is the first four arguments with absent ones as zero, so {65, 2} equals {65,
      // 2, 0, 0}. The hook's time and repeat mark stay out of it.
      Signature expected{row.args[0].get<long long>(), row.args[1].get<long long>(),
                         row.args.size() > 2 ? row.args[2].get<long long>() : 0,
                         row.args.size() > 3 ? row.args[3].get<long long>() : 0};
      EXPECT_EQ(app->last_overlay_key_signature(), expected) << row.name;
    }
  }
}

TEST_F(EventPump, TrayMenuWhileTheOverlayIsHidden_OpensTheMenu_AndDismissingRunsNothing) {
  app->post_app_event("tray_menu");
  app->process_app_events();
  ASSERT_EQ(desk.menus_shown().size(), 1u);
  // No entry was chosen in advance, so the menu closes with an empty choice.
  EXPECT_EQ(desk.menus_shown()[0].chosen, "");
  EXPECT_EQ(status(), "已就绪");
  EXPECT_TRUE(desk.shell_requests().empty());
}

TEST_F(EventPump, ExitFromTheMenu_EndsTheRun_AndTheEventsBehindItNeverReachTk) {
  // The choice has to be set before the run, since the menu opens and is answered inside
  // process_app_events.
  desk.choose_menu_entry("退出");
  app->post_app_event("tray_menu");
  app->post_app_event("tray_show_settings");
  app->post_app_event("status", "behind");
  app->process_app_events();
  EXPECT_TRUE(app->exiting());
  EXPECT_FALSE(app->interp().root_exists());
  EXPECT_FALSE(app->event_pump_armed()) << "no further run is armed";
  EXPECT_EQ(app->interp().pending_jobs(), 0u);
  EXPECT_EQ(app->app_events().size(), 2u) << "the drain stopped at the exit";
  EXPECT_EQ(status(), "已就绪");
}

}  // namespace
