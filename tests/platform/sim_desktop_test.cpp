// The simulated desktop's rules for focus, typing, the keyboard layout, the shell and child
// processes, checked against what Windows does before other tests lean on them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "config/errors.h"
#include "hook_thread.h"
#include "platform/sim/desktop.h"
#include "platform/winapi.h"

namespace {

// Carries one UTF-16 unit in the scan-code field, as KEYEVENTF_UNICODE asks, with the virtual key
// left at zero. A character outside the basic plane takes two units and so two pairs of these.
win::INPUT unicode_input(char16_t unit, bool up) {
  win::INPUT input{};
  input.type = win::INPUT_KEYBOARD;
  input.ki.wScan = unit;
  input.ki.dwFlags = win::KEYEVENTF_UNICODE | (up ? win::KEYEVENTF_KEYUP : 0);
  return input;
}

TEST(SimFocus, ForegroundLock_RefusesAnUnattachedThread_UntilItAttaches) {
  sim::Desktop desk;
  const win::HWND front = desk.create_window("front");
  const win::HWND back = desk.create_window("back");
  desk.activate(front);
  const win::DWORD me = win::GetCurrentThreadId();

  // The test thread is attached to neither window's thread, so both the raise and the focus on
  // another thread's control are refused and the front window stays where it was.
  EXPECT_FALSE(win::SetForegroundWindow(back));
  EXPECT_EQ(win::GetForegroundWindow(), front);
  EXPECT_EQ(win::SetFocus(desk.focused_child(back)), nullptr) << "another thread's control";
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);

  // The thread attaches to the window in front and to the one to be raised, after which the same
  // SetForegroundWindow call succeeds.
  ASSERT_TRUE(win::AttachThreadInput(me, desk.thread_of(front), 1));
  ASSERT_TRUE(win::AttachThreadInput(me, desk.thread_of(back), 1));
  EXPECT_TRUE(win::SetForegroundWindow(back));
  EXPECT_EQ(win::GetForegroundWindow(), back);
  win::GUITHREADINFO info{};
  // GetGUIThreadInfo checks this size and fails when it has not been set.
  info.cbSize = sizeof info;
  ASSERT_TRUE(win::GetGUIThreadInfo(desk.thread_of(back), &info));
  EXPECT_EQ(info.hwndFocus, desk.focused_child(back)) << "activation gives the focus back to the control";
  EXPECT_EQ(info.hwndActive, back);
  EXPECT_TRUE(win::AttachThreadInput(me, desk.thread_of(back), 0));
  EXPECT_FALSE(win::AttachThreadInput(me, desk.thread_of(back), 0)) << "nothing left to detach";

  desk.refuse_attach(desk.thread_of(front), true);
  EXPECT_FALSE(win::AttachThreadInput(me, desk.thread_of(front), 1));
  // This refusal is separate from the foreground lock: the thread is still attached to the front
  // window's thread from above, and the raise fails even so.
  desk.refuse_foreground(true);
  EXPECT_FALSE(win::SetForegroundWindow(front));
  // Two changes took place, the activation of the first window and the one successful raise; the
  // refused attempts leave no entry.
  EXPECT_EQ(desk.transcript("foreground").size(), 2u);
}

TEST(SimTyping, TargetReceivesUnicodeInputKeysAndPastesOfTheClipboard) {
  sim::Desktop desk;
  const win::HWND notes = desk.create_window("notes");
  desk.activate(notes);
  std::vector<win::INPUT> inputs;
  // Five units, since the emoji is a surrogate pair, and so ten inputs with a down and an up for
  // each. The two halves have to be joined again on arrival, and the carriage return is received
  // as a line feed.
  for (char16_t unit : std::u16string(u"a\U0001F600\t\r")) {
    inputs.push_back(unicode_input(unit, false));
    inputs.push_back(unicode_input(unit, true));
  }
  ASSERT_EQ(win::SendInput(static_cast<win::UINT>(inputs.size()), inputs.data(), sizeof(win::INPUT)),
            inputs.size());
  ASSERT_TRUE(win::set_clipboard_text(nullptr, "程序的文字"));
  desk.press("ctrl+v");
  // Recorded as a combination without adding text, and its modifiers are listed in the order in
  // which they are written here.
  desk.press("alt+shift+f4");
  // The first paste has to be finished before the clipboard changes, or it could deliver the other
  // application's text.
  ASSERT_TRUE(desk.settle());
  desk.set_clipboard_text("own text");  // another application's copy
  desk.press("ctrl+v");
  ASSERT_TRUE(desk.settle());
  EXPECT_EQ(desk.received_text(notes), "a\U0001F600\t\n程序的文字own text");
  EXPECT_EQ(desk.received_combos(notes), (std::vector<std::string>{"ctrl+v", "alt+shift+f4", "ctrl+v"}));
}

TEST(SimRecord, ALongRun_KeepsTheLatestSendInputCallsAndTranscript_AndStillTypesEveryOne) {
  sim::Desktop desk;
  const win::HWND notes = desk.create_window("notes");
  desk.activate(notes);
  // Ten more calls than the record keeps. The last one types z and all the others a, so the final
  // entry tells whether the record dropped its oldest calls or its newest.
  const size_t total = sim::kKeptRecords + 10;
  for (size_t i = 0; i < total; ++i) {
    std::vector<win::INPUT> inputs = {unicode_input(i + 1 == total ? u'z' : u'a', false),
                                      unicode_input(i + 1 == total ? u'z' : u'a', true)};
    ASSERT_EQ(win::SendInput(2, inputs.data(), sizeof(win::INPUT)), 2u);
  }
  ASSERT_TRUE(desk.settle());
  const auto calls = desk.send_input_calls();
  ASSERT_EQ(calls.size(), sim::kKeptRecords);
  EXPECT_EQ(calls.back()[0].ki.wScan, u'z') << "the latest call is kept, the oldest went";
  EXPECT_LE(desk.transcript().size(), sim::kKeptRecords);
  EXPECT_EQ(desk.received_text(notes), std::string(total - 1, 'a') + "z") << "what arrives is not bounded";
}

TEST(SimKeyboard, VkKeyScanW_AnswersForTheUSLayout) {
  struct Row {
    const char* name;
    char16_t ch;
    short expected;
  };
  // The low byte is the virtual key and the high byte the shift state: 'A' is 0x41 with 0x100 for
  // Shift, giving 0x141, and '?' is key 0xBF with Shift, giving 0x1BF. A character that the layout
  // cannot type gives -1.
  const std::vector<Row> rows = {{"lower letter", u'a', 0x41},   {"capital letter", u'A', 0x141},
                                 {"digit", u'1', 0x31},          {"shifted digit", u'!', 0x131},
                                 {"question mark", u'?', 0x1BF}, {"space", u' ', 0x20},
                                 {"Chinese", u'中', -1},         {"euro sign", u'€', -1}};
  sim::Desktop desk;
  for (const auto& row : rows) EXPECT_EQ(win::VkKeyScanW(row.ch), row.expected) << row.name;
}

TEST(SimShell, RequestsAreRecordedWithTheChosenResult_AndRunasFollowsThePrompt) {
  sim::Desktop desk;
  auto result = [](const char16_t* verb) {
    // ShellExecuteW returns its result as a handle although it is a number: above 32 means
    // success, and lower values are error codes.
    return static_cast<std::int64_t>(win::handle_value(
        win::ShellExecuteW(nullptr, verb, u"C:\\app\\revivov.exe", u"--x", u"C:\\app", win::SW_SHOW)));
  };
  EXPECT_GT(result(u"open"), 32);
  // Stands for the user declining the elevation prompt. The call then returns the access-denied
  // code, while the last error tells that it was cancelled.
  desk.set_elevation_answer(false);
  EXPECT_EQ(result(u"runas"), win::SE_ERR_ACCESSDENIED);
  EXPECT_EQ(win::GetLastError(), win::ERROR_CANCELLED);
  desk.set_shell_result(2);
  EXPECT_EQ(result(u"open"), 2);
  const auto requests = desk.shell_requests();
  // Failed requests are recorded along with the successful one, so the declined runas is found at
  // index 1.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].verb, "runas");
  EXPECT_EQ(requests[1].params, "--x");
  EXPECT_EQ(requests[1].dir, "C:\\app");
  EXPECT_FALSE(win::IsUserAnAdmin());
}

TEST(SimShell, AFileWhoseExtensionHasNoProgram_FailsWithNoAssociation_AsWindowsDoes) {
  sim::Desktop desk;
  // Given in capitals while the rows use .md and .Md, so the match has to ignore case.
  desk.remove_file_association(".MD");
  struct Row {
    const char* name;
    const char16_t* verb;
    const char16_t* file;
    std::int64_t expected;
  };
  // The file itself decides, not the verb: a program with its own extension still starts, and a
  // dot in a parent folder's name does not count as the extension of what the path ends in.
  const std::vector<Row> rows = {
      {"the default action on a .md file", nullptr, u"C:\\app\\README.md", win::SE_ERR_NOASSOC},
      {"open on a .Md file", u"open", u"C:\\app\\guide.Md", win::SE_ERR_NOASSOC},
      {"a program given the file", u"open", u"notepad.exe", 42},
      {"a folder whose name has a dot", nullptr, u"C:\\a.md\\docs", 42},
  };
  for (const Row& r : rows) {
    const auto result = static_cast<std::int64_t>(
        win::handle_value(win::ShellExecuteW(nullptr, r.verb, r.file, nullptr, nullptr, win::SW_SHOWNORMAL)));
    EXPECT_EQ(result, r.expected) << r.name;
    if (r.expected == win::SE_ERR_NOASSOC) {
      EXPECT_EQ(win::GetLastError(), win::ERROR_NO_ASSOCIATION) << r.name;
    }
  }
}

TEST(SimChildProcess, StandInAnswers_WithoutOneTheProgramIsNotFound) {
  sim::Desktop desk;
  try {
    win::run_child_process("powershell", {"-NoProfile"}, std::chrono::seconds(60));
    // Reached only when no exception came; without it the test would pass even if the program had
    // started.
    FAIL() << "no stand-in: the program cannot start";
  } catch (const OsError& e) {
    EXPECT_EQ(e.call(), "CreateProcessW");
    EXPECT_EQ(e.code(), win::ERROR_FILE_NOT_FOUND);
  }
  desk.set_child_process_stand_in([](const sim::ChildCall& call) {
    sim::ChildOutcome outcome;
    outcome.hang = call.arguments.empty();
    outcome.exit_code = 3;
    // The byte 0xFF cannot occur in UTF-8, so it comes back as the replacement character U+FFFD,
    // whose three bytes are EF BF BD.
    outcome.output = "ok\xff";
    return outcome;
  });
  const auto done = win::run_child_process("powershell", {"-Command", "x"}, std::chrono::seconds(60));
  EXPECT_FALSE(done.timed_out);
  EXPECT_EQ(done.exit_code, 3u);
  EXPECT_EQ(done.output, "ok\xEF\xBF\xBD") << "undecodable bytes are replaced";
  EXPECT_TRUE(win::run_child_process("powershell", {}, std::chrono::seconds(60)).timed_out);
  // The first call, which found no program, is recorded too, and that puts the one with "-Command"
  // at index 1.
  ASSERT_EQ(desk.child_calls().size(), 3u);
  EXPECT_EQ(desk.child_calls()[1].arguments, (std::vector<std::string>{"-Command", "x"}));
}

TEST(SimFaults, ThrowingHookProcedure_IsRecordedAndTheEventPasses) {
  sim::Desktop desk;
  const win::HWND notes = desk.create_window("notes");
  desk.activate(notes);
  // The return type has to be written out: a lambda that only throws would be deduced as void and
  // would not convert to a decision function returning bool.
  testsupport::HookThread hook(win::WH_KEYBOARD_LL, [](win::WPARAM, win::LPARAM) -> bool {
    throw std::runtime_error("decision failed");
  });
  desk.press("z");
  ASSERT_TRUE(desk.settle());
  // The exception must not swallow the key: the event goes on to the window, and the error's
  // message is kept among the faults.
  EXPECT_EQ(desk.received_text(notes), "z");
  ASSERT_FALSE(desk.faults().empty());
  EXPECT_NE(desk.faults()[0].find("decision failed"), std::string::npos);
}

TEST(SimProcess, ModuleFileName_IsTheExecutable_AndTruncatesLikeWindows) {
  sim::Desktop desk;
  desk.set_module_file_name("/opt/revivov/revivov");
  win::WCHAR buffer[64];
  // The result counts the characters without the terminator, and the path has 20 of them.
  EXPECT_EQ(win::GetModuleFileNameW(nullptr, buffer, 64), 20u);
  EXPECT_EQ(win::from_utf16(buffer), "/opt/revivov/revivov");
  // A buffer that is too small gives its own size back, 5, and holds four characters and the
  // terminator. The return value alone therefore does not show the cut, but the last error does.
  EXPECT_EQ(win::GetModuleFileNameW(nullptr, buffer, 5), 5u);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(win::from_utf16(buffer), "/opt");
}

}  // namespace
