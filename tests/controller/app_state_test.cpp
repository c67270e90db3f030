// The application object's first state: the root window, the status line and the settings
// form's variables seeded from the configuration.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "config/config_store.h"
#include "config/errors.h"

namespace {

using apptest::AppTest;

// Starts the application on a chosen configuration and reads back what the user would meet: Tk
// variables by name, window properties, the status line and the boxes shown. Expected holds
// variable names with their wanted texts and flags, and expect_seeded compares just the names
// listed, so a row can state its own point and leave the rest out. Configuration files have to be
// in place before start(), which loads them. Tests that go through a table end each row's
// application before the next one starts. The start notice appears once messages are pumped, so
// StartNotice scripts an answer first and then pumps.
struct Expected {
  std::map<std::string, std::string> texts;
  std::map<std::string, bool> flags;
};

// Goes through the interpreter and not through members of the application, so it sees the same
// variables the form's widgets are bound to by name. The checks do not stop at the first mismatch,
// and the row's name in the message tells which table entry failed.
void expect_seeded(RadialInputApp& app, const Expected& expected, const std::string& row) {
  for (const auto& [name, value] : expected.texts)
    EXPECT_EQ(tk::Var(app.interp(), name).get(), value) << row << ": " << name;
  // Flags are read as booleans, so the test does not depend on how Tk spells a true value.
  for (const auto& [name, value] : expected.flags)
    EXPECT_EQ(tk::Var(app.interp(), name).get_bool(), value) << row << ": " << name;
}

class AppState : public AppTest {};

TEST_F(AppState, RootWindow_IsTheSettingsWindow_AndTheStatusIsReady) {
  start();
  EXPECT_EQ(app->interp().call({"wm", "title", app->root()}).str(), "Revivov");
  // Tk answers with a list of width and height, joined by one space.
  EXPECT_EQ(app->interp().call({"wm", "minsize", app->root()}).str(), "1280 760");
  EXPECT_EQ(app->interp().call({app->root(), "cget", "-background"}).str(), "#f6f6f7");
  // Tk lays windows out when it is idle. Before this update the width and height below would not
  // yet be the real ones.
  app->interp().update();
  EXPECT_EQ(app->interp().call({"winfo", "width", app->root()}).to_int(), 1480);
  EXPECT_EQ(app->interp().call({"winfo", "height", app->root()}).to_int(), 840);
  EXPECT_EQ(window_state(), "normal") << "the window is on screen when the main loop starts";
  EXPECT_EQ(status(), "已就绪");
  EXPECT_TRUE(app->event_pump_armed()) << "the first pump run is armed";
}

TEST_F(AppState, DefaultConfiguration_SeedsTheFormVariables) {
  start();
  expect_seeded(*app,
                {{{"hotkey_var", "ctrl+alt+space"},
                  {"hover_delay_var", "700"},
                  {"insert_suffix_var", ""},
                  {"presentation_mode_var", "圆环"},
                  {"square_items_per_row_var", "5"},
                  {"placement_mode_var", "cursor"},
                  {"fixed_x_var", "960"},
                  {"fixed_y_var", "540"},
                  {"center_trigger_var", "left"},
                  {"center_action_type_var", "无"},
                  {"center_action_value_var", ""},
                  {"center_square_shortcut_var", "4"},
                  // The first ring is in the ring editor once the window is built.
                  {"ring_name_var", "景别"},
                  {"ring_shortcut_var", "1"},
                  {"preview_title_var", "圆环预览"}},
                 {{"hide_after_select_var", true},
                  {"hover_auto_var", false},
                  {"run_as_admin_var", false},
                  {"selection_mode_var", true},
                  {"center_square_shortcut_auto_var", true}}},
                "defaults");
  // The settings object remembers the last placement mode apart from placement_mode_var, and both
  // have to begin at the same value.
  EXPECT_EQ(app->settings().last_placement_mode, "cursor");
}

// Modes and kinds are stored as identifiers but shown as Chinese labels, so these rows test the
// translation as well as the copying.
TEST_F(AppState, StoredValues_SeedTheFormVariables) {
  struct Row {
    const char* name;
    Json config;
    Expected expected;
  };
  // Identifiers match exactly: "square" gives 方形输入法, while "Square" and " square" fall back to 圆环.
  // Flags follow the truth of the stored value and not its wording: 0 is false, and the text
  // "false" is true because it is not empty.
  const std::vector<Row> rows = {
      {"square, direct, hotkey centre action",
       {{"presentation_mode", "square"},
        {"selection_mode", "direct"},
        {"selection_mode_default_version", "V33"},
        {"center_action", {{"type", "hotkey"}, {"value", "ctrl+c"}}}},
       {{{"presentation_mode_var", "方形输入法"},
         {"center_action_type_var", "发送快捷键"},
         {"center_action_value_var", "ctrl+c"}},
        {{"selection_mode_var", false}}}},
      {"square in capitals is radial",
       {{"presentation_mode", "Square"}},
       {{{"presentation_mode_var", "圆环"}}, {}}},
      {"square with spaces is radial",
       {{"presentation_mode", " square"}},
       {{{"presentation_mode_var", "圆环"}}, {}}},
      {"kind in capitals is none",
       {{"center_action", {{"type", "HOTKEY"}}}},
       {{{"center_action_type_var", "无"}}, {}}},
      {"unknown kind is none",
       {{"center_action", {{"type", "launch"}}}},
       {{{"center_action_type_var", "无"}}, {}}},
      {"fixed placement keeps the stored point",
       {{"placement", {{"mode", "fixed"}, {"fixed_x", 100}, {"fixed_y", -20}}}},
       {{{"placement_mode_var", "fixed"}, {"fixed_x_var", "100"}, {"fixed_y_var", "-20"}}, {}}},
      {"numbers as text",
       {{"hover_delay_ms", 1200}, {"square_items_per_row", 7}},
       {{{"hover_delay_var", "1200"}, {"square_items_per_row_var", "7"}}, {}}},
      {"truth of values",
       {{"hide_after_select", 0}, {"hover_auto_input", "yes"}, {"run_as_admin", "false"}},
       {{}, {{"hide_after_select_var", false}, {"hover_auto_var", true}, {"run_as_admin_var", true}}}},
  };
  for (const Row& row : rows) {
    start(row.config);
    expect_seeded(*app, row.expected, row.name);
    // Ends this row's application before the next start, so no variable seeded here can make a
    // later row pass.
    app.reset();
  }
}

TEST_F(AppState, AbsentKeys_TakeTheirFallbacks) {
  // Installation defaults with rings and appearance alone: the first start writes them
  // unprepared, so the document lacks every other key.
  testsupport::write_file(
      dir / "default_config.json",
      R"({"appearance": {"first_ring_radius": 126}, "rings": [{"name": "a", "items": ["x"]},
                              {"name": "b", "items": ["y"]}, {"name": "c", "items": ["z"]}]})");
  // The defaults file is written before this point because start() below takes its configuration
  // from this folder.
  config::set_app_dir_for_tests(dir.path());
  start();
  // Secures the premise. If loading had filled in the hotkey, the values below would come from the
  // document and would prove nothing about the fallbacks.
  ASSERT_FALSE(config::has_member(app->config(), "hotkey")) << app->config().dump();
  // The ring variables are left out here, since this document brings its own rings a, b and c. The
  // other values equal those of the default configuration.
  expect_seeded(*app,
                {{{"hotkey_var", "ctrl+alt+space"},
                  {"hover_delay_var", "700"},
                  {"presentation_mode_var", "圆环"},
                  {"square_items_per_row_var", "5"},
                  {"placement_mode_var", "cursor"},
                  {"fixed_x_var", "960"},
                  {"fixed_y_var", "540"},
                  {"center_trigger_var", "left"},
                  {"center_action_type_var", "无"},
                  {"center_square_shortcut_var", "4"}},
                 {{"hide_after_select_var", true},
                  {"hover_auto_var", false},
                  {"run_as_admin_var", false},
                  {"selection_mode_var", true},
                  {"center_square_shortcut_auto_var", true}}},
                "fallbacks");
}

// The box that tells of files that could not be used, once the main loop runs.
class StartNotice : public AppTest {
 protected:
  // Returns the box shown last, or nothing if none came before pumping gave up. The single
  // scripted "ok" works as the detector: once no answer is unused, a box has been shown and
  // answered.
  std::optional<tk::DialogRequest> notice_box() {
    // The answer has to be ready before pumping, because the box opens while messages are being
    // handled.
    app->dialogs().script({"ok"});
    const bool shown = pump_until([this] { return app->dialogs().unused_answers() == 0; });
    // Leaves before back(), which must not be called on an empty record.
    if (!shown) return std::nullopt;
    return app->dialogs().record().back();
  }
};

TEST_F(StartNotice, UnusableConfigJson_StartsWithTheDefaults_AndABoxSaysWhy) {
  struct Row {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // The brackets of the first row go far past the limit of 64 levels that its reason names. In the
  // placement rows the message quotes the value found: the number appears as 5, the list shortened
  // to [...].
  const std::vector<Row> rows = {
      {"100,000 levels deep", R"({"junk": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "内容嵌套超过 64 层"},
      {"placement a list", R"({"placement": [1, 2]})", "配置中的 placement 必须是对象，现在是：[...]"},
      {"placement a number", R"({"placement": 5})", "配置中的 placement 必须是对象，现在是：5"},
      {"centre action a text", R"({"center_action": "none"})",
       "配置中的 center_action 必须是对象，现在是：none"},
      {"broken", "{\"hotkey\": ", "内容不是有效的 UTF-8 JSON 文本"},
  };
  for (const Row& row : rows) {
    // A backup from an earlier row could supply usable settings, so each row begins with the
    // broken config.json alone.
    std::filesystem::remove(dir / "config.backup.json");
    testsupport::write_file(dir / "config.json", row.bytes);
    start();
    const std::optional<tk::DialogRequest> box = notice_box();
    // Stops the test here, because the checks below dereference the box.
    ASSERT_TRUE(box) << row.name << ": no box at start";
    EXPECT_EQ(box->title, "设置文件无法使用") << row.name;
    EXPECT_EQ(box->options.at("icon"), "warning") << row.name;
    EXPECT_TRUE(box->text.starts_with("config.json 无法使用：")) << row.name << ": " << box->text;
    // The reason is searched for anywhere between the fixed opening and the fixed ending, which
    // are checked on their own.
    EXPECT_NE(box->text.find(row.reason), std::string::npos) << row.name << ": " << box->text;
    EXPECT_TRUE(box->text.ends_with("已改用默认设置。")) << row.name << ": " << box->text;
    // Two rows store a list or a number under placement, so finding a mode inside it shows that
    // the defaults have replaced the document.
    EXPECT_EQ(app->config()["placement"]["mode"], "cursor") << row.name;
    EXPECT_EQ(window_state(), "normal") << row.name;
    app.reset();
  }
}

TEST_F(StartNotice, WhatMainsLoadFound_IsToldAlthoughItHasPutTheFilesRight) {
  // main loads first and repairs the files; the application's own load then finds nothing wrong.
  testsupport::write_file(dir / "config.json", R"({"placement": 5})");
  config::LoadedConfig first = config::load_config_with_notice();
  ASSERT_FALSE(first.notice.empty());
  // The notice enters through the constructor, so the application is built here directly and not
  // with start().
  app = std::make_unique<RadialInputApp>(nullptr, first.notice);
  app->dialogs().script({});
  take_hook_start_reports();
  const std::optional<tk::DialogRequest> box = notice_box();
  ASSERT_TRUE(box) << "no box at start";
  // The whole text is compared, so the application must pass the notice on without additions.
  EXPECT_EQ(box->text, first.notice);
}

TEST_F(StartNotice, UsableConfigJson_StartsWithoutABox) {
  start();
  // Gives a box the chance to appear before the record is read; without this the test would pass
  // too early.
  drain_window_messages();
  EXPECT_TRUE(app->dialogs().record().empty());
}

// The file exists but holds plain text. The start has to go on, and the status must stay at ready
// and not report the icon.
TEST_F(AppState, UnusableIconFile_KeepsTksOwnIcon) {
  testsupport::write_file(dir / "app_icon.ico", "not an icon");
  start();
  EXPECT_EQ(status(), "已就绪");
}

}  // namespace
