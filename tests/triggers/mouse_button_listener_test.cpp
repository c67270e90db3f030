// The mouse hook: message tables, its decision on sequences of mouse events with the clock in
// the test's hand, and its thread on the simulated desktop.
#include "triggers/mouse_button_listener.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "listener_support.h"
#include "platform/sim/desktop.h"
#include "platform/synth_input.h"

namespace {

using listenertest::eventually;
using listenertest::FakeClock;
using listenertest::Record;
using triggers::MouseButtonListener;

using Entries = std::vector<std::string>;

// A listener whose predicates answer from sets the test fills; every call is recorded in order:
// "state:" for should_block_event, "event:" for on_event, "trigger:", "ask:" for should_block.
struct Harness {
  // The listener's callbacks use the members above it. It is declared last so that it is destroyed
  // first, while they still exist.
  FakeClock clock;
  Record record;
  std::set<std::string> claimed;  // button states should_block_event accepts
  std::set<std::string> blocked;  // triggers should_block accepts
  std::set<std::string> failing;  // names for which a predicate throws
  std::unique_ptr<MouseButtonListener> listener;

  // Without predicates both should_block and should_block_event stay empty functions; on_event can
  // be left empty independently.
  explicit Harness(bool with_predicates = true, bool with_on_event = true) {
    MouseButtonListener::ShouldBlock should_block;
    MouseButtonListener::OnEvent on_event;
    MouseButtonListener::ShouldBlockEvent should_block_event;
    if (with_predicates) {
      should_block = [this](std::string_view trigger) {
        record.add("ask:" + std::string(trigger));
        // The call is recorded before the throw, so a failing predicate still shows up in the
        // entries.
        if (failing.contains(std::string(trigger))) throw std::runtime_error("should_block");
        return blocked.contains(std::string(trigger));
      };
      should_block_event = [this](std::string_view name) {
        record.add("state:" + std::string(name));
        if (failing.contains(std::string(name))) throw std::runtime_error("should_block_event");
        return claimed.contains(std::string(name));
      };
    }
    if (with_on_event)
      on_event = [this](const std::string& name, win::POINT) { record.add("event:" + name); };
    listener = std::make_unique<MouseButtonListener>(
        [this](const std::string& trigger, win::POINT) { record.add("trigger:" + trigger); },
        [this](const std::string& text) { record.add("status:" + text); }, should_block, on_event,
        should_block_event);
    // Replaced before the first event, so that double presses are measured on the test's clock and
    // need no real waiting.
    listener->monotonic_clock = clock.fn();
  }

  bool event(win::WPARAM message, win::DWORD data = 0, win::DWORD flags = 0, win::ULONG_PTR extra = 0) {
    return listener->handle_mouse_event(message, data, flags, extra);
  }
  // One press at the given clock reading; returns whether it was swallowed.
  bool press_at(double at, win::WPARAM message = win::WM_LBUTTONDOWN) {
    clock.now = at;
    return event(message);
  }
  // Counts exact entries, so plain presses of the button are not included.
  int doubles(const std::string& trigger) const { return record.count("trigger:double+" + trigger); }
};

// A release or a wheel turn has a state name but no trigger, and an unknown X button has neither.
TEST(MouseMessages, ButtonDownsAreTriggers_PressesReleasesAndWheelsAreButtonStates) {
  struct Row {
    win::WPARAM message;
    win::DWORD data;
    const char* trigger;  // "" for none
    const char* state;
  };
  // The X button number sits in the high word of the data. The row with x2 | 0x1234 shows that the
  // low word is ignored.
  const win::DWORD x1 = win::DWORD{win::XBUTTON1} << 16;
  const win::DWORD x2 = win::DWORD{win::XBUTTON2} << 16;
  const std::vector<Row> rows{
      {win::WM_LBUTTONDOWN, 0, "mouse_left", "mouse_left_down"},
      {win::WM_LBUTTONUP, 0, "", "mouse_left_up"},
      {win::WM_RBUTTONDOWN, 0, "mouse_right", "mouse_right_down"},
      {win::WM_RBUTTONUP, 0, "", "mouse_right_up"},
      {win::WM_MBUTTONDOWN, 0, "mouse_middle", "mouse_middle_down"},
      {win::WM_MBUTTONUP, 0, "", "mouse_middle_up"},
      {win::WM_XBUTTONDOWN, x1, "mouse_x1", "mouse_x1_down"},
      {win::WM_XBUTTONDOWN, x2 | 0x1234, "mouse_x2", "mouse_x2_down"},
      {win::WM_XBUTTONDOWN, 3U << 16, "", ""},
      {win::WM_XBUTTONUP, x1, "", "mouse_x1_up"},
      {win::WM_XBUTTONUP, x2, "", "mouse_x2_up"},
      {win::WM_XBUTTONUP, 0, "", ""},
      {win::WM_MOUSEWHEEL, 0xFF880000U, "", "mouse_wheel"},
      {win::WM_MOUSEHWHEEL, 120U << 16, "", "mouse_wheel"},
      {win::WM_MOUSEMOVE, 0, "", ""},
      {win::WM_LBUTTONDBLCLK, 0, "", ""},
  };
  for (const Row& row : rows) {
    const std::string name = std::to_string(row.message) + "/" + std::to_string(row.data);
    // An empty optional is compared as "", the table's mark for no result.
    EXPECT_EQ(triggers::mouse_event_to_trigger(row.message, row.data).value_or(""), row.trigger) << name;
    EXPECT_EQ(triggers::mouse_event_to_lock_event(row.message, row.data).value_or(""), row.state) << name;
  }
}

// Aliases, letter case and surrounding spaces are evened out before the comparison, but the double
// form and the plain form stay different triggers in both directions.
TEST(MouseMessages, TriggerMatchesMouse_ComparesNormalForms) {
  EXPECT_TRUE(triggers::trigger_matches_mouse("右键", "mouse_right"));
  EXPECT_TRUE(triggers::trigger_matches_mouse(" Mouse_Middle ", "mouse_middle"));
  EXPECT_FALSE(triggers::trigger_matches_mouse("mouse_right", "double+mouse_right"));
  EXPECT_FALSE(triggers::trigger_matches_mouse("double+mouse_right", "mouse_right"));
}

// The blocked set is empty, so should_block answers no and the claim alone swallows the press. It
// is still asked, and the trigger is still reported after the state.
TEST(MouseDecision, ClaimedRightButton_ReportedAsStateAndTrigger_SwallowedWhateverShouldBlockSays) {
  Harness h;
  h.claimed = {"mouse_right_down", "mouse_right_up"};
  EXPECT_TRUE(h.event(win::WM_RBUTTONDOWN));
  EXPECT_TRUE(h.event(win::WM_RBUTTONUP));
  EXPECT_EQ(h.record.entries(), (Entries{"state:mouse_right_down", "event:mouse_right_down",
                                         "trigger:mouse_right", "ask:mouse_right", "event:mouse_right_up"}))
      << "the release follows its press without asking";
}

TEST(MouseDecision, Release_GoesWhereItsPressWent) {
  struct Row {
    const char* name;
    std::set<std::string> claimed;
    std::set<std::string> blocked;
    win::UINT down;
    win::UINT up;
    bool swallowed;
    Entries reported_release;  // what the release alone reports
  };
  // The third row is the telling one: mouse_right_up is claimable, but its press went through, so
  // the release must go through as well and is not even offered to a predicate. Otherwise the
  // program below would see a button that never comes up.
  const std::vector<Row> rows{
      {"press claimed as a state",
       {"mouse_right_down"},
       {},
       win::WM_RBUTTONDOWN,
       win::WM_RBUTTONUP,
       true,
       {"event:mouse_right_up"}},
      {"press swallowed as a trigger",
       {},
       {"mouse_middle"},
       win::WM_MBUTTONDOWN,
       win::WM_MBUTTONUP,
       true,
       {"event:mouse_middle_up"}},
      {"press passed, release claimable",
       {"mouse_right_up"},
       {},
       win::WM_RBUTTONDOWN,
       win::WM_RBUTTONUP,
       false,
       {}},
      {"press passed", {}, {}, win::WM_LBUTTONDOWN, win::WM_LBUTTONUP, false, {}},
  };
  for (const Row& row : rows) {
    Harness h;
    h.claimed = row.claimed;
    h.blocked = row.blocked;
    EXPECT_EQ(h.event(row.down), row.swallowed) << row.name;
    // Drops the entries of the press, so the next comparison sees only what the release reports.
    h.record.clear();
    EXPECT_EQ(h.event(row.up), row.swallowed) << row.name;
    EXPECT_EQ(h.record.entries(), row.reported_release) << row.name;
    h.record.clear();
    // The first release used up the remembered press, so this one passes even in the rows where
    // the first was swallowed.
    EXPECT_FALSE(h.event(row.up)) << row.name << ": a second release has no press";
  }
}

TEST(MouseDecision, EventsCarryTheHooksPoint) {
  std::vector<std::pair<std::string, win::POINT>> seen;
  // Claims every state and blocks no trigger, so two events give three calls: the state and the
  // trigger of the press, then the state of the release.
  MouseButtonListener listener(
      [&](const std::string& trigger, win::POINT at) { seen.emplace_back(trigger, at); },
      [](const std::string&) {}, [](std::string_view) { return false; },
      [&](const std::string& name, win::POINT at) { seen.emplace_back(name, at); },
      [](std::string_view) { return true; });
  // A negative x must arrive unchanged; screen coordinates left of the primary monitor are
  // negative.
  listener.handle_mouse_event(win::WM_RBUTTONDOWN, 0, 0, 0, win::POINT{-300, 20});
  listener.handle_mouse_event(win::WM_RBUTTONUP, 0, 0, 0, win::POINT{40, 50});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].first, "mouse_right_down");
  EXPECT_EQ(seen[1].first, "mouse_right");
  EXPECT_EQ(seen[1].second.x, -300);
  EXPECT_EQ(seen[2].first, "mouse_right_up");
  EXPECT_EQ(seen[2].second.x, 40);
  EXPECT_EQ(seen[2].second.y, 50);
}

TEST(MouseDecision, DoublePress_CountsUpTo036Seconds) {
  struct Row {
    double gap;
    bool is_double;
  };
  // The limit itself still counts as a double. Both presses report the plain trigger whatever the
  // gap, and the double form comes in addition.
  for (const Row row : {Row{0.35, true}, Row{0.36, true}, Row{0.37, false}}) {
    // A fresh harness for each gap, so the last press of one row cannot pair with the first of the
    // next.
    Harness h;
    h.press_at(100.0, win::WM_MBUTTONDOWN);
    h.press_at(100.0 + row.gap, win::WM_MBUTTONDOWN);
    EXPECT_EQ(h.doubles("mouse_middle"), row.is_double ? 1 : 0) << row.gap;
    EXPECT_EQ(h.record.count("trigger:mouse_middle"), 2) << row.gap;
  }
}

TEST(MouseDecision, DoubleIsMeasuredFromThePreviousPressOfTheSameButton) {
  Harness h;
  h.press_at(100.0);
  EXPECT_EQ(h.doubles("mouse_left"), 0) << "the first press is never a double";
  h.press_at(100.3);
  // Measured from 100.3, not from 100.0, which would be 0.6 s and too long. A press that completed
  // a double can therefore also begin the next one.
  h.press_at(100.6);
  EXPECT_EQ(h.doubles("mouse_left"), 2) << "three presses 0.3 s apart make two doubles";
  // Only 0.1 s after a left press, but the time of the last press counts for the same button only.
  h.press_at(100.7, win::WM_RBUTTONDOWN);
  EXPECT_EQ(h.doubles("mouse_right"), 0) << "another button makes no double";
}

TEST(MouseDecision, TwoUnclaimedLeftPresses_AskTheTriggerBoth_AndTheDoubleFormOnlyForTheSecond) {
  Harness h;
  EXPECT_FALSE(h.press_at(100.0));
  EXPECT_FALSE(h.press_at(100.2));
  // The second press reports both of its triggers before either is asked about. A no for the plain
  // trigger does not end the questions: the double form is asked as well.
  EXPECT_EQ(h.record.entries(),
            (Entries{"state:mouse_left_down", "trigger:mouse_left", "ask:mouse_left", "state:mouse_left_down",
                     "trigger:mouse_left", "trigger:double+mouse_left", "ask:mouse_left",
                     "ask:double+mouse_left"}));
}

// Either answer is enough to swallow a press. The first press of a double cannot be known as such
// when it arrives, so it is judged by the plain trigger alone.
TEST(MouseDecision, SwallowsForTheTriggerOrForItsDoubleForm) {
  Harness h;
  h.blocked = {"double+mouse_middle"};
  EXPECT_FALSE(h.press_at(100.0, win::WM_MBUTTONDOWN)) << "a single press of a configured double passes here";
  EXPECT_TRUE(h.press_at(100.2, win::WM_MBUTTONDOWN)) << "the double form is taken";
  h.blocked = {"mouse_middle"};
  // This comes 2.8 s after the previous press, so it is no double and the plain trigger decides.
  EXPECT_TRUE(h.press_at(103.0, win::WM_MBUTTONDOWN));
}

// Unlike a claimed right press, a claimed left press reports no trigger and does not ask
// should_block. It also leaves no time behind for a later double.
TEST(MouseDecision, ClaimedLeftPress_IsOnlyAButtonState_AndLeavesTheLastPressAlone) {
  Harness h;
  h.claimed = {"mouse_left_down"};
  EXPECT_TRUE(h.press_at(100.0));
  EXPECT_EQ(h.record.entries(), (Entries{"state:mouse_left_down", "event:mouse_left_down"}));
  h.claimed.clear();
  h.record.clear();
  // Within 0.36 s of the claimed press at 100.0, which would make a double if that press had been
  // remembered.
  EXPECT_FALSE(h.press_at(100.2));
  EXPECT_EQ(h.doubles("mouse_left"), 0) << "the claimed press was not recorded";
  h.claimed = {"mouse_left_down"};
  h.press_at(100.3);
  h.claimed.clear();
  // 0.2 s after the reported press at 100.2; the claimed press at 100.3 in between does not break
  // the pair.
  h.press_at(100.4);
  EXPECT_EQ(h.doubles("mouse_left"), 1) << "measured from the reported press at 100.2";
}

// The high word holds the signed turn: 120 is one step one way, and 0xFF88 is -120, one step the
// other way. Both directions and both wheels share a single state name.
TEST(MouseDecision, WheelTurns_AreOfferedAsStates_NeverAsTriggers) {
  Harness h;
  EXPECT_FALSE(h.event(win::WM_MOUSEWHEEL, 120U << 16));
  EXPECT_FALSE(h.event(win::WM_MOUSEHWHEEL, 0xFF880000U));
  EXPECT_EQ(h.record.entries(), (Entries{"state:mouse_wheel", "state:mouse_wheel"}));
  h.claimed = {"mouse_wheel"};
  EXPECT_TRUE(h.event(win::WM_MOUSEWHEEL, 120U << 16));
}

// Neither message has a state name, so there is nothing to ask a predicate about. The number 7 in
// the high word is no known X button.
TEST(MouseDecision, MouseMoveAndUnknownXButton_PassWithoutAnyCall) {
  Harness h;
  h.claimed = {"mouse_left_down"};
  EXPECT_FALSE(h.event(win::WM_MOUSEMOVE));
  EXPECT_FALSE(h.event(win::WM_XBUTTONDOWN, 7U << 16));
  EXPECT_TRUE(h.record.entries().empty());
}

// Input counts as the program's own only with both the injected flag and the marker. With just one
// of them it is handled like a press by the user, here claimed and swallowed.
TEST(MouseDecision, OwnInputPassesWithNoPredicateAsked_OtherInjectedInputIsPhysical) {
  struct Row {
    const char* name;
    win::DWORD flags;
    win::ULONG_PTR extra;
    bool own;
  };
  const std::vector<Row> rows{
      {"own: injected and tagged", win::LLMHF_INJECTED, win::APP_INPUT_MARKER, true},
      {"injected by another program", win::LLMHF_INJECTED, 0, false},
      {"tagged without the injected flag", 0, win::APP_INPUT_MARKER, false},
  };
  for (const Row& row : rows) {
    Harness h;
    h.claimed = {"mouse_right_down"};
    EXPECT_EQ(h.event(win::WM_RBUTTONDOWN, 0, row.flags, row.extra), !row.own) << row.name;
    EXPECT_EQ(h.record.entries().empty(), row.own) << row.name;
  }
}

TEST(MouseDecision, FailingPredicates_CountAsNo) {
  {
    // should_block says yes to both plain triggers and throws for both double forms, so only the
    // double presses reach the failure.
    Harness h;
    h.blocked = {"mouse_left", "mouse_right"};
    h.failing = {"double+mouse_left", "double+mouse_right"};
    h.claimed = {"mouse_right_down"};
    EXPECT_TRUE(h.press_at(100.0));
    // The plain trigger would be blocked, as it was at 100.0, but the exception from the second
    // question discards that yes.
    EXPECT_FALSE(h.press_at(100.2)) << "a failing double form makes both answers no";
    h.press_at(101.0, win::WM_RBUTTONDOWN);
    // The claim was already settled before should_block threw, so the press stays swallowed.
    EXPECT_TRUE(h.press_at(101.2, win::WM_RBUTTONDOWN)) << "unless the button state was claimed";
  }
  {
    Harness h;
    // The failure counts as an unclaimed state, so no "event:" entry appears and the press goes on
    // to the trigger.
    h.failing = {"mouse_left_down"};
    h.blocked = {"mouse_left"};
    EXPECT_TRUE(h.press_at(100.0)) << "no state: the trigger decides";
    EXPECT_EQ(h.record.entries(), (Entries{"state:mouse_left_down", "trigger:mouse_left", "ask:mouse_left"}));
  }
}

TEST(MouseDecision, MissingCallbacks_ClaimedEventsSwallowedUnreported_AndWithoutPredicatesAllPass) {
  // Without on_event the claimed press and its release are still swallowed; only their "event:"
  // entries are absent.
  Harness no_report(true, false);
  no_report.claimed = {"mouse_middle_down"};
  EXPECT_TRUE(no_report.event(win::WM_MBUTTONDOWN));
  EXPECT_TRUE(no_report.event(win::WM_MBUTTONUP));
  EXPECT_EQ(no_report.record.entries(),
            (Entries{"state:mouse_middle_down", "trigger:mouse_middle", "ask:mouse_middle"}));

  // Here on_event is set, but with no predicate nothing can be claimed, so it is not called. The
  // trigger is still reported and the press passes.
  Harness no_predicates(false);
  EXPECT_FALSE(no_predicates.press_at(100.0));
  EXPECT_FALSE(no_predicates.event(win::WM_LBUTTONUP));
  EXPECT_EQ(no_predicates.record.entries(), Entries{"trigger:mouse_left"});
}

// --- The hook thread on the simulated desktop ---

class MouseThread : public testing::Test {
 protected:
  // Stops the hook thread before the faults are read, so that faults raised while stopping are
  // reported too.
  void TearDown() override {
    h.listener->stop();
    for (const std::string& fault : desk.faults()) ADD_FAILURE() << "simulated desktop: " << fault;
  }
  // The hook is installed by the listener's own thread, so input sent straight after start could
  // come too early for it.
  void start_and_wait() {
    h.listener->start();
    ASSERT_TRUE(eventually([&] { return desk.hook_count(win::WH_MOUSE_LL) == 1; }));
  }
  // One flag for each recorded input, in order, whether it came from the simulated hardware or
  // from the program.
  std::vector<bool> swallowed() const {
    std::vector<bool> result;
    for (const auto& input : desk.transcript("input")) result.push_back(input["swallowed"].get<bool>());
    return result;
  }

  // Declared before the harness so that it outlives the listener, which has its hook on this
  // desktop.
  sim::Desktop desk;
  Harness h;
};

TEST_F(MouseThread, ClaimedPhysicalPress_IsSwallowed_OwnReplayedClickPassesUnasked) {
  h.claimed = {"mouse_right_down", "mouse_right_up"};
  start_and_wait();
  desk.click(sim::Button::right);
  ASSERT_TRUE(desk.settle());
  const std::size_t calls_after_click = h.record.entries().size();
  // The replay goes through the hook as well. Without the check for own input the claimed states
  // would swallow it again.
  ASSERT_TRUE(platform::send_right_click());
  desk.move_mouse(10, 10);
  ASSERT_TRUE(desk.settle());
  // The physical press and release are swallowed; the replayed press and release and the mouse
  // move pass.
  EXPECT_EQ(swallowed(), (std::vector<bool>{true, true, false, false, false}));
  EXPECT_EQ(h.record.entries().size(), calls_after_click) << "own input and moves ask nothing";
  // The swallowed press never reached the button state, and the replayed one was released again.
  EXPECT_FALSE(desk.key_is_down(win::VK_RBUTTON));
}

// The code given to refuse_hooks must appear in the status text, which is the listener's only way
// here to tell that it is not running.
TEST_F(MouseThread, RefusedHook_ReportsTheErrorCode) {
  desk.refuse_hooks(5);
  h.listener->start();
  EXPECT_TRUE(eventually([&] { return h.record.count("status:鼠标快捷键监听启动失败（错误 5）") == 1; }));
}

TEST_F(MouseThread, StopTwiceOrBeforeStart_IsHarmless_StartTwiceStopsTheOldThread) {
  h.listener->stop();
  start_and_wait();
  const win::DWORD old_id = h.listener->thread_id();
  // Starting without a stop in between must replace the thread, hence the new id.
  start_and_wait();
  EXPECT_NE(h.listener->thread_id(), old_id);
  h.listener->stop();
  h.listener->stop();
  // An id of 0 means that no thread is running; the hook must be gone by then too. TearDown then
  // stops the listener once more.
  EXPECT_EQ(h.listener->thread_id(), 0u);
  EXPECT_EQ(desk.hook_count(win::WH_MOUSE_LL), 0u);
}

}  // namespace
