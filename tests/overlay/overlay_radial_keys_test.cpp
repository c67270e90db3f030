// The radial key map on both key roads: centre mode, choosing, the centre trigger, ring
// shortcuts and ring numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overlay/interaction_fixture.h"

namespace {

using overlaytest::normalized_key;
using overlaytest::test_ring;
using overlaytest::tk_key;

// The first two are bits of the modifiers argument on the hook road; kExtended goes into flags.
// The Tk events below use other bits, 1 for shift and 4 for ctrl, so these constants do not fit
// tk_key.
constexpr int kShift = 4, kCtrl = 2, kExtended = 1;

// Rings a, b, c with the shortcuts 1, 2, 3; the overlay open at (960, 520).
class RadialKeys : public overlaytest::InteractionTest {
 protected:
  // A fatal assertion in the base SetUp leaves only that function, so without the check a failed
  // start would run on into the configuration below.
  void SetUp() override {
    InteractionTest::SetUp();
    if (HasFatalFailure()) return;
    app->config()["rings"] =
        Json::array({test_ring("a", 6, "1"), test_ring("b", 6, "2"), test_ring("c", 6, "3")});
    app->set_clock([this] { return now; });
    open_at();
  }
  // Reads the rings from the configuration at every call, so a shortcut changed in mid-test counts
  // for the next key.
  void window_key(const triggers::KeyEvent& event) {
    overlay->handle_radial_key_event(event, app->config()["rings"], normalized_key(event));
  }
  // The clock lambda returns the current value of this field; a test moves time by assigning to
  // it.
  double now = 100.0;
};

TEST_F(RadialKeys, HookRoad_ShortcutsNeedTheExactMask_NumbersComeFromTheDigitLookup) {
  app->config()["rings"].push_back(test_ring("d", 1));  // no shortcut key: "4"
  app->config()["rings"].push_back(test_ring("e", 1, ""));
  app->config()["rings"].push_back(test_ring("f", 1, "x"));
  struct Row {
    const char* name;
    int vk, modifiers, scan, flags;
    int active;  // from ring 2
  };
  // Virtual key 52 is 4 and gives the zero-based ring 3. The two rows with virtual key 39 and scan
  // code 77 differ only in flags: without kExtended the key is the keypad's 6 and gives ring 5,
  // with it the key is an arrow.
  const std::vector<Row> rows = {
      {"2 is the second ring's shortcut", 50, 0, 3, 0, 1},
      {"4 is the fourth ring's position shortcut", 52, 0, 5, 0, 3},
      {"ctrl+1 matches neither the shortcut nor the digit lookup", 49, kCtrl, 2, 0, 2},
      {"shift+1 is the number 1", 49, kShift, 2, 0, 0},
      {"an empty shortcut is reached by its number", 53, 0, 6, 0, 4},
      {"keypad 6 without NumLock is the number 6", 39, 0, 77, 0, 5},
      {"the separate Right arrow is no number", 39, 0, 77, kExtended, 2},
      {"7 names no ring", 55, 0, 8, 0, 2},
      {"X is the sixth ring's shortcut", 88, 0, 45, 0, 5},
  };
  for (const Row& r : rows) {
    // No row's key leads to ring 2, so an expected 2 means that nothing was switched; the call
    // returns true even then.
    overlay->active_ring = 2;
    EXPECT_TRUE(overlay->handle_radial_global_key(r.vk, r.modifiers, r.scan, r.flags)) << r.name;
    EXPECT_EQ(overlay->active_ring, r.active) << r.name;
    EXPECT_FALSE(overlay->center_mode_active) << r.name;
  }
}

TEST_F(RadialKeys, WindowRoad_SingleKeyShortcutsIgnoreModifiers_NumbersComeFromTheTypedDigit) {
  struct Row {
    const char* name;
    triggers::KeyEvent event;
    int active;  // from ring 2
  };
  // Shift+1 has key code 49 but types an exclamation mark, so the ring stays; the hook road takes
  // the same keys as the number 1.
  const std::vector<Row> rows = {
      {"ctrl+1 with the default shortcuts", tk_key("1", "", 4, 49), 0},
      {"shift+1 typing an exclamation mark", tk_key("exclam", "!", 1, 49), 2},
      {"a full-width two", tk_key("", "２"), 1},
      {"the keypad's 1 by name", tk_key("KP_1"), 0},
      {"keypad 6 without NumLock", tk_key("KP_Right"), 2},
      {"Right arrow", tk_key("Right"), 2},
  };
  for (const Row& r : rows) {
    overlay->active_ring = 2;
    window_key(r.event);
    EXPECT_EQ(overlay->active_ring, r.active) << r.name;
  }
}

TEST_F(RadialKeys, Shortcuts_AreLookedAtBeforeNumbers_AndTheEarlierRingWins) {
  app->config()["rings"][0]["shortcut"] = "2";
  app->config()["rings"][1]["shortcut"] = "1";
  // As a number, 1 would give ring 0; the swapped shortcut gives ring 1.
  overlay->handle_radial_global_key(49, 0, 2, 0);
  EXPECT_EQ(overlay->active_ring, 1);
  window_key(tk_key("2", "2", 0, 50));
  EXPECT_EQ(overlay->active_ring, 0);

  app->config()["rings"][2]["shortcut"] = "2";
  // Ring 2 holds the shortcut as well, so the change to 0 shows that the active ring gets no
  // preference.
  overlay->active_ring = 2;
  overlay->handle_radial_global_key(50, 0, 3, 0);
  EXPECT_EQ(overlay->active_ring, 0) << "two rings with 2: the first in the list";
}

TEST_F(RadialKeys, RingSwitch_ToTheActiveRing_StillRestartsTheDwell) {
  // Left at 1.0, the dwell would count 249 by the new clock reading.
  overlay->hover_started = 1.0;
  now = 250.0;
  overlay->handle_radial_global_key(49, 0, 2, 0);
  EXPECT_EQ(overlay->active_ring, 0);
  EXPECT_EQ(overlay->hover_started, 250.0);
}

TEST_F(RadialKeys, Tab_SwitchesCentreMode_AndEnterThenRunsTheCentre) {
  overlay->handle_radial_global_key(9, kShift, 15, 0);
  EXPECT_TRUE(overlay->center_mode_active) << "modifiers are not looked at";
  EXPECT_EQ(app->status(), "中心分区已激活");
  // The refusal leaves the overlay open, unlike a right-button release, which closes it in the
  // same situation.
  overlay->handle_radial_global_key(13, 0, 28, 0);
  EXPECT_EQ(app->status(), "中心区没有设置动作");
  EXPECT_TRUE(overlay->visible);
  window_key(tk_key("Tab", "\t"));
  EXPECT_FALSE(overlay->center_mode_active);
  EXPECT_EQ(app->status(), "外环选择已激活");
}

TEST_F(RadialKeys, CentreTrigger_RunsTheCentreOnlyInCentreMode) {
  app->config()["center_action"] = {{"trigger", "f2"}, {"type", "text"}, {"value", "中心文字"}};
  app->config()["rings"][1]["shortcut"] = "f2";
  overlay->handle_radial_global_key(113, 0, 60, 0);
  EXPECT_EQ(overlay->active_ring, 1) << "centre mode off: F2 goes on to the ring shortcuts";
  EXPECT_TRUE(overlay->visible);

  // The same key now takes the other route: had the ring shortcuts been asked first, the overlay
  // would have stayed open on ring 1.
  overlay->toggle_center_mode();
  overlay->handle_radial_global_key(113, 0, 60, 0);
  EXPECT_FALSE(overlay->visible);
  EXPECT_TRUE(wait_typed("中心文字")) << typed();
}

TEST_F(RadialKeys, Enter_OutsideCentreMode_TypesTheHighlightedItem) {
  overlay->mouse = {960, 520 - 97};  // ring a, segment 0, halfway across its band
  cursor_at(960, 520 - 97);
  // Enter acts on the stored highlight, so it has to be computed from the new position before the
  // key is sent.
  overlay->update_hover_selection();
  window_key(tk_key("Return", "\r"));
  EXPECT_FALSE(overlay->visible);
  EXPECT_TRUE(wait_typed("a-0")) << typed();
}

}  // namespace
