// The main road on a desktop that does not always answer at once: a target window that reads
// its paste late (a busy window, a remote session), a clipboard that another application holds
// open just when the program goes for it, a clipboard the program cannot take in, and the user
// choosing 退出 right after a choice. Physical input in, what the window and the clipboard hold
// out.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "controller/app_fixture.h"
#include "overlay/appearance.h"
#include "overlay/geometry.h"
#include "platform/sim/desktop.h"
#include "platform/winapi.h"

namespace {

using std::chrono::milliseconds;

const Json kRing = {{"name", "常用"}, {"shortcut", "1"}, {"items", {"中景", "乙", "丙", "丁"}}};
const std::string kCopied = "原来的文字";

class BusyDesktop : public apptest::AppTest {
 protected:
  // The application with the user's copy on the clipboard, and the editor in front.
  void open(milliseconds paste_delay, Json config = Json::object()) {
    config["rings"] = Json::array({kRing});
    config["insert_suffix"] = "，";
    start(config);
    sim::Desktop::WindowSpec spec;
    spec.name = "editor " + std::to_string(++windows_made);
    spec.paste_delay = paste_delay;
    target = desk.create_window(spec);
    desk.activate(target);
    desk.set_clipboard_text(kCopied);
  }

  // The middle of the ring's item (of four, clockwise from up) around the centre.
  static platform::ScreenPoint item_point(const Json& config, platform::ScreenPoint center, int item) {
    const overlay::RingGeometry geometry = overlay::get_layout_metrics(config::member(config, "appearance"));
    const overlay::Band band = overlay::ring_band(geometry, 0);
    const overlay::Point point =
        overlay::point_at(center.x, center.y, (band.inner + band.outer) / 2, 45.0 + 90.0 * item);
    return {static_cast<int>(std::lround(point.x)), static_cast<int>(std::lround(point.y))};
  }

  // Holds the right button at (800, 500), moves over the item and releases there; returns once
  // the overlay has closed, without waiting for the text.
  bool right_hold_choose(int item) {
    desk.move_mouse(800, 500);
    desk.button_down(sim::Button::right);
    if (!desk.settle() || !pump_until([&] { return app->overlay().visible.load(); })) return false;
    const platform::ScreenPoint point = item_point(app->config(), {800, 500}, item);
    desk.move_mouse(point.x, point.y);
    desk.button_up(sim::Button::right);
    return desk.settle() && pump_until([&] { return !app->overlay().visible; });
  }

  // Runs the program until the editor holds `text` and has handled all it got.
  bool editor_holds(const std::string& text) {
    return pump_until([&] { return desk.received_text(target) == text && !desk.handling_late_input(target); },
                      40000);
  }
  bool restore_done() {
    return pump_until([&] { return !app->insertion().restore_job().has_value(); }, 40000);
  }
  // The user picks 退出 from the notification-area menu `gap` after the last input.
  bool exit_after(milliseconds gap) {
    desk.start_script("wait " + std::to_string(gap.count()) + "\nmenu 退出\ntray right\n");
    return pump_until([&] { return !app->interp().root_exists(); }, 40000) && desk.wait_script();
  }

  win::HWND target = nullptr;
  int windows_made = 0;
};

struct DelayRow {
  const char* name;
  milliseconds paste_delay;
};

const std::vector<DelayRow> kPasteDelays = {
    {"editor reads its paste 20 ms late", milliseconds(20)},
    {"150 ms late: slower than the old 80 ms spacing", milliseconds(150)},
    {"300 ms late", milliseconds(300)},
};

TEST_F(BusyDesktop, SecondChoiceWhileTheEditorHasNotReadTheFirstPaste_EachPasteDeliversItsOwnText) {
  for (const DelayRow& row : kPasteDelays) {
    SCOPED_TRACE(row.name);
    open(row.paste_delay, Json{{"hide_after_select", false}});
    app->config()["selection_mode"] = "direct";  // a stored mode gives way to the default's migration
    app->publish_hook_state();
    desk.set_cursor(600, 400);
    desk.press("ctrl+alt+space");
    ASSERT_TRUE(desk.settle() && pump_until([&] { return app->overlay().visible.load(); }));
    const platform::ScreenPoint first = item_point(app->config(), {600, 400}, 0);
    desk.move_mouse(first.x, first.y);
    desk.click(sim::Button::left);
    ASSERT_TRUE(desk.settle() && pump_until([&] { return desk.clipboard_text() == "中景，"; }));
    // The second click comes while the first text is on its way.
    const platform::ScreenPoint second = item_point(app->config(), {600, 400}, 1);
    desk.move_mouse(second.x, second.y);
    desk.click(sim::Button::left);
    ASSERT_TRUE(desk.settle());

    ASSERT_TRUE(editor_holds("中景，乙，")) << desk.received_text(target);
    ASSERT_TRUE(restore_done());
    EXPECT_EQ(desk.clipboard_text(), kCopied);
    app.reset();
  }
}

struct ExitRow {
  const char* name;
  milliseconds gap;  // from the release to 退出
  milliseconds paste_delay;
};

TEST_F(BusyDesktop, ExitRightAfterAChoice_TheTextStillArrives_ThenTheCopiedTextIsBack) {
  const std::vector<ExitRow> rows = {
      {"at once", milliseconds(0), milliseconds(0)},
      {"20 ms after", milliseconds(20), milliseconds(0)},
      {"300 ms after", milliseconds(300), milliseconds(0)},
      {"at once, the editor reading 20 ms late", milliseconds(0), milliseconds(20)},
      {"at once, the editor reading 150 ms late", milliseconds(0), milliseconds(150)},
      {"at once, the editor reading 300 ms late", milliseconds(0), milliseconds(300)},
  };
  for (const ExitRow& row : rows) {
    SCOPED_TRACE(row.name);
    open(row.paste_delay);
    ASSERT_TRUE(right_hold_choose(0));
    ASSERT_TRUE(exit_after(row.gap));

    EXPECT_TRUE(editor_holds("中景，")) << desk.received_text(target);
    EXPECT_EQ(desk.clipboard_text(), kCopied) << "put back only after the editor read its paste";
    EXPECT_EQ(desk.transcript("clipboard_read").size(), static_cast<std::size_t>(windows_made));
    app.reset();
  }
}

TEST_F(BusyDesktop,
       ExitWhileTheEditorNeverGetsToItsPaste_EndsAfterTheBound_CopiedTextBack_TriggerPassesMeanwhile) {
  open(milliseconds(60000));
  ASSERT_TRUE(right_hold_choose(0));
  desk.choose_menu_entry("退出");
  desk.tray_click(sim::TrayClick::right);
  ASSERT_TRUE(pump_until([&] { return app->exiting(); }));
  // While the end waits for the paste, the trigger is no longer the program's.
  desk.press("ctrl+alt+space");
  ASSERT_TRUE(desk.settle());
  ASSERT_TRUE(pump_until([&] { return !app->interp().root_exists(); }, 40000));

  EXPECT_EQ(desk.clipboard_text(), kCopied);
  EXPECT_EQ(desk.received_combos(target), (std::vector<std::string>{"ctrl+v", "ctrl+alt+space"}));
}

TEST_F(BusyDesktop, ExitWhileChoicesWaitBehindAnEditorThatNeverReads_GivesUpAfterTheBound_AndSaysWhich) {
  open(milliseconds(60000));
  app->dialogs().script({"ok"});
  for (int item = 0; item < 4; ++item) ASSERT_TRUE(right_hold_choose(item));
  ASSERT_TRUE(exit_after(milliseconds(0)));

  // Each unread paste keeps the clipboard for its bound: the first ones go out, the last waits.
  const auto& record = app->dialogs().record();
  ASSERT_EQ(record.size(), 1u);
  EXPECT_TRUE(record[0].text.starts_with("退出前未能输入：")) << record[0].text;
  EXPECT_TRUE(record[0].text.ends_with("丁，")) << record[0].text;
  EXPECT_EQ(record[0].text.find("中景"), std::string::npos) << "sent before the bound";
  const bool third_given_up = record[0].text.find("丙") != std::string::npos;
  EXPECT_EQ(desk.received_combos(target).size(), third_given_up ? 2u : 3u)
      << "a text given up on is never sent";
  EXPECT_EQ(desk.clipboard_text(), kCopied);
}

struct HoldRow {
  const char* name;
  milliseconds held;  // another application holds the clipboard open from the restore on
};

const std::vector<HoldRow> kHolds = {
    {"held open 20 ms", milliseconds(20)},
    {"held open 100 ms: one retry's spacing", milliseconds(100)},
    {"held open 300 ms", milliseconds(300)},
};

TEST_F(BusyDesktop, RestoreWhileAnotherApplicationHoldsTheClipboardOpen_IsTriedAgain) {
  for (const HoldRow& row : kHolds) {
    SCOPED_TRACE(row.name);
    open(milliseconds(0));
    ASSERT_TRUE(right_hold_choose(0));
    ASSERT_TRUE(editor_holds("中景，"));
    ASSERT_TRUE(pump_until([&] { return status() == "已输入：中景，"; }));
    desk.hold_clipboard_open_at_next_use(row.held);
    ASSERT_TRUE(restore_done());
    EXPECT_EQ(desk.clipboard_text(), kCopied);
    app.reset();
  }
}

TEST_F(BusyDesktop, ExitWhileAnotherApplicationHoldsTheClipboardOpen_TheCopiedTextIsStillBack) {
  for (const HoldRow& row : kHolds) {
    SCOPED_TRACE(row.name);
    open(milliseconds(0));
    ASSERT_TRUE(right_hold_choose(0));
    ASSERT_TRUE(editor_holds("中景，"));
    desk.hold_clipboard_open_at_next_use(row.held);
    ASSERT_TRUE(exit_after(milliseconds(0)));
    EXPECT_EQ(desk.clipboard_text(), kCopied);
    app.reset();
  }
}

struct TypedRow {
  const char* name;
  milliseconds gap;  // from the release to the key
};

TEST_F(BusyDesktop, ChoiceThatFailsBeingPrepared_LeavesNothingOnItsWay_TheKeysAndTheNextChoiceGoThrough) {
  for (const TypedRow& row :
       {TypedRow{"typed at once", milliseconds(0)}, TypedRow{"20 ms after", milliseconds(20)},
        TypedRow{"300 ms after", milliseconds(300)}}) {
    SCOPED_TRACE(row.name);
    open(milliseconds(0));
    desk.set_clipboard_too_large(true);
    ASSERT_TRUE(right_hold_choose(0));
    desk.start_script("wait " + std::to_string(row.gap.count()) + "\nkey x\n");
    ASSERT_TRUE(desk.wait_script());
    ASSERT_TRUE(editor_holds("x")) << "the key typed after the choice is not held for good";

    desk.set_clipboard_too_large(false);
    ASSERT_TRUE(right_hold_choose(1));
    ASSERT_TRUE(editor_holds("x乙，"));
    ASSERT_TRUE(restore_done());
    EXPECT_EQ(desk.clipboard_text(), kCopied);
    app.reset();
  }
}

}  // namespace
