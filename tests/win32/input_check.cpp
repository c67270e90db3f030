// Real low-level hooks under Windows (or Wine): the program's synthesized input reaching them on
// their own threads, tagged; a swallowed key reaching no window; the asynchronous key state.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/focus.h"
#include "platform/hook_thread.h"
#include "platform/synth_input.h"
#include "platform/winapi.h"
#include "support/tk_fixture.h"
#include "triggers/hotkey_listener.h"
#include "wait.h"

namespace {

using testsupport::HookThread;
using testsupport::SeenEvent;
using win32check::wait_until;

// F23 and F24: keys no application reacts to.
constexpr int VK_PROBE = 0x87;
constexpr int VK_SWALLOWED_PROBE = 0x86;

bool swallow_all(win::WPARAM, win::LPARAM) {
  return true;
}

TEST(Win32Hooks, OwnInputReachesTheHookThreadTaggedWithTheMarkerAndTheInjectedFlag) {
  struct Row {
    const char* name;
    int kind;
    std::function<bool()> send;
    std::vector<win::WPARAM> messages;  // of the sent events, in order
    win::DWORD injected_flag;
    win::DWORD vk = 0;    // keyboard rows: the virtual key of every event
    win::DWORD scan = 0;  // and, when not 0, its scan code
  };
  const std::vector<Row> rows = {
      {"key press",
       win::WH_KEYBOARD_LL,
       [] {
         return platform::send_key_events({{VK_PROBE, 0}, {VK_PROBE, win::KEYEVENTF_KEYUP}});
       },
       {win::WM_KEYDOWN, win::WM_KEYUP},
       win::LLKHF_INJECTED,
       VK_PROBE},
      // A typed character arrives as VK_PACKET with the UTF-16 unit in the scan code. Its key-up
      // is told by the message only: Wine leaves LLKHF_UP off it, which Windows sets.
      {"unicode character",
       win::WH_KEYBOARD_LL,
       [] { return platform::send_unicode_text("é"); },
       {win::WM_KEYDOWN, win::WM_KEYUP},
       win::LLKHF_INJECTED,
       win::VK_PACKET,
       0xE9},
      {"right click",
       win::WH_MOUSE_LL,
       [] { return platform::send_right_click(); },
       {win::WM_RBUTTONDOWN, win::WM_RBUTTONUP},
       win::LLMHF_INJECTED},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Swallowed, so that nothing on the desktop acts on them.
    HookThread hook(row.kind, swallow_all);
    const auto sent = [&] {
      std::vector<SeenEvent> events;
      for (const SeenEvent& e : hook.seen()) {
        const bool ours =
            std::find(row.messages.begin(), row.messages.end(), e.message) != row.messages.end();
        if (ours) events.push_back(e);
      }
      return events;
    };
    ASSERT_TRUE(row.send());
    ASSERT_TRUE(wait_until([&] { return sent().size() >= row.messages.size(); }));
    const std::vector<SeenEvent> events = sent();
    ASSERT_EQ(events.size(), row.messages.size());
    for (size_t i = 0; i < events.size(); ++i) {
      const SeenEvent& e = events[i];
      EXPECT_EQ(e.message, row.messages[i]);
      EXPECT_EQ(e.thread, hook.thread_id()) << "the procedure runs on the installing thread";
      const bool keyboard = row.kind == win::WH_KEYBOARD_LL;
      const win::DWORD flags = keyboard ? e.key.flags : e.mouse.flags;
      const win::ULONG_PTR extra = keyboard ? e.key.dwExtraInfo : e.mouse.dwExtraInfo;
      EXPECT_NE(flags & row.injected_flag, 0u);
      EXPECT_EQ(extra, win::APP_INPUT_MARKER);
      if (keyboard) {
        EXPECT_EQ(e.key.vkCode, row.vk);
        if (row.scan != 0) {
          EXPECT_EQ(e.key.scanCode, row.scan);
        }
      }
    }
  }
}

TEST(Win32Hooks, AsyncKeyStateFollowsPassedKeysOnly) {
  HookThread hook(win::WH_KEYBOARD_LL, [](win::WPARAM, win::LPARAM event) {
    return reinterpret_cast<const win::KBDLLHOOKSTRUCT*>(event)->vkCode == VK_SWALLOWED_PROBE;
  });
  ASSERT_TRUE(platform::send_key_events({{VK_PROBE, 0}}));
  EXPECT_TRUE(wait_until([] { return win::GetAsyncKeyState(VK_PROBE) < 0; }));
  EXPECT_TRUE(platform::is_vk_down(VK_PROBE));
  ASSERT_TRUE(platform::send_key_events({{VK_PROBE, win::KEYEVENTF_KEYUP}}));
  EXPECT_TRUE(wait_until([] { return win::GetAsyncKeyState(VK_PROBE) >= 0; }));
  EXPECT_FALSE(platform::is_vk_down(VK_PROBE));

  ASSERT_TRUE(platform::send_key_events({{VK_SWALLOWED_PROBE, 0}}));
  ASSERT_TRUE(wait_until([&] {
    for (const SeenEvent& e : hook.seen())
      if (e.key.vkCode == static_cast<win::DWORD>(VK_SWALLOWED_PROBE)) return true;
    return false;
  }));
  EXPECT_GE(win::GetAsyncKeyState(VK_SWALLOWED_PROBE), 0) << "a swallowed key-down leaves the key up";
  platform::send_key_events({{VK_SWALLOWED_PROBE, win::KEYEVENTF_KEYUP}});
}

class Win32Window : public testsupport::TkTest {
 protected:
  // A Tk window with a focused entry, in front; its frame's window handle.
  std::uint64_t show_entry_in_front() {
    interp().eval_constant(
        "wm title . {Revivov Win32 check}; entry .e; pack .e; update; focus -force .e; update");
    const std::uint64_t frame = std::stoull(interp().eval_constant("wm frame .").str(), nullptr, 16);
    const std::uint64_t entry = std::stoull(interp().eval_constant("winfo id .e").str(), nullptr, 16);
    platform::wait_for_foreground(frame, entry, 5.0);
    return frame;
  }
  std::string entry_text() { return interp().eval_constant(".e get").str(); }
};

TEST_F(Win32Window, SwallowedKeyNeverReachesTheWindowAndThePassedOneDoes) {
  show_entry_in_front();
  HookThread hook(win::WH_KEYBOARD_LL, [](win::WPARAM, win::LPARAM event) {
    return reinterpret_cast<const win::KBDLLHOOKSTRUCT*>(event)->vkCode == 'A';
  });
  ASSERT_TRUE(platform::send_key_events(
      {{'A', 0}, {'A', win::KEYEVENTF_KEYUP}, {'B', 0}, {'B', win::KEYEVENTF_KEYUP}}));
  // The passed key was sent after the swallowed one: once it is there, the other would be too.
  EXPECT_TRUE(pump_until([&] { return !entry_text().empty(); }, 200000));
  EXPECT_EQ(entry_text(), "b");
}

// A key pressed on the X display (xdotool, a program of the machine that Wine starts like any
// other) reaches the hotkey listener's hook as the user's key: Wine turns X key events into
// Windows input for the window that has the X focus.
TEST_F(Win32Window, HotkeyListenerFiresOnAKeyTypedOnTheXDisplay_AndSwallowsIt) {
  const std::filesystem::path xdotool = REVIVOV_XDOTOOL;
  if (xdotool.empty()) GTEST_SKIP() << "no xdotool: runs under Wine only";
  show_entry_in_front();
  interp().eval_constant("set ::f9_reached 0; bind .e <KeyPress-F9> {set ::f9_reached 1}");
  std::atomic<int> fired{0};
  std::atomic<bool> enabled{false};
  triggers::HotkeyListener listener([&] { ++fired; },
                                    [&](const std::string& text) {
                                      if (text.rfind("快捷键已启用", 0) == 0) enabled = true;
                                    });
  // Each reading of the clock is seconds after the last, so the short capture of the keys that
  // follow a press is over by the next key.
  listener.monotonic_clock = [t = 0.0]() mutable { return t += 10.0; };
  listener.start("f9");
  ASSERT_TRUE(wait_until([&] { return enabled.load(); }));

  // Wine's drive Z: is the machine's root folder.
  std::string program = "Z:" + xdotool.string();
  for (char& c : program)
    if (c == '/') c = '\\';
  // Wine starts a program of the machine without a process handle to wait on: the call returns
  // at once, reporting a time-out, while xdotool runs on. The test waits for its keys instead.
  (void)win::run_child_process(program,
                               {"search", "--sync", "--onlyvisible", "--name", "^Revivov Win32 check$",
                                "windowfocus", "--sync", "%1", "key", "--delay", "50", "b", "F9", "c"},
                               std::chrono::seconds(60));
  // c was typed after F9: once it is there, F9 would have been too, had it passed.
  EXPECT_TRUE(pump_until([&] { return entry_text().size() >= 2; }, 200000));
  EXPECT_EQ(entry_text(), "bc");
  EXPECT_EQ(fired.load(), 1);
  EXPECT_EQ(interp().eval_constant("set ::f9_reached").str(), "0") << "the trigger key reached the window";
  listener.stop();
}

}  // namespace
