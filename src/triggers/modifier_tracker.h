// The modifier keys a keyboard hook sees go down and up itself. A key that a hook swallows never
// reaches the key state, and the program's own key-ups release keys the user still holds, so
// GetAsyncKeyState cannot tell a hook thread which modifiers are held while it captures.
#pragma once

#include <array>

#include "platform/winapi.h"

namespace triggers {

// One per hook run, hook thread only.
class ModifierTracker {
 public:
  // The key event as the hook decided it. Own input changes nothing the user holds, but makes
  // the key state disagree with the user's hands for that key.
  void observe(win::DWORD vk, bool down, bool own, bool swallowed);
  // Where the key state has seen every event of a key since the last reset, it is taken as it
  // stands now: a key-up or key-down the hook missed is mended here. Called when capture starts
  // and when it ends.
  void reset();
  // MOD_* mask of the modifiers held; either side counts. The first call of a run reads the
  // key state.
  int mask();

 private:
  enum Key { lctrl, rctrl, lalt, ralt, lshift, rshift, lwin, rwin, count };
  static int key_of(win::DWORD vk);
  std::array<bool, count> down_{};
  // The key state has seen this key's events: no swallowed event and no own event since.
  std::array<bool, count> agrees_{true, true, true, true, true, true, true, true};
  bool seeded_ = false;
};

}  // namespace triggers
