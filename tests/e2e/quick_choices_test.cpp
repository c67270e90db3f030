// Choices made quickly on an overlay that stays open, from the user's hand on the simulated
// desktop: each click, Enter and right-button release acts where the user made it, and each
// separate press of a key counts, however late the program handles them; a held key's repeats
// are thinned by their own times.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hand_fixture.h"

namespace {

using handtest::Hand;

class QuickChoices : public Hand {
 protected:
  void launch_open(Json config = Json::object()) {
    config["hide_after_select"] = false;
    launch(config);
    ASSERT_TRUE(open_by_trigger());
  }
};

struct Pace {
  const char* name;
  bool busy;  // the program handles everything only once the user is done
};
const std::vector<Pace> kPaces = {{"program idle", false}, {"program busy", true}};

TEST_F(QuickChoices, ChoicesMadeWhileTheLastTextIsSent_EachTakesTheItemUnderItsOwnPoint) {
  struct Gaps {
    const char* name;
    int second;
    int third;
  };
  const std::vector<Gaps> gaps = {
      {"at 0, +160, +250 ms", 160, 90}, {"20 ms apart", 20, 20}, {"300 ms apart", 300, 300}};
  struct Way {
    const char* name;
    std::function<void()> act;
  };
  const std::vector<Way> ways = {
      {"clicks", [this] { desk.click(sim::Button::left); }},
      {"Enter 10 ms after each move",
       [this] {
         pause(10);
         desk.press("enter");
       }},
  };
  for (const Way& way : ways) {
    for (const Gaps& gap : gaps) {
      for (const Pace& pace : kPaces) {
        SCOPED_TRACE(std::string(way.name) + ", " + gap.name + ", " + pace.name);
        launch_open();
        busy = pace.busy;
        point_at_item(0);
        way.act();
        pause(gap.second);
        point_at_item(1);
        way.act();
        pause(gap.third);
        point_at_item(2);
        way.act();
        busy = false;
        EXPECT_TRUE(receives("大特写特写近景")) << received();
        EXPECT_TRUE(app->overlay().visible);
        app.reset();
      }
    }
  }
}

TEST_F(QuickChoices, RightHoldReleaseHandledLate_ChoosesWhereTheButtonCameUp) {
  for (const int gap : {20, 60, 300}) {
    for (const Pace& pace : kPaces) {
      SCOPED_TRACE(std::to_string(gap) + " ms until the pointer moves on, " + pace.name);
      launch(Json{{"selection_mode", "right_hold_release"}});
      point_at_item(0);
      ASSERT_TRUE(open_by_right_hold());
      busy = pace.busy;
      desk.button_up(sim::Button::right);
      pause(gap);
      point_at_item(2);
      busy = false;
      EXPECT_TRUE(receives("大特写")) << received();
      EXPECT_FALSE(app->overlay().visible);
      app.reset();
    }
  }
}

TEST_F(QuickChoices, TwoPressesOfAKey_EachWithItsKeyUp_AreTwoChoices_HoweverLateTheyAreHandled) {
  for (const int gap : {20, 60, 300}) {
    for (const Pace& pace : kPaces) {
      SCOPED_TRACE(std::to_string(gap) + " ms apart, " + pace.name);
      launch_open();
      point_at_item(0);
      busy = pace.busy;
      desk.press("enter");
      pause(gap);
      desk.press("enter");
      busy = false;
      EXPECT_TRUE(receives("大特写大特写")) << received();
      app.reset();
    }
  }
}

// A key held down repeats its key-down every 33 ms after the first 500 ms: of repeats closer than
// 50 ms to the last one handed on, every other is dropped, whenever the program gets to them.
TEST_F(QuickChoices, AHeldKey_ItsRepeatsAreThinnedByTheirOwnTimes_HoweverLateTheyAreHandled) {
  for (const Pace& pace : kPaces) {
    SCOPED_TRACE(pace.name);
    launch_open();
    point_at_item(0);
    busy = pace.busy;
    desk.hold_key(win::VK_RETURN, 5);  // the press, then repeats at 500, 533, 566, 599 and 632 ms
    pause(20);
    busy = false;
    // Handed on: the press, 500, 566 and 632 ms.
    EXPECT_TRUE(receives("大特写大特写大特写大特写")) << received();
    app.reset();
  }
}

}  // namespace
