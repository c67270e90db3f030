// Named kernel objects between two processes, and the notification-area icon, under Windows (or
// Wine).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "app/single_instance.h"
#include "config/constants.h"
#include "config/path_text.h"
#include "platform/winapi.h"
#include "support/tk_fixture.h"
#include "wait.h"

namespace {

using win32check::wait_until;

// The second process: win32_helper.exe beside this test program. Its one word of output.
std::string helper(const std::vector<std::string>& arguments) {
  const auto program = config::executable_path().parent_path() / "win32_helper.exe";
  const win::ChildProcessResult result =
      win::run_child_process(config::path_text(program), arguments, std::chrono::seconds(60));
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0u) << result.errors;
  std::string word = result.output;
  while (!word.empty() && (word.back() == '\n' || word.back() == '\r')) word.pop_back();
  return word;
}

TEST(Win32NamedObjects, AMutexHeldHereExistsForTheOtherProcessUntilClosed) {
  const std::string name = "Local\\Revivov.Check." + std::to_string(win::GetCurrentThreadId());
  const std::u16string wide = win::to_utf16(name);
  win::HANDLE mutex = win::CreateMutexW(nullptr, 1, wide.c_str());
  ASSERT_NE(mutex, nullptr);
  EXPECT_NE(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
  EXPECT_EQ(helper({"mutex", name}), "exists");
  win::ReleaseMutex(mutex);
  win::CloseHandle(mutex);
  EXPECT_EQ(helper({"mutex", name}), "new");
}

TEST(Win32NamedObjects, ASecondInstanceSignalsTheFirstThroughTheNamedEvent) {
  SingleInstanceGuard guard;
  ASSERT_TRUE(guard.acquire());
  std::atomic<int> signals{0};
  guard.start_listener([&] { ++signals; });
  EXPECT_EQ(helper({"instance"}), "running");
  EXPECT_TRUE(wait_until([&] { return signals.load() >= 1; }));
  guard.close();
  // The second start sets the event when it signals and again when it closes its guard.
  EXPECT_LE(signals.load(), 2);
  EXPECT_EQ(helper({"instance"}), "first") << "closing the guard frees the name";
}

// The descriptor of the guard's objects: one entry of the access list, full access for the user
// (the system writes the object's own rights for "all"), and a medium label that forbids writing
// up but lets the same user's unelevated processes open and signal what an elevated one created.
// Wine keeps no labels (neither in the descriptor it builds from the text nor on the objects):
// the label is checked where the system shows one.
TEST(Win32NamedObjects, TheGuardsObjectsBelongToTheUserAlone_AtMediumIntegrity) {
  const auto has_medium_label = [](const std::string& text) {
    return text.find("S:(ML;;NW;;;ME)") != std::string::npos ||
           text.find("S:(ML;;NW;;;S-1-16-8192)") != std::string::npos;
  };
  const auto user_alone = [](const std::string& text) {
    const std::size_t allowed = text.find("(A;;");
    return text.rfind("D:P(A;;", 0) == 0 && text.find("(A;;", allowed + 1) == std::string::npos &&
           text.find(";;;S-1-5-21-") != std::string::npos;
  };
  const win::SameUserSecurity built;
  ASSERT_NE(built.attributes(), nullptr) << built.error();
  EXPECT_TRUE(user_alone(built.description())) << built.description();
  const bool labels_kept = built.description().find("S:") != std::string::npos;
  if (labels_kept) {
    EXPECT_TRUE(has_medium_label(built.description())) << built.description();
  }

  SingleInstanceGuard guard;
  ASSERT_TRUE(guard.acquire());
  for (win::HANDLE object : {guard.mutex, guard.event}) {
    const std::string text = win::object_security_text(object);
    EXPECT_TRUE(user_alone(text)) << text;
    if (labels_kept) {
      EXPECT_TRUE(has_medium_label(text)) << text;
    }
  }
  guard.close();
}

class Win32Tray : public testsupport::TkTest {};

TEST_F(Win32Tray, IconIsAddedThenRemoved) {
  interp().eval_constant("wm title . {Revivov tray check}; update");
  win::NOTIFYICONDATA nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd =
      reinterpret_cast<win::HWND>(std::stoull(interp().eval_constant("wm frame .").str(), nullptr, 16));
  nid.uID = 7;
  nid.uFlags = win::NIF_MESSAGE | win::NIF_ICON | win::NIF_TIP;
  nid.uCallbackMessage = win::WM_TRAYICON;
  nid.hIcon = win::LoadIconW(
      nullptr, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(win::IDI_APPLICATION)));
  nid.szTip[0] = u'R';
  struct Step {
    const char* name;
    win::DWORD message;
    bool accepted;
  };
  // Modifying succeeds only on an icon that is there.
  for (const Step& step :
       {Step{"add", win::NIM_ADD, true}, Step{"modify the added icon", win::NIM_MODIFY, true},
        Step{"delete", win::NIM_DELETE, true}, Step{"modify after delete", win::NIM_MODIFY, false},
        Step{"delete again", win::NIM_DELETE, false}}) {
    EXPECT_EQ(win::Shell_NotifyIconW(step.message, &nid) != 0, step.accepted) << step.name;
  }
}

}  // namespace
