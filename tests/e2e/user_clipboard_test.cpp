// The user's clipboard is never lost: the user has copied something in another application,
// chooses items with a physical right-button hold and release, and afterwards the clipboard
// holds what they copied (or what was copied since), read from the desktop's transcript.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "controller/app_fixture.h"
#include "overlay/appearance.h"
#include "overlay/geometry.h"
#include "platform/sim/desktop.h"
#include "platform/winapi.h"

namespace {

const Json kRing = {{"name", "常用"}, {"shortcut", "1"}, {"items", {"中景", "乙", "丙", "丁"}}};
const std::string kCopied = "原来的文字";

class UserClipboard : public apptest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    start(Json{{"rings", Json::array({kRing})}, {"insert_suffix", "，"}});
    target = desk.create_window("editor", "笔记");
    desk.activate(target);
  }

  // Holds the right button at (800, 500), moves over the ring's item (of four, clockwise from
  // up) and releases there; returns once the text has arrived.
  bool choose_item(int item, const std::string& text) {
    const std::string before = desk.received_text(target);
    desk.move_mouse(800, 500);
    desk.button_down(sim::Button::right);
    if (!desk.settle() || !pump_until([&] { return app->overlay().visible.load(); })) return false;
    const overlay::RingGeometry geometry =
        overlay::get_layout_metrics(config::member(app->config(), "appearance"));
    const overlay::Band band = overlay::ring_band(geometry, 0);
    const overlay::Point point =
        overlay::point_at(800, 500, (band.inner + band.outer) / 2, 45.0 + 90.0 * item);
    desk.move_mouse(static_cast<int>(std::lround(point.x)), static_cast<int>(std::lround(point.y)));
    desk.button_up(sim::Button::right);
    return desk.settle() && pump_until([&] {
             return desk.received_text(target) == before + text && status() == "已输入：" + text;
           });
  }

  // Runs the program's events for about this long (the user pausing between two choices).
  void pause_for(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    pump_until([&] { return std::chrono::steady_clock::now() >= until; }, 1000000);
  }

  bool wait_for_restore_time() {
    return pump_until([&] { return !app->insertion().restore_job().has_value(); }, 40000);
  }

  // The texts the editor received, in order.
  std::vector<std::string> received() const {
    std::vector<std::string> texts;
    for (const auto& event : desk.transcript("received")) texts.push_back(event["text"].get<std::string>());
    return texts;
  }
  // Every copy to the clipboard, as "by text".
  std::vector<std::string> copies() const {
    std::vector<std::string> out;
    for (const auto& event : desk.transcript("clipboard"))
      out.push_back(event["by"].get<std::string>() + " " + event["text"].get<std::string>());
    return out;
  }

  win::HWND target = nullptr;
};

TEST_F(UserClipboard, TwoItemsTwoSecondsApart_TheCopiedTextIsBackAfterTheRestoreTime) {
  desk.set_clipboard_text(kCopied);
  ASSERT_TRUE(choose_item(0, "中景，"));
  pause_for(std::chrono::seconds(2));
  ASSERT_TRUE(choose_item(1, "乙，"));
  EXPECT_EQ(desk.clipboard_text(), "乙，") << "borrowed until the restore time";
  ASSERT_TRUE(wait_for_restore_time());

  EXPECT_EQ(desk.clipboard_text(), kCopied);
  EXPECT_EQ(received(), (std::vector<std::string>{"中景，", "乙，"}));
  EXPECT_EQ(copies(), (std::vector<std::string>{"other " + kCopied, "program 中景，", "program 乙，",
                                                "program " + kCopied}));
}

TEST_F(UserClipboard, AnotherApplicationCopiesBeforeTheRestore_ItsTextStays) {
  desk.set_clipboard_text(kCopied);
  ASSERT_TRUE(choose_item(0, "中景，"));
  desk.start_script("clipboard 浏览器里复制的\n");
  ASSERT_TRUE(desk.wait_script());
  ASSERT_TRUE(wait_for_restore_time());

  EXPECT_EQ(desk.clipboard_text(), "浏览器里复制的");
  EXPECT_EQ(copies(),
            (std::vector<std::string>{"other " + kCopied, "program 中景，", "other 浏览器里复制的"}));
}

TEST_F(UserClipboard, ExitFromTheMenuBeforeTheRestore_PutsTheCopiedTextBack) {
  desk.set_clipboard_text(kCopied);
  ASSERT_TRUE(choose_item(0, "中景，"));
  desk.choose_menu_entry("退出");
  desk.tray_click(sim::TrayClick::right);
  ASSERT_TRUE(pump_until([&] { return !app->interp().root_exists(); }));

  EXPECT_EQ(desk.clipboard_text(), kCopied);
  EXPECT_EQ(copies(), (std::vector<std::string>{"other " + kCopied, "program 中景，", "program " + kCopied}));
}

TEST_F(UserClipboard, ClipboardHoldingAnImage_IsUntouched_AndTheTextIsTyped) {
  desk.set_clipboard_content(std::nullopt, {"image"});
  ASSERT_TRUE(choose_item(0, "中景，"));
  EXPECT_FALSE(app->insertion().restore_job().has_value()) << "nothing borrowed, nothing to give back";

  EXPECT_EQ(desk.clipboard_formats(), std::vector<std::string>{"image"});
  EXPECT_EQ(copies(), std::vector<std::string>{"other "}) << "the program never wrote the clipboard";
  EXPECT_TRUE(desk.received_combos(target).empty()) << "typed, not pasted";
}

TEST_F(UserClipboard, SettingsWidgetsRebuiltDuringTheWait_TheCopiedTextStillComesBack) {
  desk.set_clipboard_text(kCopied);
  ASSERT_TRUE(choose_item(0, "中景，"));
  // As a table of the settings window does when it rebuilds its rows.
  const std::string parent = app->settings().scroll_content.value_or(app->root());
  for (int row = 0; row < 3; ++row) {
    const std::string path = parent + ".rebuilt_row" + std::to_string(row);
    app->interp().call({"frame", path});
    app->interp().call({"label", path + ".cell", "-text", "行"});
    app->interp().call({"destroy", path});
  }
  ASSERT_TRUE(wait_for_restore_time());

  EXPECT_EQ(desk.clipboard_text(), kCopied);
}

}  // namespace
