// The hotkey hook: its decision on tables of key events without a thread, and its thread, hook
// and status texts on the simulated desktop.
#include "triggers/hotkey_listener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "listener_support.h"
#include "platform/sim/desktop.h"
#include "platform/synth_input.h"

namespace {

using listenertest::eventually;
using listenertest::FakeClock;
using listenertest::OverlayKey;
using listenertest::Record;
using listenertest::sent_key_ups;
using triggers::HotkeyListener;

constexpr int kCtrlAlt = win::MOD_CONTROL | win::MOD_ALT;
constexpr win::DWORD kInjected = win::LLKHF_INJECTED;
// Marks the program's own input. A key counts as such only when it carries both this tag and the
// injected flag.
constexpr win::ULONG_PTR kTag = win::APP_INPUT_MARKER;

// A listener on a fresh simulated desktop, its callbacks recorded, its clock in the test's hand.
struct Harness {
  sim::Desktop desk;
  FakeClock clock;
  Record record;
  std::atomic<bool> overlay_active{false};
  // Declared last and reset in the destructor, because its callbacks use record and overlay_active
  // through this and must not outlive them.
  std::unique_ptr<HotkeyListener> listener;

  // With false, both optional callbacks are passed empty: the overlay then counts as never active,
  // and captured keys are reported to nobody.
  explicit Harness(bool with_optional_callbacks = true) {
    HotkeyListener::IsOverlayActive is_active;
    HotkeyListener::OnOverlayKey on_key;
    if (with_optional_callbacks) {
      is_active = [this] { return overlay_active.load(); };
      on_key = [this](const triggers::CapturedKey& key) {
        record.add_key({key.vk, key.modifiers, key.scan_code, key.flags});
      };
    }
    listener = std::make_unique<HotkeyListener>(
        [this] { record.add("hotkey"); }, [this](const std::string& text) { record.add("status:" + text); },
        is_active, on_key);
    // The transition window is measured with this clock, so the tests move time by setting now,
    // counting from 100.0, and never sleep.
    listener->monotonic_clock = clock.fn();
  }
  ~Harness() { listener.reset(); }

  // The decision for ctrl+alt+space.
  bool key(win::WPARAM message, win::DWORD vk, win::DWORD flags = 0, win::ULONG_PTR extra = 0,
           win::DWORD scan = 0) {
    // Runs on the test's own thread without a hook; true means swallowed. The call also does the
    // work the decision leaves due, so the key-ups sent can be checked right after it.
    return listener->handle_keyboard_event(message, vk, scan, flags, win::VK_SPACE, kCtrlAlt, extra);
  }
  bool down(win::DWORD vk, win::DWORD flags = 0, win::ULONG_PTR extra = 0) {
    return key(win::WM_KEYDOWN, vk, flags, extra);
  }
  bool up(win::DWORD vk, win::DWORD flags = 0, win::ULONG_PTR extra = 0) {
    return key(win::WM_KEYUP, vk, flags, extra);
  }
  void hold(int mask) { listenertest::hold_modifiers(desk, mask); }
  void release_held() { listenertest::release_modifiers(desk); }
};

// The held modifiers must equal ctrl+alt exactly: one more or one fewer lets the key pass. The
// system key-down counts as well, being the message Windows uses for keys pressed with Alt.
TEST(HotkeyDecision, NormalPath_SwallowsOnlyAnExactMatchOfTheTrigger) {
  struct Row {
    const char* name;
    int held;
    win::WPARAM message;
    win::DWORD vk;
    win::DWORD flags;
    win::ULONG_PTR extra;
    bool swallowed;
  };
  const std::vector<Row> rows{
      {"exact match on key-down", kCtrlAlt, win::WM_KEYDOWN, win::VK_SPACE, 0, 0, true},
      {"exact match on a system key-down", kCtrlAlt, win::WM_SYSKEYDOWN, win::VK_SPACE, 0, 0, true},
      {"Shift held as well", kCtrlAlt | win::MOD_SHIFT, win::WM_KEYDOWN, win::VK_SPACE, 0, 0, false},
      {"a Windows key held as well", kCtrlAlt | win::MOD_WIN, win::WM_KEYDOWN, win::VK_SPACE, 0, 0, false},
      {"Ctrl alone", win::MOD_CONTROL, win::WM_KEYDOWN, win::VK_SPACE, 0, 0, false},
      {"another key with the modifiers", kCtrlAlt, win::WM_KEYDOWN, 'A', 0, 0, false},
      {"the trigger key's key-up without a press", kCtrlAlt, win::WM_KEYUP, win::VK_SPACE, 0, 0, false},
      {"no key message", kCtrlAlt, win::WM_CHAR, win::VK_SPACE, 0, 0, false},
      {"injected by another program", kCtrlAlt, win::WM_KEYDOWN, win::VK_SPACE, kInjected, 0, true},
      {"the tag without the injected flag", kCtrlAlt, win::WM_KEYDOWN, win::VK_SPACE, 0, kTag, true},
      {"own input is compared like any key", kCtrlAlt, win::WM_KEYDOWN, win::VK_SPACE, kInjected, kTag, true},
  };
  for (const Row& row : rows) {
    // A fresh listener for each row, since a swallowed press opens a transition window and marks
    // the trigger as held, which would change the next row's answer.
    Harness h;
    h.hold(row.held);
    EXPECT_EQ(h.key(row.message, row.vk, row.flags, row.extra), row.swallowed) << row.name;
    EXPECT_EQ(h.record.count("hotkey"), row.swallowed ? 1 : 0) << row.name;
    // Ctrl and Alt go up together in one SendInput call, in this order.
    const std::vector<std::vector<int>> released{{win::VK_CONTROL, win::VK_MENU}};
    EXPECT_EQ(sent_key_ups(h.desk), row.swallowed ? released : std::vector<std::vector<int>>{}) << row.name;
    EXPECT_TRUE(h.record.keys().empty()) << row.name;
  }
}

TEST(HotkeyDecision, APress_LeavesTheReleaseOfItsModifiersDue_SendingNothingItself) {
  struct Row {
    const char* name;
    int modifiers;
    std::vector<std::vector<int>> released;
  };
  // The release leaves out the Windows key: of win+shift only Shift goes up, and with Win alone
  // there is nothing due at all.
  const std::vector<Row> rows{
      {"ctrl+alt", kCtrlAlt, {{win::VK_CONTROL, win::VK_MENU}}},
      {"win+shift: never a Windows key", win::MOD_WIN | win::MOD_SHIFT, {{win::VK_SHIFT}}},
      {"win alone: nothing to release", win::MOD_WIN, {}},
  };
  for (const Row& row : rows) {
    sim::Desktop desk;
    listenertest::hold_modifiers(desk, row.modifiers);
    // Calls the free functions one by one to see the steps apart. The decision notes in state what
    // is due, hotkey_work_due asks for it, and send_due_hotkey_work sends it and clears the note.
    const HotkeyListener::Callbacks callbacks;
    triggers::HotkeyKeyState state;
    const std::function<double()> clock = [] { return 100.0; };
    const triggers::KeyRecord press{win::WM_KEYDOWN, win::VK_SPACE};
    EXPECT_TRUE(triggers::decide_hotkey_event(callbacks, clock, state, press,
                                              triggers::ParsedHotkey{row.modifiers, win::VK_SPACE}))
        << row.name;
    EXPECT_TRUE(desk.send_input_calls().empty()) << row.name << ": the decision sends nothing";
    EXPECT_EQ(triggers::hotkey_work_due(callbacks, state), !row.released.empty()) << row.name;
    triggers::send_due_hotkey_work(callbacks, state);
    EXPECT_EQ(sent_key_ups(desk), row.released) << row.name;
    EXPECT_FALSE(triggers::hotkey_work_due(callbacks, state)) << row.name << ": done once";
  }
}

TEST(HotkeyDecision, TransitionWindow_EndsOnceTheOwnerHasHandledThePress) {
  Harness h;
  // Nothing is held in the desktop's key state here; the listener learns of Ctrl and Alt from
  // these two events, which it lets pass.
  EXPECT_FALSE(h.down(win::VK_LCONTROL));
  EXPECT_FALSE(h.down(win::VK_LMENU));
  ASSERT_TRUE(h.down(win::VK_SPACE));
  EXPECT_TRUE(h.down('A')) << "before the owner has handled the press, keys wait for the overlay";
  h.listener->press_handled();  // the overlay opened and closed again, or never opened
  h.clock.now = 100.2;
  EXPECT_FALSE(h.down('B')) << "from then on the capture follows the overlay alone";
  // Only A was taken. B came at 100.2, inside the second that the window would otherwise have
  // lasted.
  EXPECT_EQ(h.record.keys().size(), 1u);
}

TEST(HotkeyDecision, TransitionWindow_CapturesKeysForOneSecondAfterAPress) {
  Harness h;
  h.hold(kCtrlAlt);
  ASSERT_TRUE(h.down(win::VK_SPACE));
  ASSERT_TRUE(h.desk.settle());  // the tagged key-ups have released Ctrl and Alt
  // Held after the trigger, so the letter below should be reported with Shift alone, Ctrl and Alt
  // having been released.
  h.hold(win::MOD_SHIFT);
  h.clock.now = 100.5;
  EXPECT_TRUE(h.key(win::WM_KEYDOWN, 'A', win::LLKHF_EXTENDED, 0, 30)) << "a letter is taken for the overlay";
  EXPECT_TRUE(h.up('A')) << "its key-up is swallowed";
  EXPECT_TRUE(h.up(win::VK_LCONTROL)) << "the physical key-up of Ctrl";
  EXPECT_TRUE(h.up(win::VK_LMENU)) << "the physical key-up of Alt";
  // Key-downs are reported and key-ups only swallowed, so three swallowed key-ups add no entries
  // here.
  EXPECT_EQ(h.record.keys(), (std::vector<OverlayKey>{{'A', win::MOD_SHIFT, 30, win::LLKHF_EXTENDED}}));
  h.clock.now = 100.999;
  EXPECT_TRUE(h.down('B')) << "still inside the window";
  // The window starts with the press at 100.0 and excludes its end: 100.999 is still inside, 101.0
  // is not.
  h.clock.now = 101.0;
  EXPECT_FALSE(h.down('C')) << "1.0 s after the press keys pass again";
  EXPECT_FALSE(h.up('C'));
  EXPECT_EQ(h.record.keys().size(), 2u);
  EXPECT_EQ(h.record.count("hotkey"), 1);
}

TEST(HotkeyDecision, OverlayHoldingTheKeyboard_WindowsKeysPass_OtherKeysSwallowedAndReported) {
  Harness h;
  h.overlay_active = true;
  EXPECT_FALSE(h.down(win::VK_LWIN));
  EXPECT_FALSE(h.up(win::VK_LWIN));
  EXPECT_FALSE(h.down(win::VK_RWIN));
  EXPECT_TRUE(h.record.keys().empty()) << "Windows keys are not reported";

  // The right Windows key is held now: the hook saw it go down.
  EXPECT_FALSE(h.down('D')) << "a key pressed with a Windows key held passes";
  EXPECT_FALSE(h.up(win::VK_RWIN));
  // The window that got D's key-down must get its key-up too, or D would stay held. The listener
  // therefore remembers which presses it let pass.
  EXPECT_FALSE(h.up('D')) << "and so does its key-up, after the Windows key is gone";
  // The first key-up used up that memory, so this one is treated like any other captured key.
  EXPECT_TRUE(h.up('D')) << "a second key-up was not recorded";

  // The listener has to count swallowed modifiers itself. Shift's own entry shows the modifiers
  // from before its press, 0, and K then comes with MOD_SHIFT.
  EXPECT_TRUE(h.down(win::VK_LSHIFT)) << "swallowed, so the key state never learns of it";
  EXPECT_TRUE(h.key(win::WM_KEYDOWN, 'K', 0, 0, 37));
  EXPECT_TRUE(h.up('K'));
  EXPECT_TRUE(h.up(win::VK_LSHIFT));
  EXPECT_EQ(h.record.keys(),
            (std::vector<OverlayKey>{{win::VK_LSHIFT, 0, 0, 0}, {'K', win::MOD_SHIFT, 37, 0}}));
}

TEST(HotkeyDecision, OverlayHoldingTheKeyboard_TriggerFiresOnce_ReleasesNothing_OpensNoWindow) {
  Harness h;
  h.overlay_active = true;
  h.hold(kCtrlAlt);
  EXPECT_TRUE(h.down(win::VK_SPACE));
  // Swallowed like the first key-down, but it must not fire again: the count below stays at 1.
  EXPECT_TRUE(h.down(win::VK_SPACE)) << "auto-repeat";
  EXPECT_TRUE(h.up(win::VK_SPACE));
  EXPECT_EQ(h.record.count("hotkey"), 1);
  EXPECT_TRUE(h.desk.send_input_calls().empty()) << "no modifier is released on the capture path";
  EXPECT_TRUE(h.record.keys().empty()) << "the trigger is no overlay key";
  // The clock has not moved since the press, so a window opened by it would still capture A.
  h.overlay_active = false;
  EXPECT_FALSE(h.down('A')) << "no transition window was opened";
}

TEST(HotkeyDecision, OverlayHoldingTheKeyboard_EndsAnOpenTransitionWindow) {
  Harness h;
  h.hold(kCtrlAlt);
  ASSERT_TRUE(h.down(win::VK_SPACE));
  h.overlay_active = true;
  // An event seen while the overlay is active closes the window. At 100.2 its second is not over,
  // so nothing else explains why A passes below.
  EXPECT_TRUE(h.up(win::VK_SPACE));
  h.overlay_active = false;  // the overlay closed again at once
  h.clock.now = 100.2;
  EXPECT_FALSE(h.down('A')) << "the window ended when the overlay first held the keyboard";
}

TEST(HotkeyDecision, OwnInputWhileTheOverlayHoldsTheKeyboard_TakesTheNormalPath) {
  Harness h;
  h.overlay_active = true;
  // Own input needs both marks to skip the capture. With only the flag or only the tag, the key is
  // captured and reported, which gives the two entries below.
  EXPECT_FALSE(h.down('A', kInjected, kTag)) << "a tagged key is not captured";
  EXPECT_TRUE(h.down('A', kInjected, 0)) << "a key injected by another program is";
  EXPECT_TRUE(h.down('A', 0, kTag)) << "and so is a tag without the injected flag";
  EXPECT_EQ(h.record.keys().size(), 2u);

  h.hold(kCtrlAlt);
  // The normal path shows in what follows: the modifiers are released and a transition window
  // opens, neither of which happens on the capture path.
  EXPECT_TRUE(h.down(win::VK_SPACE, kInjected, kTag)) << "a tagged exact match fires on the normal path";
  EXPECT_EQ(h.record.count("hotkey"), 1);
  EXPECT_EQ(sent_key_ups(h.desk), (std::vector<std::vector<int>>{{win::VK_CONTROL, win::VK_MENU}}));
  // With the overlay off, only the window opened at 100.0 can still capture B at 100.5.
  h.overlay_active = false;
  h.clock.now = 100.5;
  EXPECT_TRUE(h.down('B')) << "and opened a transition window";
}

TEST(HotkeyDecision, WithoutOptionalCallbacks_CapturesOnlyInTransitionWindows_Unreported) {
  Harness h(false);
  EXPECT_FALSE(h.down('A'));
  EXPECT_FALSE(h.down(win::VK_LCONTROL));
  EXPECT_FALSE(h.down(win::VK_LMENU));
  ASSERT_TRUE(h.down(win::VK_SPACE));
  EXPECT_TRUE(h.down('A')) << "captured during the window";
  // The key was swallowed all the same; without the callback there is nobody to report it to.
  EXPECT_TRUE(h.record.keys().empty());
}

// An exception must not leave the decision, which runs in a hook procedure called by the system.
// The event passes instead, so a failing callback does not cost the user the key.
TEST(HotkeyDecision, FailingPredicateOrCallback_PassesTheEvent) {
  struct Row {
    const char* name;
    bool predicate_throws;
  };
  for (const Row row : {Row{"is_overlay_active throws", true}, Row{"on_hotkey throws", false}}) {
    sim::Desktop desk;
    HotkeyListener listener([&] { throw std::runtime_error("on_hotkey"); }, [](const std::string&) {},
                            [&]() -> bool {
                              if (row.predicate_throws) throw std::runtime_error("predicate");
                              return false;
                            });
    listenertest::hold_modifiers(desk, kCtrlAlt);
    EXPECT_FALSE(
        listener.handle_keyboard_event(win::WM_KEYDOWN, win::VK_SPACE, 0, 0, win::VK_SPACE, kCtrlAlt))
        << row.name;
  }
}

// --- The hook thread on the simulated desktop ---

class HotkeyThread : public testing::Test {
 protected:
  void SetUp() override {
    // The active window receives whatever the hook lets through, so its text and combinations show
    // what was not swallowed.
    target = h.desk.create_window("notes");
    h.desk.activate(target);
  }
  void TearDown() override {
    // Stopped before the checks, so that they also cover what the hook thread does at its end.
    h.listener->stop();
    for (const std::string& fault : h.desk.faults()) ADD_FAILURE() << "simulated desktop: " << fault;
    for (const auto& sent : h.desk.transcript("sendinput"))
      EXPECT_FALSE(sent["in_hook"].get<bool>()) << "SendInput inside a hook procedure";
  }
  bool wait_for_status(const std::string& text) {
    // Asks for exactly one such status. Tests that start the same text again must clear the record
    // first, or the count would go past 1 and this would fail.
    return eventually([&] { return h.record.count("status:" + text) == 1; });
  }
  // Posting to a thread that has ended fails with 0; in a living one WM_NULL does nothing.
  bool thread_gone(win::DWORD id) { return win::PostThreadMessageW(id, win::WM_NULL, 0, 0) == 0; }

  Harness h;
  win::HWND target = nullptr;
};

TEST_F(HotkeyThread, Trigger_FiresOncePerPress_SwallowsKeyAndKeyUp_ReleasesCtrlAndAltByTaggedKeyUps) {
  h.listener->start("Ctrl+Alt+Space");
  ASSERT_TRUE(wait_for_status("快捷键已启用：Ctrl+Alt+Space")) << "the text exactly as passed";
  EXPECT_TRUE(h.listener->is_overlay_keyboard_lock_active());

  h.desk.press("ctrl+alt+space");
  ASSERT_TRUE(h.desk.settle());
  EXPECT_EQ(h.record.count("hotkey"), 1);
  EXPECT_EQ(sent_key_ups(h.desk), (std::vector<std::vector<int>>{{win::VK_CONTROL, win::VK_MENU}}));
  EXPECT_EQ(h.desk.received_text(target), "");
  EXPECT_TRUE(h.desk.received_combos(target).empty()) << "neither the key nor its key-up reached the window";
  // The tagged key-ups and not the swallowed trigger account for this; without them a window could
  // go on seeing Ctrl and Alt as held.
  EXPECT_FALSE(h.desk.key_is_down(win::VK_CONTROL));
  EXPECT_FALSE(h.desk.key_is_down(win::VK_MENU));

  // Past the second that the first press opened at 100.0, so the new press is decided on the
  // normal path again.
  h.clock.now = 105.0;
  h.desk.press("ctrl+alt+space");
  ASSERT_TRUE(h.desk.settle());
  EXPECT_EQ(h.record.count("hotkey"), 2);
}

TEST_F(HotkeyThread, WindowsKeyTrigger_ReleasesOnlyShift_NeverTheWindowsKey) {
  h.listener->start("Win+Shift+Space");
  ASSERT_TRUE(wait_for_status("快捷键已启用：Win+Shift+Space"));

  h.desk.press("win+shift+space");
  ASSERT_TRUE(h.desk.settle());
  EXPECT_EQ(h.record.count("hotkey"), 1);
  EXPECT_EQ(sent_key_ups(h.desk), (std::vector<std::vector<int>>{{win::VK_SHIFT}}));
  EXPECT_TRUE(h.desk.received_combos(target).empty());
  EXPECT_FALSE(h.desk.key_is_down(win::VK_SHIFT));
  // The listener sent no key-up for it, so the physical one must have passed for the key state to
  // be clear.
  EXPECT_FALSE(h.desk.key_is_down(win::VK_LWIN));
}

TEST_F(HotkeyThread, HeldTrigger_FiresOnce_ItsRepeatsAreSwallowedUnreportedUntilItsKeyUp) {
  struct Row {
    const char* name;
    bool overlay_holds_the_keyboard;
    std::size_t releases_sent;
  };
  for (const Row row : {Row{"normal path", false, 1}, Row{"capture path", true, 0}}) {
    SCOPED_TRACE(row.name);
    h.record.clear();
    h.listener->start("ctrl+alt+space");
    ASSERT_TRUE(wait_for_status("快捷键已启用：ctrl+alt+space"));
    h.overlay_active = row.overlay_holds_the_keyboard;
    // The desktop keeps its calls over both rows, so each row compares against its own start.
    const std::size_t sent_before = h.desk.send_input_calls().size();
    // A keyboard holds the keys: the trigger's key-down repeats, then one key-up.
    h.desk.key_down(win::VK_LCONTROL);
    h.desk.key_down(win::VK_LMENU);
    h.desk.key_down(win::VK_SPACE);
    ASSERT_TRUE(h.desk.settle());
    h.clock.now = h.clock.now + 2.0;  // past the transition window: the path is the row's
    // On the normal path Ctrl and Alt have been released by then, so a repeat no longer matches
    // the combination. It must be swallowed because the trigger key has not come up since it
    // fired.
    for (int repeat = 0; repeat < 3; ++repeat) h.desk.key_down(win::VK_SPACE);
    h.desk.key_up(win::VK_SPACE);
    h.desk.key_up(win::VK_LMENU);
    h.desk.key_up(win::VK_LCONTROL);
    ASSERT_TRUE(h.desk.settle());
    EXPECT_EQ(h.record.count("hotkey"), 1);
    for (const OverlayKey& key : h.record.keys())
      EXPECT_NE(key.vk, win::VK_SPACE) << "no repeat is an overlay key";
    EXPECT_EQ(h.desk.send_input_calls().size() - sent_before, row.releases_sent);
    EXPECT_EQ(h.desk.received_text(target), "") << "no repeat reached the window";
    EXPECT_TRUE(h.desk.received_combos(target).empty());
    // The key-up ended the hold, so the same combination fires again.
    h.desk.press("ctrl+alt+space");
    ASSERT_TRUE(h.desk.settle());
    EXPECT_EQ(h.record.count("hotkey"), 2) << "a new press after the key-up";
    h.listener->stop();
  }
}

TEST_F(HotkeyThread, TriggerOnTheOpenOverlay_MatchesWithModifiersTheCaptureSwallowed) {
  h.listener->start("ctrl+alt+space");
  ASSERT_TRUE(wait_for_status("快捷键已启用：ctrl+alt+space"));
  h.overlay_active = true;
  h.desk.press("ctrl+alt+space");  // Ctrl and Alt never reach the key state
  h.desk.press("ctrl+k");
  ASSERT_TRUE(h.desk.settle());
  EXPECT_EQ(h.record.count("hotkey"), 1);
  // The swallowed Ctrl and Alt presses are reported as overlay keys as well, so only the last
  // entry is compared.
  const auto keys = h.record.keys();
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.back().vk, 'K');
  EXPECT_EQ(keys.back().modifiers, win::MOD_CONTROL);
  EXPECT_FALSE(h.desk.key_is_down(win::VK_CONTROL)) << "the key state never saw Ctrl";
}

TEST_F(HotkeyThread, ExtraShiftHeld_PassesTheCombinationToTheWindow) {
  h.listener->start("ctrl+alt+space");
  ASSERT_TRUE(wait_for_status("快捷键已启用：ctrl+alt+space"));
  h.desk.press("ctrl+alt+shift+space");
  ASSERT_TRUE(h.desk.settle());
  EXPECT_EQ(h.record.count("hotkey"), 0);
  // The combination arrives whole: no part of it was swallowed and no modifier was released.
  EXPECT_EQ(h.desk.received_combos(target), std::vector<std::string>{"ctrl+alt+shift+space"});
}

TEST_F(HotkeyThread, OverlayHoldingTheKeyboard_WinShortcutsPass_OtherKeysSwallowedAndReported) {
  h.listener->start("ctrl+alt+space");
  ASSERT_TRUE(wait_for_status("快捷键已启用：ctrl+alt+space"));
  h.overlay_active = true;
  h.desk.press("a");
  h.desk.press("win+d");
  ASSERT_TRUE(h.desk.settle());
  EXPECT_EQ(h.desk.received_text(target), "");
  // D passes along with the Windows key; swallowing it would break shortcuts such as win+d while
  // the overlay is open.
  EXPECT_EQ(h.desk.received_combos(target), std::vector<std::string>{"win+d"});
  const auto keys = h.record.keys();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].vk, 'A');
  EXPECT_EQ(keys[0].modifiers, 0);
  EXPECT_NE(keys[0].scan_code, 0) << "the scan code as the hook saw it";
}

TEST_F(HotkeyThread, MouseTrigger_ReportsItAndStartsNoThread) {
  for (const char* text : {"mouse_right", "double+mouse_middle"}) {
    h.record.clear();
    h.listener->start(text);
    // Compared without waiting: with no thread to start, the status is reported inside start()
    // itself.
    EXPECT_EQ(h.record.entries(), std::vector<std::string>{std::string("status:鼠标启动键已启用：") + text});
    EXPECT_EQ(h.listener->thread_id(), 0u) << text;
    EXPECT_EQ(h.desk.hook_count(win::WH_KEYBOARD_LL), 0u) << text;
    EXPECT_FALSE(h.listener->is_overlay_keyboard_lock_active()) << text;
  }
}

TEST_F(HotkeyThread, UnparsableText_ReportsTheCheckMessageAndStartsNoThread) {
  struct Row {
    const char* text;
    const char* status;
  };
  // The second text has modifiers but no main key. Both are refused before a thread or hook
  // exists.
  for (const Row row :
       {Row{"", "快捷键不能为空"}, Row{"ctrl+alt", "快捷键需要一个主按键，例如 ctrl+alt+space"}}) {
    h.record.clear();
    h.listener->start(row.text);
    EXPECT_EQ(h.record.entries(), std::vector<std::string>{std::string("status:") + row.status}) << row.text;
    EXPECT_EQ(h.listener->thread_id(), 0u) << row.text;
    EXPECT_EQ(h.desk.hook_count(win::WH_KEYBOARD_LL), 0u) << row.text;
  }
}

TEST_F(HotkeyThread, RefusedHook_ReportsTextAndErrorCode_AndStopPostsToNoEndedThread) {
  // The code given here has to turn up in the status text, so the error must be carried from the
  // failed call to the report.
  h.desk.refuse_hooks(5);
  h.listener->start("ctrl+alt+space");
  ASSERT_TRUE(wait_for_status("快捷键监听启动失败：ctrl+alt+space（错误 5）"));
  // The id stays known after the thread has ended, so stop() could still post to it; the calls
  // recorded below show that it does not.
  const win::DWORD id = h.listener->thread_id();
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(eventually([&] { return thread_gone(id); }));
  EXPECT_FALSE(h.listener->is_overlay_keyboard_lock_active());
  h.desk.record_calls(true);
  h.listener->stop();
  EXPECT_TRUE(h.desk.calls("PostThreadMessageW").empty()) << "the thread had ended by itself";
  EXPECT_EQ(h.record.entries().size(), 1u);
}

TEST_F(HotkeyThread, StartTwice_StopsTheOldRunFirst) {
  h.listener->start("ctrl+alt+space");
  ASSERT_TRUE(wait_for_status("快捷键已启用：ctrl+alt+space"));
  const win::DWORD old_id = h.listener->thread_id();
  // Recording begins once the first run is up, so the calls counted belong to the second start:
  // one quit message to the old thread, one hook removed and one installed.
  h.desk.record_calls(true);
  h.listener->start("ctrl+shift+k");
  ASSERT_TRUE(wait_for_status("快捷键已启用：ctrl+shift+k"));
  const auto posts = h.desk.calls("PostThreadMessageW");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].args[0], old_id);
  EXPECT_EQ(posts[0].args[1], win::WM_QUIT);
  const auto hooked = h.desk.calls("SetWindowsHookExW");
  const auto unhooked = h.desk.calls("UnhookWindowsHookEx");
  ASSERT_EQ(unhooked.size(), 1u) << "the old hook went before the new one came";
  ASSERT_EQ(hooked.size(), 1u);
  EXPECT_NE(h.listener->thread_id(), old_id);
  EXPECT_EQ(h.desk.hook_count(win::WH_KEYBOARD_LL), 1u);

  h.desk.press("ctrl+alt+space");
  h.clock.now = 102.0;
  h.desk.press("ctrl+shift+k");
  ASSERT_TRUE(h.desk.settle());
  EXPECT_EQ(h.record.count("hotkey"), 1) << "only the new trigger fires";
  // The old trigger now passes like any other combination, while the new one is swallowed.
  EXPECT_EQ(h.desk.received_combos(target), std::vector<std::string>{"ctrl+alt+space"});
}

TEST_F(HotkeyThread, GetMessageFailure_RemovesTheHookAndTheLock_WithoutStatus) {
  h.listener->start("ctrl+alt+space");
  ASSERT_TRUE(wait_for_status("快捷键已启用：ctrl+alt+space"));
  const win::DWORD id = h.listener->thread_id();
  // GetMessageW reports failure with -1, which a loop that tests only for zero would take for a
  // message and go on. The run must end and clean up instead.
  h.desk.fail_next_get_message(id);
  win::PostThreadMessageW(id, win::WM_NULL, 0, 0);  // wakes the loop into the failing call
  ASSERT_TRUE(eventually([&] { return !h.listener->is_overlay_keyboard_lock_active(); }));
  EXPECT_TRUE(eventually([&] { return h.desk.hook_count(win::WH_KEYBOARD_LL) == 0; }));
  EXPECT_EQ(h.record.entries().size(), 1u) << "no status for the ended loop";
}

TEST_F(HotkeyThread, FailingCallbacksOnTheHookThread_PassTheEvent_AndTheHookStays) {
  std::atomic<int> calls{0};
  // A listener of its own, because the harness's callbacks do not throw; the one in h is never
  // started in this test.
  HotkeyListener listener(
      [&] {
        // fetch_add returns the value before adding, so only the first call throws.
        if (calls.fetch_add(1) == 0) throw std::runtime_error("on_hotkey");
      },
      [&](const std::string& text) {
        // Recorded before the throw, so the test can still see the status that failed to be
        // delivered.
        h.record.add("status:" + text);
        if (text.starts_with("快捷键监听启动失败")) throw std::runtime_error("on_status");
      });
  listener.monotonic_clock = h.clock.fn();
  listener.start("ctrl+alt+space");
  ASSERT_TRUE(wait_for_status("快捷键已启用：ctrl+alt+space"));
  h.desk.press("ctrl+alt+space");
  ASSERT_TRUE(h.desk.settle());
  EXPECT_EQ(h.desk.received_combos(target), std::vector<std::string>{"ctrl+alt+space"})
      << "the failed press passed";
  h.clock.now = 105.0;
  h.desk.press("ctrl+alt+space");
  ASSERT_TRUE(h.desk.settle());
  EXPECT_EQ(calls.load(), 2) << "the next press is decided as usual";
  // Still the one combination from the first press: the second was swallowed.
  EXPECT_EQ(h.desk.received_combos(target).size(), 1u);

  h.desk.refuse_hooks(5);
  listener.start("ctrl+alt+space");  // the refusal's report throws on the hook thread
  ASSERT_TRUE(wait_for_status("快捷键监听启动失败：ctrl+alt+space（错误 5）"));
  const win::DWORD id = listener.thread_id();
  EXPECT_TRUE(eventually([&] { return thread_gone(id); })) << "the thread ended after its clean-up";
  listener.stop();
}

// A hook procedure that is still busy when stop() gives up waiting: its late clean-up must leave
// the run started after it alone.
TEST_F(HotkeyThread, ThreadOutlivingStop_LeavesTheNextRunsHookAndLockAlone) {
  // Declared before the listener, so the mutex and the condition variable outlive its use of them
  // in the callback.
  std::mutex mutex;
  std::condition_variable cv;
  bool entered = false;
  bool released = false;
  std::atomic<int> fired{0};
  HotkeyListener listener(
      [&] {
        fired += 1;
        std::unique_lock lock(mutex);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return released; });
      },
      [&](const std::string& text) { h.record.add("status:" + text); });
  listener.monotonic_clock = h.clock.fn();
  listener.start("ctrl+alt+space");
  ASSERT_TRUE(wait_for_status("快捷键已启用：ctrl+alt+space"));
  h.desk.press("ctrl+alt+space");
  {
    std::unique_lock lock(mutex);
    // Makes sure the thread is already stuck in the callback when stop() is called; otherwise it
    // could end in time and test nothing.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(4), [&] { return entered; }));
  }

  listener.stop();  // the busy thread outlives the wait
  listener.start("ctrl+shift+k");
  ASSERT_TRUE(eventually([&] { return h.record.count("status:快捷键已启用：ctrl+shift+k") == 1; }));
  // One hook belongs to the stuck thread and one to the new run. Both are in place until the old
  // thread is let go.
  EXPECT_EQ(h.desk.hook_count(win::WH_KEYBOARD_LL), 2u) << "the old hook is still in place";
  {
    std::lock_guard lock(mutex);
    released = true;
  }
  cv.notify_all();
  ASSERT_TRUE(eventually([&] { return h.desk.hook_count(win::WH_KEYBOARD_LL) == 1; }))
      << "the old thread removed its own hook";
  ASSERT_TRUE(h.desk.settle());
  // The lock belongs to a run: the old thread's clean-up must not clear the state that its
  // successor has set.
  EXPECT_TRUE(listener.is_overlay_keyboard_lock_active()) << "the new run's lock stays";

  h.clock.now = 110.0;
  // Drops the old run's press from the count, so the 1 expected below can only come from the new
  // hook.
  fired = 0;
  {
    std::lock_guard lock(mutex);
    // Stays true, so the callback of the new run returns at once and settle() is not held up.
    released = true;
    entered = false;
  }
  h.desk.press("ctrl+shift+k");
  ASSERT_TRUE(h.desk.settle());
  EXPECT_EQ(fired.load(), 1) << "the new run's hook still fires";
  listener.stop();
}

}  // namespace
