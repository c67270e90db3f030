// Keys and buttons on the open overlay, from the user's hand on the simulated desktop: the
// trigger pressed again, modifier shortcuts on both key roads, keys typed right after a choice,
// a held trigger, the right button's press and release, and a double-press trigger's lone press.
#include <gtest/gtest.h>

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

// Four items make segments of 90°, which item_point() relies on; a test that brings its own rings
// has to check that its angles still fit.
const Json kFirstRing = {{"name", "常用"}, {"shortcut", "1"}, {"items", {"中景", "乙", "丙", "丁"}}};
// The shortcut needs a modifier, so a plain k and ctrl+k can be told apart while the overlay
// captures keys.
const Json kSecondRing = {{"name", "二"}, {"shortcut", "ctrl+k"}, {"items", {"甲", "戊"}}};

class KeysAndButtons : public apptest::AppTest {
 protected:
  // Rings given by a test are kept, and the suffix is emptied so that the window receives just the
  // item's text. The cursor is set last because no fixed placement is configured: the overlay
  // opens at the cursor, and the tests reckon their item points from (600, 400).
  void launch(Json config = Json::object()) {
    if (!config.contains("rings")) config["rings"] = Json::array({kFirstRing, kSecondRing});
    config["insert_suffix"] = "";
    start(config);
    target = desk.create_window("editor", "笔记");
    desk.activate(target);
    desk.set_cursor(600, 400);
  }

  // The middle of segment `segment` of ring 0 (of four: 90° each, clockwise from up).
  platform::ScreenPoint item_point(platform::ScreenPoint center, int segment = 0) const {
    const overlay::RingGeometry geometry =
        overlay::get_layout_metrics(config::member(app->config(), "appearance"));
    const overlay::Band band = overlay::ring_band(geometry, 0);
    // The radius is halfway between the band's edges and the angle is the segment's middle, as far
    // as possible from a neighbour: segment 0 lies at 45°, segment 1 at 135°, segment 2 at 225°.
    const overlay::Point point =
        overlay::point_at(center.x, center.y, (band.inner + band.outer) / 2, 45.0 + 90.0 * segment);
    return {static_cast<int>(std::lround(point.x)), static_cast<int>(std::lround(point.y))};
  }

  // Physical input travels the hooks, then the pump hands its events on.
  bool physical(const std::function<void()>& input, const std::function<bool()>& until) {
    input();
    // The order matters: settle() lets the hooks finish with the input, and only then can the pump
    // find the events they queued. If the desktop does not settle, the pump is not run and the
    // step fails.
    return desk.settle() && pump_until(until);
  }
  bool open_by_trigger() {
    return physical([&] { desk.press("ctrl+alt+space"); }, [&] { return app->overlay().visible.load(); });
  }
  void type(const std::string& text) {
    // press() takes key names, so a blank has to be spelled out as "space"; the other characters
    // serve as their own names.
    for (char c : text) desk.press(c == ' ' ? std::string("space") : std::string(1, c));
  }
  std::string received() const { return desk.received_text(target); }
  // Returns as soon as the text matches and does not wait for the key hold to end. A test that
  // goes on to type keys which must pass directly waits for the hold itself.
  bool receives(const std::string& text) {
    return pump_until([&] { return received() == text; });
  }
  // Pumps a while (longer than a choice takes to arrive) and tells whether the target got nothing.
  bool nothing_arrives() {
    // The pump stops early once something arrives, and its result is not needed because the same
    // condition is read again below. Combinations count as well as text: a paste that brings no
    // text would still show as ctrl+v.
    pump_until([&] { return !received().empty() || !desk.received_combos(target).empty(); }, 600);
    return received().empty() && desk.received_combos(target).empty();
  }
  bool open_by_right_hold(platform::ScreenPoint at) {
    // The move comes before the press because the place of the press decides where the overlay
    // opens.
    desk.move_mouse(at.x, at.y);
    return physical([&] { desk.button_down(sim::Button::right); },
                    [&] { return app->overlay().visible.load(); });
  }
  // The injected button events as "down x y" / "up x y".
  std::vector<std::string> injected_buttons(const std::string& button) const {
    std::vector<std::string> seen;
    for (const auto& input : desk.transcript("input")) {
      // The transcript mixes keys and buttons, so the kind is tested before the button's name is
      // read.
      if (input["source"] != "injected" || input["kind"] != "button" || input["button"] != button) continue;
      seen.push_back(std::string(input["down"].get<bool>() ? "down " : "up ") +
                     std::to_string(input["x"].get<int>()) + " " + std::to_string(input["y"].get<int>()));
    }
    return seen;
  }
  // Whether the physical events of a button were swallowed, in order.
  std::vector<bool> physical_button_swallowed(const std::string& button) const {
    // A click gives two entries, the press and then the release, so {true, true} means that both
    // halves were kept from the window.
    std::vector<bool> seen;
    for (const auto& input : desk.transcript("input"))
      if (input["source"] == "physical" && input["kind"] == "button" && input["button"] == button)
        seen.push_back(input["swallowed"].get<bool>());
    return seen;
  }

  win::HWND target = nullptr;
};

TEST_F(KeysAndButtons, TriggerAgainOnTheOpenOverlay_ClosesIt_AndTypesNothing) {
  struct Row {
    const char* name;
    bool keep_modifiers_held;
  };
  for (const Row row : {Row{"pressed anew", false}, Row{"Ctrl and Alt held throughout", true}}) {
    SCOPED_TRACE(row.name);
    launch();
    if (row.keep_modifiers_held) {
      // The keys go down one by one because press() would let go of the modifiers too. Only Space
      // comes up here; Ctrl and Alt stay down until the overlay has been triggered a second time.
      desk.key_down(win::VK_LCONTROL);
      desk.key_down(win::VK_LMENU);
      desk.key_down(win::VK_SPACE);
      desk.key_up(win::VK_SPACE);
      ASSERT_TRUE(desk.settle() && pump_until([&] { return app->overlay().visible.load(); }));
    } else {
      ASSERT_TRUE(open_by_trigger());
    }
    // The pointer is put on an item on purpose: if the second trigger were taken for a
    // confirmation, there would be a text to insert and nothing_arrives() would notice it.
    const platform::ScreenPoint item = item_point({600, 400});
    desk.move_mouse(item.x, item.y);
    ASSERT_TRUE(desk.settle() && pump_until([&] { return app->overlay().hover_segment == 0; }));
    if (row.keep_modifiers_held) {
      desk.key_down(win::VK_SPACE);
      desk.key_up(win::VK_SPACE);
      desk.key_up(win::VK_LMENU);
      desk.key_up(win::VK_LCONTROL);
      ASSERT_TRUE(desk.settle() && pump_until([&] { return !app->overlay().visible; }));
    } else {
      ASSERT_TRUE(physical([&] { desk.press("ctrl+alt+space"); }, [&] { return !app->overlay().visible; }));
    }
    EXPECT_TRUE(nothing_arrives()) << received();
    // The overlay closes between the presses and the releases of the modifiers, so this makes sure
    // that no release got lost and left a key down for the desktop.
    EXPECT_FALSE(desk.key_is_down(win::VK_CONTROL));
    EXPECT_FALSE(desk.key_is_down(win::VK_MENU));
    app.reset();
  }
}

// Which hook captures the keys depends on the kind of trigger, so the same shortcut is tried with
// a keyboard trigger and with a mouse trigger.
TEST_F(KeysAndButtons, RingShortcutWithCtrl_SwitchesTheRing_OnBothKeyRoads) {
  struct Row {
    const char* name;
    const char* hotkey;
  };
  const std::vector<Row> rows = {
      {"the hotkey hook captures (keyboard trigger)", "ctrl+alt+space"},
      {"the overlay keyboard hook captures (mouse trigger)", "mouse_middle"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    launch(Json{{"hotkey", row.hotkey}});
    if (std::string(row.hotkey) == "mouse_middle") {
      ASSERT_TRUE(
          physical([&] { desk.click(sim::Button::middle); }, [&] { return app->overlay().visible.load(); }));
    } else {
      ASSERT_TRUE(open_by_trigger());
    }
    desk.press("k");
    // The condition is expected to stay false, so this normally takes the full 300 ms; a shorter
    // bound could pass before a wrong switch had been handled.
    EXPECT_FALSE(desk.settle() && pump_until([&] { return app->overlay().active_ring == 1; }, 300))
        << "a plain k is not the ring's shortcut";
    ASSERT_TRUE(physical([&] { desk.press("ctrl+k"); }, [&] { return app->overlay().active_ring == 1; }));
    EXPECT_TRUE(app->overlay().visible);
    // This covers the plain k as well: it switched nothing, but it must not leak through to the
    // editor either.
    EXPECT_TRUE(received().empty());
    app.reset();
  }
}

TEST_F(KeysAndButtons, SentenceTypedRightAfterAChoice_ArrivesWholeAfterTheChosenText) {
  launch();
  ASSERT_TRUE(open_by_trigger());
  const platform::ScreenPoint item = item_point({600, 400});
  desk.move_mouse(item.x, item.y);
  // Enter picks the item under the pointer, so the hover has to be registered before the key is
  // sent.
  ASSERT_TRUE(desk.settle() && pump_until([&] { return app->overlay().hover_segment == 0; }));
  // Enter and the sentence go in together: most of it is typed before the paste is sent.
  desk.press("enter");
  type("hello world");
  ASSERT_TRUE(desk.settle());
  EXPECT_TRUE(receives("中景hello world")) << received();
  // Waited for separately, since the text can be complete while the hold has not yet ended.
  EXPECT_TRUE(pump_until([&] { return !app->insertion().key_hold()->holding(); }))
      << "the hold ends behind its marker";
}

TEST_F(KeysAndButtons, KeysAfterAMouseChoice_WithinTheTriggersSecond_ReachTheWindow_AndTheTriggerWorksAgain) {
  launch();
  ASSERT_TRUE(open_by_trigger());
  const platform::ScreenPoint item = item_point({600, 400}, 1);
  desk.move_mouse(item.x, item.y);
  // The overlay is already open from the trigger, so this press opens nothing; its release over
  // segment 1 chooses 乙.
  desk.button_down(sim::Button::right);
  ASSERT_TRUE(physical([&] { desk.button_up(sim::Button::right); }, [&] { return !app->overlay().visible; }));
  type("ok");
  ASSERT_TRUE(desk.settle());
  EXPECT_TRUE(receives("乙ok")) << received();
  // Without this wait the k could still be held back and sent again later, and the check below
  // would see a swallowed key for a good reason.
  ASSERT_TRUE(pump_until([&] { return !app->insertion().key_hold()->holding(); }));
  // Still within a second of the trigger, had the overlay not been open: nothing takes the key.
  desk.press("k");
  ASSERT_TRUE(desk.settle());
  EXPECT_FALSE(desk.transcript("input").back()["swallowed"].get<bool>());
  EXPECT_TRUE(receives("乙okk")) << received();
  ASSERT_TRUE(open_by_trigger()) << "the trigger is not swallowed as a key for a closed overlay";
}

// The first key-down may toggle the overlay and the five repeats may not. An even number of
// key-downs is telling: if each one toggled, the six would end in the starting state.
TEST_F(KeysAndButtons, HeldTrigger_RepeatsAreIgnoredUntilItsKeyUp) {
  struct Row {
    const char* name;
    const char* presentation;
    bool open_before;  // the held trigger closes an open overlay
  };
  const std::vector<Row> rows = {
      {"radial, opens", "radial", false},
      {"square, opens", "square", false},
      {"radial, closes", "radial", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    launch(Json{{"presentation_mode", row.presentation}});
    if (row.open_before) {
      ASSERT_TRUE(open_by_trigger());
    }
    const platform::ScreenPoint item = item_point({600, 400});
    desk.move_mouse(item.x, item.y);
    // A keyboard holds the key: its key-down repeats, one key-up at the end.
    desk.key_down(win::VK_LCONTROL);
    desk.key_down(win::VK_LMENU);
    for (int repeat = 0; repeat < 6; ++repeat) desk.key_down(win::VK_SPACE);
    desk.key_up(win::VK_SPACE);
    desk.key_up(win::VK_LMENU);
    desk.key_up(win::VK_LCONTROL);
    ASSERT_TRUE(desk.settle());
    // The first wait sees the one allowed change, whichever direction the row starts from; the
    // second then watches 300 ms for a change back.
    ASSERT_TRUE(pump_until([&] { return app->overlay().visible.load() != row.open_before; }));
    EXPECT_FALSE(pump_until([&] { return app->overlay().visible.load() == row.open_before; }, 300))
        << "toggled once only";
    // In the square presentation a repeat could also do harm without closing anything, by moving
    // on from the choice of the ring to its items.
    if (std::string(row.presentation) == "square" && app->overlay().visible) {
      EXPECT_TRUE(app->overlay().is_square_ring_stage()) << "no repeat confirmed the layer";
    }
    EXPECT_TRUE(nothing_arrives()) << received();
    app.reset();
  }
}

TEST_F(KeysAndButtons, RightHoldReleasedOverAnItemWithoutText_ClosesAndFreesTheDesktop) {
  launch(Json{{"rings", Json::array({Json{{"name", "空"}, {"shortcut", "1"}, {"items", {"", "乙"}}}})}});
  ASSERT_TRUE(open_by_right_hold({600, 400}));
  // item_point() reckons with four segments and gives 45°. With two items each segment spans 180°,
  // so the point still falls into the first one, from 0° to 180°.
  const platform::ScreenPoint empty = item_point({600, 400}, 0);  // the first of two: the right half
  desk.move_mouse(empty.x, empty.y);
  ASSERT_TRUE(physical([&] { desk.button_up(sim::Button::right); }, [&] { return !app->overlay().visible; }));
  EXPECT_EQ(status(), "未选中词条");
  // Closing is not enough: a capture or a hold left active would go on taking the user's keys and
  // buttons with no overlay in sight.
  EXPECT_FALSE(app->overlay().is_input_capture_active());
  EXPECT_FALSE(app->right_hold_active());
  desk.press("x");
  ASSERT_TRUE(desk.settle());
  const auto inputs = desk.transcript("input");
  EXPECT_FALSE(inputs.back()["swallowed"].get<bool>()) << "keys reach the desktop again";
}

TEST_F(KeysAndButtons, ToolkitErrorWhileShowing_LeavesNoCapture) {
  launch();
  ASSERT_TRUE(open_by_trigger());
  ASSERT_TRUE(physical([&] { desk.press("esc"); }, [&] { return !app->overlay().visible; }));
  // The overlay has been shown and closed once, so its canvas exists; destroying it behind the
  // program's back makes the next attempt to show the overlay fail inside Tk.
  app->interp().call({"destroy", *app->overlay().canvas});
  desk.press("ctrl+alt+space");
  ASSERT_TRUE(desk.settle());
  // open_by_trigger() would wait for an overlay that cannot appear. The end of the attempt is
  // recognised by the empty event queue and the ended hold instead.
  pump_until([&] { return app->app_events().size() == 0 && !app->insertion().key_hold()->holding(); });
  EXPECT_FALSE(app->overlay().visible);
  EXPECT_FALSE(app->overlay().is_input_capture_active());
  desk.press("x");
  ASSERT_TRUE(desk.settle());
  EXPECT_FALSE(desk.transcript("input").back()["swallowed"].get<bool>()) << "keys reach the desktop";
  background_errors.clear();  // the failed show is reported to Tk as a background error
}

// Two ways of opening overlap: the trigger opens the overlay while the right button is already
// down, and when the hold delay runs out the hold takes over that overlay instead of opening its
// own.
TEST_F(KeysAndButtons, RightPressThenTheTrigger_TheHoldTakesTheOpenOverlay_AndTheTextGoesToTheWindow) {
  launch();
  desk.move_mouse(600, 400);
  desk.button_down(sim::Button::right);
  desk.move_mouse(650, 420);
  desk.press("ctrl+alt+space");  // within the hold delay: opens at the cursor
  ASSERT_TRUE(desk.settle());
  ASSERT_TRUE(pump_until([&] { return app->overlay().visible && app->right_hold_active(); }));
  // The hold must not record another window as the one to return to, or the chosen text would miss
  // the editor.
  EXPECT_EQ(app->overlay().previous_hwnd, win::handle_value(target));
  EXPECT_EQ(app->overlay().center, (platform::ScreenPoint{650, 420})) << "the hold does not move it";
  // The centre is where the cursor stood at the trigger, not where the button went down at (800,
  // 500) or (600, 400) in other tests; segment 2 around (650, 420) is 丙.
  const platform::ScreenPoint item = item_point({650, 420}, 2);
  desk.move_mouse(item.x, item.y);
  ASSERT_TRUE(physical([&] { desk.button_up(sim::Button::right); }, [&] { return !app->overlay().visible; }));
  EXPECT_TRUE(receives("丙")) << received();
}

TEST_F(KeysAndButtons, RightButton_PressPassedOverTheTaskBar_ItsReleaseInTheWorkAreaPassesToo) {
  launch();
  desk.move_mouse(600, 1060);  // the task bar
  desk.button_down(sim::Button::right);
  desk.move_mouse(600, 900);
  desk.button_up(sim::Button::right);
  ASSERT_TRUE(desk.settle());
  // Press and release have to share one fate. Swallowing the release alone would leave the desktop
  // with a right button that never comes up.
  EXPECT_EQ(physical_button_swallowed("right"), (std::vector<bool>{false, false}));
  EXPECT_FALSE(desk.key_is_down(win::VK_RBUTTON));
}

TEST_F(KeysAndButtons, ShortRightClick_IsGivenBack_DownWhereItWentDown_UpWhereItCameUp) {
  launch();
  desk.move_mouse(800, 500);
  desk.button_down(sim::Button::right);
  desk.move_mouse(820, 510);
  desk.button_up(sim::Button::right);
  ASSERT_TRUE(desk.settle());
  // Both halves are swallowed at first, because at the press it is still open whether a hold will
  // follow; the click is then injected again.
  EXPECT_EQ(physical_button_swallowed("right"), (std::vector<bool>{true, true}));
  ASSERT_TRUE(pump_until([&] { return injected_buttons("right").size() == 2 && desk.settle(); }));
  // The two positions differ by (20, 10), so a click replayed at a single point would show up
  // here.
  EXPECT_EQ(injected_buttons("right"), (std::vector<std::string>{"down 800 500", "up 820 510"}));
  // Injecting the press at (800, 500) must not leave the cursor there: it ends where the user's
  // hand left it.
  EXPECT_EQ(desk.cursor().x, 820);
  EXPECT_FALSE(app->overlay().visible);
}

TEST_F(KeysAndButtons, DoublePressTrigger_ALonePressIsGivenBackWhereItHappened_ADoubleToggles) {
  launch(Json{{"hotkey", "double+mouse_middle"}});
  desk.move_mouse(300, 200);
  desk.button_down(sim::Button::middle);
  desk.move_mouse(310, 205);
  desk.button_up(sim::Button::middle);
  ASSERT_TRUE(desk.settle());
  EXPECT_EQ(physical_button_swallowed("middle"), (std::vector<bool>{true, true}));
  // The lone press can be given back only once the time for a second one has passed, so its replay
  // is waited for and not expected at once.
  ASSERT_TRUE(pump_until([&] { return injected_buttons("middle").size() == 2 && desk.settle(); }));
  EXPECT_EQ(injected_buttons("middle"), (std::vector<std::string>{"down 300 200", "up 310 205"}));
  EXPECT_FALSE(app->overlay().visible);

  desk.click(sim::Button::middle);
  desk.click(sim::Button::middle);
  ASSERT_TRUE(desk.settle());
  ASSERT_TRUE(pump_until([&] { return app->overlay().visible.load(); }));
  // The result is ignored, as this only gives a wrong replay time to appear. The count stays at
  // the 2 events of the earlier lone press; a double given back would add to it.
  pump_until([&] { return injected_buttons("middle").size() > 2; }, 1500);
  EXPECT_EQ(injected_buttons("middle").size(), 2u) << "the presses of a double are not given back";
}

}  // namespace
