// The application's own overlay on the simulated desktop, with a target window in front that
// receives what a choice types. Work area (0, 0, 1920, 1040).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/app_fixture.h"
#include "overlay/radial_overlay.h"
#include "triggers/trigger_grammar.h"

namespace overlaytest {

// A ring or layer object with items "<name>-0", "<name>-1", ...
inline Json test_ring(const std::string& name, int items, const Json& shortcut = nullptr) {
  Json ring = {{"name", name}, {"items", Json::array()}};
  if (!shortcut.is_null()) ring["shortcut"] = shortcut;
  for (int i = 0; i < items; ++i) ring["items"].push_back(name + "-" + std::to_string(i));
  return ring;
}

// A Tk key event as the overlay's binding decodes it, and the normalised key the dispatcher
// hands to the key maps.
inline triggers::KeyEvent tk_key(const std::string& keysym, const std::string& character = "", int state = 0,
                                 int keycode = 0) {
  return triggers::KeyEvent{keysym, character, state, keycode};
}
inline std::string normalized_key(const triggers::KeyEvent& event) {
  return triggers::normalize_trigger(!event.character.empty() ? event.character : event.keysym);
}

class InteractionTest : public apptest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    if (HasFatalFailure()) return;
    start();
    overlay = &app->overlay();
    target = desk.create_window("target");
    desk.activate(target);
  }

  // Opens the overlay around `at` with the cursor there too.
  void open_at(overlay::ScreenPoint at = {960, 520}) {
    desk.set_cursor(at.x, at.y);
    overlay->show(at);
    ASSERT_TRUE(overlay->visible) << app->status();
  }

  void cursor_at(int x, int y) { desk.set_cursor(x, y); }
  std::string typed() const { return desk.received_text(target); }
  bool wait_typed(const std::string& text) {
    return pump_until([&] { return typed() == text; });
  }

  RadialOverlay* overlay = nullptr;
  win::HWND target = 0;
};

}  // namespace overlaytest
