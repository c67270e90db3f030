/*
 * Checks the platform's focus, foreground, window-style and icon functions against a simulated
 * desktop, looking both at the order of the Win32 calls they make and at the state they leave
 * behind. A Scene sets up a target window behind another one and gives their handles and thread
 * ids names, so that a recorded run can be compared as a list of plain strings. Recording starts
 * after the set-up it should leave out, because building a scene makes calls of its own. The
 * waiting tests replace real time with a FakeClock, whose sleeps move time on and can change the
 * desktop between two passes.
 */
#include "platform/focus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/constants.h"
#include "platform/sim/desktop.h"
#include "platform/winapi.h"
#include "support/temp_dir.h"

namespace {

std::uint64_t value(win::HWND hwnd) {
  return win::handle_value(hwnd);
}

// A target window with an edit control, behind another application's window that is in front.
struct Scene {
  // The front window is activated last, so the target starts in the background. Window handles and
  // thread ids share one name map; a window that a test creates later has no entry there and would
  // be printed as a number.
  Scene() {
    target = desk.create_window("target");
    edit = desk.focused_child(target);
    front = desk.create_window("front");
    desk.activate(front);
    names = {{value(target), "target"},
             {value(edit), "edit"},
             {value(front), "front"},
             {desk.thread_of(target), "target_thread"},
             {desk.thread_of(front), "front_thread"},
             {win::GetCurrentThreadId(), "me"}};
  }

  // Clears before it switches recording on, so a test can call it again half way and see just the
  // calls made since then.
  void record() {
    desk.clear_calls();
    desk.record_calls(true);
  }

  // The recorded calls that change focus, handles and threads by name.
  std::vector<std::string> focus_calls() const {
    // Calls outside this set are dropped, so the code under test may make further queries without
    // breaking the expected lists. IsIconic is kept, although it changes nothing, because its
    // place before ShowWindow is part of what is checked.
    static const std::set<std::string> kept = {"AttachThreadInput", "IsIconic",        "ShowWindow",
                                               "BringWindowToTop",  "SetActiveWindow", "SetForegroundWindow",
                                               "SetFocus"};
    std::vector<std::string> out;
    for (const sim::Call& call : desk.calls()) {
      if (kept.count(call.name) == 0) continue;
      std::string line = call.name + "(";
      for (size_t i = 0; i < call.args.size(); ++i) {
        // The attach flag and the show command are plain numbers that could happen to equal a
        // thread id or handle in the map. They are printed as digits, which gives
        // "ShowWindow(target,9)" whatever the handles are.
        const bool flag =
            (call.name == "AttachThreadInput" && i == 2) || (call.name == "ShowWindow" && i == 1);
        auto it = names.find(static_cast<std::uint64_t>(call.args[i]));
        line += (i > 0 ? "," : "") + (!flag && it != names.end() ? it->second : std::to_string(call.args[i]));
      }
      out.push_back(line + ")");
    }
    return out;
  }

  // Asks the desktop for the present state instead of reading the call list, so an attachment left
  // over is noticed however it came about.
  bool attached_to(win::HWND hwnd) const {
    return desk.attached(win::GetCurrentThreadId(), desk.thread_of(hwnd));
  }

  sim::Desktop desk;
  win::HWND target = nullptr;
  win::HWND edit = nullptr;
  win::HWND front = nullptr;
  std::map<std::uint64_t, std::string> names;
};

// Follows the whole sequence for a minimised target. Both attachments come before the raise, since
// the desktop refuses the foreground to a thread that is attached to neither side, and they are
// undone in reverse order once the focus is set.
TEST(FocusWindow, RestoresAMinimisedTargetBeforeRaisingItAndDetachesForegroundThreadFirst) {
  Scene s;
  s.desk.set_iconic(s.target, true);
  s.record();
  platform::focus_window(value(s.target), value(s.edit));
  const std::vector<std::string> expected = {"AttachThreadInput(me,target_thread,1)",
                                             "AttachThreadInput(me,front_thread,1)",
                                             "IsIconic(target)",
                                             "ShowWindow(target,9)",
                                             "BringWindowToTop(target)",
                                             "SetActiveWindow(target)",
                                             "SetForegroundWindow(target)",
                                             "SetFocus(edit)",
                                             "AttachThreadInput(me,front_thread,0)",
                                             "AttachThreadInput(me,target_thread,0)"};
  EXPECT_EQ(s.focus_calls(), expected);
  EXPECT_EQ(s.desk.foreground(), s.target);
  EXPECT_FALSE(s.desk.is_iconic(s.target));
  EXPECT_EQ(s.desk.focus_of_thread(s.desk.thread_of(s.target)), s.edit);
  // The call list shows that the detach calls were made; these two checks show that they worked. A
  // leftover attachment would keep the test thread's input state joined to the other window's
  // thread.
  EXPECT_FALSE(s.attached_to(s.target));
  EXPECT_FALSE(s.attached_to(s.front));
}

// Each row changes one condition of the scene and states which calls appear around the four
// raising calls. Those four stay the same in all the rows, so only what comes before and after
// them is spelled out.
TEST(FocusWindow, CallsDependOnFocusTargetAttachmentsAndTheForegroundThread) {
  const std::vector<std::string> raise = {"IsIconic(target)", "BringWindowToTop(target)",
                                          "SetActiveWindow(target)", "SetForegroundWindow(target)"};
  // Takes `before` by value because it is extended and returned as the full list: the attach
  // calls, then the raise, then the focus and detach calls.
  auto seq = [&](std::vector<std::string> before, std::vector<std::string> after) {
    before.insert(before.end(), raise.begin(), raise.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
  };
  struct Row {
    const char* name;
    // Runs before recording starts, so the windows it creates, activates or destroys leave no
    // calls in the compared list.
    std::function<std::uint64_t(Scene&)> setup;  // gives the focus handle
    std::vector<std::string> expected;
  };
  const std::vector<Row> rows = {
      {"not_minimised_gets_no_show_window", [](Scene& s) { return value(s.edit); },
       seq({"AttachThreadInput(me,target_thread,1)", "AttachThreadInput(me,front_thread,1)"},
           {"SetFocus(edit)", "AttachThreadInput(me,front_thread,0)",
            "AttachThreadInput(me,target_thread,0)"})},
      {"no_focus_target_no_set_focus", [](Scene&) { return std::uint64_t{0}; },
       seq({"AttachThreadInput(me,target_thread,1)", "AttachThreadInput(me,front_thread,1)"},
           {"AttachThreadInput(me,front_thread,0)", "AttachThreadInput(me,target_thread,0)"})},
      {"focus_target_no_longer_a_window_no_set_focus",
       [](Scene& s) {
         // The handle is not zero but no longer names a window, so a test for zero alone would
         // still let SetFocus through here.
         win::HWND gone = s.desk.create_window("gone");
         s.desk.destroy_window(gone);
         return value(gone);
       },
       seq({"AttachThreadInput(me,target_thread,1)", "AttachThreadInput(me,front_thread,1)"},
           {"AttachThreadInput(me,front_thread,0)", "AttachThreadInput(me,target_thread,0)"})},
      {"refused_foreground_attach_is_not_detached",
       [](Scene& s) {
         // The refused attempt is still recorded with its 1, but no call with 0 may follow it:
         // only an attachment that was made is undone. SetFocus is tried all the same.
         s.desk.refuse_attach(s.desk.thread_of(s.front), true);
         return value(s.edit);
       },
       seq({"AttachThreadInput(me,target_thread,1)", "AttachThreadInput(me,front_thread,1)"},
           {"SetFocus(edit)", "AttachThreadInput(me,target_thread,0)"})},
      {"refused_target_attach_is_not_detached",
       [](Scene& s) {
         // The mirror case: with the target's thread refusing, the foreground thread's attachment
         // is made and undone by itself, and the raise still goes ahead.
         s.desk.refuse_attach(s.desk.thread_of(s.target), true);
         return value(s.edit);
       },
       seq({"AttachThreadInput(me,target_thread,1)", "AttachThreadInput(me,front_thread,1)"},
           {"SetFocus(edit)", "AttachThreadInput(me,front_thread,0)"})},
      {"target_in_front_attaches_its_thread_once",
       [](Scene& s) {
         // The target's own thread is now the foreground thread as well. Attaching it twice would
         // also call for a second detach, so a single pair is expected.
         s.desk.activate(s.target);
         return value(s.edit);
       },
       seq({"AttachThreadInput(me,target_thread,1)"},
           {"SetFocus(edit)", "AttachThreadInput(me,target_thread,0)"})},
      {"nothing_in_front_attaches_the_target_only",
       [](Scene& s) {
         // With the front window gone there is no foreground thread to attach, and the target's
         // attachment is the only pair left.
         s.desk.destroy_window(s.front);
         return value(s.edit);
       },
       seq({"AttachThreadInput(me,target_thread,1)"},
           {"SetFocus(edit)", "AttachThreadInput(me,target_thread,0)"})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new scene for each row, because the set-ups destroy windows and refuse attachments, and
    // that would carry over into the next row.
    Scene s;
    const std::uint64_t focus = row.setup(s);
    s.record();
    platform::focus_window(value(s.target), focus);
    EXPECT_EQ(s.focus_calls(), row.expected);
    EXPECT_FALSE(s.attached_to(s.target));
  }
}

TEST(FocusWindow, DoesNothing_WhenTheTargetIsZeroOrNoLongerAWindow) {
  Scene s;
  s.record();
  platform::focus_window(0, value(s.edit));
  // A zero handle ends the function before it makes a recorded call of any kind, which is stricter
  // than the filtered check used for the destroyed window below.
  EXPECT_TRUE(s.desk.calls().empty());

  s.desk.destroy_window(s.target);
  s.record();
  platform::focus_window(value(s.target), value(s.edit));
  // Uses the filtered list because finding out that the handle is dead may itself take a recorded
  // query; what counts is that focus and attachments are left alone.
  EXPECT_EQ(s.focus_calls(), std::vector<std::string>{});
  EXPECT_EQ(s.desk.foreground(), s.front);
}

// Activating the target gives its thread a focused control to report. The result is zero for a
// zero handle, for a thread that has had no focus, and for a window that has been destroyed.
TEST(FocusWindowFor, GivesTheFocusedControlOfTheOwningThread_OrZero) {
  Scene s;
  s.desk.activate(s.target);
  EXPECT_EQ(platform::get_focus_window_for(value(s.target)), value(s.edit));
  EXPECT_EQ(platform::get_foreground_window(), value(s.target));
  EXPECT_EQ(platform::get_focus_window_for(0), 0U);

  // A window whose thread has never had the focus.
  win::HWND idle = s.desk.create_window(sim::Desktop::WindowSpec{"idle", "", false});
  EXPECT_EQ(platform::get_focus_window_for(value(idle)), 0U);

  s.desk.destroy_window(s.target);
  EXPECT_EQ(platform::get_focus_window_for(value(s.target)), 0U);
}

// A clock that moves only when the wait sleeps (plus a little for each pass's calls), and that
// can act at a given sleep.
struct FakeClock {
  // Starts away from zero, so a wait that compared the clock with the bare time-out of 1.2,
  // instead of with start plus time-out, would end at once and fail the tests.
  double now = 100.0;
  std::vector<double> sleeps;
  // A do-nothing default, so the sleep can call it without a check; calling an empty std::function
  // would throw.
  std::function<void(size_t)> on_sleep = [](size_t) {};
  // Both functions capture this object, so the clock has to stay in place and outlive the wait
  // that uses them.
  platform::WaitClock seam() {
    return {[this] { return now; },
            [this](double seconds) {
              sleeps.push_back(seconds);
              now += seconds + 0.001;
              // Runs after the sleep has been counted and the time moved on, so the first sleep
              // arrives here as 1.
              on_sleep(sleeps.size());
            }};
  }
};

// Each pass tries to focus, sleeps, then looks. The refusal is lifted during the third sleep, so
// the look after it still finds the other window in front; the fourth pass focuses with success
// and its look ends the wait, which makes four sleeps.
TEST(WaitForForeground, FocusesThenLooksEachPass_UntilTheTargetIsInFront) {
  Scene s;
  s.desk.refuse_foreground(true);
  FakeClock clock;
  clock.on_sleep = [&](size_t n) {
    if (n == 3) s.desk.refuse_foreground(false);
  };
  // The third pass's focus attempt came before its sleep; the fourth one succeeds.
  EXPECT_TRUE(platform::wait_for_foreground(value(s.target), value(s.edit), 1.2, clock.seam()));
  EXPECT_EQ(clock.sleeps, (std::vector<double>{0.04, 0.04, 0.04, 0.04}));
  EXPECT_EQ(s.desk.focus_of_thread(s.desk.thread_of(s.target)), s.edit);
}

TEST(WaitForForeground, GivesUpAfterTheTimeOut_WhenTheTargetNeverComesToTheFront) {
  Scene s;
  s.desk.refuse_foreground(true);
  FakeClock clock;
  EXPECT_FALSE(platform::wait_for_foreground(value(s.target), 0, 1.2, clock.seam()));
  // A pass takes 0.041 s on the fake clock. The 30th begins at 29 * 0.041 = 1.189, still under
  // 1.2, and ends at 1.230, so no 31st starts. The extra 0.001 keeps the count from resting on how
  // 30 * 0.04 rounds against 1.2.
  EXPECT_EQ(clock.sleeps.size(), 30U);
  EXPECT_EQ(s.desk.foreground(), s.front);
}

// The look comes after the focus attempt and the sleep, so a target that is already in front still
// costs one of each.
TEST(WaitForForeground, RunsOnePass_WhenTheTargetIsAlreadyInFront) {
  Scene s;
  s.desk.activate(s.target);
  FakeClock clock;
  s.record();
  EXPECT_TRUE(platform::wait_for_foreground(value(s.target), 0, 1.2, clock.seam()));
  EXPECT_EQ(clock.sleeps, std::vector<double>{0.04});
  EXPECT_EQ(s.desk.calls("SetForegroundWindow").size(), 1U);
}

TEST(WaitForForeground, MakesNoFocusAttempt_WhenTheTimeOutIsNotPositiveOrTheHandleIsZero) {
  Scene s;
  FakeClock clock;
  s.record();
  EXPECT_FALSE(platform::wait_for_foreground(0, 0, 1.2, clock.seam()));
  EXPECT_TRUE(s.desk.calls().empty());

  // Without time for a pass the wait still looks once at the foreground window, and that decides
  // the answer: false while the other window is in front, true after the target has been
  // activated, even with a negative time-out.
  EXPECT_FALSE(platform::wait_for_foreground(value(s.target), 0, 0, clock.seam()));
  s.desk.activate(s.target);
  EXPECT_TRUE(platform::wait_for_foreground(value(s.target), 0, -1, clock.seam()));
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_TRUE(s.desk.calls("SetForegroundWindow").empty());
}

TEST(WindowStyle, ClearNoActivateKeepsOtherBitsAndAddsToolWindow) {
  Scene s;
  // Two bits the function has no business with. That both survive shows the style is read, changed
  // and written back, not replaced by a fixed value.
  const win::LONG_PTR other_bits = 0x00000008 | 0x00080000;  // topmost, layered
  win::HWND overlay = s.desk.create_window(
      sim::Desktop::WindowSpec{"overlay", "", false, false, other_bits | win::WS_EX_NOACTIVATE});
  platform::clear_no_activate_style(value(overlay));
  EXPECT_EQ(s.desk.ex_style(overlay), other_bits | win::WS_EX_TOOLWINDOW);

  s.record();
  platform::clear_no_activate_style(0);
  EXPECT_TRUE(s.desk.calls().empty());
}

TEST(WindowStyle, WindowLongPairFallsBackTo32BitCalls_WhenUser32LacksThePointerSizedOnes) {
  Scene s;
  win::HWND overlay = s.desk.create_window(sim::Desktop::WindowSpec{"overlay", "", false, false, 0x8});
  s.record();
  // The setter returns the value it replaced, so each write also confirms the one before: 0x8 from
  // the creation here, and 0x88 from this line when 0x80 is written further down.
  EXPECT_EQ(platform::set_window_long_ptr(value(overlay), win::GWL_EXSTYLE, 0x88), 0x8);
  EXPECT_EQ(platform::get_window_long_ptr(value(overlay), win::GWL_EXSTYLE), 0x88);
  EXPECT_EQ(s.desk.calls("SetWindowLongPtrW").size(), 1U);
  EXPECT_EQ(s.desk.calls("GetWindowLongPtrW").size(), 1U);

  // Only the setter is taken away, yet the getter is expected to move to its 32-bit form too, as
  // the call counts below show: the two are switched as a pair.
  s.desk.remove_export(win::Library::user32, "SetWindowLongPtrW");
  s.record();
  EXPECT_EQ(platform::set_window_long_ptr(value(overlay), win::GWL_EXSTYLE, 0x80), 0x88);
  EXPECT_EQ(platform::get_window_long_ptr(value(overlay), win::GWL_EXSTYLE), 0x80);
  EXPECT_EQ(s.desk.calls("SetWindowLongW").size(), 1U);
  EXPECT_EQ(s.desk.calls("GetWindowLongW").size(), 1U);
  EXPECT_TRUE(s.desk.calls("SetWindowLongPtrW").empty());
}

TEST(AppIcon, LoadsTheIconFile_OrFallsBackToTheStockIconWhenItIsMissingOrDamaged) {
  sim::Desktop desk;
  testsupport::TempDir dir;
  // The app directory is global to the process, so the old one is kept here and put back at the
  // end for the tests that run afterwards.
  const std::filesystem::path previous = config::APP_DIR();
  config::set_app_dir_for_tests(dir.path());
  // A stock icon is named by a small integer passed where a name pointer goes, with no module
  // handle. This handle is what the fallbacks are compared with.
  const win::HICON stock = win::LoadIconW(
      nullptr, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(win::IDI_APPLICATION)));
  ASSERT_NE(stock, nullptr);

  EXPECT_EQ(platform::load_app_icon_handle(), stock);

  testsupport::write_file(dir / "app_icon.ico", "not an icon");
  EXPECT_EQ(platform::load_app_icon_handle(), stock);

  // The damaged file from the step before is still there, and without the overwrite option
  // copy_file would throw on it.
  std::filesystem::copy_file(std::filesystem::path(REVIVOV_SOURCE_DIR) / "resources" / "app_icon.ico",
                             dir / "app_icon.ico", std::filesystem::copy_options::overwrite_existing);
  // Recording begins after the two fallback loads, so the single LoadImageW counted below belongs
  // to the good file.
  desk.record_calls(true);
  const win::HICON icon = platform::load_app_icon_handle(48);
  EXPECT_NE(icon, nullptr);
  EXPECT_NE(icon, stock);
  const auto loads = desk.calls("LoadImageW");
  ASSERT_EQ(loads.size(), 1U);
  // The recorded arguments are the image type, the width, the height and the flags; the one size
  // of 48 has to arrive as both width and height.
  EXPECT_EQ(loads[0].args, (std::vector<std::int64_t>{win::IMAGE_ICON, 48, 48, win::LR_LOADFROMFILE}));
  config::set_app_dir_for_tests(previous);
}

}  // namespace
