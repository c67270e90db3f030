// The page "设置": version, installation folder, configuration file and the common commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/constants.h"
#include "settings_fixture.h"

namespace {

// Checks the page "settings" by finding widgets through their visible text, then reading their
// options and geometry or invoking them. Set-up starts the application and shows the page, and
// settles it so that geometry queries see the finished layout. Effects are read from outside the
// page: the status line, the desktop's recorded shell requests, the dialog record and the window
// state.
class GeneralPage : public settingstest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    start();
    app->settings().show_page("settings");
    settle();
  }
  std::string button(const std::string& text) {
    const std::optional<std::string> found = find_by_text(app->settings().pages.at("settings"), text);
    // A non-fatal failure, because gtest's fatal assertions cannot be used in a function that
    // returns a value. The caller goes on with an empty path.
    if (!found) ADD_FAILURE() << "no button " << text;
    return found.value_or("");
  }
};

TEST_F(GeneralPage, ShowsTheVersion_TheInstallationFolder_AndTheConfigurationFile) {
  const std::string page = app->settings().pages.at("settings");
  const std::string app_dir = settingstest::path_text(config::APP_DIR());
  const std::string config_file = settingstest::path_text(config::CONFIG_FILE());
  EXPECT_TRUE(config::APP_DIR().is_absolute());
  EXPECT_EQ(config::CONFIG_FILE(), config::APP_DIR() / "config.json");
  struct Row {
    const char* caption;
    std::string value;
  };
  const std::vector<Row> rows = {{"版本", "1.0.1"}, {"安装目录", app_dir}, {"配置文件", config_file}};
  // The index serves as the grid row too: "安装目录" has index 1, so its value must be in row 1,
  // column 1, of the frame that holds the caption.
  for (size_t row = 0; row < rows.size(); ++row) {
    const std::optional<std::string> caption = find_by_text(page, rows[row].caption);
    ASSERT_TRUE(caption) << rows[row].caption;
    const std::string body = tcl({"winfo", "parent", *caption});
    const std::string value = tcl({"grid", "slaves", body, "-row", static_cast<int>(row), "-column", 1});
    EXPECT_EQ(option(value, "-text"), rows[row].value) << rows[row].caption;
    EXPECT_EQ(option(value, "-style"), "Subtle.TLabel") << rows[row].caption;
    EXPECT_EQ(tcl({"grid", "slaves", body, "-row", static_cast<int>(row), "-column", 0}), *caption);
  }
}

TEST_F(GeneralPage, Buttons_RunTheirCommands) {
  testsupport::write_file(dir / "README.md", "# 使用说明\n");
  tcl({button("打开安装目录"), "invoke"});
  EXPECT_EQ(status(), "已打开安装目录");
  tcl({button("使用说明"), "invoke"});
  EXPECT_EQ(status(), "已打开使用说明");
  const std::vector<sim::ShellRequest> requests = desk.shell_requests();
  // Fatal, since the next checks index both requests.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].file, settingstest::path_text(config::APP_DIR()));
  EXPECT_EQ(requests[1].file, settingstest::path_text(config::README_FILE()));

  // The answer is queued before the click, so it is there when the dialog asks for it.
  app->dialogs().script({std::string("ok")});
  tcl({button("关于"), "invoke"});
  ASSERT_EQ(app->dialogs().record().size(), 1u);
  EXPECT_EQ(app->dialogs().record()[0].title, "关于 Revivov");

  tcl({button("后台隐藏"), "invoke"});
  EXPECT_EQ(window_state(), "withdrawn");
  EXPECT_EQ(status(), "已在后台运行");
}

TEST_F(GeneralPage, CommandButtons_LineUpFromTheLeft_WithRestoringAtTheRight) {
  const std::string body = tcl({"winfo", "parent", button("打开安装目录")});
  std::vector<std::string> order;
  // Slaves come in packing order, which for the buttons packed left is also their order on screen.
  for (const std::string& child : packed(body)) {
    const std::vector<std::string> info = app->interp().call({"pack", "info", child}).strings();
    std::string side;
    // `pack info` answers with a flat list of option and value in turn; stopping one short keeps
    // the read of the value inside the list.
    for (size_t i = 0; i + 1 < info.size(); ++i)
      if (info[i] == "-side") side = info[i + 1];
    order.push_back(option(child, "-text") + "@" + side);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"打开安装目录@left", "使用说明@left", "后台隐藏@left",
                                             "关于@left", "恢复安装默认设置@right"}));
}

}  // namespace
