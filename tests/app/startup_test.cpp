// The process start, the main steps and the start-up guard, on the simulated desktop.
#include "app/startup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/single_instance.h"
#include "app_process.h"
#include "config/constants.h"
#include "config/errors.h"
#include "platform/sim/desktop.h"
#include "platform/winapi.h"
#include "support/temp_dir.h"
#include "tk/obj.h"

namespace {

// Gives a test its own installation folder and simulated desktop. Both members exist before the
// constructor's body runs, so the folder's path can be set there, and the desktop goes away before
// the folder does.
class Startup : public testing::Test {
 protected:
  Startup() { config::set_app_dir_for_tests(dir.path()); }
  std::string app_dir() const { return config::APP_DIR().string(); }

  testsupport::TempDir dir;
  sim::Desktop desk;
};

// A relaunch needs three things at once: the setting is on, the process is not elevated and the
// flag is absent. Only then is the shell asked, and the result follows the user's answer to the
// prompt.
TEST_F(Startup, RelaunchDecision_FollowsSettingElevationFlagAndPrompt) {
  struct Row {
    const char* name;
    std::optional<Json> run_as_admin;  // none: the key is absent
    bool elevated;
    std::vector<std::string> arguments;
    bool prompt_accepted;
    bool relaunched;
    bool asked_shell;
  };
  // False, zero and empty text count as off. The text "false" counts as on because it is not
  // empty. The flag is compared with its exact letter case.
  const std::vector<Row> rows = {
      {"absent key", std::nullopt, false, {}, true, false, false},
      {"false", false, false, {}, true, false, false},
      {"zero", 0, false, {}, true, false, false},
      {"empty text", "", false, {}, true, false, false},
      {"true, prompt accepted", true, false, {}, true, true, true},
      {"the text false counts as set", "false", false, {}, true, true, true},
      {"already elevated", true, true, {}, true, false, false},
      {"flag present", true, false, {"x", "--admin-relaunch-attempted"}, true, false, false},
      {"flag in other letter case is no flag", true, false, {"--ADMIN-RELAUNCH-ATTEMPTED"}, true, true, true},
      {"prompt declined", true, false, {}, false, false, true},
  };
  desk.set_module_file_name("C:\\Program Files\\Revivov\\revivov.exe");
  for (const Row& row : rows) {
    // The desktop keeps its requests over all rows, so a row is judged by the growth of the list:
    // a declined prompt still adds one request, an absent key adds none.
    const std::size_t before = desk.shell_requests().size();
    Json config = Json::object();
    if (row.run_as_admin) config["run_as_admin"] = *row.run_as_admin;
    desk.set_admin(row.elevated);
    desk.set_elevation_answer(row.prompt_accepted);
    EXPECT_EQ(app::relaunch_as_admin_if_needed(config, row.arguments), row.relaunched) << row.name;
    EXPECT_EQ(desk.shell_requests().size(), before + (row.asked_shell ? 1 : 0)) << row.name;
  }
}

// The flag is added after the user's own arguments. It is what stops the elevated copy from asking
// again if it still finds itself without elevation.
TEST_F(Startup, Relaunch_PassesArgumentsAndFlagQuotedAndStartsInTheInstallationFolder) {
  desk.set_module_file_name("C:\\Program Files\\Revivov\\revivov.exe");
  EXPECT_TRUE(app::relaunch_as_admin_if_needed({{"run_as_admin", true}}, {"with space", "plain"}));
  ASSERT_EQ(desk.shell_requests().size(), 1u);
  const sim::ShellRequest request = desk.shell_requests()[0];
  EXPECT_EQ(request.verb, "runas");
  EXPECT_EQ(request.file, "C:\\Program Files\\Revivov\\revivov.exe");
  EXPECT_EQ(request.params, "\"with space\" plain --admin-relaunch-attempted");
  // The installation folder is passed as the working directory, independent of the folder in which
  // this process was started.
  EXPECT_EQ(request.dir, app_dir());
  EXPECT_EQ(request.show, win::SW_SHOW);
}

TEST_F(Startup, Relaunch_PassesChineseArgumentsAndFolderAsTheyAre) {
  desk.set_module_file_name("C:\\测试 文件夹\\revivov.exe");
  EXPECT_TRUE(app::relaunch_as_admin_if_needed({{"run_as_admin", true}}, {"配置 文件", "导入\\", "说明"}));
  ASSERT_EQ(desk.shell_requests().size(), 1u);
  const sim::ShellRequest request = desk.shell_requests()[0];
  EXPECT_EQ(request.file, "C:\\测试 文件夹\\revivov.exe");
  // The folder argument ends in a backslash but holds no space, so it stays unquoted and its
  // backslash stays single.
  EXPECT_EQ(request.params, "\"配置 文件\" 导入\\ 说明 --admin-relaunch-attempted");
}

TEST_F(Startup, Relaunch_FailsWhenTheShellRefuses) {
  // ShellExecute reports success with a value above 32, so 2 has to be read as a failure and the
  // program goes on without elevation.
  desk.set_shell_result(2);
  EXPECT_FALSE(app::relaunch_as_admin_if_needed({{"run_as_admin", true}}, {}));
}

// The elevated copy has to become the single instance itself. If this process took the mutex
// before it asked for elevation, the new copy could meet it and take it for a running instance.
TEST_F(Startup, Main_EndsBeforeTheSingleInstanceObjects_WhenTheElevatedCopyStarted) {
  testsupport::write_file(dir / "config.json", "{\"run_as_admin\": true}\n");
  app::run_main({});
  ASSERT_EQ(desk.shell_requests().size(), 1u);
  EXPECT_EQ(desk.shell_requests()[0].verb, "runas");
  // Acquiring succeeds here just when run_main has left no mutex behind, which makes this guard
  // the probe.
  SingleInstanceGuard later;
  EXPECT_TRUE(later.acquire()) << "this process held no single-instance mutex";
  later.close();
}

// A second start ends normally: run_main returns without an exception after it has printed a line
// and signalled the first instance.
TEST_F(Startup, Main_MeetingARunningInstance_SaysSoAndAsksItToShowItsWindow) {
  SingleInstanceGuard running;
  ASSERT_TRUE(running.acquire());
  std::mutex mutex;
  std::condition_variable changed;
  bool asked = false;
  // The callback runs on the listener's thread, so the flag is written under the mutex and the
  // condition wakes the test.
  running.start_listener([&] {
    {
      std::lock_guard lock(mutex);
      asked = true;
    }
    changed.notify_all();
  });
  // The capture surrounds run_main alone, so the text searched below is what the second start
  // printed.
  testing::internal::CaptureStderr();
  app::run_main({});
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Revivov 已在运行"), std::string::npos) << said;
  {
    std::unique_lock lock(mutex);
    // The bound only keeps a broken listener from hanging the suite.
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return asked; }));
  }
  // Closing joins the listener. The callback refers to locals that are destroyed before the guard,
  // so the thread must have ended by then.
  running.close();
}

TEST_F(Startup, ProcessStart_SetsTheApplicationIdentityAndTheDllSearchOrder) {
  // Recording has to be on before the calls of interest, since the desktop is asked for them
  // afterwards.
  desk.record_calls(true);
  app::prepare_process();
  EXPECT_EQ(desk.app_user_model_id(), "Orbeck.Revivov");
  const std::vector<sim::Call> calls = desk.calls("SetDllDirectoryW");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, std::vector<std::int64_t>{0}) << "called with the empty string";
}

TEST_F(Startup, ProcessStart_SkipsTheApplicationIdentity_WhenTheShellLacksIt) {
  // A missing export stands for a shell without this function. The identity then stays unset and
  // the start goes on.
  desk.remove_export(win::Library::shell32, "SetCurrentProcessExplicitAppUserModelID");
  app::prepare_process();
  EXPECT_EQ(desk.app_user_model_id(), "");
}

// The fallback depends on whether the newer function exists, not on whether it succeeds. The
// second call meets a process whose awareness is already set, and even then the older function
// must not be tried.
TEST_F(Startup, DpiAwareness_PerMonitorWhereOffered_ElseSystemWide) {
  desk.record_calls(true);
  app::make_dpi_aware();
  EXPECT_EQ(desk.calls("SetProcessDpiAwarenessContext").size(), 1u);
  EXPECT_TRUE(desk.calls("SetProcessDPIAware").empty()) << "a refused call does not lead to the fallback";
  app::make_dpi_aware();
  EXPECT_TRUE(desk.calls("SetProcessDPIAware").empty());
}

TEST(StartupDpi, FallsBackToSystemAwareness_WhenThePerMonitorCallIsMissing) {
  sim::Desktop desk;
  // With the export gone the older function is the one way left, and it must be called exactly
  // once.
  desk.remove_export(win::Library::user32, "SetProcessDpiAwarenessContext");
  desk.record_calls(true);
  app::make_dpi_aware();
  EXPECT_TRUE(desk.calls("SetProcessDpiAwarenessContext").empty());
  EXPECT_EQ(desk.calls("SetProcessDPIAware").size(), 1u);
  EXPECT_TRUE(desk.dpi_awareness_set());
}

TEST_F(Startup, ConsoleWindow_IsHidden_AndItsAbsenceIsNoError) {
  const win::HWND console = desk.console_window();
  ASSERT_NE(console, nullptr);
  // Started from a prompt, the console is the prompt's: it stays.
  desk.set_console_processes(2);
  app::hide_own_console_window();
  EXPECT_TRUE(desk.is_visible(console));
  // One attached process means that the console belongs to this program alone, so hiding it takes
  // nothing away from a shell.
  desk.set_console_processes(1);
  app::hide_own_console_window();
  EXPECT_FALSE(desk.is_visible(console));
  desk.set_console_window(false);
  // With no console window the call has to return quietly; the test passes if nothing is thrown.
  app::hide_own_console_window();
}

// The mutex shows that an instance exists, but its event cannot be opened, so the signal cannot be
// sent. That has to reach the user as an error and not end as a silent success.
TEST_F(Startup, SecondStartWhoseSignalIsRefused_ReportsItInTheErrorBox) {
  SingleInstanceGuard first;
  ASSERT_TRUE(first.acquire());
  // What an unelevated start met while the instance ran elevated with the default descriptor.
  desk.fail_kernel_object(win::from_utf16(app::SINGLE_INSTANCE_EVENT), win::ERROR_ACCESS_DENIED);
  std::string shown;
  const int status = app::run_with_startup_guard(
      [] { app::run_main({}); }, [&](const std::string&, const std::string& text) { shown = text; });
  EXPECT_EQ(status, 1);
  EXPECT_NE(shown.find(app::SIGNAL_REFUSED_TEXT), std::string::npos) << shown;
  // The system's error number is part of the text: access denied is 5.
  EXPECT_NE(shown.find("CreateEventW 错误 5"), std::string::npos) << shown;
  first.close();
}

TEST_F(Startup, OldLogFile_IsDeleted_AndAMissingOneIsNoError) {
  testsupport::write_file(config::LOG_FILE(), "old\n");
  app::sanitize_existing_log_file();
  EXPECT_FALSE(std::filesystem::exists(config::LOG_FILE()));
  // The second call runs with the file already gone and must not throw.
  app::sanitize_existing_log_file();
}

TEST_F(Startup, Elevation_IsTheShellsAnswer) {
  desk.set_admin(true);
  EXPECT_TRUE(app::is_running_as_admin());
  desk.set_admin(false);
  EXPECT_FALSE(app::is_running_as_admin());
}

TEST(StartupGuard, ShowsTypeNameAndMessage_AndEndsWithStatusOne) {
  struct Row {
    const char* name;
    std::function<void()> body;
    std::string detail;
  };
  // The name shown is the program's own label for the kind of error, so OsError appears as
  // "OSError". A value that is no std::exception has no message to show and ends in the bare
  // label.
  const std::vector<Row> rows = {
      {"validation error", [] { throw ValidationError("快捷键不能为空"); },
       "ValidationError: 快捷键不能为空"},
      {"os error", [] { throw OsError("无法写入配置文件"); }, "OSError: 无法写入配置文件"},
      {"Tk error", [] { throw tk::TclError("bad window path name"); }, "TclError: bad window path name"},
      {"empty message ends in colon and space", [] { throw std::runtime_error(""); }, "RuntimeError: "},
      {"no std::exception", [] { throw 42; }, "UnknownError: "},
  };
  for (const Row& row : rows) {
    // A fresh list per row lets the size check prove that one failure opens one box.
    std::vector<std::pair<std::string, std::string>> boxes;
    const int status = app::run_with_startup_guard(
        row.body,
        [&](const std::string& title, const std::string& text) { boxes.emplace_back(title, text); });
    EXPECT_EQ(status, 1) << row.name;
    ASSERT_EQ(boxes.size(), 1u) << row.name;
    EXPECT_EQ(boxes[0].first, "Revivov") << row.name;
    EXPECT_EQ(boxes[0].second, "软件启动失败。\n\n" + row.detail) << row.name;
  }
}

// The box is a last resort: if showing it throws as well, the exception is swallowed and status 1
// still comes back.
TEST(StartupGuard, ReturnsZeroWithoutABox_WhenMainReturns_AndIgnoresAFailingBox) {
  bool shown = false;
  EXPECT_EQ(app::run_with_startup_guard([] {}, [&](const std::string&, const std::string&) { shown = true; }),
            0);
  EXPECT_FALSE(shown);
  EXPECT_EQ(app::run_with_startup_guard(
                [] { throw std::runtime_error("x"); },
                [](const std::string&, const std::string&) { throw std::runtime_error("box"); }),
            1);
}

// The whole path runs in a process of its own, so that the exit status is the real one and the box
// can be recorded in a file.
TEST_F(Startup, FailingStart_ShowsTheErrorBoxAndExitsWithOne_InAChildProcess) {
  // Both files read as objects and neither can be prepared: the one start that cannot go on.
  testsupport::write_file(dir / "config.json", "{\"placement\": [1, 2]}\n");
  testsupport::write_file(dir / "config.backup.json", "{\"placement\": [1, 2]}\n");
  const std::string record = (dir / "box.txt").string();
  EXPECT_EQ(apptest::run_app_helper({"failing-start", app_dir(), record}), 1);
  const std::string text = testsupport::read_file(record);
  // Everything in front of the error's label is compared exactly. If the label is missing, find
  // returns npos, the whole text is compared and the check fails with the text printed.
  EXPECT_EQ(text.substr(0, text.find("ValidationError: ")), "message\nRevivov\nerror\n软件启动失败。\n\n")
      << text;
  EXPECT_NE(text.find("ValidationError: "), std::string::npos) << text;
  EXPECT_NE(text.find("placement"), std::string::npos) << "the message names the member: " << text;
}

}  // namespace
