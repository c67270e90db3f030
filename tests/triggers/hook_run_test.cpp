// A hook run's procedure only decides; the work a decision leaves due is done by the run's own
// loop after the procedure has returned, and at the clean-up when the run stops first.
#include "triggers/hook_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "listener_support.h"
#include "platform/sim/desktop.h"
#include "platform/synth_input.h"
#include "platform/winapi.h"

namespace {

using listenertest::eventually;
using triggers::HookRun;
using triggers::HookVerdict;

// A low-level keyboard hook gets the address of this structure in lParam. It is valid only during
// the hook call, so the reference must not be kept.
const win::KBDLLHOOKSTRUCT& key_of(win::LPARAM event) {
  return *reinterpret_cast<const win::KBDLLHOOKSTRUCT*>(event);
}

TEST(HookRun, DueWork_IsDoneByTheLoopOfTheHookThread_AfterTheProcedure_AndSettleWaitsForIt) {
  sim::Desktop desk;
  const win::HWND target = desk.create_window("notes");
  desk.activate(target);
  std::atomic<int> work_done{0};
  std::atomic<win::DWORD> work_thread{0};
  HookRun::Handlers handlers;
  handlers.hook_kind = win::WH_KEYBOARD_LL;
  // The first value swallows the event, the second leaves work due. K gives {true, true} on
  // key-down and {true, false} on key-up; the Z that the work sends gives {false, false}, so it
  // reaches the window and starts no further work.
  handlers.decide = [](win::WPARAM message, win::LPARAM event) {
    const bool k = key_of(event).vkCode == 'K';
    return HookVerdict{k, k && message == win::WM_KEYDOWN};
  };
  handlers.due_work = [&] {
    work_thread = win::GetCurrentThreadId();
    work_done += 1;
    platform::send_key_events({{'Z', 0}, {'Z', win::KEYEVENTF_KEYUP}});
  };
  const auto run = HookRun::start(handlers);
  // The hook is installed on the run's own thread; a key pressed before that would go straight to
  // the window.
  ASSERT_TRUE(eventually([&] { return desk.hook_count(win::WH_KEYBOARD_LL) == 1; }));

  desk.press("k");
  ASSERT_TRUE(desk.settle());
  EXPECT_EQ(desk.received_text(target), "z") << "the keys the loop sent have arrived when settle returns";
  EXPECT_EQ(work_done.load(), 1) << "the key-up left nothing due";
  EXPECT_EQ(work_thread.load(), run->thread_id());
  for (const auto& sent : desk.transcript("sendinput"))
    EXPECT_FALSE(sent["in_hook"].get<bool>()) << "sent outside the procedure";
  run->stop();
}

// A procedure still busy when the run is told to stop: the WM_QUIT is ahead of its work message.
TEST(HookRun, DueWorkLeftWhenTheRunStops_IsDoneAtTheCleanUp_AfterTheHookIsRemoved) {
  sim::Desktop desk;
  std::mutex mutex;
  std::condition_variable cv;
  bool entered = false;
  bool released = false;
  std::atomic<int> work_done{0};
  // 99 is no count this test can produce, so the final 0 proves that the work ran and looked.
  std::atomic<std::size_t> hooks_at_work{99};
  HookRun::Handlers handlers;
  handlers.hook_kind = win::WH_KEYBOARD_LL;
  // Holds the hook thread inside its procedure until the test releases it. Waiting gives up the
  // mutex, so the test can still read entered and set released.
  handlers.decide = [&](win::WPARAM message, win::LPARAM event) {
    if (key_of(event).vkCode != 'K' || message != win::WM_KEYDOWN) return HookVerdict{};
    std::unique_lock lock(mutex);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return released; });
    return HookVerdict{true, true};
  };
  handlers.due_work = [&] {
    hooks_at_work = desk.hook_count(win::WH_KEYBOARD_LL);
    work_done += 1;
  };
  const auto run = HookRun::start(handlers);
  ASSERT_TRUE(eventually([&] { return desk.hook_count(win::WH_KEYBOARD_LL) == 1; }));
  desk.key_down('K');
  {
    std::unique_lock lock(mutex);
    // Stopping before the procedure was entered could end the run with no decision made and
    // nothing due.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(4), [&] { return entered; }));
  }
  run->stop(std::chrono::milliseconds(0));  // posts WM_QUIT and lets the thread go
  {
    // Released only after stop() has returned, so the quit message is already queued when the
    // procedure comes back with its work due.
    std::lock_guard lock(mutex);
    released = true;
  }
  cv.notify_all();
  // The checks below count on running() turning false only after the clean-up has done the work.
  ASSERT_TRUE(eventually([&] { return !run->running(); }));
  EXPECT_EQ(work_done.load(), 1);
  EXPECT_EQ(hooks_at_work.load(), 0u) << "its keys meet no hook of a thread that no longer waits for them";
}

}  // namespace
