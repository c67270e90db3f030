// Scripted sessions: a script given to a process of the simulated build drives its desktop,
// and the transcript shows what the desktop saw.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/desktop.h"
#include "sim_processes.h"
#include "support/temp_dir.h"

namespace {

using Json = nlohmann::ordered_json;

// Runs scripts against the simulated desktop and checks the transcript they leave. run_session
// starts the helper with a script file and a log file named in its environment, then parses the
// log into one JSON value per line. Tests pick records out by event name, in log order. The last
// test instead runs its script on a desktop in its own process. A status of -1 means that the
// helper did not run or exit normally.
struct Session {
  int status = -1;
  std::vector<Json> lines;

  std::vector<Json> events(const std::string& name) const {
    std::vector<Json> out;
    // Indexing a const Json requires the key to exist, so every log line must carry an event name.
    for (const auto& line : lines)
      if (line["event"] == name) out.push_back(line);
    return out;
  }
};

// The log is read only after the helper has exited, so it is complete. A line that is not valid
// JSON makes parse throw, which fails the test.
Session run_session(const std::string& script) {
  testsupport::TempDir dir;
  testsupport::write_file(dir / "session.txt", script);
  Session session;
  session.status =
      testsupport::run_helper({"session"}, {"REVIVOV_SIM_SCRIPT=" + (dir / "session.txt").string(),
                                            "REVIVOV_SIM_LOG=" + (dir / "log.jsonl").string()});
  std::istringstream log(testsupport::read_file(dir / "log.jsonl"));
  for (std::string line; std::getline(log, line);) session.lines.push_back(Json::parse(line));
  return session;
}

TEST(SimSession, ScriptDrivesATargetWindow_AndTheTranscriptShowsWhatItReceived) {
  const Session s = run_session(
      "# a user types into a new window\n"
      "window notes 记事本\n"
      "key shift+h\n"
      "key i\n"
      "key enter\n"
      "clipboard 粘贴\n"
      "key ctrl+v\n"
      "wait 5\n");
  ASSERT_EQ(s.status, 0);
  ASSERT_FALSE(s.lines.empty());

  const auto windows = s.events("window");
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0]["name"], "notes");
  const auto foreground = s.events("foreground");
  ASSERT_EQ(foreground.size(), 1u);
  EXPECT_EQ(foreground[0]["hwnd"], windows[0]["hwnd"]);
  EXPECT_EQ(foreground[0]["name"], "notes");

  std::string received;
  for (const auto& r : s.events("received")) {
    EXPECT_EQ(r["window"], "notes");
    received += r["text"].get<std::string>();
  }
  // Shift+H gives the capital, Enter the line break, and Ctrl+V the clipboard text set just before
  // it.
  EXPECT_EQ(received, "Hi\n粘贴");
  const auto keys = s.events("keys");
  // Only Ctrl+V is recorded as a combination; the other presses arrive as received text.
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0]["combo"], "ctrl+v");
  EXPECT_EQ(s.events("clipboard").at(0)["text"], "粘贴");

  const auto inputs = s.events("input");
  EXPECT_EQ(inputs.size(), 12u);  // four presses with their releases, two of them with a modifier
  for (const auto& input : inputs) {
    EXPECT_EQ(input["source"], "physical");
    EXPECT_EQ(input["kind"], "key");
    EXPECT_FALSE(input["swallowed"].get<bool>());
  }

  // Times may repeat but must not go backwards from one line to the next.
  std::int64_t previous = 0;
  for (const auto& line : s.lines) {
    ASSERT_TRUE(line["t"].is_number_integer());
    EXPECT_GE(line["t"].get<std::int64_t>(), previous);
    previous = line["t"].get<std::int64_t>();
  }
  EXPECT_EQ(s.lines.back()["event"], "exit");
  EXPECT_EQ(s.lines.back()["status"], 0);
}

TEST(SimSession, ScriptWithAMistake_RunsNotAtAllAndSaysWhere) {
  const Session s = run_session("window notes\njump 3\nmove 10\n");
  // A faulty script does not change the exit status; the mistakes show only in the log.
  ASSERT_EQ(s.status, 0);
  const auto errors = s.events("script_error");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0]["error"], "line 2: unknown command: jump");
  EXPECT_EQ(errors[1]["error"], "line 3: move needs X and Y");
  EXPECT_TRUE(s.events("window").empty());
  EXPECT_EQ(s.lines.back()["event"], "exit");
}

TEST(SimSession, InProcessScript_DrivesTheTestsDesktop) {
  sim::Desktop desk;
  desk.start_script(
      "monitor -1280 0 1280 1024 -1280 0 1280 984\nmonitor 0 0 1920 1080 0 0 1920 1040\nmove -5 10\n"
      "click right\nadmin yes\nelevate decline\n");
  ASSERT_TRUE(desk.wait_script());
  EXPECT_EQ(desk.cursor().x, -5);
  EXPECT_EQ(win::GetSystemMetrics(win::SM_XVIRTUALSCREEN), -1280);
  // The two monitors lie side by side from -1280 to 1920, which is 1280 + 1920 = 3200 wide.
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CXVIRTUALSCREEN), 3200);
  EXPECT_TRUE(win::IsUserAnAdmin());
  // One move, then the press and release of the right button.
  EXPECT_EQ(desk.transcript("input").size(), 3u);
  EXPECT_THROW(desk.start_script("tray sideways\n"), std::invalid_argument);
}

}  // namespace
