// The overlay keyboard hook: its decision on a table of key events, and its thread on the
// simulated desktop.
#include "triggers/overlay_keyboard_listener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "listener_support.h"
#include "platform/sim/desktop.h"
#include "platform/synth_input.h"

namespace {

using listenertest::eventually;
using listenertest::OverlayKey;
using listenertest::Record;
using triggers::OverlayKeyboardListener;

// The desktop comes first and the listener last, so the listener is destroyed before the desktop,
// the record and the flags its callbacks use.
struct Harness {
  sim::Desktop desk;
  Record record;
  // Atomic because the test changes it while the hook thread reads it.
  std::atomic<bool> active{false};
  std::atomic<int> asked{0};
  OverlayKeyboardListener listener{[this] {
                                     // Counts the calls, so a test can tell how often the
                                     // predicate ran and not only what it answered.
                                     asked += 1;
                                     return active.load();
                                   },
                                   [this](const triggers::CapturedKey& key) {
                                     record.add_key({key.vk, key.modifiers, key.scan_code, key.flags});
                                   },
                                   [this](const std::string& text) { record.add("status:" + text); }};
};

TEST(OverlayKeyboardDecision, WhileActive_SwallowsEveryKeyButOwnInput_ReportsKeyDowns) {
  struct Row {
    const char* name;
    bool active;
    win::WPARAM message;
    win::DWORD vk;
    win::DWORD flags;
    win::ULONG_PTR extra;
    int held;
    bool swallowed;
    std::vector<OverlayKey> reported;
  };
  const win::DWORD injected = win::LLKHF_INJECTED;
  const win::ULONG_PTR tag = win::APP_INPUT_MARKER;
  // Key-ups are swallowed but not reported. Own input needs both the injected flag and the tag to
  // pass; either one alone is captured. WM_CHAR passes because it is not one of the key messages a
  // hook handles.
  const std::vector<Row> rows{
      {"inactive: a letter passes", false, win::WM_KEYDOWN, 'A', 0, 0, 0, false, {}},
      {"a letter's key-down",
       true,
       win::WM_KEYDOWN,
       'A',
       0,
       0,
       win::MOD_SHIFT,
       true,
       {{'A', win::MOD_SHIFT, 7, 0}}},
      {"a system key-down", true, win::WM_SYSKEYDOWN, 'F', 0, 0, 0, true, {{'F', 0, 7, 0}}},
      {"a letter's key-up", true, win::WM_KEYUP, 'A', 0, 0, 0, true, {}},
      {"a Windows key", true, win::WM_KEYDOWN, win::VK_LWIN, 0, 0, 0, true, {{win::VK_LWIN, 0, 7, 0}}},
      {"a key with a Windows key held",
       true,
       win::WM_KEYDOWN,
       'D',
       0,
       0,
       win::MOD_WIN,
       true,
       {{'D', win::MOD_WIN, 7, 0}}},
      {"own input", true, win::WM_KEYDOWN, 'A', injected, tag, 0, false, {}},
      {"injected by another program",
       true,
       win::WM_KEYDOWN,
       'A',
       injected,
       0,
       0,
       true,
       {{'A', 0, 7, static_cast<int>(injected)}}},
      {"the tag without the injected flag", true, win::WM_KEYDOWN, 'A', 0, tag, 0, true, {{'A', 0, 7, 0}}},
      {"no key message", true, win::WM_CHAR, 'A', 0, 0, 0, false, {}},
  };
  for (const Row& row : rows) {
    Harness h;
    h.active = row.active;
    // Pressed before the event, so the reported modifiers come from keys already held. That is why
    // the Windows key's own key-down is reported with 0.
    listenertest::hold_modifiers(h.desk, row.held);
    // The listener is not started; its decision is called directly. The scan code 7 must come back
    // unchanged in each reported key.
    EXPECT_EQ(h.listener.handle_keyboard_event(row.message, row.vk, 7, row.flags, row.extra), row.swallowed)
        << row.name;
    EXPECT_EQ(h.record.keys(), row.reported) << row.name;
    // This includes own input and WM_CHAR, which pass whatever the predicate answers.
    EXPECT_EQ(h.asked.load(), 1) << row.name << ": the predicate is asked once for every event";
  }
}

// An exception must not leave the handler, which runs inside a hook procedure. The key goes
// through instead, even when the predicate had said yes and only the report failed.
TEST(OverlayKeyboardDecision, FailingPredicateOrCallback_PassesTheEvent) {
  sim::Desktop desk;
  OverlayKeyboardListener failing_predicate([]() -> bool { throw std::runtime_error("predicate"); },
                                            [](const triggers::CapturedKey&) {}, [](const std::string&) {});
  EXPECT_FALSE(failing_predicate.handle_keyboard_event(win::WM_KEYDOWN, 'A', 0, 0, 0));
  OverlayKeyboardListener failing_report(
      [] { return true; }, [](const triggers::CapturedKey&) { throw std::runtime_error("on_key"); },
      [](const std::string&) {});
  EXPECT_FALSE(failing_report.handle_keyboard_event(win::WM_KEYDOWN, 'A', 0, 0, 0));
}

class OverlayKeyboardThread : public testing::Test {
 protected:
  // The active window receives the keys that pass, so its text shows what was let through.
  void SetUp() override {
    target = h.desk.create_window("notes");
    h.desk.activate(target);
  }
  void TearDown() override {
    h.listener.stop();
    for (const std::string& fault : h.desk.faults()) ADD_FAILURE() << "simulated desktop: " << fault;
    // Checks each recorded SendInput call of the test, whatever the test itself was about.
    for (const auto& sent : h.desk.transcript("sendinput"))
      EXPECT_FALSE(sent["in_hook"].get<bool>()) << "SendInput inside a hook procedure";
  }
  // The listener's thread installs the hook, so keys pressed before that would slip past it.
  void start_and_wait() {
    h.listener.start();
    ASSERT_TRUE(eventually([&] { return h.desk.hook_count(win::WH_KEYBOARD_LL) == 1; }));
  }

  Harness h;
  win::HWND target = nullptr;
};

TEST_F(OverlayKeyboardThread, CapturesWhileActive_PassesWhileInactive) {
  start_and_wait();
  h.active = true;
  h.desk.press("a");
  h.desk.press("win+d");
  ASSERT_TRUE(h.desk.settle());
  // The window must get neither the letter nor the shortcut.
  EXPECT_EQ(h.desk.received_text(target), "");
  EXPECT_TRUE(h.desk.received_combos(target).empty()) << "Windows shortcuts are captured too";
  std::vector<int> reported;
  for (const auto& key : h.record.keys()) reported.push_back(key.vk);
  // Key-downs only, in the order pressed: win+d gives the Windows key first and then D, each as
  // its own report.
  EXPECT_EQ(reported, (std::vector<int>{'A', win::VK_LWIN, 'D'}));

  h.active = false;
  h.desk.press("b");
  ASSERT_TRUE(h.desk.settle());
  EXPECT_EQ(h.desk.received_text(target), "b");
  // Still the three keys from before; the "b" typed while inactive was not reported.
  EXPECT_EQ(h.record.keys().size(), 3u);
}

// Both ways of sending are covered, as text and as virtual keys. X without Shift types a small
// letter, hence "okx".
TEST_F(OverlayKeyboardThread, OwnInputPasses_WhileCapturing) {
  start_and_wait();
  h.active = true;
  ASSERT_TRUE(platform::send_unicode_text("ok"));
  ASSERT_TRUE(platform::send_key_events({{'X', 0}, {'X', win::KEYEVENTF_KEYUP}}));
  ASSERT_TRUE(h.desk.settle());
  EXPECT_EQ(h.desk.received_text(target), "okx");
  EXPECT_TRUE(h.record.keys().empty());
}

TEST_F(OverlayKeyboardThread, RefusedHook_ReportsTheErrorCode) {
  h.desk.refuse_hooks(5);
  h.listener.start();
  // Waits for the message, because the failure arises on the listener's thread after start.
  EXPECT_TRUE(eventually([&] { return h.record.count("status:键盘监听启动失败（错误 5）") == 1; }));
}

TEST_F(OverlayKeyboardThread, StartTwice_StopsTheOldThreadFirst) {
  start_and_wait();
  const win::DWORD old_id = h.listener.thread_id();
  start_and_wait();
  EXPECT_NE(h.listener.thread_id(), old_id);
  // One hook, not two: the first thread removed its own. Two hooks at once would handle each key
  // twice.
  EXPECT_EQ(h.desk.hook_count(win::WH_KEYBOARD_LL), 1u);
  h.listener.stop();
  // A second stop finds no thread and must leave the id at 0.
  h.listener.stop();
  EXPECT_EQ(h.listener.thread_id(), 0u);
  EXPECT_EQ(h.desk.hook_count(win::WH_KEYBOARD_LL), 0u);
}

}  // namespace
