// The program itself, started as the run command starts it, ended by a session script that
// chooses "退出" from the icon's menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app_process.h"
#include "config/value.h"
#include "platform/sim/desktop.h"
#include "support/temp_dir.h"

namespace {

std::vector<Json> log_events(const std::string& text) {
  std::vector<Json> events;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (auto event = config::parse_json_text(text.substr(start, end - start))) events.push_back(*event);
    start = end + 1;
  }
  return events;
}

TEST(Program, ExitFromTheIconsMenu_EndsTheRunWithStatusZero) {
  sim::Desktop namespace_only;  // gives the program a private namespace for its named objects
  testsupport::TempDir dir;
  // Installed in a folder of its own, so that its configuration file lands there.
  const std::filesystem::path program = dir / "revivov";
  std::filesystem::copy_file(REVIVOV_PROGRAM, program);
  // The choice waits for the menu; the clicks repeat until one finds the icon.
  std::string script = "menu 退出\n";
  for (int i = 0; i < 60; ++i) script += "wait 500\ntray right\n";
  testsupport::write_file(dir / "exit.sim", script);

  const int status = apptest::run_program(
      program.string(), {},
      {"REVIVOV_SIM_SCRIPT=" + (dir / "exit.sim").string(), "REVIVOV_SIM_LOG=" + (dir / "run.log").string()});
  EXPECT_EQ(status, 0);

  std::vector<std::string> seen;
  for (const Json& event : log_events(testsupport::read_file(dir / "run.log"))) {
    const std::string kind = event.value("event", "");
    if (kind == "tray") seen.push_back("tray " + event.value("action", ""));
    if (kind == "menu") seen.push_back("menu " + event.value("chosen", ""));
    if (kind == "exit") seen.push_back("exit " + std::to_string(event.value("status", -1)));
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{"tray add", "tray setversion", "menu 退出", "tray delete", "exit 0"}));
  EXPECT_TRUE(std::filesystem::exists(dir / "config.json")) << "the first start writes its configuration";
}

}  // namespace
