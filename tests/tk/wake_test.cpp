/*
 * Checks that tk::Waker lets another thread have a callback run on the event loop's thread. wake()
 * only queues a request; the callback runs when the loop handles events, and requests made while
 * one is queued are merged into it.
 */
#include "tk/wake.h"

#include <gtest/gtest.h>
#include <tcl.h>

#include <atomic>
#include <memory>
#include <thread>

#include "support/tk_fixture.h"
#include "tk/interp.h"

namespace {

using WakeTest = testsupport::TkTest;

TEST_F(WakeTest, WakesFromAnotherThread_RunTheCallbackOnThisThread_MergedWhileOnePending) {
  int runs = 0;
  std::thread::id ran_on;
  tk::Waker waker([&] {
    ++runs;
    ran_on = std::this_thread::get_id();
  });
  std::thread other([&] {
    for (int i = 0; i < 5; ++i) waker.wake();
  });
  // Joining before the loop runs puts all five wakes ahead of the first callback; otherwise the
  // loop could run in between and count more than one.
  other.join();
  ASSERT_TRUE(pump_until([&] { return runs > 0; }, 50));
  interp().update();
  EXPECT_EQ(runs, 1) << "five wakes before the loop ran are one callback";
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  waker.wake();
  ASSERT_TRUE(pump_until([&] { return runs == 2; }, 50)) << "a wake after the callback runs it again";
}

TEST_F(WakeTest, LoopBlockedWithNothingToDo_IsWokenByAWakeFromAnotherThread) {
  std::atomic<int> runs = 0;
  tk::Waker waker([&] { ++runs; });
  // Only a failure waits for this: the loop is meant to return at the wake.
  bool gave_up = false;
  tk::Job bound = interp().after(10000, [&] { gave_up = true; });
  std::atomic<bool> started = false;
  std::thread other([&] {
    while (!started) std::this_thread::yield();
    waker.wake();
  });
  // Set just before the loop blocks, so the wake comes shortly before or during the wait; in both
  // cases it must not be lost.
  started = true;
  while (runs == 0 && !gave_up) Tcl_DoOneEvent(TCL_ALL_EVENTS);
  other.join();
  EXPECT_FALSE(gave_up) << "the blocked loop slept through the wake";
  EXPECT_EQ(runs.load(), 1);
}

TEST_F(WakeTest, IdleOnlyPasses_LeaveTheCallbackForTheFullLoop) {
  int runs = 0;
  tk::Waker waker([&] { ++runs; });
  waker.wake();
  interp().update_idletasks();
  EXPECT_EQ(runs, 0) << "a redraw pass must not run event handlers";
  ASSERT_TRUE(pump_until([&] { return runs == 1; }, 50));
}

TEST_F(WakeTest, DestroyedWaker_DropsItsQueuedWake_AndOthersStillRun) {
  int gone_runs = 0;
  int kept_runs = 0;
  tk::Waker kept([&] { ++kept_runs; });
  auto gone = std::make_unique<tk::Waker>([&] { ++gone_runs; });
  gone->wake();
  kept.wake();
  // The destroyed waker's request was queued first, so its turn has passed once the kept callback
  // has run.
  gone.reset();
  ASSERT_TRUE(pump_until([&] { return kept_runs == 1; }, 50));
  interp().update();
  EXPECT_EQ(gone_runs, 0);
}

}  // namespace
