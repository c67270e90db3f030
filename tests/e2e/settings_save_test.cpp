// The settings window's own road: the user types into the form and presses "保存设置" or
// "测试圆环", then works in another application with physical keys on the simulated desktop.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/desktop.h"
#include "settings/form_hand.h"

namespace {

class SettingsRoad : public settingstest::FormHand {
 protected:
  void SetUp() override {
    FormHand::SetUp();
    start();
    target = desk.create_window("editor", "笔记");
    desk.activate(target);
  }
  void TearDown() override {
    if (app) {
      EXPECT_EQ(app->dialogs().unused_answers(), 0u);
    }
    FormHand::TearDown();
  }

  // The combination travels the hooks; true when the overlay opened for it.
  bool press_opens_overlay(const std::string& combo) {
    const size_t received = desk.received_combos(target).size();
    desk.press(combo);
    if (!desk.settle()) ADD_FAILURE() << "the hooks did not settle";
    // Either the hook took the press (and the pump opens the overlay) or the window got it.
    pump_until([&] { return app->overlay().visible || desk.received_combos(target).size() > received; });
    drain_window_messages();
    app->process_app_events();
    return app->overlay().visible;
  }
  bool window_received(const std::string& combo) {
    const std::vector<std::string> combos = desk.received_combos(target);
    return std::find(combos.begin(), combos.end(), combo) != combos.end();
  }

  win::HWND target = nullptr;
};

TEST_F(SettingsRoad, ATypedHotkeySaved_IsInTheFile_AndOnlyTheNewCombinationOpensTheOverlay) {
  type_into("launch", *app->settings().hotkey_var, "ctrl+shift+k");
  click(button("保存设置"));
  EXPECT_EQ(status(), "设置已保存");
  EXPECT_EQ(saved()["hotkey"], "ctrl+shift+k");
  EXPECT_EQ(config_bytes(), backup_bytes());
  ASSERT_TRUE(pump_until([&] { return status() == "设置已保存；快捷键已启用：ctrl+shift+k"; }));

  EXPECT_FALSE(press_opens_overlay("ctrl+alt+space"));
  EXPECT_TRUE(window_received("ctrl+alt+space")) << "the old combination is the window's again";

  EXPECT_TRUE(press_opens_overlay("ctrl+shift+k"));
  EXPECT_FALSE(window_received("ctrl+shift+k")) << "the new combination is swallowed";
}

TEST_F(SettingsRoad, ConfigChangedByAnotherProgram_IsKeptAsideBeforeSaving_AndTheStatusLineSaysSo) {
  const std::string outside = "{\"hotkey\": \"f8\"}\n";
  testsupport::write_file(dir / "config.json", outside);
  type_into("launch", *app->settings().hotkey_var, "ctrl+shift+k");
  click(button("保存设置"));
  EXPECT_EQ(saved()["hotkey"], "ctrl+shift+k");
  std::vector<std::filesystem::path> kept;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().filename().string().starts_with("config.json.changed-")) kept.push_back(entry.path());
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(testsupport::read_file(kept[0]), outside);
  // The re-armed hotkey's report joins the confirmation.
  const auto reported = [this] { return status().find("快捷键已启用") != std::string::npos; };
  ASSERT_TRUE(pump_until(reported));
  EXPECT_EQ(status(), "设置已保存。config.json 在本程序运行期间被其他程序改动过，那份内容已另存为 " +
                          kept[0].filename().string() + "；快捷键已启用：ctrl+shift+k");

  click(button("保存设置"));
  ASSERT_TRUE(pump_until(reported));
  EXPECT_EQ(status(), "设置已保存；快捷键已启用：ctrl+shift+k") << "the file is the program's own again";
}

// A save re-arms the hotkey right after saying so: the listener's report joins a confirmation
// shown moments before, and takes the line alone once the confirmation has been read.
TEST_F(SettingsRoad, TheReArmedHotkeysReport_JoinsAFreshConfirmation_AndReplacesAnOldOne) {
  struct Row {
    const char* name;
    double gap;  // seconds between the confirmation and the listener's report
    const char* shown;
  };
  const std::vector<Row> rows = {
      {"at once", 0.0, "设置已保存；快捷键已启用：ctrl+alt+space"},
      {"a second later", 1.0, "设置已保存；快捷键已启用：ctrl+alt+space"},
      {"just before the hold ends", 3.9, "设置已保存；快捷键已启用：ctrl+alt+space"},
      {"just after the hold", 4.1, "快捷键已启用：ctrl+alt+space"},
      {"long after", 30.0, "快捷键已启用：ctrl+alt+space"},
  };
  // Shared with the program, which outlives this body.
  const auto clock = std::make_shared<double>(1000.0);
  const auto pending_gap = std::make_shared<std::optional<double>>();
  app->set_clock([clock] { return *clock; });
  // The clock moves on as soon as the confirmation is shown, before the report arrives.
  app->status_var().on_write([this, clock, pending_gap] {
    if (*pending_gap && app->status() == "设置已保存") {
      *clock += **pending_gap;
      pending_gap->reset();
    }
  });
  for (const Row& row : rows) {
    *pending_gap = row.gap;
    click(button("保存设置"));
    EXPECT_TRUE(pump_until([&] { return app->status().find("快捷键已启用") != std::string::npos; }))
        << row.name;
    EXPECT_EQ(status(), row.shown) << row.name;
    *clock += 60;
  }
}

TEST_F(SettingsRoad, TestOverlay_ShowsTheUnsavedForm_WithoutSavingOrReArmingTheHotkey) {
  const std::string file = config_bytes();
  type_into("appearance", *app->settings().appearance_vars.at("hover_fill"), "#123456");
  type_into("launch", *app->settings().hotkey_var, "ctrl+shift+k");
  click(button("测试圆环"));
  EXPECT_TRUE(app->overlay().visible);
  EXPECT_EQ(app->config()["appearance"]["hover_fill"], "#123456");
  EXPECT_EQ(app->config()["hotkey"], "ctrl+shift+k");
  EXPECT_EQ(config_bytes(), file);

  app->overlay().hide();
  EXPECT_TRUE(press_opens_overlay("ctrl+alt+space")) << "the listener keeps the saved combination";
}

TEST_F(SettingsRoad, TestOverlay_WithAFieldThatIsRefused_ShowsTheBoxAndNoOverlay) {
  const Json running = app->config();
  type_into("launch", *app->settings().hover_delay_var, "abc");
  app->dialogs().script({"ok"});
  click(button("测试圆环"));
  ASSERT_FALSE(app->dialogs().record().empty());
  EXPECT_EQ(app->dialogs().record().back().title, "设置有误");
  EXPECT_EQ(app->dialogs().record().back().text, "悬停延迟 ms 需要填写数字，当前内容：“abc”");
  EXPECT_FALSE(app->overlay().visible);
  EXPECT_EQ(app->config(), running);
}

TEST_F(SettingsRoad, TheTrayMenusTestEntry_ShowsTheOverlayWithTheForm) {
  type_into("launch", *app->settings().insert_suffix_var, "z");
  desk.choose_menu_entry("测试圆环");
  desk.tray_click(sim::TrayClick::right);
  ASSERT_TRUE(pump_until([&] { return app->overlay().visible.load(); }));
  EXPECT_EQ(app->config()["insert_suffix"], "z");
}

}  // namespace

namespace {

class OverlayWarmUp : public SettingsRoad {
 protected:
  size_t font_count() { return app->interp().call({"font", "names"}).elements().size(); }
  bool warmed() {
    return pump_until([&] { return app->overlay().warmed_config == app->config(); });
  }
  // Opens the overlay with the start key and closes it with Escape; the fonts the open made.
  long fonts_made_by_an_open() {
    const size_t before = font_count();
    EXPECT_TRUE(press_opens_overlay("ctrl+alt+space"));
    const size_t after = font_count();
    desk.press("esc");
    EXPECT_TRUE(pump_until([&] { return !app->overlay().visible; }));
    return static_cast<long>(after) - static_cast<long>(before);
  }
};

TEST_F(OverlayWarmUp, FontsAreMadeInIdleTimeAfterTheStart_AndAfterASaveThatChangesThem_SoNoOpenMakesAny) {
  ASSERT_TRUE(warmed()) << "in idle time after the start";
  EXPECT_FALSE(app->overlay().visible);
  EXPECT_EQ(tcl({"wm", "state", ".radial_overlay"}), "withdrawn") << "nothing shows";
  EXPECT_EQ(window_state(), "normal") << "the settings window stays";
  EXPECT_EQ(desk.foreground(), target) << "and the focus where it was";
  EXPECT_EQ(fonts_made_by_an_open(), 0) << "the first open after the start";

  // Wider rings take larger labels: made again after the save, before the next open.
  const size_t before_save = font_count();
  type_into("appearance", *app->settings().appearance_vars.at("ring_thickness"), "90");
  click(button("保存设置"));
  ASSERT_EQ(status(), "设置已保存");
  ASSERT_TRUE(warmed()) << "after the save";
  EXPECT_GT(font_count(), before_save) << "the larger labels' fonts";
  EXPECT_EQ(fonts_made_by_an_open(), 0) << "the first open after the save";
}

}  // namespace
