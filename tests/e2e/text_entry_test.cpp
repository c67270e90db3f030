// The whole road on the simulated desktop: the user works in another application's window, opens
// the overlay with a physical right-button hold or the keyboard trigger, releases over an item,
// and the text arrives in that window.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "controller/app_fixture.h"
#include "overlay/appearance.h"
#include "overlay/geometry.h"
#include "platform/sim/desktop.h"
#include "platform/winapi.h"

namespace {

// Four items split the ring into 90° segments, which the 45° in first_item_point relies on;
// changing the count moves the segment's middle.
const Json kRing = {{"name", "常用"}, {"shortcut", "1"}, {"items", {"中景", "乙", "丙", "丁"}}};

class TextEntry : public apptest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The suffix is added to each chosen item, so the tests expect "中景，" and not the bare "中景".
    start(Json{{"rings", Json::array({kRing})}, {"insert_suffix", "，"}});
    target = desk.create_window("editor", "笔记");
    // The editor is brought to the front after the program has started, so it holds the focus when
    // the overlay opens and is where the text must arrive.
    desk.activate(target);
  }

  // The middle of ring 0's first segment (of four: 0° to 90° clockwise from up) around a centre.
  platform::ScreenPoint first_item_point(platform::ScreenPoint center) const {
    // The radii come from the running configuration, so the point follows the ring if its default
    // sizes change.
    const overlay::RingGeometry geometry =
        overlay::get_layout_metrics(config::member(app->config(), "appearance"));
    const overlay::Band band = overlay::ring_band(geometry, 0);
    // Halfway between the band's radii and halfway through the segment keeps the point clear of
    // every edge. With radii 60 and 100 around (800, 500), radius 80 at 45° gives about (857,
    // 443).
    const overlay::Point point = overlay::point_at(center.x, center.y, (band.inner + band.outer) / 2, 45.0);
    return {static_cast<int>(std::lround(point.x)), static_cast<int>(std::lround(point.y))};
  }

  // Physical input travels the hooks, then the pump hands its events on.
  bool physical(const std::function<void()>& input, const std::function<bool()>& until) {
    input();
    // The hooks must finish before the pump starts; if they don't settle, the result is false and
    // the condition is never waited for.
    return desk.settle() && pump_until(until);
  }

  bool received(const std::string& text) {
    // The whole text is compared, so a second paste would fail. Waiting for the status too lets a
    // test read it straight afterwards.
    return pump_until([&] { return desk.received_text(target) == text && status().starts_with("已输入："); });
  }

  win::HWND target = nullptr;
};

TEST_F(TextEntry, RightHoldAndRelease_OverAnItem_PastesItsTextIntoTheWindowThatHadTheFocus) {
  desk.move_mouse(800, 500);
  ASSERT_TRUE(
      physical([&] { desk.button_down(sim::Button::right); }, [&] { return app->overlay().visible.load(); }));
  EXPECT_EQ(app->overlay().center, (platform::ScreenPoint{800, 500}));
  // The ring is laid out around the press point, so the item is worked out from the same centre as
  // checked above.
  const platform::ScreenPoint item = first_item_point({800, 500});
  desk.move_mouse(item.x, item.y);
  ASSERT_TRUE(physical([&] { desk.button_up(sim::Button::right); }, [&] { return !app->overlay().visible; }));

  ASSERT_TRUE(received("中景，"));
  EXPECT_EQ(status(), "已输入：中景，");
  EXPECT_EQ(desk.foreground(), target);
  EXPECT_EQ(desk.received_combos(target), std::vector<std::string>{"ctrl+v"})
      << "the swallowed press and release never reached the window";
}

TEST_F(TextEntry, Hotkey_OpensTheOverlay_AndARightReleaseOverAnItemChooses) {
  desk.set_cursor(600, 400);
  ASSERT_TRUE(physical([&] { desk.press("ctrl+alt+space"); }, [&] { return app->overlay().visible.load(); }));
  // This has to be checked before the choice, because the paste itself adds a "ctrl+v" to the
  // list.
  EXPECT_TRUE(desk.received_combos(target).empty()) << "the trigger combination is swallowed";
  const platform::ScreenPoint item = first_item_point({600, 400});
  desk.move_mouse(item.x, item.y);
  // The overlay is already visible here, so the wait is for the hold to be registered; only then
  // is the button released.
  ASSERT_TRUE(
      physical([&] { desk.button_down(sim::Button::right); }, [&] { return app->right_hold_active(); }));
  ASSERT_TRUE(physical([&] { desk.button_up(sim::Button::right); }, [&] { return !app->overlay().visible; }));

  ASSERT_TRUE(received("中景，"));
  EXPECT_EQ(desk.received_combos(target), std::vector<std::string>{"ctrl+v"});
}

TEST_F(TextEntry, DirectSelection_HotkeyThenALeftClickOnAnItem_PastesIt) {
  app->config()["selection_mode"] = "direct";
  // The mode was changed in the running configuration after the start, so the hook state is
  // published again before the first key press.
  app->publish_hook_state();
  desk.set_cursor(600, 400);
  ASSERT_TRUE(physical([&] { desk.press("ctrl+alt+space"); }, [&] { return app->overlay().visible.load(); }));
  const platform::ScreenPoint item = first_item_point({600, 400});
  desk.move_mouse(item.x, item.y);
  ASSERT_TRUE(physical([&] { desk.click(sim::Button::left); }, [&] { return !app->overlay().visible; }));

  ASSERT_TRUE(received("中景，"));
  EXPECT_EQ(desk.received_combos(target), std::vector<std::string>{"ctrl+v"});
}

TEST_F(TextEntry, ShortRightClick_InTheWindow_ReachesItAsAClick_AndOpensNothing) {
  desk.move_mouse(800, 500);
  // Recording starts before the press so that the replayed click is among the recorded calls.
  desk.record_calls(true);
  desk.button_down(sim::Button::right);
  desk.button_up(sim::Button::right);
  ASSERT_TRUE(desk.settle());
  // The hook swallowed both; the pump replays them as one synthesized click.
  ASSERT_TRUE(pump_until([&] { return desk.send_input_calls().size() == 1; }));
  const auto batch = desk.send_input_calls().front();
  // Press and release travel in a single call, in that order, so one batch holds both events.
  ASSERT_EQ(batch.size(), 2u);
  EXPECT_NE(batch[0].mi.dwFlags & win::MOUSEEVENTF_RIGHTDOWN, 0u);
  EXPECT_NE(batch[1].mi.dwFlags & win::MOUSEEVENTF_RIGHTUP, 0u);
  EXPECT_EQ(batch[0].mi.dwExtraInfo, win::APP_INPUT_MARKER);
  EXPECT_FALSE(app->overlay().visible);
}

}  // namespace
