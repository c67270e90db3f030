// The modifiers a hook records itself: rows of key events as a hook decided them, then the mask.
#include "triggers/modifier_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/desktop.h"

namespace {

// One key event as the hook saw it: own marks input the program sent itself, swallowed marks an
// event the hook kept from the system.
struct Event {
  win::DWORD vk;
  bool down;
  bool own = false;
  bool swallowed = false;
};

TEST(ModifierTracker, TheHooksOwnRecord_WhereTheKeyStateCannotKnow) {
  struct Row {
    const char* name;
    std::vector<Event> events;
    int mask;
  };
  // Own key-ups leave the mask alone because the user may still hold the key. Each side is tracked
  // separately: after both Ctrl keys go down and the right one comes up, the left one still keeps
  // MOD_CONTROL set.
  const std::vector<Row> rows = {
      {"a swallowed Ctrl counts", {{win::VK_LCONTROL, true, false, true}}, win::MOD_CONTROL},
      {"released on its key-up, swallowed or not",
       {{win::VK_LSHIFT, true, false, true}, {win::VK_LSHIFT, false, false, true}},
       0},
      {"our own key-up releases nothing the user holds",
       {{win::VK_LCONTROL, true},
        {win::VK_LMENU, true},
        {win::VK_LCONTROL, false, true},
        {win::VK_LMENU, false, true}},
       win::MOD_CONTROL | win::MOD_ALT},
      {"left and right apart",
       {{win::VK_LCONTROL, true, false, true},
        {win::VK_RCONTROL, true, false, true},
        {win::VK_RCONTROL, false, false, true}},
       win::MOD_CONTROL},
      {"either Windows key", {{win::VK_RWIN, true, false, true}}, win::MOD_WIN},
      {"other keys change nothing", {{'A', true, false, true}, {win::VK_SPACE, false}}, 0},
  };
  for (const Row& row : rows) {
    // No key is pressed on this desktop, so the expected mask can come only from the observed
    // events.
    sim::Desktop desk;
    triggers::ModifierTracker tracker;
    for (const Event& e : row.events) tracker.observe(e.vk, e.down, e.own, e.swallowed);
    EXPECT_EQ(tracker.mask(), row.mask) << row.name;
  }
}

TEST(ModifierTracker, Reset_TakesTheKeyStateForKeysItSawPass_AndKeepsTheOthers) {
  sim::Desktop desk;
  desk.key_down(win::VK_LSHIFT);  // held before the hook saw anything
  ASSERT_TRUE(desk.settle());
  triggers::ModifierTracker tracker;
  EXPECT_EQ(tracker.mask(), win::MOD_SHIFT) << "the first look reads the key state";
  tracker.observe(win::VK_LCONTROL, true, false, true);  // swallowed: the key state never knew
  desk.key_up(win::VK_LSHIFT);                           // a key-up the hook missed
  ASSERT_TRUE(desk.settle());
  // Shift is already up on the desktop, but the tracker was not told, so its record still holds it
  // until reset.
  EXPECT_EQ(tracker.mask(), win::MOD_SHIFT | win::MOD_CONTROL);
  // Reset reads the key state again for Shift, which is now up. Ctrl was swallowed and would look
  // released there, so its recorded state has to survive.
  tracker.reset();
  EXPECT_EQ(tracker.mask(), win::MOD_CONTROL) << "the missed key-up is mended, the swallowed Ctrl kept";
}

}  // namespace
