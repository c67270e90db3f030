// The simulated desktop's hook chains, checked against how Windows runs low-level hooks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hook_thread.h"
#include "platform/sim/desktop.h"
#include "platform/winapi.h"

namespace {

using testsupport::HookThread;

// Checks which thread, in which order and with which data low-level hook procedures of the
// simulated desktop run. A test creates the desktop first, then its hooks, then sends input
// through the desktop or SendInput. It calls settle before reading results, because hooks run on
// other threads. Results come from three places: what the hook saw, the text a window received,
// and the desktop's transcript. A procedure that returns true or nonzero swallows its event.
win::INPUT key_input(win::WORD vk, win::DWORD flags, win::ULONG_PTR extra) {
  win::INPUT input{};
  input.type = win::INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.dwFlags = flags;
  input.ki.dwExtraInfo = extra;
  return input;
}

// Value-initialisation leaves the position, wheel data and time at zero, so a record made here
// differs from another only in its button flag and tag.
win::INPUT mouse_input(win::DWORD flags, win::ULONG_PTR extra) {
  win::INPUT input{};
  input.type = win::INPUT_MOUSE;
  input.mi.dwFlags = flags;
  input.mi.dwExtraInfo = extra;
  return input;
}

TEST(SimHooks, RunEachProcedureOnItsInstallingThread_MostRecentFirst) {
  sim::Desktop desk;
  // Declared before the hook threads, which are given its address, so that it is destroyed after
  // them.
  std::vector<std::string> order;
  HookThread first(win::WH_KEYBOARD_LL, nullptr, &order, "first");
  HookThread second(win::WH_KEYBOARD_LL, nullptr, &order, "second");
  desk.key_down('A');
  desk.key_up('A');
  ASSERT_TRUE(desk.settle());
  // Two events, each passing both hooks with the later installed one first, give second, first,
  // second, first.
  EXPECT_EQ(order, (std::vector<std::string>{"second", "first", "second", "first"}));
  for (const auto& seen : first.seen()) EXPECT_EQ(seen.thread, first.thread_id());
  for (const auto& seen : second.seen()) EXPECT_EQ(seen.thread, second.thread_id());
  EXPECT_NE(first.thread_id(), second.thread_id());
}

TEST(SimHooks, SwallowedEvent_ReachesNoEarlierHookNoKeyStateNoWindow) {
  sim::Desktop desk;
  const win::HWND target = desk.create_window("notes");
  desk.activate(target);
  std::vector<std::string> order;
  HookThread earlier(win::WH_KEYBOARD_LL, nullptr, &order, "earlier");
  HookThread swallower(
      win::WH_KEYBOARD_LL,
      [](win::WPARAM, win::LPARAM event) {
        // The test ignores the message, so the key-up of A is swallowed as well as its key-down.
        return reinterpret_cast<win::KBDLLHOOKSTRUCT*>(event)->vkCode == 'A';
      },
      &order, "swallower");
  desk.key_down('A');
  ASSERT_TRUE(desk.settle());
  // The earlier hook is missing from the list because a swallowed event goes no further down the
  // chain.
  EXPECT_EQ(order, std::vector<std::string>{"swallower"});
  EXPECT_FALSE(desk.key_is_down('A'));
  EXPECT_EQ(win::GetAsyncKeyState('A'), 0);
  desk.key_up('A');
  desk.key_down('B');
  ASSERT_TRUE(desk.settle());
  // The top bit of the 16-bit result means the key is down, which makes the signed value negative.
  EXPECT_LT(win::GetAsyncKeyState('B'), 0) << "a passed key is down";
  EXPECT_EQ(desk.received_text(target), "b");
  const auto inputs = desk.transcript("input");
  // The three records are A down, A up and B down, so index 0 is a swallowed event and index 2 the
  // passed one.
  ASSERT_EQ(inputs.size(), 3u);
  EXPECT_TRUE(inputs[0]["swallowed"].get<bool>());
  EXPECT_FALSE(inputs[2]["swallowed"].get<bool>());
}

TEST(SimHooks, FlagsAndExtraInfo_ArriveAsSent) {
  struct Row {
    const char* name;
    bool keyboard;
    // Rows that use SendInput ignore the argument, since that call takes no desktop.
    std::function<void(sim::Desktop&)> send;
    win::DWORD flags;  // the injected bit expected
    win::ULONG_PTR extra;
  };
  const std::vector<Row> rows = {
      {"physical key", true, [](sim::Desktop& d) { d.key_down('Q'); }, 0, 0},
      {"own key", true,
       [](sim::Desktop&) {
         win::INPUT in = key_input('Q', 0, win::APP_INPUT_MARKER);
         win::SendInput(1, &in, sizeof(win::INPUT));
       },
       win::LLKHF_INJECTED, win::APP_INPUT_MARKER},
      {"foreign injected key", true,
       [](sim::Desktop&) {
         win::INPUT in = key_input('Q', win::KEYEVENTF_KEYUP, 7);
         win::SendInput(1, &in, sizeof(win::INPUT));
       },
       win::LLKHF_INJECTED, 7},
      {"physical button", false, [](sim::Desktop& d) { d.button_down(sim::Button::right); }, 0, 0},
      {"own right click", false,
       [](sim::Desktop&) {
         win::INPUT in = mouse_input(win::MOUSEEVENTF_RIGHTDOWN, win::APP_INPUT_MARKER);
         win::SendInput(1, &in, sizeof(win::INPUT));
       },
       win::LLMHF_INJECTED, win::APP_INPUT_MARKER},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh desktop and hook for each row keep earlier rows' events out, so exactly one event is
    // expected below.
    sim::Desktop desk;
    HookThread hook(row.keyboard ? win::WH_KEYBOARD_LL : win::WH_MOUSE_LL, nullptr);
    row.send(desk);
    ASSERT_TRUE(desk.settle());
    const auto seen = hook.seen();
    ASSERT_EQ(seen.size(), 1u);
    if (row.keyboard) {
      EXPECT_EQ(seen[0].key.vkCode, static_cast<win::DWORD>('Q'));
      // The mask leaves out the other bits. The foreign row sends a key-up, for example, and
      // Windows marks that with a bit of its own in the same word.
      EXPECT_EQ(seen[0].key.flags & win::LLKHF_INJECTED, row.flags);
      EXPECT_EQ(seen[0].key.dwExtraInfo, row.extra);
    } else {
      EXPECT_EQ(seen[0].message, win::WM_RBUTTONDOWN);
      EXPECT_EQ(seen[0].mouse.flags & win::LLMHF_INJECTED, row.flags);
      EXPECT_EQ(seen[0].mouse.dwExtraInfo, row.extra);
    }
  }
}

TEST(SimHooks, PhysicalKeys_CarryScanCodesAndTheKeyMessagesOfWindows) {
  sim::Desktop desk;
  HookThread hook(win::WH_KEYBOARD_LL, nullptr);
  desk.press("alt+f4");
  desk.press("ctrl+alt+1");
  desk.key_down(win::VK_RCONTROL);
  ASSERT_TRUE(desk.settle());
  const auto seen = hook.seen();
  // Alt+F4 gives four events (0 to 3), Ctrl+Alt+1 gives six (4 to 9) and the right Ctrl one (10).
  // Modifiers go down first and come up last, so index 1 is F4 down and index 6 is the 1 key down.
  ASSERT_EQ(seen.size(), 11u);
  EXPECT_EQ(seen[0].key.vkCode, static_cast<win::DWORD>(win::VK_LMENU));
  EXPECT_EQ(seen[0].message, win::WM_SYSKEYDOWN);
  EXPECT_EQ(seen[1].key.vkCode, 0x73u);  // F4 with Alt held
  EXPECT_EQ(seen[1].message, win::WM_SYSKEYDOWN);
  EXPECT_EQ(seen[1].key.scanCode, 0x3Eu);
  EXPECT_EQ(seen[3].message, win::WM_SYSKEYUP);  // Alt released
  EXPECT_EQ(seen[6].key.vkCode, static_cast<win::DWORD>('1'));
  EXPECT_EQ(seen[6].message, win::WM_KEYDOWN) << "Ctrl+Alt gives plain key messages";
  EXPECT_EQ(seen[6].key.scanCode, 0x02u);
  // Both Ctrl keys share a scan code; the extended bit tells the right one from the left.
  EXPECT_EQ(seen[10].key.flags & win::LLKHF_EXTENDED, win::LLKHF_EXTENDED);
  EXPECT_LT(win::GetAsyncKeyState(win::VK_CONTROL), 0) << "the side-independent code follows either key";
}

// As on Windows, an event's time is when it happened, not when a hook got round to it, and a held
// key repeats its key-down at the keyboard's rate (by default the first after 500 ms, then one
// every 33 ms) until its one key-up; each repeat types its character again.
TEST(SimHooks, EventTimes_AreWhenTheInputHappened_AndAHeldKeyRepeatsAtTheKeyboardsRate) {
  sim::Desktop desk;
  const win::HWND target = desk.create_window("notes");
  desk.activate(target);
  std::atomic<bool> slow{true};
  HookThread hook(win::WH_KEYBOARD_LL, [&](win::WPARAM, win::LPARAM) {
    // exchange returns the old value, so only the first call sees true and sleeps; later events
    // pass without delay.
    if (slow.exchange(false)) std::this_thread::sleep_for(std::chrono::milliseconds(120));
    return false;
  });
  desk.press("x");  // the hook takes its time over the first event: the second still came at once
  desk.hold_key('A', 3);
  win::INPUT stamped = key_input('B', 0, 0);
  stamped.ki.time = 1;  // a time of the sender's own, kept as given
  ASSERT_EQ(win::SendInput(1, &stamped, sizeof(win::INPUT)), 1u);
  ASSERT_TRUE(desk.settle());
  const auto seen = hook.seen();
  // Two events for x, five for the held A (one press, three repeats, one key-up) and one for B
  // make eight.
  ASSERT_EQ(seen.size(), 8u);
  // A time taken when the hook ran would be at least 120 ms later than the first, so a limit of
  // 100 tells the two apart.
  EXPECT_LT(seen[1].key.time - seen[0].key.time, 100u) << "the key-up of x was not late";
  const win::DWORD press = seen[2].key.time;
  std::vector<win::DWORD> after;
  // Indices 2 to 6 belong to A: four key-downs, then the key-up at index 6.
  for (std::size_t i = 2; i < 7; ++i) {
    EXPECT_EQ(seen[i].message, i < 6 ? win::WM_KEYDOWN : win::WM_KEYUP);
    after.push_back(seen[i].key.time - press);
  }
  // The first repeat comes at 500 and the next two 33 ms apart, at 533 and 566. The key-up follows
  // one more interval later, at 599.
  EXPECT_EQ(after, (std::vector<win::DWORD>{0, 500, 533, 566, 599}));
  EXPECT_EQ(seen[7].key.time, 1u);
  EXPECT_EQ(desk.received_text(target), "xaaaab");
  EXPECT_FALSE(desk.key_is_down('A'));
}

TEST(SimHooks, PartiallyAcceptedSendInput_IsReportedAndOnlyTheAcceptedEventsTravel) {
  sim::Desktop desk;
  const win::HWND target = desk.create_window("notes");
  desk.activate(target);
  HookThread hook(win::WH_KEYBOARD_LL, nullptr);
  // Of the four records sent below, only the first, X down, gets through, so the window receives a
  // single x.
  desk.limit_send_input(1);
  std::vector<win::INPUT> inputs = {key_input('X', 0, 0), key_input('X', win::KEYEVENTF_KEYUP, 0),
                                    key_input('Y', 0, 0), key_input('Y', win::KEYEVENTF_KEYUP, 0)};
  EXPECT_EQ(win::SendInput(4, inputs.data(), sizeof(win::INPUT)), 1u);
  ASSERT_TRUE(desk.settle());
  EXPECT_EQ(hook.seen().size(), 1u);
  EXPECT_EQ(desk.received_text(target), "x");
  const auto sent = desk.transcript("sendinput");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["records"], 4);
  EXPECT_EQ(sent[0]["accepted"], 1);
  EXPECT_EQ(win::SendInput(1, inputs.data(), 24), 0u) << "a wrong record size is refused";
}

TEST(SimHooks, SendInputFromInsideAHook_IsQueuedBehindTheCurrentEvent) {
  sim::Desktop desk;
  std::vector<std::string> order;
  HookThread hook(
      win::WH_KEYBOARD_LL,
      [](win::WPARAM, win::LPARAM event) {
        // The Ctrl key-up sent below comes back to this same procedure. This line passes it on, so
        // the procedure does not answer its own input.
        if (reinterpret_cast<win::KBDLLHOOKSTRUCT*>(event)->vkCode != 'K') return false;
        win::INPUT up = key_input(win::VK_CONTROL, win::KEYEVENTF_KEYUP, win::APP_INPUT_MARKER);
        win::SendInput(1, &up, sizeof(win::INPUT));
        return true;
      },
      &order, "hook");
  desk.key_down(win::VK_CONTROL);
  desk.key_down('K');
  ASSERT_TRUE(desk.settle());
  const auto seen = hook.seen();
  // Ctrl down, K down and then the injected Ctrl up. The last is seen as a separate event after K,
  // not nested inside it.
  ASSERT_EQ(seen.size(), 3u);
  // The key-up was sent with the side-independent code and reaches the hook as the left Ctrl.
  EXPECT_EQ(seen[2].key.vkCode, static_cast<win::DWORD>(win::VK_LCONTROL));
  EXPECT_EQ(seen[2].key.flags & win::LLKHF_INJECTED, win::LLKHF_INJECTED);
  EXPECT_FALSE(desk.key_is_down(win::VK_CONTROL)) << "the tagged key-up released Ctrl";
  const auto sent = desk.transcript("sendinput");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0]["in_hook"].get<bool>()) << "the transcript tells a send from inside a procedure";
}

// A thread whose procedure posts itself a message for each K and whose loop sends a Z for it,
// once `ready` holds.
struct PostingHookThread {
  // The hook procedure is a plain function with no pointer to an object, so its log is static. All
  // instances would share it, so only one should exist at a time.
  static inline std::mutex steps_mutex;
  static inline std::vector<std::string> steps;
  static void step(std::string text) {
    std::lock_guard lock(steps_mutex);
    steps.push_back(std::move(text));
  }
  // Swallows the key-down of K by returning 1 and passes everything else with 0, including the
  // key-up of K and the Z keys that the loop sends.
  static win::LPARAM procedure(int, win::WPARAM message, win::LPARAM event) {
    if (reinterpret_cast<win::KBDLLHOOKSTRUCT*>(event)->vkCode != 'K' || message != win::WM_KEYDOWN) return 0;
    step("procedure");
    // Posting only queues the message. The loop cannot take it until this procedure has returned,
    // which is the order the steps record.
    win::PostThreadMessageW(win::GetCurrentThreadId(), win::WM_APP, 0, 0);
    step("procedure returns");
    return 1;
  }

  explicit PostingHookThread(std::function<bool()> ready) {
    // Done before the thread starts, while no procedure can be appending.
    steps.clear();
    thread = std::thread([this, ready = std::move(ready)] {
      win::MSG msg{};
      // Peeking makes the system create this thread's message queue, so that messages posted to it
      // have somewhere to go.
      win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_NOREMOVE);
      const win::HHOOK hook = win::SetWindowsHookExW(win::WH_KEYBOARD_LL, &procedure, nullptr, 0);
      // Published after the hook call, so whoever waits for a nonzero id also knows that the
      // installation has been attempted.
      id = win::GetCurrentThreadId();
      // GetMessageW returns 0 for WM_QUIT, which the destructor posts, and that ends the loop.
      // Hook procedures run on this thread while it waits here.
      while (win::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message != win::WM_APP) continue;
        step("loop");
        // Waits for up to 4000 rounds of at least 1 ms, then sends anyway, so a condition that
        // never holds cannot hang the thread.
        for (int wait = 0; wait < 4000 && !ready(); ++wait)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::vector<win::INPUT> z = {key_input('Z', 0, win::APP_INPUT_MARKER),
                                     key_input('Z', win::KEYEVENTF_KEYUP, win::APP_INPUT_MARKER)};
        win::SendInput(2, z.data(), sizeof(win::INPUT));
      }
      win::UnhookWindowsHookEx(hook);
    });
  }
  ~PostingHookThread() {
    win::PostThreadMessageW(id, win::WM_QUIT, 0, 0);
    thread.join();
  }
  // Written by the hook thread and read by the test's thread, hence atomic. The thread starts in
  // the constructor's body, when this member is already initialised.
  std::atomic<win::DWORD> id{0};
  std::thread thread;
};

TEST(SimHooks, AMessageAProcedurePostsToItsThread_IsHandledByItsLoopAfterwards_AndSettleWaitsForIt) {
  sim::Desktop desk;
  const win::HWND target = desk.create_window("notes");
  desk.activate(target);
  // The loop sends only after the desktop has recorded the K: the input road is idle by then.
  std::size_t ks_seen = 0;
  // Returns true once for each recorded K down. With one K answered, ks_seen is 1, so the answer
  // stays false until the transcript holds a second. Only the hook thread calls it, so the counter
  // needs no lock.
  const auto k_recorded = [&] {
    std::size_t ks = 0;
    for (const auto& input : desk.transcript("input"))
      ks += input["vk"] == static_cast<int>('K') && input["down"].get<bool>() ? 1 : 0;
    if (ks == ks_seen) return false;
    ks_seen += 1;
    return true;
  };
  PostingHookThread hook(k_recorded);
  // Without this wait K could be pressed before the hook is installed and would reach the window
  // as text.
  for (int step = 0; step < 4000 && hook.id == 0; ++step)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_NE(hook.id.load(), 0u);
  desk.key_down('K');
  ASSERT_TRUE(desk.settle());
  EXPECT_EQ(desk.received_text(target), "z") << "settle waited for the loop's keys";
  desk.key_up('K');
  desk.key_down('K');
  ASSERT_TRUE(desk.settle());
  EXPECT_EQ(desk.received_text(target), "zz");
  std::lock_guard lock(PostingHookThread::steps_mutex);
  // The second K adds steps of its own, so only the first three are compared.
  EXPECT_EQ(std::vector<std::string>(PostingHookThread::steps.begin(), PostingHookThread::steps.begin() + 3),
            (std::vector<std::string>{"procedure", "procedure returns", "loop"}));
  for (const auto& sent : desk.transcript("sendinput")) EXPECT_FALSE(sent["in_hook"].get<bool>());
}

TEST(SimHooks, EndedThread_LosesItsHooksAndQueue) {
  sim::Desktop desk;
  win::DWORD id = 0;
  {
    HookThread hook(win::WH_KEYBOARD_LL, nullptr);
    // Copied out because the id is still needed after the hook thread has ended.
    id = hook.thread_id();
    EXPECT_EQ(desk.hook_count(win::WH_KEYBOARD_LL), 1u);
  }
  EXPECT_EQ(desk.hook_count(win::WH_KEYBOARD_LL), 0u);
  EXPECT_FALSE(win::PostThreadMessageW(id, win::WM_QUIT, 0, 0));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_THREAD_ID);
}

TEST(SimHooks, RefusedHook_GivesNullAndTheChosenError) {
  sim::Desktop desk;
  desk.refuse_hooks(win::ERROR_ACCESS_DENIED);
  EXPECT_EQ(win::SetWindowsHookExW(
                win::WH_MOUSE_LL, [](int, win::WPARAM, win::LPARAM) -> win::LPARAM { return 0; }, nullptr, 0),
            nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
}

}  // namespace
